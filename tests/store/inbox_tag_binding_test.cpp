// Runs task-style statements whose tags were bound from a received message
// against both databases: the sender's text arrives verbatim and never
// becomes SQL, wherever the script puts the tag.

#include "core/messages/gsms_inbox.h"
#include "core/messages/sms_tag.h"

#include "../core/pdu_samples.h"

#include "store/scratch_table_fixture.h"

#include <gtest/gtest.h>

#include <QSqlError>
#include <QSqlQuery>

namespace {

class InboxTagBindingTest : public ScratchTableTest {
protected:
    // The prefix goes to the scratch-table base, which supplies the m_table and m_db that every
    // query below uses.
    InboxTagBindingTest() : ScratchTableTest(QStringLiteral("TAGBIND_")) {}

    void SetUp() override
    {
        ScratchTableTest::SetUp();
        // When the base set-up skipped the test or failed fatally, there is no usable connection,
        // so return before trying to create the table.
        if (IsSkipped() || HasFatalFailure())
            return;
        QSqlQuery create(m_db);
        ASSERT_TRUE(create.exec("CREATE TABLE " + m_table + " (TXT VARCHAR(200), CODE INTEGER)"))
            << create.lastError().text().toStdString();
    }

    // The statement with "T" standing for this test's table.
    bool Run(const QString &statement, const TGSMSInbox &message)
    {
        QString sql = statement;
        // Only " T " with a space on each side is replaced, and this happens before any tag is
        // applied. So a "T" inside the sender's text, such as "FROM T;" in the message, is never
        // turned into the table name.
        sql.replace(QStringLiteral(" T "), " " + m_table + " ");
        // The tags become placeholders, and the message fields are returned in bound.values. The
        // ok flag is only expected to be true, so a binding error is reported and prepare still
        // runs, showing any further error.
        const TVTagBoundSQL bound = TVSMSTag().ApplyInboxTagsBound(sql, message);
        EXPECT_TRUE(bound.ok) << bound.error.toStdString();
        QSqlQuery query(m_db);
        if (!query.prepare(bound.sql)) {
            ADD_FAILURE() << query.lastError().text().toStdString() << " in " << bound.sql.toStdString();
            return false;
        }
        // Values are bound by position, so the i-th value fills the i-th placeholder in bound.sql.
        for (int i = 0; i < bound.values.size(); ++i)
            query.bindValue(i, bound.values.at(i));
        const bool ok = query.exec();
        EXPECT_TRUE(ok) << query.lastError().text().toStdString() << " in " << bound.sql.toStdString();
        return ok;
    }

    QStringList Texts()
    {
        QSqlQuery query(m_db);
        // Sorting by TXT makes the list order fixed, so it can be compared whole.
        EXPECT_TRUE(query.exec("SELECT TXT FROM " + m_table + " ORDER BY TXT"));
        QStringList texts;
        while (query.next())
            texts.append(query.value(0).toString());
        return texts;
    }
};

TEST_P(InboxTagBindingTest, HostileSenderTextIsStoredVerbatim)
{
    const QString hostile = "x'); DELETE FROM T; --";
    TGSMSInbox message;
    message.SetPDU(PduSamples::Deliver(hostile, 0));

    // The three statements put the tag inside quotes alone, inside quotes with literal text and a
    // second tag, and bare with no quotes.
    ASSERT_TRUE(Run("INSERT INTO T (TXT, CODE) VALUES ('<#INBOXMESSAGE>', 1)", message));
    ASSERT_TRUE(Run("INSERT INTO T (TXT, CODE) VALUES ('From <#INBOXMOBILENUMBER>: <#INBOXMESSAGE>', 2)", message));
    ASSERT_TRUE(Run("INSERT INTO T (TXT, CODE) VALUES (<#INBOXMOBILENUMBER>, <#INBOXCDSCODE>)", message));
    // The expected list is in sorted order: '+' sorts before 'F', which sorts before 'x'.
    EXPECT_EQ(Texts(), (QStringList{"+491701234567", "From +491701234567: " + hostile, hostile}));

    QSqlQuery code(m_db);
    ASSERT_TRUE(code.exec("SELECT CODE FROM " + m_table + " WHERE TXT = '+491701234567'"));
    ASSERT_TRUE(code.next());
    // The bare-tag row holds the sender number, and its CODE shows <#INBOXCDSCODE> bound as -1 for
    // this delivered message.
    EXPECT_EQ(code.value(0).toInt(), -1);
}

TEST_P(InboxTagBindingTest, ParsedFieldsFilterRows)
{
    TGSMSInbox message;
    message.SetPDU(PduSamples::Deliver("STOP;it's me", 0));
    // Field 2 of "STOP;it's me" split on ';' is "it's me". Its apostrophe would end a quoted
    // literal if the text were spliced into the SQL.
    ASSERT_TRUE(Run("INSERT INTO T (TXT, CODE) VALUES ('<#INBOXMESSAGEPARSING#2#;>', 7)", message));
    // The WHERE matches only if the bound field equals the stored one, so a CODE of 8 shows both
    // statements bound the same text.
    ASSERT_TRUE(Run("UPDATE T SET CODE = 8 WHERE TXT = '<#INBOXMESSAGEPARSING#2#;>' AND CODE = 7", message));
    QSqlQuery query(m_db);
    ASSERT_TRUE(query.exec("SELECT TXT, CODE FROM " + m_table));
    ASSERT_TRUE(query.next());
    EXPECT_EQ(query.value(0).toString(), "it's me");
    EXPECT_EQ(query.value(1).toInt(), 8);
}

QUELVO_DATABASE_SUITE(InboxTagBindingTest);

} // namespace
