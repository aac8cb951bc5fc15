// The send part of a timer task: one outbox message for the task's
// recipients, stored whole or not at all.

#include "task_fixture.h"

#include "store/refusing_trigger.h"
#include "tasks/task_send_sms.h"

namespace {

// Each test uses one TVTask_SendSMS set up in SetUp and inspects the outbox rows its Execute
// stores.
class SendTaskTest : public TaskDatabaseTest {
protected:
    void SetUp() override
    {
        TaskDatabaseTest::SetUp();
        // No action setup if the base fixture skipped or failed; the test body then does not run.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_action.SetName("Daily");
        // The server settings are the fixture's, so messages land in the test database.
        m_action.GetServerConnectionSettings().Assign(Settings());
        m_action.SetUseDefaultProfile(true);
        m_action.SetDeviceCode("GSM1");
        // A tag in the text, stored unresolved; per the check below, tags are resolved at send
        // time, not when the message is stored.
        m_action.SetPlainText("Hello <#FIRSTNAME>");
    }

    QVariant MasterColumn(const QString &column)
    {
        // The column name is concatenated into the SQL; callers pass only fixed column names. The
        // row is the one the last Execute stored.
        return Scalar("SELECT " + column + " FROM OUTBOXMASTER WHERE OUTBOXID=?", {m_action.GetOutboxID()});
    }

