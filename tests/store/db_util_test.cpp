#include "core/util.h"
#include "store/db_util.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSqlError>
#include <QTemporaryDir>
#include <QUuid>

namespace {

enum class Backend { SQLite, PostgreSQL };

std::string BackendName(const testing::TestParamInfo<Backend> &info)
{
    return info.param == Backend::SQLite ? "SQLite" : "PostgreSQL";
}

// Opens a private connection for one test: a file in a temporary directory,
// or the PostgreSQL database the test command started (QUELVO_TEST_PG). Each
// test works on a table of its own, as tests run in parallel on one server.
class TVDBUtilTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        const QString suffix = QUuid::createUuid().toString(QUuid::Id128).left(12);
        m_connectionName = QStringLiteral("dbutil_") + suffix;
        m_table = QStringLiteral("HELPERTEST_") + suffix.toUpper();
        if (GetParam() == Backend::SQLite) {
            ASSERT_TRUE(m_dir.isValid());
            m_db = QSqlDatabase::addDatabase("QSQLITE", m_connectionName);
            m_db.setDatabaseName(m_dir.filePath("helpers.db"));
        } else {
            const QString settings = qEnvironmentVariable("QUELVO_TEST_PG");
            if (settings.isEmpty())
                GTEST_SKIP() << "QUELVO_TEST_PG is not set; PostgreSQL rows skipped";
            m_db = QSqlDatabase::addDatabase("QPSQL", m_connectionName);
            for (const QString &pair : settings.split(';', Qt::SkipEmptyParts)) {
                const QString key = pair.section('=', 0, 0).trimmed().toLower();
                const QString value = pair.section('=', 1);
                if (key == "host")
                    m_db.setHostName(value);
                else if (key == "port")
                    m_db.setPort(value.toInt());
                else if (key == "database")
                    m_db.setDatabaseName(value);
                else if (key == "user")
                    m_db.setUserName(value);
                else if (key == "password")
                    m_db.setPassword(value);
            }
        }
        ASSERT_TRUE(m_db.open()) << m_db.lastError().text().toStdString();
        Exec("CREATE TABLE " + m_table + " (K INTEGER NOT NULL, V VARCHAR(20))");
        Exec("INSERT INTO " + m_table + " (K, V) VALUES (1, 'one')");
        Exec("INSERT INTO " + m_table + " (K, V) VALUES (2, NULL)");
    }

    void TearDown() override
    {
        if (m_db.isOpen())
            QSqlQuery(m_db).exec("DROP TABLE " + m_table);
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connectionName);
    }

    void Exec(const QString &statement)
    {
        QSqlQuery query(m_db);
        ASSERT_TRUE(query.exec(statement)) << query.lastError().text().toStdString();
    }

    int RowCount()
    {
        QSqlQuery query(m_db);
        if (!query.exec("SELECT COUNT(*) FROM " + m_table) || !query.next())
            return -1;
        return query.value(0).toInt();
    }

    QTemporaryDir m_dir;
    QString m_connectionName;
    QString m_table;
    QSqlDatabase m_db;
};

TEST_P(TVDBUtilTest, ClearTableEmptiesOnlyANamedTable)
{
    EXPECT_FALSE(TVDBUtil::ClearTable(m_db, m_table + "; DROP TABLE " + m_table));
    EXPECT_FALSE(TVDBUtil::ClearTable(m_db, m_table + " WHERE K = 1"));
    EXPECT_FALSE(TVDBUtil::ClearTable(m_db, ""));
    EXPECT_EQ(RowCount(), 2);

    EXPECT_TRUE(TVDBUtil::ClearTable(m_db, m_table));
    EXPECT_EQ(RowCount(), 0);
}

TEST_P(TVDBUtilTest, ClearTableReportsFailure)
{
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

    ASSERT_TRUE(TVDBUtil::RequeryDataSet(query));
    ASSERT_TRUE(query.isValid()); // on the first row, as a freshly opened data set
    QList<int> keys;
    do
        keys << query.value(0).toInt();
    while (query.next());
    EXPECT_EQ(keys, (QList<int>{2, 3}));

    QSqlQuery plain(m_db);
    ASSERT_TRUE(plain.exec("SELECT COUNT(*) FROM " + m_table));
    Exec("DELETE FROM " + m_table);
    ASSERT_TRUE(TVDBUtil::RequeryDataSet(plain));
    EXPECT_EQ(plain.value(0).toInt(), 0);
}

TEST_P(TVDBUtilTest, RequeryFailsWithoutAStatementOrConnection)
{
    QSqlQuery never(m_db);
    EXPECT_FALSE(TVDBUtil::RequeryDataSet(never));

    QSqlQuery query(m_db);
    ASSERT_TRUE(query.exec("SELECT K FROM " + m_table));
    m_db.close();
    EXPECT_FALSE(TVDBUtil::RequeryDataSet(query));
    ASSERT_TRUE(m_db.open()); // for TearDown
}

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
    EXPECT_FALSE(TVDBUtil::GetFieldValue(QSqlQuery(m_db), "V").isValid());
}

INSTANTIATE_TEST_SUITE_P(Databases, TVDBUtilTest, ::testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         BackendName);

} // namespace
