#pragma once

#include "desktop/data/backup/backup_catalogue.h"
#include "desktop/data/progress/progress_job.h"
#include "store/db/db_connection.h"

#include <QMutex>
#include <QString>

class TVJSONValue;

enum class BackupMode : int { None = 0, Backup = 1, Restore = 2 };

// The backup and restore job: moves the chosen sections (message folders,
// phonebook, GSM devices, tasks) between the database and one backup file.
//
// Starter's order, on the GUI thread: create; set the sections, the
// connection string, the mode and the file (asked for with a file dialog
// using FileFilter and DefaultSuffix before the job starts: a cancelled
// dialog leaves the name empty and the job ends at once, unsucceeded);
// set the status title ("Backup Progress", "Restore Progress"); run it on
// a TVProgressThread. Afterwards read the stop request, then GetSucceeded
// and, without success, GetErrorText.
//
// The job opens a connection of its own on the worker thread. A backup
// that cannot read a table writes no file. A restore reads and checks the
// whole file before it changes anything; then it clears and refills each
// section in a transaction of its own, all inside one outer transaction,
// so a failure anywhere leaves every table as it was. A stop request
// skips the sections not yet begun; a backup then writes no file, and a
// restore keeps the sections it completed.
class TVAppBackupAndRestore : public TVBaseProgress {
public:
    static const QString FileFilter;    // "Quelvo Backup (*.qvbk)"
    static const QString DefaultSuffix; // "qvbk"
    static const QString WriteErrorText; // "Error occured when writing backup file."

    TVAppBackupAndRestore();
    ~TVAppBackupAndRestore() override;

    void SetSMSFolders(bool on) { m_smsFolders = on; }
    void SetPhonebook(bool on) { m_phonebook = on; }
    void SetGSMDevices(bool on) { m_gsmDevices = on; }
    void SetTasks(bool on) { m_tasks = on; }
    bool IsChosen(BackupSection section) const;
    void SetConnectionString(const QString &connectionString, const TVDBTimeouts &timeouts = {});
    void SetMode(BackupMode mode) { m_mode = mode; }
    BackupMode GetMode() const { return m_mode; }
    void SetFileName(const QString &fileName) { m_fileName = fileName; }

    // Mode Backup or Restore; any other mode does nothing.
    void Run() override;

    // Why the job did not succeed; empty after a cancelled dialog or a stop.
    QString GetErrorText() const;

private:
    int ChosenCount() const;
    void Backup();
    void Restore();
    bool OpenConnection(TVDBConnection &connection);
    bool CheckFile(const TVJSONValue &root, const QSqlDatabase &db, QString &error) const;
    bool RestoreSection(const TVBackupSectionInfo &info, const TVJSONValue &root, const QSqlDatabase &db,
                        QString &error);
    void Fail(const QString &text);

    bool m_smsFolders = false;
    bool m_phonebook = false;
    bool m_gsmDevices = false;
    bool m_tasks = false;
    QString m_connectionString;
    TVDBTimeouts m_timeouts;
    BackupMode m_mode = BackupMode::None;
    QString m_fileName;
    mutable QMutex m_errorLock;
    QString m_errorText;
};
