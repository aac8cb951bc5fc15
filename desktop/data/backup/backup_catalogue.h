#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// What a backup file holds: the sections, and for each the tables with the
// member names they have in the file. Table names come from here only.
//
// Root members, in file order, each present only when its section was
// chosen: "smsfolder", "phonebook" and "smstask" are objects whose members
// are the tables; "gsmdevices" is the table array itself.

enum class BackupSection { SMSFolders, Phonebook, GSMDevices, Tasks };

struct TVBackupTable {
    QString member; // name in the file
    QString table;
    QStringList keys; // the columns that name a row (in a backup's summary)
};

struct TVBackupSectionInfo {
    BackupSection section;
    QString member;     // root member
    bool tableIsMember; // the section is one table array on the root
    // Backup and fill order: parents before their children.
    QList<TVBackupTable> tables;
    // Clear order of a restore: children before their parents.
    QList<QString> clearOrder;
};

// The four sections in file order.
const QList<TVBackupSectionInfo> &BackupSections();
const TVBackupSectionInfo &BackupSectionInfo(BackupSection section);

// Whether a column of a gateway table holds a date-time. SQLite keeps them
// as text, so the column's declared type cannot tell; the file carries them
// as day numbers on either database.
bool IsDateTimeColumn(const QString &table, const QString &column);
