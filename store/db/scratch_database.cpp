#include "store/db/scratch_database.h"

#include "store/db/db_connection.h"
#include "store/db/db_statement.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

namespace {

bool ReadFile(const QString &path, QString &text, QString &error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    text = QString::fromUtf8(file.readAll());
    return true;
}

bool RunScript(QSqlDatabase db, const QString &script, QString &error)
{
    // One transaction: a schema is there whole or not at all, and the
    // script costs one sync instead of one per statement.
    if (!db.transaction()) {
        error = db.lastError().text();
        return false;
    }
    QSqlQuery query(db);
    for (const QString &statement : TVScratchDatabase::SplitScript(script)) {
        if (!query.exec(statement)) {
            error = QStringLiteral("%1 in: %2").arg(query.lastError().text(), statement.left(120));
            query.finish();
            db.rollback();
            return false;
        }
    }
    query.finish();
    if (!db.commit()) {
        error = db.lastError().text();
        return false;
    }
    return true;
}

bool HasExtension(QSqlDatabase db, const QString &name)
{
    QSqlQuery query(db);
    TVDBError error;
    return RunSQL(query, {QStringLiteral("SELECT 1 FROM pg_extension WHERE extname = ?"), {name}}, error) &&
           query.next();
}

// The schema script creates pg_trgm where it is missing, in the schema it
// runs in. Scratch schemas come and go side by side in one database (tests
// run in parallel), and dropping the schema that holds the extension would
// drop it, and the indexes of every other scratch schema with it: so it is
// created once in "public", which outlives them. Two processes may try at
// the same moment; the loser waits for the winner's extension.
bool EnsureSharedTrigramExtension(QSqlDatabase db, QString &error)
{
    const QString name = QStringLiteral("pg_trgm");
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (HasExtension(db, name))
            return true;
        QSqlQuery query(db);
        if (query.exec(QStringLiteral("CREATE EXTENSION IF NOT EXISTS pg_trgm SCHEMA public")))
            return true;
        error = query.lastError().text();
        QThread::msleep(100);
    }
    error = QStringLiteral("cannot create the extension pg_trgm: ") + error;
    return false;
}

} // namespace

QStringList TVScratchDatabase::SplitScript(const QString &script)
{
    QString withoutComments;
    for (const QString &line : script.split(u'\n')) {
        // The schema scripts keep "--" out of string literals.
        const qsizetype comment = line.indexOf(QStringLiteral("--"));
        withoutComments += (comment >= 0 ? line.left(comment) : line) + u'\n';
    }
    // A trigger's body holds statements of its own, each ending in ';', up
    // to the END that closes it.
    static const QRegularExpression triggerStart(QStringLiteral("^CREATE\\s+TRIGGER\\b"),
                                                 QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression triggerEnd(QStringLiteral("\\bEND$"), QRegularExpression::CaseInsensitiveOption);
    QStringList statements;
    QString pending;
    for (const QString &part : withoutComments.split(u';')) {
        pending += part;
        const QString statement = pending.trimmed();
        if (triggerStart.match(statement).hasMatch() && !triggerEnd.match(statement).hasMatch()) {
            pending += u';';
            continue;
        }
        if (!statement.isEmpty())
            statements << statement;
        pending.clear();
    }
    if (!pending.trimmed().isEmpty())
        statements << pending.trimmed();
    return statements;
}

bool TVScratchDatabase::CreateSQLite(const QString &filePath, const QString &schemaFile, QString &error)
{
    QString script;
    if (!ReadFile(schemaFile, script, error))
        return false;
    if (QFileInfo::exists(filePath)) {
        error = QStringLiteral("%1 exists already").arg(filePath);
        return false;
    }
    const QString name = QStringLiteral("quelvo-scratch-") + filePath;
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(filePath);
        if (!db.open()) {
            error = db.lastError().text();
        } else {
            QSqlQuery(db).exec(QStringLiteral("PRAGMA journal_mode=WAL"));
            ok = RunScript(db, script, error);
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

bool TVScratchDatabase::CreatePostgreSQLSchema(const QString &connectionString, const QString &schemaName,
                                               const QString &schemaFile, QString &error)
{
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,62}$"));
    if (!identifier.match(schemaName).hasMatch()) {
        error = QStringLiteral("invalid schema name");
        return false;
    }
    QString script;
    if (!ReadFile(schemaFile, script, error))
        return false;
    TVDBConnection connection;
    if (!connection.Open(connectionString, QStringLiteral("scratch"))) {
        error = connection.GetLastError().text;
        return false;
    }
    QSqlDatabase db = connection.Database();
    QSqlQuery query(db);
    if (!EnsureSharedTrigramExtension(db, error))
        return false;
    // The name passed the identifier check above: DDL takes no parameters.
    if (!query.exec(QStringLiteral("CREATE SCHEMA ") + schemaName) ||
        !query.exec(QStringLiteral("SET search_path TO ") + schemaName)) {
        error = query.lastError().text();
        return false;
    }
    return RunScript(db, script, error);
}

bool TVScratchDatabase::DropPostgreSQLSchema(const QString &connectionString, const QString &schemaName, QString &error)
{
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,62}$"));
    if (!identifier.match(schemaName).hasMatch()) {
        error = QStringLiteral("invalid schema name");
        return false;
    }
    TVDBConnection connection;
    if (!connection.Open(connectionString, QStringLiteral("scratch"))) {
        error = connection.GetLastError().text;
        return false;
    }
    QSqlQuery query(connection.Database());
    if (!query.exec(QStringLiteral("DROP SCHEMA IF EXISTS ") + schemaName + QStringLiteral(" CASCADE"))) {
        error = query.lastError().text();
        return false;
    }
    return true;
}

const QStringList &TVScratchDatabase::TableNames()
{
    static const QStringList names = {
        QStringLiteral("INBOX"),          QStringLiteral("OUTBOXMASTER"),      QStringLiteral("OUTBOXRECIPIENT"),
        QStringLiteral("OUTBOXLOG"),      QStringLiteral("PHONEBOOK"),         QStringLiteral("CONTACTGROUP"),
        QStringLiteral("CONTACTGROUPMEMBER"), QStringLiteral("SMSSERVICE"),    QStringLiteral("SMSPROFILE"),
        QStringLiteral("TASK"),           QStringLiteral("TASKRECIPIENTLIST"), QStringLiteral("TASKSENDERFILTER"),
        QStringLiteral("TASKDEVICEFILTER"), QStringLiteral("TASKLOG"),         QStringLiteral("SMSBLOCKED"),
    };
    return names;
}
