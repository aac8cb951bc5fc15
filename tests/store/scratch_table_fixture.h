#pragma once

// A private connection with one table of the test's own, for suites that
// check plain SQL helpers rather than the gateway schema: a file in a
// temporary directory, or the PostgreSQL database named by QUELVO_TEST_PG
// (its row skips when that is unset). Tests run in parallel on one server,
// so the connection and table names carry a random suffix.
//
//   class MyTest : public ScratchTableTest {
//       MyTest() : ScratchTableTest(QStringLiteral("MYTEST_")) {}
//       void SetUp() override
//       {
//           ScratchTableTest::SetUp();
//           if (IsSkipped() || HasFatalFailure())
//               return;
//           ... create m_table on m_db ...
//       }
//   };
//   QUELVO_DATABASE_SUITE(MyTest);

#include "store/db_fixture.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <utility>

class ScratchTableTest : public ::testing::TestWithParam<TestDatabase> {
protected:
    explicit ScratchTableTest(QString tablePrefix) : m_tablePrefix(std::move(tablePrefix)) {}

    // Opens m_db and names m_table; creating the table is the suite's job.
    void SetUp() override
    {
        const QString suffix = QUuid::createUuid().toString(QUuid::Id128).left(12);
        m_connectionName = m_tablePrefix.toLower() + suffix;
        m_table = m_tablePrefix + suffix.toUpper();
        if (GetParam() == TestDatabase::SQLite) {
            ASSERT_TRUE(m_dir.isValid());
            m_db = QSqlDatabase::addDatabase("QSQLITE", m_connectionName);
            m_db.setDatabaseName(m_dir.filePath("scratch.db"));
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
    }

    void TearDown() override
    {
        if (m_db.isOpen())
            QSqlQuery(m_db).exec("DROP TABLE " + m_table);
        m_db.close();
        m_db = QSqlDatabase();
        if (!m_connectionName.isEmpty())
            QSqlDatabase::removeDatabase(m_connectionName);
    }

    QString m_table;
    QSqlDatabase m_db;

private:
    QTemporaryDir m_dir;
    QString m_tablePrefix;
    QString m_connectionName;
};
