#include "store/db/db_claim.h"

#include "store/db/db_connection.h"
#include "store/db/db_statement.h"
#include "store/db/db_transaction.h"
#include "store/db/schema_upgrade.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

namespace {

const QString kRefusalMark = QStringLiteral(" is in use by another engine (");

QString refusal(const QString &what, const QString &holder)
{
    return QStringLiteral("%1%2%3); one engine per database: stop that one first").arg(what, kRefusalMark, holder);
}

// The holder names itself in the schema's ENGINECLAIM row, whole. Best
// effort: a schema this user cannot add the table to still gets its claim,
// named by the (cut) application name alone.
void RecordHolder(const QSqlDatabase &db, const QString &owner)
{
    const TVSchemaUpgradeStep step = EngineClaimStep();
    if (!step.isPresent(db)) {
        UpgradeSchema(db, std::span<const TVSchemaUpgradeStep>(&step, 1));
        if (!step.isPresent(db))
            return;
    }
    TVDBTransaction transaction(db);
    TVDBError ignored;
    if (transaction.IsActive() && ExecSQL(db, {QStringLiteral("DELETE FROM ENGINECLAIM"), {}}, ignored) &&
        ExecSQL(db,
                {QStringLiteral("INSERT INTO ENGINECLAIM(SERVERPID,SESSIONSTART,OWNER) VALUES(pg_backend_pid(), "
                                "(SELECT backend_start FROM pg_stat_activity WHERE pid = pg_backend_pid()), ?)"),
                 {owner}},
                ignored))
        transaction.Commit();
}

// The whole name the holding session gave itself, when its row is its own:
// a row left by an ended session names nobody. A session of another role
// may not see the holder's start time; the server process then decides.
QString RecordedHolder(const QSqlDatabase &db, qint64 serverPid)
{
    QSqlQuery query(db);
    TVDBError ignored;
    if (!RunSQL(query,
                {QStringLiteral("SELECT c.OWNER FROM ENGINECLAIM c LEFT JOIN pg_stat_activity a ON a.pid = c.SERVERPID "
                                "WHERE c.SERVERPID = ? AND (a.backend_start IS NULL OR c.SESSIONSTART IS NULL OR "
                                "a.backend_start = c.SESSIONSTART)"),
                 {serverPid}},
                ignored) ||
        !query.next())
        return {};
    return query.value(0).toString();
}

} // namespace

QString TVDBClaim::DescribeThisProcess()
{
    QString program = QCoreApplication::applicationName();
    if (program.isEmpty())
        program = QStringLiteral("quelvo");
    return QStringLiteral("%1 pid %2 on %3").arg(program).arg(QCoreApplication::applicationPid()).arg(QSysInfo::machineHostName());
}

QString TVDBClaim::LockFilePath(const QString &databaseFile)
{
    const QFileInfo file(databaseFile);
    const QString canonical = file.canonicalFilePath();
    return (canonical.isEmpty() ? file.absoluteFilePath() : canonical) + QStringLiteral(".lock");
}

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
    m_identity.Release();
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
    // Two engines on one file under two names would each keep a journal of
    // their own beside their name and corrupt it: the lock file goes beside
    // the file itself (links followed), and the file is locked by its
    // identity too, which a hard link in another folder shares.
    const QString path = LockFilePath(databaseFile);
    QString reason;
    switch (m_file.Take(path, true, &reason)) {
    case TVFileLock::Result::Taken:
        m_file.TakeOwnerOf(databaseFile);
        break;
    case TVFileLock::Result::HeldElsewhere:
        error = TVDBError::Make(TVDBErrorKind::Refused, refusal(databaseFile, LockFileHolder(path)));
        return false;
    case TVFileLock::Result::Failed:
        error = TVDBError::Make(TVDBErrorKind::NoConnection,
                                QStringLiteral("cannot claim the database for this engine: %1").arg(reason));
        return false;
    }
    const auto nameHolder = [&] { m_file.WriteContent(owner.toUtf8() + '\n'); };
    switch (m_identity.Take(databaseFile, &reason)) {
    case TVFileIdentityLock::Result::Taken:
        nameHolder();
        m_identity.WriteNote(owner.toUtf8());
        return true;
    case TVFileIdentityLock::Result::HeldElsewhere: {
        // Refused: the lock file made beside this name goes again.
        m_file.Abandon();
        QString holder = QString::fromUtf8(TVFileIdentityLock::ReadNote(databaseFile)).trimmed();
        if (holder.isEmpty())
            holder = QStringLiteral("an engine that works on this file under another name");
        error = TVDBError::Make(TVDBErrorKind::Refused, refusal(databaseFile, holder));
        return false;
    }
    case TVFileIdentityLock::Result::Failed:
        // A file this user cannot open for writing is no database this
        // engine can work on: the write probe after the claim says so in its
        // own words. A file system without such locks leaves the lock file,
        // which still keeps engines off that reach the file by one path.
        nameHolder();
        return true;
    }
    return true;
}

QString TVDBClaim::LockFileHolder(const QString &lockFile)
{
    QFile file(lockFile);
    // A settings path may be long; a lock file holds one line.
    QString holder = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.read(64 * 1024)).trimmed() : QString();
    if (!holder.isEmpty())
        return holder;
    const QList<qint64> pids = TVFileLock::HolderPids(lockFile);
    return pids.isEmpty() ? QStringLiteral("the holder of %1").arg(lockFile) : TVFileLock::DescribeProcess(pids.first());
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
        query.finish();
        RecordHolder(db, owner);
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
        const QString sessionName = who.value(0).toString();
        const qint64 serverPid = who.value(1).toLongLong();
        const QString from = who.value(2).toString();
        const QVariant since = who.value(3);
        who.finish();
        QString name = RecordedHolder(db, serverPid);
        if (name.isEmpty())
            name = sessionName;
        holder = name.isEmpty() ? QStringLiteral("server process %1").arg(serverPid) : name;
        if (!from.isEmpty())
            holder += QStringLiteral(", connected from %1").arg(from);
        if (!since.isNull())
            holder += QStringLiteral(" since %1").arg(since.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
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

bool TVDBClaim::IsRefusal(const QString &errorText) { return errorText.contains(kRefusalMark); }