    TVTask_SendSMS m_action;
};

TEST_P(SendTaskTest, OneMessageToContactsGroupsAndNumbersWithTheirCopies)
{
    const QString ann = AddContact("Ann", "+4917011");
    const QString group = AddGroup("Friends", {ann});
    m_action.GetRecipients().Add(Recipient(rtContact, ann, 1));
    m_action.GetRecipients().Add(Recipient(rtContactGroup, group, 2));
    // The third argument appears as the last field of each RecipientRows entry.
    m_action.GetRecipients().Add(Recipient(rtMobileNumber, "+4917099", 3));
    m_action.Execute();
    ASSERT_FALSE(m_action.GetOutboxID().isEmpty()) << m_action.GetLastError().text.toStdString();
    EXPECT_FALSE(m_action.GetFailed());
    EXPECT_EQ(Count("OUTBOXMASTER"), 1);
    EXPECT_EQ(MasterColumn("SUBJECT").toString(), "Interval Task - Send SMS:Daily");
    EXPECT_EQ(MasterColumn("SMSMESSAGE").toString(), "Hello <#FIRSTNAME>") << "tags are the engine's, at send time";
    EXPECT_EQ(MasterColumn("SMSTYPE").toInt(), 1);
    EXPECT_EQ(MasterColumn("SMSSTATUS").toInt(), 0);
    EXPECT_EQ(MasterColumn("DEVICECODE").toString(), "GSM1");
    // With the default profile the built-in options apply: 3 retries.
    EXPECT_EQ(MasterColumn("MAXRETRY").toInt(), 3);
    // Rows are ordered by type: number 0, contact 1, group 2. The group stays one row, not
    // expanded into its contacts.
    EXPECT_EQ(RecipientRows(m_action.GetOutboxID()),
              (QStringList{"0|+4917099|3", "1|" + ann + "|1", "2|" + group + "|2"}));
}

TEST_P(SendTaskTest, EveryRunStoresAMessageOfItsOwn)
{
    m_action.GetRecipients().Add(Recipient(rtMobileNumber, "+4917099"));
    m_action.Execute();
    const QString first = m_action.GetOutboxID();
    const QString firstRecipient = Scalar("SELECT OUTBOXRECIPIENTID FROM OUTBOXRECIPIENT").toString();
    m_action.Execute();
    // Each Execute makes a new master row; the first message's recipient row stays.
    EXPECT_NE(m_action.GetOutboxID(), first);
    EXPECT_EQ(Count("OUTBOXMASTER"), 2);
    EXPECT_EQ(Count("OUTBOXRECIPIENT"), 2);
    EXPECT_EQ(Count("OUTBOXRECIPIENT", "OUTBOXRECIPIENTID=?", {firstRecipient}), 1);
}

TEST_P(SendTaskTest, TheProfileGivesTheSendingOptions)
{
    Exec("INSERT INTO SMSPROFILE (SMSPROFILEID, SMSPROFILENAME, FLASHSMS, MAXRETRY, PRIORITY, CHARENCODING, "
         "VALIDITYPERIOD) VALUES ('{P}', 'Urgent', 1, 9, 5, 2, 200)");
    m_action.GetRecipients().Add(Recipient(rtMobileNumber, "+4917099"));
    m_action.SetUseDefaultProfile(false);
    m_action.SetProfileID("{P}");
    m_action.Execute();
    EXPECT_EQ(MasterColumn("FLASHSMS").toInt(), 1);
    EXPECT_EQ(MasterColumn("MAXRETRY").toInt(), 9);
    EXPECT_EQ(MasterColumn("PRIORITY").toInt(), 5);
    EXPECT_EQ(MasterColumn("CHARENCODING").toInt(), 2);

    // A profile that is gone leaves the built-in options.
    m_action.SetProfileID("{GONE}");
    m_action.Execute();
    EXPECT_EQ(MasterColumn("MAXRETRY").toInt(), 3);
    EXPECT_EQ(MasterColumn("PRIORITY").toInt(), 0);
}

TEST_P(SendTaskTest, TheMessageTextFromAQuery)
{
    Exec("CREATE TABLE STOCK (ITEM VARCHAR(20), QTY INTEGER)");
    Exec("INSERT INTO STOCK VALUES ('bolts', 7)");
    Exec("INSERT INTO STOCK VALUES ('nuts', 9)");
    m_action.GetRecipients().Add(Recipient(rtMobileNumber, "+4917099"));
    m_action.SetMessageType(mtSQLField);
    m_action.SetUseDefaultDBConnection(true);
    m_action.SetMessageSQLScript("SELECT ITEM || ' left: ' || QTY AS LINE FROM STOCK ORDER BY ITEM");
    m_action.SetMessageFieldName("LINE");
    m_action.Execute();
    // Only the first row of the ordered query gives the text.
    EXPECT_EQ(MasterColumn("SMSMESSAGE").toString(), "bolts left: 7") << "the first row only";

    // A query that gives no row gives an empty text.
    m_action.SetMessageSQLScript("SELECT ITEM AS LINE FROM STOCK WHERE QTY > 100");
    m_action.Execute();
    // An empty result still stores a message, with an empty text.
    ASSERT_FALSE(m_action.GetOutboxID().isEmpty());
    EXPECT_EQ(MasterColumn("SMSMESSAGE").toString(), "");

    // A query that fails, or lacks the column, sends nothing.
    const int before = Count("OUTBOXMASTER");
    for (const char *sql : {"SELECT NOSUCHCOLUMN FROM STOCK", "SELECT ITEM FROM STOCK"}) {
        SCOPED_TRACE(sql);
        m_action.SetMessageSQLScript(sql);
        m_action.Execute();
        EXPECT_TRUE(m_action.GetOutboxID().isEmpty());
        EXPECT_TRUE(m_action.GetLastError().IsError());
        // A bad query sets an error and stores nothing, yet GetFailed stays false. That is a
        // different outcome from the failures below.
        EXPECT_FALSE(m_action.GetFailed());
    }
    EXPECT_EQ(Count("OUTBOXMASTER"), before);

    // Message type 2 has no received message here: an empty text.
    m_action.SetMessageType(mtReceivedText);
    m_action.Execute();
    EXPECT_EQ(MasterColumn("SMSMESSAGE").toString(), "");
}

TEST_P(SendTaskTest, NoRecipientsOrNoDatabaseIsAFailure)
{
    // No recipients: Execute reports failure and stores nothing.
    m_action.Execute();
    EXPECT_TRUE(m_action.GetFailed());
    EXPECT_TRUE(m_action.GetOutboxID().isEmpty());

    TVTask_SendSMS unreachable;
    unreachable.GetServerConnectionSettings().SetConnectionString("Driver=QSQLITE;Database=/nonexistent/quelvo.db");
    unreachable.GetRecipients().Add(Recipient(rtMobileNumber, "+4917099"));
    unreachable.Execute();
    EXPECT_TRUE(unreachable.GetFailed());
    EXPECT_TRUE(unreachable.GetOutboxID().isEmpty());
    EXPECT_EQ(Count("OUTBOXMASTER"), 0);
}

TEST_P(SendTaskTest, AMessageIsStoredWithItsRecipientsOrNotAtAll)
{
    m_action.GetRecipients().Add(Recipient(rtMobileNumber, "+4917099"));
    m_action.GetRecipients().Add(Recipient(rtMobileNumber, "+4917098"));
    // The refusal makes OUTBOXMASTER inserts fail, so the whole store must roll back.
    InstallRefusal(Db(), IsPostgreSQL(), "OUTBOXMASTER", "INSERT");
    m_action.Execute();
    // The outbox ID stays empty when nothing was committed.
    EXPECT_TRUE(m_action.GetOutboxID().isEmpty()) << "no id before a commit";
    EXPECT_EQ(Count("OUTBOXRECIPIENT"), 0) << "no recipient rows without their message";
    EXPECT_EQ(Count("OUTBOXMASTER"), 0);
}

QUELVO_DATABASE_SUITE(SendTaskTest);

} // namespace
