#include "store/db/db_connection.h"

#include "store/db/connection_users.h"
#include "store/db/db_statement.h"
#include "store/db/sqlite_functions.h"

#include "core/file_lock.h"
#include "core/open_database_files.h"
#include "core/settings/dbconnectionsettings.h"

#include <QAtomicInteger>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QThread>
#include <QTimeZone>

#include <utility>

TVDBDriver DBDriverOf(const QSqlDatabase &db)
{
    return db.driverName() == u"QPSQL" ? TVDBDriver::PostgreSQL : TVDBDriver::SQLite;
}

TVDBConnection::~TVDBConnection()
{
    Close();
}

bool TVDBConnection::Open(const QString &connectionString, const QString &purpose, const TVDBTimeouts &timeouts)
{
    const TVDBConnectionStringResult parsed = ParseDBConnectionString(connectionString);
    if (!parsed.params) {
        Close();
        m_error = TVDBError::Make(TVDBErrorKind::NoConnection,
                                  QStringLiteral("invalid connection string: ") + parsed.error);
        return false;
    }
    return Open(*parsed.params, purpose, timeouts);
}

bool TVDBConnection::Open(const TVDBConnectionSettings &settings, const QString &purpose)
{
    TVDBTimeouts timeouts;
    if (settings.GetConnectionTimeout() > 0)
        timeouts.connect = std::chrono::seconds(settings.GetConnectionTimeout());
    if (settings.GetCommandTimeout() > 0)
        timeouts.command = std::chrono::seconds(settings.GetCommandTimeout());
    return Open(settings.GetConnectionString(), purpose, timeouts);
}

bool TVDBConnection::Open(const TVDBConnectionParams &params, const QString &purpose, const TVDBTimeouts &timeouts)
{
    Close();
    m_error = {};
    m_driver = params.driver;

    static QAtomicInteger<quint64> counter;
    m_name = QStringLiteral("%1-%2-%3")
                 .arg(purpose.isEmpty() ? QStringLiteral("quelvo") : purpose)
                 .arg(quintptr(QThread::currentThreadId()), 0, 16)
                 .arg(counter.fetchAndAddRelaxed(1) + 1);

    const std::chrono::seconds connect{params.connectTimeoutSeconds.value_or(int(timeouts.connect.count()))};
    const std::chrono::seconds command{params.commandTimeoutSeconds.value_or(int(timeouts.command.count()))};

    if (params.driver == TVDBDriver::SQLite && !QFileInfo::exists(params.database)) {
        // QSQLITE would create an empty file; the schema must exist beforehand.
        m_error = TVDBError::Make(TVDBErrorKind::NoConnection,
                                  QStringLiteral("database file %1 does not exist (create it from schema/sqlite.sql)")
                                      .arg(params.database));
        m_name.clear();
        return false;
    }

    QSqlDatabase db = QSqlDatabase::addDatabase(params.QtDriverName(), m_name);
    if (!db.isValid()) {
        m_error = TVDBError::Make(TVDBErrorKind::NoConnection,
                                  QStringLiteral("QtSql driver %1 is not available").arg(params.QtDriverName()));
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
        m_name.clear();
        return false;
    }
    db.setDatabaseName(params.database);
    m_absentAtOpen.clear();
    if (params.driver == TVDBDriver::SQLite) {
        // SQLite names its journal and the journal's index after the name
        // the file is opened by.
        for (const char *suffix : {"-wal", "-shm", "-journal"}) {
            const QString beside = params.database + QLatin1String(suffix);
            if (!QFileInfo::exists(beside))
                m_absentAtOpen << beside;
        }
        // A writer on another connection holds the lock for a moment; wait
        // for it up to the command time-out instead of failing at once.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(qint64(command.count()) * 1000));
    } else {
        if (!params.host.isEmpty())
            db.setHostName(params.host);
        if (params.port > 0)
            db.setPort(params.port);
        db.setUserName(params.user);
        db.setPassword(params.password);
        db.setConnectOptions(QStringLiteral("connect_timeout=%1").arg(qMax<qint64>(1, connect.count())));
    }

    if (!db.open() || !ApplySessionSettings(db, params, command)) {
        if (!m_error.IsError())
            m_error = TVDBError::From(db.lastError(), QStringLiteral("cannot open the database"));
        m_error.kind = TVDBErrorKind::NoConnection;
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
        m_name.clear();
        return false;
    }
    // With the time-outs in effect, so that a worker's connection of its own
    // behaves as this one.
    m_openedWith = params;
    m_openedWith.connectTimeoutSeconds = int(connect.count());
    m_openedWith.commandTimeoutSeconds = int(command.count());
    if (params.driver == TVDBDriver::SQLite) {
        // From now on nothing else in the process may open the file.
        m_registeredFile = QFileInfo(params.database).absoluteFilePath();
        TVOpenDatabaseFiles::Add(m_registeredFile);
    }
    return true;
}

