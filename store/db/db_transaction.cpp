#include "store/db/db_transaction.h"

#include "store/db/db_connection.h"
#include "store/db/sqlite_handle.h"

#include <QHash>
#include <QSqlQuery>

namespace {

QHash<QString, int> &Depths()
{
    thread_local QHash<QString, int> depths;
    return depths;
}

} // namespace

int TVDBTransaction::Depth(const QSqlDatabase &db)
{
    return Depths().value(db.connectionName(), 0);
}

TVDBTransaction::TVDBTransaction(const QSqlDatabase &db)
    : m_db(db)
{
    if (!m_db.isValid() || !m_db.isOpen()) {
        m_error = TVDBError::Make(TVDBErrorKind::NoConnection, QStringLiteral("the database connection is not open"));
        return;
    }
    int &depth = Depths()[m_db.connectionName()];
    if (depth == 0 && InsideForeignTransaction()) {
        // A transaction begun without this class: nest into it rather than
        // commit or roll back someone else's work.
        m_savepoint = QStringLiteral("quelvo_sp_0");
        m_active = Exec(QStringLiteral("SAVEPOINT ") + m_savepoint);
    } else if (depth == 0) {
        if (BeginOutermost()) {
            m_active = true;
        } else if (DBDriverOf(m_db) == TVDBDriver::SQLite && !TVSQLiteHandle::InTransaction(m_db).has_value()) {
            // SQLite cannot be asked (another build of it under Qt): maybe
            // someone began a transaction without this class. SQLite
            // allows a savepoint either way, so nest into it.
            m_error = {};
            m_savepoint = QStringLiteral("quelvo_sp_0");
            m_active = Exec(QStringLiteral("SAVEPOINT ") + m_savepoint);
        }
    } else {
        m_savepoint = QStringLiteral("quelvo_sp_%1").arg(depth);
        m_active = Exec(QStringLiteral("SAVEPOINT ") + m_savepoint);
    }
    if (m_active)
        ++depth;
}

TVDBTransaction::~TVDBTransaction()
{
    if (m_active)
        Rollback();
}

bool TVDBTransaction::BeginOutermost()
{
    if (DBDriverOf(m_db) != TVDBDriver::SQLite) {
        if (m_db.transaction())
            return true;
        m_error = TVDBError::From(m_db.lastError(), QStringLiteral("cannot begin a transaction"));
        return false;
    }
    // A plain BEGIN is deferred: in WAL mode a transaction that reads and
    // then writes fails at once with "database is locked" when another
    // connection wrote in between, and the busy time-out does not help.
    // Taking the write lock up front makes the second writer wait for the
    // first instead. The work done in these scopes writes anyway.
    const QString begin = QStringLiteral("BEGIN IMMEDIATE");
    if (Exec(begin))
        return true;
    // Refused at once although nobody else writes: a statement of this
    // connection left part way through its rows still holds the snapshot
    // it began on, older than what others wrote since. Once more on a
    // fresh snapshot, after resetting such statements.
    if (!TVSQLiteHandle::IsBusy(m_error) || TVSQLiteHandle::ResetStaleReaders(m_db) == 0)
        return false;
    m_error = {};
    return Exec(begin);
}

bool TVDBTransaction::InsideForeignTransaction()
{
    if (DBDriverOf(m_db) == TVDBDriver::SQLite)
        return TVSQLiteHandle::InTransaction(m_db).value_or(false);
    // Outside a transaction block every statement is the first of its own
    // transaction, so both time stamps agree; inside one they differ.
    QSqlQuery query(m_db);
    return query.exec(QStringLiteral("SELECT statement_timestamp() <> transaction_timestamp()")) && query.next() &&
           query.value(0).toBool();
}

bool TVDBTransaction::Exec(const QString &sql)
{
    QSqlQuery query(m_db);
    if (!query.exec(sql)) {
        m_error = TVDBError::From(query.lastError(), sql);
        return false;
    }
    return true;
}

bool TVDBTransaction::Commit()
{
    if (!m_active) {
        if (!m_error.IsError())
            m_error = TVDBError::Make(TVDBErrorKind::NoConnection, QStringLiteral("no transaction is active"));
        return false;
    }
    bool ok;
    if (m_savepoint.isEmpty()) {
        ok = m_db.commit();
        if (!ok)
            m_error = TVDBError::From(m_db.lastError(), QStringLiteral("cannot commit"));
    } else {
        ok = Exec(QStringLiteral("RELEASE SAVEPOINT ") + m_savepoint);
    }
    if (!ok) {
        Rollback();
        return false;
    }
    m_active = false;
    --Depths()[m_db.connectionName()];
    return true;
}

void TVDBTransaction::Rollback()
{
    if (!m_active)
        return;
    if (m_savepoint.isEmpty()) {
        m_db.rollback();
    } else {
        Exec(QStringLiteral("ROLLBACK TO SAVEPOINT ") + m_savepoint);
        Exec(QStringLiteral("RELEASE SAVEPOINT ") + m_savepoint);
    }
    m_active = false;
    --Depths()[m_db.connectionName()];
}

bool MakeReadOnlySnapshot(const QSqlDatabase &db, TVDBError &error)
{
    if (DBDriverOf(db) != TVDBDriver::PostgreSQL)
        return true;
    QSqlQuery query(db);
    if (query.exec(QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ, READ ONLY")))
        return true;
    error = TVDBError::From(query.lastError(), QStringLiteral("cannot read one snapshot"));
    return false;
}
