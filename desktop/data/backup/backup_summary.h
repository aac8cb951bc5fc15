#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// What a backup could not write as stored, by table, row and column: values
// the file has no form for (a date that is no date, text where a number
// belongs), written as NULL or as the nearest text the restore takes. The
// first kListed are kept one by one, the rest counted per table and column,
// so a table full of them cannot fill the memory.
class TVBackupSummary {
public:
    static constexpr int kListed = 200;

    // key names the row ("INBOXID={...}").
    void Add(const QString &table, const QString &key, const QString &column, const QString &problem);
    int GetCount() const { return m_count; }
    bool IsEmpty() const { return m_count == 0; }
    // One line per value kept, then one per table and column of the rest.
    QStringList Lines() const;
    // A heading and the lines; empty when nothing was changed.
    QString Text() const;

private:
    int m_count = 0;
    QStringList m_listed;
    QHash<QString, int> m_unlisted; // "TABLE.COLUMN"
    QStringList m_unlistedOrder;
};
