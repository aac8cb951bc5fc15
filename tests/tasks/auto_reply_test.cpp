// The reply part of an event task: which messages it takes, in which
// order the filters apply, and the replies it stores.

#include "task_fixture.h"

#include "core/mailbox/sendcommand.h"
#include "core/messages/contact.h"
#include "store/sendqueue_adapter.h"
#include "tasks/task_auto_reply.h"

#include <functional>

namespace {

using TaskTesting::AddDevice;
using TaskTesting::AddSender;

// Each test works on one TVTask_AutoReply held in m_reply. SetUp makes the first one, and tests
// that run several cases replace it through NewReply so that settings from one case do not carry
// into the next.
class AutoReplyTest : public TaskDatabaseTest {
protected:
    void SetUp() override
    {
        TaskDatabaseTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        NewReply();
    }

    // Resets the task to a known base: it is named "Auto", which is why the outbox subject ends in
    // ":Auto"; it takes the fixture's server settings and the default profile, and its keyword
    // filter is off. Reply-to-sender, recipients and text are left for each test to set.
    void NewReply()
    {
        m_reply = std::make_unique<TVTask_AutoReply>();
        m_reply->SetName("Auto");
        m_reply->GetServerConnectionSettings().Assign(Settings());
        m_reply->SetUseDefaultProfile(true);
        m_reply->GetKeywordFilter().SetFilterType(kfNone);
    }

    // Whether the reply part and the SQL part take the message.
    std::pair<bool, bool> Takes(TGSMSInbox &message)
    {
        TVMessageRefs reply;
        TVMessageRefs sql;
        // Filter receives a single message and sorts it into two lists, one for the reply part and
        // one for the SQL part. A non-empty list means that part took the message; a false return
        // fails the test and shows the task's last error.
        EXPECT_TRUE(m_reply->Filter({&message}, &reply, &sql)) << m_reply->GetLastError().text.toStdString();
        return {!reply.isEmpty(), !sql.isEmpty()};
    }

    // Replies stored by Execute, as "device|text|recipient rows".
    QStringList StoredReplies()
    {
        // Execute writes the replies, and TakeOutboxIDs hands over their outbox ids. Each id is
        // turned into device, text and recipient rows, joined by "|". In the first test the last
        // recipient field is 2, matching SetCopies(2); in every other expectation it is 1.
        m_reply->Execute();
        QStringList ids;
        m_reply->TakeOutboxIDs(ids);
        QStringList replies;
        for (const QString &id : ids) {
            replies << Scalar("SELECT DEVICECODE FROM OUTBOXMASTER WHERE OUTBOXID=?", {id}).toString() + "|" +
                           Scalar("SELECT SMSMESSAGE FROM OUTBOXMASTER WHERE OUTBOXID=?", {id}).toString() + "|" +
                           RecipientRows(id).join(",");
        }
        return replies;
    }

