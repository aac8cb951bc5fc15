#include "store/db/scratch_database.h"

#include "store/db/db_connection.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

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

} // namespace

QStringList TVScratchDatabase::SplitScript(const QString &script)
{
    QString withoutComments;
    for (const QString &line : script.split(u'\n')) {
        // The schema scripts keep "--" out of string literals.
        const qsizetype comment = line.indexOf(QStringLiteral("--"));
        withoutComments += (comment >= 0 ? line.left(comment) : line) + u'\n';
    }
    QStringList statements;
    for (const QString &part : withoutComments.split(u';')) {
        const QString statement = part.trimmed();
        if (!statement.isEmpty())
            statements << statement;
    }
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

bool TVScratchDatabase::EmptyAllTables(const QString &connectionString, QString &error)
{
    TVDBConnection connection;
    if (!connection.Open(connectionString, QStringLiteral("scratch"))) {
        error = connection.GetLastError().text;
        return false;
    }
    QSqlQuery query(connection.Database());
    if (connection.GetDriver() == TVDBDriver::PostgreSQL) {
        if (!query.exec(QStringLiteral("TRUNCATE ") + TableNames().join(u','))) {
            error = query.lastError().text();
            return false;
        }
        return true;
    }
    for (const QString &table : TableNames()) {
        if (!query.exec(QStringLiteral("DELETE FROM ") + table)) {
            error = query.lastError().text();
            return false;
        }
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