QString TVDBConnection::GetConnectionString() const
{
    return m_name.isEmpty() ? QString() : FormatDBConnectionString(m_openedWith);
}

bool TVDBConnection::ApplySessionSettings(QSqlDatabase &db, const TVDBConnectionParams &params,
                                          std::chrono::seconds command)
{
    QSqlQuery query(db);
    if (params.driver == TVDBDriver::SQLite) {
        // WAL lets the desktop read while the engine writes. A file that
        // cannot switch (read-only media) still works in its own mode.
        if (!query.exec(QStringLiteral("PRAGMA journal_mode=WAL")))
            qWarning("SQLite database keeps its journal mode: %s", qPrintable(query.lastError().text()));
        // The engine walks the outbox and log indexes once a second per
        // device; with the default 2 MB page cache every pass reads those
        // pages from the operating system again.
        if (!query.exec(QStringLiteral("PRAGMA cache_size=-32768"))) {
            m_error = TVDBError::From(query.lastError(), QStringLiteral("cannot set the page cache size"));
            return false;
        }
        query.finish();
        // Only the message search calls them; everything else works without.
        QString why;
        if (!TVSQLiteFunctions::Register(db, why))
            qWarning("SQLite connection without the message search's functions: %s", qPrintable(why));
        return true;
    }

    const auto setConfig = [&](const QString &name, const QString &value) {
        TVDBError error;
        if (!RunSQL(query, TVBoundSQL{QStringLiteral("SELECT set_config(?, ?, false)"), {name, value}}, error)) {
            m_error = error;
            return false;
        }
        return true;
    };
    if (!params.schema.isEmpty() && !setConfig(QStringLiteral("search_path"), params.schema))
        return false;
    // Server notices ("drop cascades to ...") would go to stderr unasked.
    if (!setConfig(QStringLiteral("client_min_messages"), QStringLiteral("warning")))
        return false;
    if (!setConfig(QStringLiteral("statement_timeout"), QString::number(qint64(command.count()) * 1000)))
        return false;
    // `timestamp` defaults (LOCALTIMESTAMP) follow the session's zone; make
    // it the host's so they agree with the local times the gateway binds.
    const QString zone = QString::fromUtf8(QTimeZone::systemTimeZoneId());
    if (!zone.isEmpty() && !setConfig(QStringLiteral("TimeZone"), zone)) {
        qWarning("Database session keeps the server's time zone: %s", qPrintable(m_error.text));
        m_error = {};
    }
    return true;
}

void TVDBConnection::Close()
{
    if (m_name.isEmpty())
        return;
    // Every model and query kept on the connection goes while its driver
    // still exists; QtSql deletes the driver on removal.
    TVConnectionUser::ReleaseAll(m_name);
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
    m_name.clear();
    if (!m_registeredFile.isEmpty()) {
        TVOpenDatabaseFiles::Remove(m_registeredFile);
        m_registeredFile.clear();
    }
}

void TVDBConnection::CloseRemovingWhatItMade()
{
    Close();
    const QStringList made = std::exchange(m_absentAtOpen, {});
    for (const QString &path : made) {
        const QFileInfo file(path);
        if (!file.exists() || !TVFileLock::HolderPids(path).isEmpty())
            continue;
        // A journal that holds something is left alone: it may be all that
        // is left of another program's writes.
        if (!path.endsWith(QLatin1String("-shm")) && file.size() > 0)
            continue;
        QFile::remove(path);
    }
}

bool TVDBConnection::IsOpen() const
{
    return !m_name.isEmpty() && QSqlDatabase::database(m_name, false).isOpen();
}

bool TVDBConnection::Ping()
{
    if (!IsOpen()) {
        m_error = TVDBError::Make(TVDBErrorKind::NoConnection, QStringLiteral("the database connection is not open"));
        return false;
    }
    QSqlQuery query(Database());
    if (!query.exec(QStringLiteral("SELECT 1")) || !query.next()) {
        m_error = TVDBError::From(query.lastError(), QStringLiteral("the database does not answer"));
        m_error.kind = TVDBErrorKind::NoConnection;
        return false;
    }
    return true;
}

QSqlDatabase TVDBConnection::Database() const
{
    if (m_name.isEmpty())
        return {};
    return QSqlDatabase::database(m_name, false);
}
