/*
 * Checks UpgradeSchema, which takes a list of steps, each with a name, a presence check,
 * per-driver statements and a required flag. A step whose check fails is run and listed in
 * applied. A failing optional step is undone, listed in skipped, and later steps still run. A
 * failing required step stops the upgrade with its name in the error. Two tests run the gateway's
 * own steps against an older and a fresh database, and the last test checks how
 * TVScratchDatabase::SplitScript splits a script. QUELVO_DATABASE_SUITE runs each database test
 * once per backend.
 */
#include "store/db/schema_upgrade.h"

#include "db_fixture.h"
#include "store/db/search_index_schema.h"

#include <vector>

namespace {

// The step counts as present once the column exists, and its statement ignores the driver. For
// example, ("OUTBOXLOG", "UPGRADE_PROBE") gives the name "OUTBOXLOG.UPGRADE_PROBE" and "ALTER
// TABLE OUTBOXLOG ADD COLUMN UPGRADE_PROBE INTEGER".
TVSchemaUpgradeStep AddColumnStep(const QString &table, const QString &column, bool required = true)
{
    return {QStringLiteral("%1.%2").arg(table, column),
            [=](const QSqlDatabase &db) { return SchemaHasColumn(db, table, column); },
            [=](TVDBDriver) { return QStringList{QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 INTEGER").arg(table, column)}; },
            required};
}

// The presence check always answers false, so UpgradeSchema attempts this step on every run.
TVSchemaUpgradeStep BrokenStep(const QString &name, bool required)
{
    // The first statement succeeds, the second fails: the step must leave
    // nothing of itself behind.
    return {name, [](const QSqlDatabase &) { return false; },
            [](TVDBDriver) {
                return QStringList{QStringLiteral("CREATE TABLE UPGRADE_HALF (K INTEGER)"),
                                   QStringLiteral("ALTER TABLE NO_SUCH_TABLE ADD COLUMN X INTEGER")};
            },
            required};
}

} // namespace

class SchemaUpgradeTest : public DatabaseTest {};

TEST_P(SchemaUpgradeTest, AddsMissingStepsOnceAndLeavesPresentOnesAlone)
{
    const std::vector<TVSchemaUpgradeStep> steps = {AddColumnStep("OUTBOXLOG", "UPGRADE_PROBE")};
    // The fixture schema has no UPGRADE_PROBE column, so the first run must apply the step.
    const TVSchemaUpgradeResult first = UpgradeSchema(Db(), steps);
    ASSERT_TRUE(first.ok) << first.error.text.toStdString();
    EXPECT_EQ(first.applied, QStringList{"OUTBOXLOG.UPGRADE_PROBE"});
    EXPECT_TRUE(SchemaHasColumn(Db(), "OUTBOXLOG", "UPGRADE_PROBE"));

    // The presence check now holds, so the same list applies nothing and still reports ok.
    const TVSchemaUpgradeResult second = UpgradeSchema(Db(), steps);
    EXPECT_TRUE(second.ok);
    EXPECT_TRUE(second.applied.isEmpty());
}

TEST_P(SchemaUpgradeTest, FailedOptionalStepIsSkippedAndRolledBack)
{
    // The broken step comes first, so the applied column shows that a skipped optional step does
    // not end the run.
    const std::vector<TVSchemaUpgradeStep> steps = {BrokenStep("broken index", false),
                                                    AddColumnStep("INBOX", "UPGRADE_PROBE")};
    const TVSchemaUpgradeResult result = UpgradeSchema(Db(), steps);
    EXPECT_TRUE(result.ok);
    ASSERT_EQ(result.skipped.size(), 1);
    // The skipped entry must contain the step name, but it may carry more text such as the
    // driver's error, so the check uses contains rather than equality.
    EXPECT_TRUE(result.skipped.first().contains("broken index")) << result.skipped.first().toStdString();
    EXPECT_EQ(result.applied, QStringList{"INBOX.UPGRADE_PROBE"});
    // UPGRADE_HALF came from the step's first statement, which succeeded; its absence shows the
    // whole step was rolled back together.
    EXPECT_FALSE(SchemaHasTable(Db(), "UPGRADE_HALF"));
}

TEST_P(SchemaUpgradeTest, FailedRequiredStepStopsWithItsReason)
{
    const std::vector<TVSchemaUpgradeStep> steps = {BrokenStep("part references", true),
                                                    AddColumnStep("INBOX", "UPGRADE_PROBE")};
    const TVSchemaUpgradeResult result = UpgradeSchema(Db(), steps);
    EXPECT_FALSE(result.ok);
    // The error text must name the failed step.
    EXPECT_TRUE(result.error.text.contains("part references")) << result.error.text.toStdString();
    EXPECT_FALSE(SchemaHasTable(Db(), "UPGRADE_HALF"));
    // The column step after the required failure must not have run.
    EXPECT_FALSE(SchemaHasColumn(Db(), "INBOX", "UPGRADE_PROBE"));
}

// A database made before the message views' indexes: the gateway's own
// steps add them on connect, file the messages already stored into the
// text search index, and leave a database that has them alone.
TEST_P(SchemaUpgradeTest, ViewIndexesAreAddedToAnOlderDatabase)
{
    // The drop statements for the search index differ by driver.
    const TVDBDriver driver = IsPostgreSQL() ? TVDBDriver::PostgreSQL : TVDBDriver::SQLite;
    for (const QString &table : TVSearchIndexSchema::Tables()) {
        for (const QString &sql : TVSearchIndexSchema::DropStatements(driver, table))
            Exec(sql);
    }
    // The count indexes are dropped too, so every gateway step has something to add.
    Exec("DROP INDEX IX_INBOX_COUNT");
    Exec("DROP INDEX IX_OUTBOXMASTER_COUNT");
    // The folder indexes as older schema files made them, without the key.
    Exec("DROP INDEX IX_INBOX_FOLDER");
    Exec("CREATE INDEX IX_INBOX_FOLDER ON INBOX (SMSTYPE, SMSCTIMESTAMP)");
    Exec("DROP INDEX IX_OUTBOXMASTER_FOLDER");
    Exec("CREATE INDEX IX_OUTBOXMASTER_FOLDER ON OUTBOXMASTER (SMSTYPE, CREATEDDATE)");
    // These rows go in while no search index or trigger exists, so only the upgrade itself can put
    // them into the index.
    Exec("INSERT INTO INBOX (INBOXID, SMSMESSAGE) VALUES ('{I1}', 'Stored before the upgrade')");
    Exec("INSERT INTO OUTBOXMASTER (OUTBOXID, SMSMESSAGE) VALUES ('{O1}', 'Queued before the upgrade')");
    for (const QString &table : TVSearchIndexSchema::Tables())
        ASSERT_FALSE(TVSearchIndexSchema::IsPresent(Db(), table));
    // These preconditions confirm the database now looks like an older one before the upgrade
    // runs.
    ASSERT_FALSE(TVSearchIndexSchema::CountIndexesPresent(Db()));
    ASSERT_FALSE(TVSearchIndexSchema::FolderIndexesPresent(Db()));

    // Without a step list, UpgradeSchema uses the gateway's own steps; the expected applied list
    // also fixes their order.
    const TVSchemaUpgradeResult first = UpgradeSchema(Db());
    ASSERT_TRUE(first.ok) << first.error.text.toStdString();
    EXPECT_TRUE(first.skipped.isEmpty()) << first.skipped.join(u'\n').toStdString();
    EXPECT_EQ(first.applied, (QStringList{"folder count indexes", "INBOX message text search index",
                                          "OUTBOXMASTER message text search index", "folder order indexes"}));
    EXPECT_TRUE(TVSearchIndexSchema::FolderIndexesPresent(Db()));
    for (const QString &table : TVSearchIndexSchema::Tables())
        EXPECT_TRUE(TVSearchIndexSchema::IsPresent(Db(), table)) << table.toStdString();
    EXPECT_TRUE(TVSearchIndexSchema::CountIndexesPresent(Db()));
    // The checks use SQLite's MATCH on the _SEARCH tables, so they run only on SQLite.
    if (!IsPostgreSQL()) {
        // The rows stored before are in the index; new ones follow by trigger.
        Exec("INSERT INTO INBOX (INBOXID, SMSMESSAGE) VALUES ('{I2}', 'Stored after the upgrade')");
        // Expects 2: I1, stored before the upgrade, and I2, stored after it, both contain
        // "upgrade".
        EXPECT_EQ(Scalar("SELECT COUNT(*) FROM INBOX_SEARCH WHERE INBOX_SEARCH MATCH '\"upgrade\"'").toInt(), 2);
        EXPECT_EQ(Scalar("SELECT COUNT(*) FROM OUTBOXMASTER_SEARCH WHERE OUTBOXMASTER_SEARCH MATCH '\"before\"'").toInt(), 1);
    }
    // A second run on the upgraded database must find every step present.
    const TVSchemaUpgradeResult second = UpgradeSchema(Db());
    EXPECT_TRUE(second.ok);
    EXPECT_TRUE(second.applied.isEmpty());
}

// The shipped schema files already hold them.
TEST_P(SchemaUpgradeTest, FreshDatabaseHasTheViewIndexes)
{
    for (const QString &table : TVSearchIndexSchema::Tables())
        EXPECT_TRUE(TVSearchIndexSchema::IsPresent(Db(), table)) << table.toStdString();
    EXPECT_TRUE(TVSearchIndexSchema::CountIndexesPresent(Db()));
    EXPECT_TRUE(TVSearchIndexSchema::FolderIndexesPresent(Db()));
    // A database made from the shipped schema must need no step.
    EXPECT_TRUE(UpgradeSchema(Db()).applied.isEmpty());
}

// Instantiates every TEST_P above once per test database.
QUELVO_DATABASE_SUITE(SchemaUpgradeTest);

// The expected statements show the rules: a semicolon inside a "--" comment does not split and the
// comment is dropped; semicolons between BEGIN and END stay inside the trigger, in upper or lower
// case; and each statement loses its closing semicolon. That gives four statements from this
// script.
TEST(ScratchDatabase, TriggerBodiesStayWhole)
{
    const QStringList statements = TVScratchDatabase::SplitScript(QStringLiteral(
        "CREATE TABLE A (X TEXT); -- a comment; with a semicolon\n"
        "CREATE TRIGGER T AFTER INSERT ON A BEGIN\n  INSERT INTO B VALUES (1);\n  DELETE FROM C;\nEND;\n"
        "create trigger u after delete on a begin select 1; end;\n"
        "SELECT 2;"));
    ASSERT_EQ(statements.size(), 4);
    EXPECT_EQ(statements.at(0), QStringLiteral("CREATE TABLE A (X TEXT)"));
    EXPECT_EQ(statements.at(1),
              QStringLiteral("CREATE TRIGGER T AFTER INSERT ON A BEGIN\n  INSERT INTO B VALUES (1);\n  DELETE FROM C;\nEND"));
    EXPECT_EQ(statements.at(2), QStringLiteral("create trigger u after delete on a begin select 1; end"));
    EXPECT_EQ(statements.at(3), QStringLiteral("SELECT 2"));
}