    std::unique_ptr<TVTask_AutoReply> m_reply;
};

TEST_P(AutoReplyTest, RepliesToNumericAndAlphanumericSenders)
{
    m_reply->SetReplyToSender(true);
    m_reply->SetCopies(2);
    m_reply->SetPlainText("Thanks");
    auto numeric = StoreReceived("+4917011", "hi");
    auto alpha = StoreReceived("MyBank", "your code");
    EXPECT_EQ(alpha->GetMobileNumber(), "MyBank");

    EXPECT_EQ(Takes(*numeric), std::make_pair(true, true));
    // An alphanumeric sender has no number to reply to, so only the SQL part takes the message.
    EXPECT_EQ(Takes(*alpha), std::make_pair(false, true)) << "a name cannot be answered";
    EXPECT_EQ(StoredReplies(), QStringList{"GSM1|Thanks|0|+4917011|2"});
    EXPECT_EQ(Scalar("SELECT SUBJECT FROM OUTBOXMASTER").toString(), "Event Task - Send SMS:Auto");

    // With recipients of its own the task answers the alphanumeric sender's
    // message to them, and the numeric sender both ways.
    NewReply();
    m_reply->SetReplyToSender(true);
    m_reply->SetPlainText("Got <#INBOXMESSAGE> from <#INBOXMOBILENUMBER>");
    m_reply->GetRecipients().Add(Recipient(rtMobileNumber, "+4917099"));
    EXPECT_EQ(Takes(*alpha), std::make_pair(true, true));
    EXPECT_EQ(Takes(*numeric), std::make_pair(true, true));
    EXPECT_EQ(StoredReplies(), (QStringList{"GSM1|Got your code from MyBank|0|+4917099|1",
                                            "GSM1|Got hi from +4917011|0|+4917011|1,0|+4917099|1"}));
}

TEST_P(AutoReplyTest, NowhereToSendMeansNoReply)
{
    auto message = StoreReceived("+4917011", "hi");
    // With the recipient list in use but empty, and no reply to the sender, a reply has nowhere to
    // go. The reply part therefore takes nothing, while the SQL part still records the message.
    m_reply->SetUseRecipientList(true);
    EXPECT_EQ(Takes(*message), std::make_pair(false, true));
    EXPECT_TRUE(StoredReplies().isEmpty());
}

TEST_P(AutoReplyTest, FiltersApplyInOrderKeywordDeviceSender)
{
    const QString ann = AddContact("Ann", "+4917011");
    const QString bob = AddContact("Bob", "+4917022");
    const QString group = AddGroup("Club", {bob});

    struct Case {
        const char *name;
        const char *sender;
        const char *device;
        const char *text;
        std::function<void(TVTask_AutoReply &)> configure;
        bool taken;
    };
    // The cases run the filters in order: keyword, device, sender. An empty device black list in
    // use refuses every device, yet an empty sender black list in use passes everyone. In the last
    // case the sender passes the white list by prefix and is then refused by the black list
    // through the group.
    const std::vector<Case> cases = {
        {"no filters", "+4917011", "GSM1", "x", [](TVTask_AutoReply &) {}, true},
        {"keyword fails first", "+4917011", "GSM1", "hello",
         [](TVTask_AutoReply &r) {
             r.GetKeywordFilter().SetFilterType(kfBeginWith);
             r.GetKeywordFilter().SetKeywords("STOP");
         },
         false},
        {"keyword passes", "+4917011", "GSM1", "stop all",
         [](TVTask_AutoReply &r) {
             r.GetKeywordFilter().SetFilterType(kfBeginWith);
             r.GetKeywordFilter().SetKeywords("STOP");
         },
         true},
        {"device white list refuses another device", "+4917011", "GSM2", "x",
         [](TVTask_AutoReply &r) {
             r.SetUseDeviceWhiteList(true);
             AddDevice(r.GetDeviceWhiteList(), "GSM1");
         },
         false},
        {"device black list refuses its device", "+4917011", "GSM1", "x",
         [](TVTask_AutoReply &r) {
             r.SetUseDeviceBlackList(true);
             AddDevice(r.GetDeviceBlackList(), "GSM1");
         },
         false},
        {"an empty device black list in use refuses every device", "+4917011", "GSM1", "x",
         [](TVTask_AutoReply &r) { r.SetUseDeviceBlackList(true); }, false},
        {"a device list not in use is ignored", "+4917011", "GSM2", "x",
         [](TVTask_AutoReply &r) { AddDevice(r.GetDeviceWhiteList(), "GSM1"); }, true},
        {"sender white list by prefix", "+4917011", "GSM1", "x",
         [](TVTask_AutoReply &r) {
             r.SetUseSenderWhiteList(true);
             AddSender(r.GetSenderWhiteList(), rtMobileNumber, "+49170*");
         },
         true},
        {"sender white list refuses an unlisted number", "+4917033", "GSM1", "x",
         [&](TVTask_AutoReply &r) {
             r.SetUseSenderWhiteList(true);
             AddSender(r.GetSenderWhiteList(), rtContact, ann, "+4917011");
             AddSender(r.GetSenderWhiteList(), rtContactGroup, group);
         },
         false},
        {"sender white list by contact", "+4917011", "GSM1", "x",
         [&](TVTask_AutoReply &r) {
             r.SetUseSenderWhiteList(true);
             AddSender(r.GetSenderWhiteList(), rtContact, ann, "+4917011");
         },
         true},
        {"sender white list by group", "+4917022", "GSM1", "x",
         [&](TVTask_AutoReply &r) {
             r.SetUseSenderWhiteList(true);
             AddSender(r.GetSenderWhiteList(), rtContactGroup, group);
         },
         true},
        {"sender black list by group", "+4917022", "GSM1", "x",
         [&](TVTask_AutoReply &r) {
             r.SetUseSenderBlackList(true);
             AddSender(r.GetSenderBlackList(), rtContactGroup, group);
         },
         false},
        {"sender black list by number", "+4917011", "GSM1", "x",
         [&](TVTask_AutoReply &r) {
             r.SetUseSenderBlackList(true);
             AddSender(r.GetSenderBlackList(), rtMobileNumber, "+4917011");
         },
         false},
        {"an empty sender black list in use passes everyone", "+4917011", "GSM1", "x",
         [](TVTask_AutoReply &r) { r.SetUseSenderBlackList(true); }, true},
        {"white list passes, black list then refuses", "+4917022", "GSM1", "x",
         [&](TVTask_AutoReply &r) {
             r.SetUseSenderWhiteList(true);
             r.SetUseSenderBlackList(true);
             AddSender(r.GetSenderWhiteList(), rtMobileNumber, "+49170*");
             AddSender(r.GetSenderBlackList(), rtContactGroup, group);
         },
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        NewReply();
        m_reply->SetReplyToSender(true);
        c.configure(*m_reply);
        Exec("DELETE FROM INBOX"); // the same message may come again
        auto message = StoreReceived(c.sender, c.text, c.device);
        // Both parts are expected to agree in every case, so the filters decide before the message
        // is split between the reply part and the SQL part.
        EXPECT_EQ(Takes(*message), std::make_pair(c.taken, c.taken));
    }
}

TEST_P(AutoReplyTest, AGroupThatCannotBeLookedUpTakesNothing)
{
    const QString bob = AddContact("Bob", "+4917022");
    const QString group = AddGroup("Club", {bob});
    // Renaming the member table makes any group lookup fail. Whether the group sits on the black
    // or the white list, Filter then reports failure and takes the message for neither part,
    // rather than letting it through.
    Exec("ALTER TABLE CONTACTGROUPMEMBER RENAME TO CONTACTGROUPMEMBER_GONE");
    for (bool blackList : {true, false}) {
        SCOPED_TRACE(blackList ? "black list" : "white list");
        NewReply();
        m_reply->SetReplyToSender(true);
        if (blackList) {
            m_reply->SetUseSenderBlackList(true);
            AddSender(m_reply->GetSenderBlackList(), rtContactGroup, group);
        } else {
            m_reply->SetUseSenderWhiteList(true);
            AddSender(m_reply->GetSenderWhiteList(), rtContactGroup, group);
        }
        Exec("DELETE FROM INBOX");
        auto message = StoreReceived("+4917033", "x");
        TVMessageRefs reply;
        TVMessageRefs sql;
        EXPECT_FALSE(m_reply->Filter({message.get()}, &reply, &sql));
        EXPECT_TRUE(reply.isEmpty());
        EXPECT_TRUE(sql.isEmpty());
    }
}

TEST_P(AutoReplyTest, ALongMessageIsTakenOnceWithAllItsParts)
{
    m_reply->SetReplyToSender(true);
    m_reply->SetMessageType(mtReceivedText);
    // The three parts share the same header arguments except the last one, which counts 1 to 3. No
    // part is taken until all three are stored; then the third carries the joined text, and one
    // reply is made for the whole message.
    auto one = StoreReceived("+4917011", "Hello ", "GSM1", TaskTesting::ConcatHeader(0x21, 3, 1));
    auto two = StoreReceived("+4917011", "long ", "GSM1", TaskTesting::ConcatHeader(0x21, 3, 2));
    EXPECT_EQ(Takes(*one), std::make_pair(false, false));
    EXPECT_EQ(Takes(*two), std::make_pair(false, false));
    auto three = StoreReceived("+4917011", "world", "GSM1", TaskTesting::ConcatHeader(0x21, 3, 3));
    EXPECT_EQ(Takes(*three), std::make_pair(true, true));
    EXPECT_EQ(three->GetFullText(), "Hello long world");
    EXPECT_EQ(StoredReplies(), QStringList{"GSM1|Hello long world|0|+4917011|1"});

    // The last part stored before the middle one: never complete.
    NewReply();
    m_reply->SetReplyToSender(true);
    auto first = StoreReceived("+4917022", "a", "GSM1", TaskTesting::ConcatHeader(0x22, 3, 1));
    auto last = StoreReceived("+4917022", "c", "GSM1", TaskTesting::ConcatHeader(0x22, 3, 3));
    EXPECT_EQ(Takes(*last), std::make_pair(false, false));
}

TEST_P(AutoReplyTest, TheDeviceAReplyLeavesThrough)
{
    auto message = StoreReceived("+4917011", "x", "GSM7");
    const struct {
        int mode;
        const char *device;
    } cases[] = {{drmReceivingDevice, "GSM7"}, {drmTaskDevice, "TASKDEV"}, {5, ""}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        NewReply();
        m_reply->SetReplyToSender(true);
        m_reply->SetPlainText("r");
        m_reply->SetDeviceCode("TASKDEV");
        m_reply->SetDeviceReplyMode(c.mode);
        ASSERT_EQ(Takes(*message).first, true);
        EXPECT_EQ(StoredReplies(), QStringList{QString(c.device) + "|r|0|+4917011|1"});
    }
}

TEST_P(AutoReplyTest, AReplyTextFromAQueryTakesTheMessageAsBoundValues)
{
    // Two rows exist so that a query matching every row would be noticed. The message text is
    // bound as a value, so 'price' finds its row, while the hostile text matches no row and its
    // reply is stored with empty text.
    Exec("CREATE TABLE ANSWER (QUESTION VARCHAR(100), REPLY VARCHAR(100))");
    const QString hostile = "x' OR '1'='1";
    Exec("INSERT INTO ANSWER VALUES ('price', 'It costs 5')");
    Exec("INSERT INTO ANSWER VALUES ('other', 'Not this one')");
    m_reply->SetReplyToSender(true);
    m_reply->SetMessageType(mtSQLField);
    m_reply->SetUseDefaultDBConnection(true);
    m_reply->SetMessageSQLScript("SELECT REPLY FROM ANSWER WHERE QUESTION='<#INBOXMESSAGE>'");
    m_reply->SetMessageFieldName("REPLY");
    auto asks = StoreReceived("+4917011", "price");
    auto attacks = StoreReceived("+4917022", hostile);
    ASSERT_TRUE(Takes(*asks).first);
    ASSERT_TRUE(Takes(*attacks).first);
    EXPECT_EQ(StoredReplies(), (QStringList{"GSM1|It costs 5|0|+4917011|1", "GSM1||0|+4917022|1"}));
}

TEST_P(AutoReplyTest, AReplyWhoseTextCannotBeMadeIsNotStored)
{
    m_reply->SetReplyToSender(true);
    // The tag is left unclosed. Building the text fails, so Execute stores no outbox row and sets
    // the task's last error.
    m_reply->SetPlainText("Field: <#INBOXMESSAGEPARSING#2");
    auto message = StoreReceived("+4917011", "a;b");
    ASSERT_TRUE(Takes(*message).first);
    EXPECT_TRUE(StoredReplies().isEmpty());
    EXPECT_TRUE(m_reply->GetLastError().IsError());
    EXPECT_EQ(Count("OUTBOXMASTER"), 0);
}

TEST_P(AutoReplyTest, ADeliveryReportIsNeverAnswered)
{
    // The report carries a sender number, so a reply to the sender would have somewhere to go. In
    // every case the reply part still refuses the report while the SQL part takes it.
    auto report = StoreReport();
    ASSERT_TRUE(report->IsStatusReport());
    ASSERT_EQ(report->GetMobileNumber(), "+491701234567") << "the number a reply to the sender would go to";
    const struct {
        const char *name;
        bool toSender;
        bool toList;
    } cases[] = {{"to the sender", true, false}, {"to the task's recipients", false, true}, {"both", true, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        NewReply();
        m_reply->SetReplyToSender(c.toSender);
        m_reply->SetPlainText("Thanks");
        if (c.toList)
            m_reply->GetRecipients().Add(Recipient(rtMobileNumber, "+4917099"));
        EXPECT_EQ(Takes(*report), std::make_pair(false, true)) << "the SQL part may still record it";
        EXPECT_TRUE(StoredReplies().isEmpty());
    }
    EXPECT_EQ(Count("OUTBOXMASTER"), 0);
}

// Text taken from a received message is final: tags in it are the sender's
// words, and the send queue must not fill them (a sender could otherwise
// make the gateway send contact data). What the send queue would send is
// read back through the queue itself.
TEST_P(AutoReplyTest, AFilledReplyIsStoredAsPlainText)
{
    const QString sender = "+4917011";
    AddContact("Ann", sender);
    const QString hostile = "Hi <#CONTACTNAME> <#CITY>";
    Exec("CREATE TABLE ANSWER (REPLY VARCHAR(100))");
    Exec("INSERT INTO ANSWER VALUES (?)", {"Re: " + hostile});
    // useVariable is the USEVARIABLE flag the reply is stored with. It is 0 for text taken from
    // the message or from a query, and 1 only for fixed text whose tags the queue must fill. sent
    // is the text the queue yields for the recipient.
    const struct {
        const char *name;
        int type;
        const char *text;
        int useVariable;
        QString sent;
    } cases[] = {
        {"the received text", mtReceivedText, "", 0, hostile},
        {"a fixed text quoting the message", mtPlainText, "You wrote: <#INBOXMESSAGE>", 0, "You wrote: " + hostile},
        {"a query's answer", mtSQLField, "SELECT REPLY FROM ANSWER", 0, "Re: " + hostile},
        {"a fixed text with contact tags only", mtPlainText, "Thanks <#CONTACTNAME>", 1, "Thanks Ann"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty outbox and inbox, so exactly one reply and one send
        // command are read back.
        Exec("DELETE FROM OUTBOXRECIPIENT");
        Exec("DELETE FROM OUTBOXMASTER");
        Exec("DELETE FROM INBOX");
        NewReply();
        m_reply->SetReplyToSender(true);
        m_reply->SetMessageType(c.type);
        m_reply->SetPlainText(c.text);
        m_reply->SetUseDefaultDBConnection(true);
        // The same text serves as plain text or as the query, whichever the message type set above
        // uses.
        m_reply->SetMessageSQLScript(c.text);
        m_reply->SetMessageFieldName("REPLY");
        auto message = StoreReceived(sender, hostile);
        ASSERT_TRUE(Takes(*message).first);
        ASSERT_EQ(StoredReplies().size(), 1);
        EXPECT_EQ(Scalar("SELECT USEVARIABLE FROM OUTBOXMASTER").toInt(), c.useVariable);

        TVDBItemList_SMSOutboxRecipient queue;
        queue.SetConnection(Db());
        TVItemList commands;
        // Loading through the queue for GSM1 applies whatever tag filling the queue does. The text
        // compared is therefore what would really be sent.
        ASSERT_TRUE(queue.LoadSendCommands(commands, 10, "GSM1", true, QString()))
            << queue.GetLastError().text.toStdString();
        ASSERT_EQ(commands.GetCount(), 1);
        const auto *command = dynamic_cast<const TVGSMCommand_SendSMSOutboxRecipient *>(commands.GetItem(0));
        ASSERT_TRUE(command && command->GetRecipient());
        EXPECT_EQ(command->GetRecipient()->GetMessage(), c.sent);
    }
}

QUELVO_DATABASE_SUITE(AutoReplyTest);

} // namespace
