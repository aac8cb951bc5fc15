#pragma once

// A fresh gateway database for every test, on each database the gateway
// supports: SQLite in a temporary directory, and PostgreSQL in a schema of
// its own inside the database named by QUELVO_TEST_PG (scripts/test.sh starts
// a throw-away cluster and sets it). Without QUELVO_TEST_PG the PostgreSQL
// rows are skipped; with it, a server that cannot be reached fails the test.
//
// Header-only so that the suites of other folders can include it too:
//   class MyTest : public DatabaseTest {};
//   TEST_P(MyTest, Something) { ... Db() ... }
//   QUELVO_DATABASE_SUITE(MyTest);

#include "store/db/db_connection.h"
#include "store/db/db_statement.h"
#include "store/db/scratch_database.h"
#include "store/device_row.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>
#include <string>

enum class TestDatabase { SQLite, PostgreSQL };

// Names the row in test lists and failures instead of a byte dump.
inline void PrintTo(TestDatabase database, std::ostream *os)
{
    *os << (database == TestDatabase::SQLite ? "SQLite" : "PostgreSQL");
}

inline std::string DatabaseParamName(const ::testing::TestParamInfo<TestDatabase> &info)
{
    return info.param == TestDatabase::SQLite ? "SQLite" : "PostgreSQL";
}

// QtSql loads its drivers as plugins, which needs an application object.
inline void EnsureCoreApplication()
{
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "quelvo_tests";
    static char *argv[] = {name, nullptr};
    static QCoreApplication *app = new QCoreApplication(argc, argv);
    (void)app;
}

class DatabaseTest : public ::testing::TestWithParam<TestDatabase> {
protected:
    void SetUp() override
    {
        EnsureCoreApplication();
        QString error;
        if (GetParam() == TestDatabase::SQLite) {
            ASSERT_TRUE(m_dir.isValid());
            const QString file = m_dir.filePath(QStringLiteral("quelvo.db"));
            ASSERT_TRUE(TVScratchDatabase::CreateSQLite(file, SchemaFile(QStringLiteral("sqlite.sql")), error))
                << error.toStdString();
            m_connectionString = QStringLiteral("Driver=QSQLITE;Database=") + file;
        } else {
            const QString server = qEnvironmentVariable("QUELVO_TEST_PG");
            if (server.isEmpty())
                GTEST_SKIP() << "QUELVO_TEST_PG is not set; PostgreSQL rows skipped";
            m_schema = QStringLiteral("qt_%1_%2")
                           .arg(QCoreApplication::applicationPid())
                           .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
            ASSERT_TRUE(TVScratchDatabase::CreatePostgreSQLSchema(server, m_schema,
                                                                  SchemaFile(QStringLiteral("postgresql.sql")), error))
                << "PostgreSQL at QUELVO_TEST_PG cannot be used: " << error.toStdString();
            m_server = server;
            m_connectionString = server + QStringLiteral(";Schema=") + m_schema;
        }
        ASSERT_TRUE(m_connection.Open(m_connectionString, QStringLiteral("test")))
            << m_connection.GetLastError().text.toStdString();
    }

    void TearDown() override
    {
        m_connection.Close();
        if (!m_schema.isEmpty()) {
            QString error;
            EXPECT_TRUE(TVScratchDatabase::DropPostgreSQLSchema(m_server, m_schema, error)) << error.toStdString();
        }
    }

    static QString SchemaFile(const QString &name)
    {
        return QStringLiteral(QUELVO_SOURCE_DIR "/schema/") + name;
    }

    // This thread's connection to the test database.
    QSqlDatabase Db() const { return m_connection.Database(); }
    TVDBConnection &Connection() { return m_connection; }
    // For code under test that opens connections of its own.
    const QString &ConnectionString() const { return m_connectionString; }
    bool IsPostgreSQL() const { return GetParam() == TestDatabase::PostgreSQL; }

    // Runs a statement for arranging or checking; fails the test on error.
    void Exec(const QString &sql, const QVariantList &values = {})
    {
        if (values.isEmpty()) {
            // Unprepared, so that DDL works on PostgreSQL too.
            QSqlQuery query(Db());
            EXPECT_TRUE(query.exec(sql)) << sql.toStdString() << ": " << query.lastError().text().toStdString();
            return;
        }
        TVDBError error;
        EXPECT_TRUE(ExecSQL(Db(), {sql, values}, error)) << sql.toStdString() << ": " << error.text.toStdString();
    }

    // The first column of the first row, or an invalid QVariant.
    QVariant Scalar(const QString &sql, const QVariantList &values = {})
    {
        QSqlQuery query(Db());
        TVDBError error;
        if (!RunSQL(query, {sql, values}, error)) {
            ADD_FAILURE() << sql.toStdString() << ": " << error.text.toStdString();
            return {};
        }
        return query.next() ? query.value(0) : QVariant();
    }

    int Count(const QString &table, const QString &where = {}, const QVariantList &values = {})
    {
        const QString sql = QStringLiteral("SELECT COUNT(*) FROM ") + table +
                            (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where);
        return Scalar(sql, values).toInt();
    }

    // A device row (SMSSERVICE) as store/device_row.h describes it.
    void AddDeviceRow(const DeviceRow &row)
    {
        const TVBoundSQL insert = DeviceRowInsert(row);
        Exec(insert.text, insert.values);
    }

private:
    QTemporaryDir m_dir;
    QString m_server;
    QString m_schema;
    QString m_connectionString;
    TVDBConnection m_connection;
};

// A DatabaseTest whose adapter already works on the test connection.
template <class Adapter>
class AdapterTest : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_adapter.SetConnection(Db());
    }

    Adapter m_adapter;
};

#define QUELVO_DATABASE_SUITE(Suite)                                                                                   \
    INSTANTIATE_TEST_SUITE_P(Databases, Suite, ::testing::Values(TestDatabase::SQLite, TestDatabase::PostgreSQL),     \
                             DatabaseParamName)
