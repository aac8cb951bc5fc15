#include "store/db/schema_upgrade.h"

#include "store/db/db_connection.h"
#include "store/db/db_transaction.h"
#include "store/db/search_index_schema.h"

#include <QSqlError>
#include <QSqlQuery>

#include <vector>

namespace {

// The send log's reason of the last failed try.
TVSchemaUpgradeStep SendLogLastErrorStep()
{
    return {QStringLiteral("OUTBOXLOG last error"),
            [](const QSqlDatabase &db) { return SchemaHasColumn(db, QStringLiteral("OUTBOXLOG"), QStringLiteral("LASTERROR")); },
            [](TVDBDriver) { return QStringList{QStringLiteral("ALTER TABLE OUTBOXLOG ADD COLUMN LASTERROR TEXT")}; }};
}

// The accepted parts of long messages, so a cut-off send resumes.
TVSchemaUpgradeStep SentPartsStep()
{
    return {QStringLiteral("OUTBOXPART part references"),
            [](const QSqlDatabase &db) { return SchemaHasTable(db, QStringLiteral("OUTBOXPART")); },
            [](TVDBDriver driver) {
                const QString date = driver == TVDBDriver::PostgreSQL ? QStringLiteral("timestamp") : QStringLiteral("TEXT");
                return QStringList{QStringLiteral(
                    "CREATE TABLE OUTBOXPART (OUTBOXRECIPIENTID TEXT NOT NULL, CONTACTID TEXT NOT NULL, "
                    "COPYNUMBER INTEGER NOT NULL, PARTNUMBER INTEGER NOT NULL, PARTCOUNT INTEGER NOT NULL, "
                    "CONCATREF INTEGER NOT NULL, MESSAGEREF TEXT, SENTDATE %1, CONSTRAINT PK_OUTBOXPART "
                    "PRIMARY KEY (OUTBOXRECIPIENTID, CONTACTID, COPYNUMBER, PARTNUMBER))").arg(date)};
            }};
}

} // namespace

TVSchemaUpgradeStep EngineClaimStep()
{
    return {QStringLiteral("ENGINECLAIM holder names"),
            [](const QSqlDatabase &db) {
                return DBDriverOf(db) != TVDBDriver::PostgreSQL || SchemaHasTable(db, QStringLiteral("ENGINECLAIM"));
            },
            [](TVDBDriver driver) {
                if (driver != TVDBDriver::PostgreSQL)
                    return QStringList();
                return QStringList{QStringLiteral(
                    "CREATE TABLE ENGINECLAIM (SERVERPID integer NOT NULL, SESSIONSTART timestamp with time zone, "
                    "OWNER text NOT NULL, CLAIMEDDATE timestamp DEFAULT LOCALTIMESTAMP)")};
            },
            false,
            QStringLiteral("a second engine refused on this database learns only the holder's session name, cut "
                           "at 63 bytes")};
}

std::span<const TVSchemaUpgradeStep> GatewaySchemaUpgradeSteps()
{
    // Append new steps at the end; a step, once released, is never changed,
    // only followed by another.
    static const QString slower =
        QStringLiteral("the message views count and search the tables the plain way, only slower");
    static const std::vector<TVSchemaUpgradeStep> steps = {
        // The message views count folders and search message texts through
        // these; without them they read the plain way, only slower. Filling
        // a trigram index takes a while on a large table, once.
        {QStringLiteral("folder count indexes"), TVSearchIndexSchema::CountIndexesPresent,
         [](TVDBDriver) { return TVSearchIndexSchema::CountIndexStatements(); }, false, slower},
        {QStringLiteral("INBOX message text search index"),
         [](const QSqlDatabase &db) { return TVSearchIndexSchema::IsPresent(db, QStringLiteral("INBOX")); },
         [](TVDBDriver driver) { return TVSearchIndexSchema::CreateStatements(driver, QStringLiteral("INBOX")); },
         false, slower},
        {QStringLiteral("OUTBOXMASTER message text search index"),
         [](const QSqlDatabase &db) { return TVSearchIndexSchema::IsPresent(db, QStringLiteral("OUTBOXMASTER")); },
         [](TVDBDriver driver) { return TVSearchIndexSchema::CreateStatements(driver, QStringLiteral("OUTBOXMASTER")); },
         false, slower},
        SendLogLastErrorStep(),
        SentPartsStep(),
        EngineClaimStep(),
        // Rebuilding them takes a few seconds on a large table, once.
        {QStringLiteral("folder order indexes"), TVSearchIndexSchema::FolderIndexesPresent,
         TVSearchIndexSchema::FolderIndexStatements, false, slower},
    };
    return steps;
}

TVSchemaUpgradeResult UpgradeSchema(const QSqlDatabase &db)
{
    return UpgradeSchema(db, GatewaySchemaUpgradeSteps());
}

TVSchemaUpgradeResult UpgradeSchema(const QSqlDatabase &db, std::span<const TVSchemaUpgradeStep> steps)
{
    TVSchemaUpgradeResult result;
    const TVDBDriver driver = DBDriverOf(db);
    for (const TVSchemaUpgradeStep &step : steps) {
        if (step.isPresent(db))
            continue;
        TVDBError error;
        TVDBTransaction transaction(db);
        bool done = transaction.IsActive();
        if (!done)
            error = transaction.GetError();
        for (const QString &sql : step.statements(driver)) {
            if (!done)
                break;
            // Unprepared: PostgreSQL cannot prepare DDL.
            QSqlQuery query(db);
            done = query.exec(sql);
            if (!done)
                error = TVDBError::From(query.lastError(), sql);
        }
        if (done && !transaction.Commit()) {
            done = false;
            error = transaction.GetError();
        }
        if (!done) {
            transaction.Rollback();
            const QString reason = QStringLiteral("cannot add %1 to the database: %2").arg(step.name, error.text);
            if (step.required) {
                result.ok = false;
                result.error = error;
                result.error.text = reason;
                return result;
            }
            result.skipped.append(step.withoutIt.isEmpty() ? reason
                                                           : reason + QStringLiteral("; without it ") + step.withoutIt);
            result.skippedSteps.append(step.name);
            continue;
        }
        result.applied.append(step.name);
    }
    return result;
}

namespace {

// Asks the database itself rather than the driver's catalogue lookup, which
// on PostgreSQL ignores the session's search path and the case folding of
// unquoted names. Names come from code, never from input.
bool Selects(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery query(db);
    return query.exec(sql);
}

} // namespace

bool SchemaHasColumn(const QSqlDatabase &db, const QString &table, const QString &column)
{
    return Selects(db, QStringLiteral("SELECT %1 FROM %2 WHERE 1 = 0").arg(column, table));
}

bool SchemaHasTable(const QSqlDatabase &db, const QString &table)
{
    return Selects(db, QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(table));
}
