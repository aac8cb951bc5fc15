/*
 * Counts every problem Add reports, keeps the first kListed as lines and tallies the rest per
 * table and column; Text builds the report from them.
 */
#include "desktop/data/backup/backup_summary.h"

void TVBackupSummary::Add(const QString &table, const QString &key, const QString &column, const QString &problem)
{
    ++m_count;
    if (m_listed.size() < kListed) {
        m_listed << QStringLiteral("%1 %2: %3 %4").arg(table, key, column, problem);
        return;
    }
    // With 250 problems all in INBOX.RECEIVEDDATE, 200 are listed and Lines adds
    // "INBOX.RECEIVEDDATE: 50 more".
    const QString where = table + u'.' + column;
    if (!m_unlisted.contains(where))
        m_unlistedOrder << where;
    ++m_unlisted[where];
}

QStringList TVBackupSummary::Lines() const
{
    QStringList lines = m_listed;
    for (const QString &where : m_unlistedOrder)
        lines << QStringLiteral("%1: %2 more").arg(where).arg(m_unlisted.value(where));
    return lines;
}

QString TVBackupSummary::Text() const
{
    if (IsEmpty())
        return QString();
    return QStringLiteral("%1 value(s) could not be written as stored and will not restore as they were:\n").arg(m_count) +
           Lines().join(u'\n');
}
