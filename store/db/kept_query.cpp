/*
 * Keeps one prepared forward-only query and reuses it while the connection name and text match and
 * the driver is open. Otherwise, or after a failed prepare or run, it resets and prepares again.
 */
#include "store/db/kept_query.h"

#include <QSqlDriver>

bool TVKeptQuery::Run(const QSqlDatabase &db, const TVBoundSQL &sql, TVDBError &error)
{
    const bool kept = m_query && m_connection == db.connectionName() && m_query->driver() &&
                      m_query->driver()->isOpen() && m_text == sql.text;
    if (!kept) {
        Reset();
        m_query.emplace(db);
        m_query->setForwardOnly(true);
        if (!m_query->prepare(sql.text)) {
            error = TVDBError::From(m_query->lastError(), QStringLiteral("cannot prepare"));
            Reset();
            return false;
        }
        m_text = sql.text;
        m_connection = db.connectionName();
        m_connectionUser.Watch(m_connection);
    }
    // A failed run drops the statement, so the next Run prepares it afresh.
    if (!ExecPrepared(*m_query, sql.values, error)) {
        Reset();
        return false;
    }
    return true;
}

void TVKeptQuery::Finish()
{
    if (m_query)
        m_query->finish();
}

void TVKeptQuery::Reset()
{
    m_query.reset();
    m_text.clear();
    m_connection.clear();
    m_connectionUser.Watch(QString());
}
