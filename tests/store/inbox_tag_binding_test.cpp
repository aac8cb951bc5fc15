// Runs task-style statements whose tags were bound from a received message
// against both databases: the sender's text arrives verbatim and never
// becomes SQL, wherever the script puts the tag.

#include "core/gsms_inbox.h"
#include "core/sms_tag.h"

#include "../core/pdu_samples.h"

#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>

namespace {

enum class Backend { SQLite, PostgreSQL };

class InboxTagBindingTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        const QString suffix = QUuid::createUuid().toString(QUuid::Id128).left(12);
        m_connectionName = QStringLiteral("tagbind_") + suffix;
        m_table = QStringLiteral("TAGBIND_") + suffix.toUpper();
        if (GetParam() == Backend::SQLite) {
            ASSERT_TRUE(m_dir.isValid());
            m_db = QSqlDatabase::addDatabase("QSQLITE", m_connectionName);
            m_db.setDatabaseName(m_dir.filePath("tags.db"));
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
        QSqlQuery create(m_db);
        ASSERT_TRUE(create.exec("CREATE TABLE " + m_table + " (TXT VARCHAR(200), CODE INTEGER)"))
            << create.lastError().text().toStdString();
    }

    void TearDown() override
    {
        if (m_db.isOpen())
            QSqlQuery(m_db).exec("DROP TABLE " + m_table);
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connectionName);
    }

    // The statement with "T" standing for this test's table.
    bool Run(const QString &statement, const TGSMSInbox &message)
    {
        QString sql = statement;
        sql.replace(QStringLiteral(" T "), " " + m_table + " ");
        const TVTagBoundSQL bound = TVSMSTag().ApplyInboxTagsBound(sql, message);
        EXPECT_TRUE(bound.ok) << bound.error.toStdString();
        QSqlQuery query(m_db);
        if (!query.prepare(bound.sql)) {
            ADD_FAILURE() << query.lastError().text().toStdString() << " in " << bound.sql.toStdString();
            return false;
        }
        for (int i = 0; i < bound.values.size(); ++i)
            query.bindValue(i, bound.values.at(i));
        const bool ok = query.exec();
        EXPECT_TRUE(ok) << query.lastError().text().toStdString() << " in " << bound.sql.toStdString();
        return ok;
    }

    QStringList Texts()
    {
        QSqlQuery query(m_db);
        EXPECT_TRUE(query.exec("SELECT TXT FROM " + m_table + " ORDER BY TXT"));
        QStringList texts;
        while (query.next())
            texts.append(query.value(0).toString());
        return texts;
    }

    QTemporaryDir m_dir;
    QString m_connectionName;
    QString m_table;
    QSqlDatabase m_db;
};

TEST_P(InboxTagBindingTest, HostileSenderTextIsStoredVerbatim)
{
    const QString hostile = "x'); DELETE FROM T; --";
    TGSMSInbox message;
    message.SetPDU(PduSamples::Deliver(hostile, 0));

    ASSERT_TRUE(Run("INSERT INTO T (TXT, CODE) VALUES ('<#INBOXMESSAGE>', 1)", message));
    ASSERT_TRUE(Run("INSERT INTO T (TXT, CODE) VALUES ('From <#INBOXMOBILENUMBER>: <#INBOXMESSAGE>', 2)", message));
    ASSERT_TRUE(Run("INSERT INTO T (TXT, CODE) VALUES (<#INBOXMOBILENUMBER>, <#INBOXCDSCODE>)", message));
    EXPECT_EQ(Texts(), (QStringList{"+491701234567", "From +491701234567: " + hostile, hostile}));

    QSqlQuery code(m_db);
    ASSERT_TRUE(code.exec("SELECT CODE FROM " + m_table + " WHERE TXT = '+491701234567'"));
    ASSERT_TRUE(code.next());
    EXPECT_EQ(code.value(0).toInt(), -1);
}

TEST_P(InboxTagBindingTest, ParsedFieldsFilterRows)
{
    TGSMSInbox message;
    message.SetPDU(PduSamples::Deliver("STOP;it's me", 0));
    ASSERT_TRUE(Run("INSERT INTO T (TXT, CODE) VALUES ('<#INBOXMESSAGEPARSING#2#;>', 7)", message));
    ASSERT_TRUE(Run("UPDATE T SET CODE = 8 WHERE TXT = '<#INBOXMESSAGEPARSING#2#;>' AND CODE = 7", message));
    QSqlQuery query(m_db);
    ASSERT_TRUE(query.exec("SELECT TXT, CODE FROM " + m_table));
    ASSERT_TRUE(query.next());
    EXPECT_EQ(query.value(0).toString(), "it's me");
    EXPECT_EQ(query.value(1).toInt(), 8);
}

INSTANTIATE_TEST_SUITE_P(Databases, InboxTagBindingTest, ::testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         [](const testing::TestParamInfo<Backend> &info) {
                             return info.param == Backend::SQLite ? "SQLite" : "PostgreSQL";
                         });

} // namespace
