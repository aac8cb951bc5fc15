#include "store/db/db_claim.h"

#include "store/db/db_connection.h"
#include "store/db/db_statement.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

namespace {

QString refusal(const QString &what, const QString &holder)
{
    return QStringLiteral("%1 is in use by another engine (%2); one engine per database: stop that one first")
        .arg(what, holder);
}

} // namespace

QString TVDBClaim::DescribeThisProcess()
{
    QString program = QCoreApplication::applicationName();
    if (program.isEmpty())
        program = QStringLiteral("quelvo");
    return QStringLiteral("%1 pid %2 on %3").arg(program).arg(QCoreApplication::applicationPid()).arg(QSysInfo::machineHostName());
}

QString TVDBClaim::LockFilePath(const QString &databaseFile) { return databaseFile + QStringLiteral(".lock"); }

bool TVDBClaim::Take(const QSqlDatabase &db, const QString &owner, TVDBError &error)
{
    Release();
    if (!db.isOpen()) {
        error = TVDBError::Make(TVDBErrorKind::NoConnection, QStringLiteral("the database connection is not open"));
        return false;
    }
    const bool taken = DBDriverOf(db) == TVDBDriver::PostgreSQL ? TakeAdvisory(db, owner, error)
                                                                 : TakeFile(db.databaseName(), owner, error);
    m_held = taken;
    return taken;
}

void TVDBClaim::Release()
{
    m_file.Release();
    m_held = false;
    if (m_advisoryConnection.isEmpty())
        return;
    {
        // A connection already gone took the lock with it.
        const QSqlDatabase db = QSqlDatabase::database(m_advisoryConnection, false);
        if (db.isOpen()) {
            QSqlQuery query(db);
            TVDBError ignored;
            RunSQL(query, {QStringLiteral("SELECT pg_advisory_unlock(?, ?)"), {AdvisoryLockKey, m_advisoryKey}}, ignored);
        }
    }
    m_advisoryConnection.clear();
}

bool TVDBClaim::TakeFile(const QString &databaseFile, const QString &owner, TVDBError &error)
{
    // An in-memory database is nobody else's.
    if (databaseFile.isEmpty() || databaseFile == u":memory:")
        return true;
    const QString path = LockFilePath(QFileInfo(databaseFile).absoluteFilePath());
    QString reason;
    switch (m_file.Take(path, true, &reason)) {
    case TVFileLock::Result::Taken:
        m_file.TakeOwnerOf(databaseFile);
        m_file.WriteContent(owner.toUtf8() + '\n');
        return true;
    case TVFileLock::Result::HeldElsewhere: {
        QFile file(path);
        QString holder = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.read(512)).trimmed() : QString();
        if (holder.isEmpty()) {
            const QList<qint64> pids = TVFileLock::HolderPids(path);
            holder = pids.isEmpty() ? QStringLiteral("the holder of %1").arg(path) : TVFileLock::DescribeProcess(pids.first());
        }
        error = TVDBError::Make(TVDBErrorKind::Refused, refusal(databaseFile, holder));
        return false;
    }
    case TVFileLock::Result::Failed:
        break;
    }
    error = TVDBError::Make(TVDBErrorKind::NoConnection,
                            QStringLiteral("cannot claim the database for this engine: %1").arg(reason));
    return false;
}

bool TVDBClaim::TakeAdvisory(const QSqlDatabase &db, const QString &owner, TVDBError &error)
{
    QSqlQuery query(db);
    // Whoever is refused later reads this name beside the lock.
    if (!RunSQL(query, {QStringLiteral("SELECT set_config('application_name', ?, false)"), {owner.left(63)}}, error))
        return false;
    if (!RunSQL(query,
                {QStringLiteral("SELECT pg_try_advisory_lock(?, s.key), s.key FROM (SELECT hashtext(current_schema()) AS key) s"),
                 {AdvisoryLockKey}},
                error))
        return false;
    if (query.next() && query.value(0).toBool()) {
        m_advisoryConnection = db.connectionName();
        m_advisoryKey = query.value(1).toInt();
        return true;
    }

    QString holder;
    QSqlQuery who(db);
    TVDBError ignored;
    const TVBoundSQL holderSql{
        QStringLiteral("SELECT a.application_name, l.pid, host(a.client_addr), a.backend_start "
                       "FROM pg_locks l LEFT JOIN pg_stat_activity a ON a.pid = l.pid "
                       "WHERE l.locktype = 'advisory' AND l.granted AND l.objsubid = 2 "
                       "AND l.database = (SELECT oid FROM pg_database WHERE datname = current_database()) "
                       "AND l.classid = ?::bigint::oid AND l.objid = (hashtext(current_schema())::bigint & 4294967295)::oid"),
        {AdvisoryLockKey}};
    if (RunSQL(who, holderSql, ignored) && who.next()) {
        const QString name = who.value(0).toString();
        holder = name.isEmpty() ? QStringLiteral("server process %1").arg(who.value(1).toLongLong()) : name;
        if (!who.value(2).toString().isEmpty())
            holder += QStringLiteral(", connected from %1").arg(who.value(2).toString());
        if (!who.value(3).isNull())
            holder += QStringLiteral(" since %1").arg(who.value(3).toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    }
    if (holder.isEmpty())
        holder = QStringLiteral("another session");
    const QString schema = [&] {
        QSqlQuery q(db);
        TVDBError e;
        return RunSQL(q, {QStringLiteral("SELECT current_database() || '.' || current_schema()"), {}}, e) && q.next()
            ? q.value(0).toString()
            : db.databaseName();
    }();
    error = TVDBError::Make(TVDBErrorKind::Refused, refusal(QStringLiteral("database %1").arg(schema), holder));
    return false;
}
