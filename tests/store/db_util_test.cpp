/*
 * Exercises TVDBUtil helpers against a real table on both databases. ClearTable must empty only a
 * bare table name. RequeryDataSet must rerun a query with its bound values and leave it on the
 * first row. GetFieldValue must tell a NULL column apart from having no current row or no such
 * column. ScratchTableTest supplies m_db and m_table, and SetUp fills that table with keys 1 and 2
 * before each test, the second with V NULL.
 */
#include "core/util.h"
#include "store/db/db_util.h"

#include "store/scratch_table_fixture.h"

#include <gtest/gtest.h>

#include <QSqlError>
#include <QSqlQuery>

namespace {

// Each test works on a table of its own, as tests run in parallel on one
// server.
class TVDBUtilTest : public ScratchTableTest {
protected:
    TVDBUtilTest() : ScratchTableTest(QStringLiteral("HELPERTEST_")) {}

    void SetUp() override
    {
        ScratchTableTest::SetUp();
        // A skipped database row or a failed base SetUp leaves no usable connection, so the table
        // is not created.
        if (IsSkipped() || HasFatalFailure())
            return;
        Exec("CREATE TABLE " + m_table + " (K INTEGER NOT NULL, V VARCHAR(20))");
        Exec("INSERT INTO " + m_table + " (K, V) VALUES (1, 'one')");
        Exec("INSERT INTO " + m_table + " (K, V) VALUES (2, NULL)");
    }

    // ASSERT_TRUE in a void helper returns only from the helper. Its caller goes on to the next
    // step with the failure recorded.
    void Exec(const QString &statement)
    {
        QSqlQuery query(m_db);
        ASSERT_TRUE(query.exec(statement)) << query.lastError().text().toStdString();
    }

    // Returns -1 when the count cannot be read, a value no expected count in these tests equals.
    int RowCount()
    {
        QSqlQuery query(m_db);
        if (!query.exec("SELECT COUNT(*) FROM " + m_table) || !query.next())
            return -1;
        return query.value(0).toInt();
    }
};

TEST_P(TVDBUtilTest, ClearTableEmptiesOnlyANamedTable)
{
    // Each argument carries extra SQL after the name, or no name at all, and all three must be
    // refused. The count still being 2 shows that neither the DROP nor the filtered delete ran.
    EXPECT_FALSE(TVDBUtil::ClearTable(m_db, m_table + "; DROP TABLE " + m_table));
    EXPECT_FALSE(TVDBUtil::ClearTable(m_db, m_table + " WHERE K = 1"));
    EXPECT_FALSE(TVDBUtil::ClearTable(m_db, ""));
    EXPECT_EQ(RowCount(), 2);

    EXPECT_TRUE(TVDBUtil::ClearTable(m_db, m_table));
    EXPECT_EQ(RowCount(), 0);
}

TEST_P(TVDBUtilTest, ClearTableReportsFailure)
{
    // Failure comes back through the return value in two cases: the statement fails on an unknown
    // table, and nothing can run once the connection is closed.
    EXPECT_FALSE(TVDBUtil::ClearTable(m_db, "NO_SUCH_TABLE_HERE"));
    m_db.close();
    EXPECT_FALSE(TVDBUtil::ClearTable(m_db, m_table));
}

TEST_P(TVDBUtilTest, RequeryRerunsWithTheSameBoundValues)
{
    QSqlQuery query(m_db);
    ASSERT_TRUE(query.prepare("SELECT K, V FROM " + m_table + " WHERE K >= :low ORDER BY K"));
    query.bindValue(":low", 2);
    ASSERT_TRUE(query.exec());
    Exec("INSERT INTO " + m_table + " (K, V) VALUES (3, 'three')");
    Exec("INSERT INTO " + m_table + " (K, V) VALUES (0, 'zero')");

    // Keys 3 and 0 are added after the first execution. The rerun must see 3 yet still exclude 0,
    // which holds only if :low is still bound to 2.
    ASSERT_TRUE(TVDBUtil::RequeryDataSet(query));
    ASSERT_TRUE(query.isValid()); // on the first row, as a freshly opened data set
    QList<int> keys;
    // A do-while reads the current row before advancing, because the rerun already sits on key 2.
    // A plain while on next() would skip that row.
    do
        keys << query.value(0).toInt();
    while (query.next());
    EXPECT_EQ(keys, (QList<int>{2, 3}));

    QSqlQuery plain(m_db);
    ASSERT_TRUE(plain.exec("SELECT COUNT(*) FROM " + m_table));
    Exec("DELETE FROM " + m_table);
    // A query without bound values is rerun too. The count taken with two rows must read 0 after
    // the delete, and value(0) is readable at once because the rerun is already on the row.
    ASSERT_TRUE(TVDBUtil::RequeryDataSet(plain));
    EXPECT_EQ(plain.value(0).toInt(), 0);
}

TEST_P(TVDBUtilTest, RequeryFailsWithoutAStatementOrConnection)
{
    QSqlQuery never(m_db);
    // A query never prepared or executed has no statement to rerun.
    EXPECT_FALSE(TVDBUtil::RequeryDataSet(never));

    QSqlQuery query(m_db);
    ASSERT_TRUE(query.exec("SELECT K FROM " + m_table));
    m_db.close();
    EXPECT_FALSE(TVDBUtil::RequeryDataSet(query));
    ASSERT_TRUE(m_db.open()); // for TearDown
}

// GetFieldValue returns an invalid QVariant when there is no current row or no such column. A
// column holding NULL gives a valid null QVariant instead, which Coalesce then replaces with its
// fallback.
TEST_P(TVDBUtilTest, FieldValueTellsNullFromNoRow)
{
    QSqlQuery query(m_db);
    ASSERT_TRUE(query.exec("SELECT K, V FROM " + m_table + " ORDER BY K"));
    EXPECT_FALSE(TVDBUtil::GetFieldValue(query, "V").isValid()); // before the first row

    ASSERT_TRUE(query.next());
    EXPECT_EQ(TVDBUtil::GetFieldValue(query, "V").toString(), QStringLiteral("one"));
    EXPECT_EQ(TVDBUtil::GetFieldValue(query, "K").toInt(), 1);
    EXPECT_FALSE(TVDBUtil::GetFieldValue(query, "MISSING").isValid());

    ASSERT_TRUE(query.next());
    const QVariant null = TVDBUtil::GetFieldValue(query, "V");
    EXPECT_TRUE(null.isValid());
    EXPECT_TRUE(null.isNull());
    EXPECT_EQ(TVUtil::Coalesce(null, QStringLiteral("fallback")).toString(), QStringLiteral("fallback"));

    EXPECT_FALSE(query.next());
    EXPECT_FALSE(TVDBUtil::GetFieldValue(query, "V").isValid()); // past the last row
    // A query that was never executed is treated the same as one past its last row.
    EXPECT_FALSE(TVDBUtil::GetFieldValue(QSqlQuery(m_db), "V").isValid());
}

QUELVO_DATABASE_SUITE(TVDBUtilTest);

} // namespace
