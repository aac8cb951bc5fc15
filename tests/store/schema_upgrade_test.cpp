#include "store/db/schema_upgrade.h"

#include "db_fixture.h"

#include <vector>

namespace {

TVSchemaUpgradeStep AddColumnStep(const QString &table, const QString &column, bool required = true)
{
    return {QStringLiteral("%1.%2").arg(table, column),
            [=](const QSqlDatabase &db) { return SchemaHasColumn(db, table, column); },
            [=](TVDBDriver) { return QStringList{QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 INTEGER").arg(table, column)}; },
            required};
}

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
    const TVSchemaUpgradeResult first = UpgradeSchema(Db(), steps);
    ASSERT_TRUE(first.ok) << first.error.text.toStdString();
    EXPECT_EQ(first.applied, QStringList{"OUTBOXLOG.UPGRADE_PROBE"});
    EXPECT_TRUE(SchemaHasColumn(Db(), "OUTBOXLOG", "UPGRADE_PROBE"));

    const TVSchemaUpgradeResult second = UpgradeSchema(Db(), steps);
    EXPECT_TRUE(second.ok);
    EXPECT_TRUE(second.applied.isEmpty());
}

TEST_P(SchemaUpgradeTest, FailedOptionalStepIsSkippedAndRolledBack)
{
    const std::vector<TVSchemaUpgradeStep> steps = {BrokenStep("broken index", false),
                                                    AddColumnStep("INBOX", "UPGRADE_PROBE")};
    const TVSchemaUpgradeResult result = UpgradeSchema(Db(), steps);
    EXPECT_TRUE(result.ok);
    ASSERT_EQ(result.skipped.size(), 1);
    EXPECT_TRUE(result.skipped.first().contains("broken index")) << result.skipped.first().toStdString();
    EXPECT_EQ(result.applied, QStringList{"INBOX.UPGRADE_PROBE"});
    EXPECT_FALSE(SchemaHasTable(Db(), "UPGRADE_HALF"));
}

TEST_P(SchemaUpgradeTest, FailedRequiredStepStopsWithItsReason)
{
    const std::vector<TVSchemaUpgradeStep> steps = {BrokenStep("part references", true),
                                                    AddColumnStep("INBOX", "UPGRADE_PROBE")};
    const TVSchemaUpgradeResult result = UpgradeSchema(Db(), steps);
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.error.text.contains("part references")) << result.error.text.toStdString();
    EXPECT_FALSE(SchemaHasTable(Db(), "UPGRADE_HALF"));
    EXPECT_FALSE(SchemaHasColumn(Db(), "INBOX", "UPGRADE_PROBE"));
}

QUELVO_DATABASE_SUITE(SchemaUpgradeTest);
