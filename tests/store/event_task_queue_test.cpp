// The marks of stored messages for the event tasks (EVENTTASKQUEUE): written
// with the INBOX row in its transaction, only while an event task is
// enabled and the program hands stored messages to the event tasks; read
// in the order they were written; cleared exactly as asked; added to a
// database made by an older build when the gateway connects.

#include "store/event_task_queue.h"

#include "core/pdu_samples.h"
#include "store/db/schema_upgrade.h"
#include "store/db_fixture.h"
#include "store/inbox_adapter.h"
#include "store/refusing_trigger.h"


namespace {

using PduSamples::Deliver;
using PduSamples::StatusReport;

const QByteArray kOtherSender = "0C91947110325477"; // +491701234577

std::unique_ptr<TGSMSInbox> Received(const QByteArray &pdu)
{
    auto m = std::make_unique<TGSMSInbox>();
    m->SetPDU(pdu);
    m->SetDeviceCode(QStringLiteral("GSM1"));
    m->SetIMSI(QStringLiteral("262011234567890"));
    m->SetSMSType(0);
    m->SetReceivedDate(QDateTime::currentDateTime());
    return m;
}

class EventTaskQueueTest : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_inbox.SetConnection(Db());
    }

    void AddTask(const QString &id, int mode, int enabled, int sql, int reply)
    {
        Exec(QStringLiteral("INSERT INTO TASK (TASKID, TASKNAME, TASKMODE, TASKENABLED, ENABLEDBTASK, ENABLESMSTASK) "
                            "VALUES (?, ?, ?, ?, ?, ?)"),
             {id, id, mode, enabled, sql, reply});
    }

    // Stores one entry as the engine does; true when it was stored as new.
    bool Store(const QByteArray &pdu, QString *id = nullptr)
    {
        TVItemList_SMSInbox input, stored, duplicates, undecodable;
        auto entry = Received(pdu);
        if (id)
            *id = entry->GetID();
        input.Add(std::move(entry));
        int count = 0;
        bool message = false, report = false;
        m_inbox.StoreReceived(input, stored, duplicates, undecodable, count, message, report);
        return count == 1;
    }

    int Marked() { return Count(QStringLiteral("EVENTTASKQUEUE")); }

    QStringList Texts(const QString &sql)
    {
        QSqlQuery query(Db());
        EXPECT_TRUE(query.exec(sql)) << query.lastError().text().toStdString();
        QStringList texts;
        while (query.next())
            texts << query.value(0).toString();
        return texts;
    }

    TVDBItemList_SMSInbox m_inbox;
};

struct MarkCase {
    const char *name;
    bool handOver; // the engine hands stored messages to the event tasks
    int mode, enabled, sql, reply;
    bool marked;
};

// Whether a stored message is kept for the event tasks is decided when it
// is stored, by the tasks enabled then, exactly as the event tasks are
// chosen.
TEST_P(EventTaskQueueTest, AMessageIsMarkedOnlyWhileAnEventTaskIsEnabled)
{
    const MarkCase cases[] = {
        {"an enabled SQL event task", true, 3, 1, 1, 0, true},
        {"an enabled reply task run once", true, 4, 1, 0, 1, true},
        {"tasks off in the program", false, 3, 1, 1, 0, false},
        {"the event task disabled", true, 3, 0, 1, 1, false},
        {"an event task without a part on", true, 3, 1, 0, 0, false},
        {"only a timer task", true, 1, 1, 1, 1, false},
    };
    int n = 0;
    for (const MarkCase &c : cases) {
        SCOPED_TRACE(c.name);
        Exec(QStringLiteral("DELETE FROM TASK"));
        AddTask(QStringLiteral("{T%1}").arg(n), c.mode, c.enabled, c.sql, c.reply);
        m_inbox.SetMarkForEventTasks(c.handOver);
        QString id;
        ASSERT_TRUE(Store(Deliver(QStringLiteral("case %1").arg(n++), 0), &id));
        EXPECT_EQ(Count(QStringLiteral("EVENTTASKQUEUE"), QStringLiteral("INBOXID=?"), {id}), c.marked ? 1 : 0);
    }
}

// What the event tasks act on: new messages and status reports, not a
// duplicate, a blocked sender's message or an entry that cannot be read.
TEST_P(EventTaskQueueTest, OnlyWhatGoesToTheStoredListIsMarked)
{
    AddTask(QStringLiteral("{T}"), 3, 1, 1, 0);
    Exec(QStringLiteral("INSERT INTO SMSBLOCKED(SMSBLOCKEDID,MOBILENUMBER) VALUES('B1','+491701234577')"));
    m_inbox.SetMarkForEventTasks(true);
    QByteArray blocked = Deliver(QStringLiteral("buy now"), 0);
    blocked.replace(PduSamples::kOriginator, kOtherSender);
    const QByteArray hello = Deliver(QStringLiteral("hello"), 0);
    EXPECT_TRUE(Store(hello));
    EXPECT_FALSE(Store(hello));
    EXPECT_TRUE(Store(StatusReport(0)));
    EXPECT_TRUE(Store(blocked)); // stored in folder 17
    EXPECT_FALSE(Store(QByteArray("07919471214365F7FF")));
    EXPECT_EQ(Count(QStringLiteral("INBOX")), 4);
    EXPECT_EQ(Texts(QStringLiteral("SELECT I.SMSTYPE FROM EVENTTASKQUEUE Q JOIN INBOX I ON I.INBOXID=Q.INBOXID "
                                   "ORDER BY Q.QUEUENO")),
              (QStringList{"0", "7"}));
}

// The row and its mark are one: a refused mark keeps the row out, so the
// message stays on the modem to be read again.
TEST_P(EventTaskQueueTest, ARowIsNotStoredWithoutItsMark)
{
    AddTask(QStringLiteral("{T}"), 3, 1, 1, 0);
    m_inbox.SetMarkForEventTasks(true);
    InstallRefusal(Db(), IsPostgreSQL(), QStringLiteral("EVENTTASKQUEUE"), QStringLiteral("INSERT"));
    EXPECT_FALSE(Store(Deliver(QStringLiteral("both or none"), 0)));
    EXPECT_EQ(Count(QStringLiteral("INBOX")), 0);
    EXPECT_TRUE(m_inbox.GetLastError().text.contains(QStringLiteral("refused by test")))
        << m_inbox.GetLastError().text.toStdString();
    RemoveRefusal(Db(), IsPostgreSQL(), QStringLiteral("EVENTTASKQUEUE"), QStringLiteral("INSERT"));
    EXPECT_TRUE(Store(Deliver(QStringLiteral("both or none"), 0)));
    EXPECT_EQ(Count(QStringLiteral("INBOX")), 1);
    EXPECT_EQ(Marked(), 1);
}

TEST_P(EventTaskQueueTest, MarksAreReadInTheOrderWrittenAndClearedExactlyAsAsked)
{
    AddTask(QStringLiteral("{T}"), 3, 1, 1, 0);
    QStringList ids;
    for (int i = 0; i < 7; ++i) {
        const QString id = QStringLiteral("{ID-%1}").arg(6 - i); // ids out of text order
        bool marked = false;
        TVDBError error;
        ASSERT_TRUE(TVEventTaskQueue::Mark(Db(), id, &marked, error)) << error.text.toStdString();
        EXPECT_TRUE(marked);
        ids << id;
    }
    std::vector<TVEventTaskMark> first;
    TVDBError error;
    ASSERT_TRUE(TVEventTaskQueue::Peek(Db(), 3, first, error)) << error.text.toStdString();
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first[0].inboxId, ids[0]);
    EXPECT_EQ(first[2].inboxId, ids[2]);
    EXPECT_LT(first[0].number, first[1].number);

    std::vector<TVEventTaskMark> after;
    ASSERT_TRUE(TVEventTaskQueue::Peek(Db(), 10, after, error, first[1].number));
    ASSERT_EQ(after.size(), 5u);
    EXPECT_EQ(after.front().inboxId, ids[2]);
    EXPECT_EQ(TVEventTaskQueue::MarkedAfter(Db(), ids[4], ids[1], error), std::optional<bool>(true));
    EXPECT_EQ(TVEventTaskQueue::MarkedAfter(Db(), ids[1], ids[4], error), std::optional<bool>(false));
    EXPECT_EQ(TVEventTaskQueue::MarkedAfter(Db(), QStringLiteral("{NONE}"), ids[4], error), std::optional<bool>(false));

    ASSERT_TRUE(TVEventTaskQueue::Clear(Db(), {first[0], first[2]}, error)) << error.text.toStdString();
    std::vector<TVEventTaskMark> left;
    ASSERT_TRUE(TVEventTaskQueue::Peek(Db(), 10, left, error));
    QStringList leftIds;
    for (const TVEventTaskMark &mark : left)
        leftIds << mark.inboxId;
    EXPECT_EQ(leftIds, (QStringList{ids[1], ids[3], ids[4], ids[5], ids[6]}));
    EXPECT_EQ(TVEventTaskQueue::Count(Db(), error), std::optional<int>(5));

    // A number is never handed out again, even once the table is empty.
    ASSERT_TRUE(TVEventTaskQueue::Clear(Db(), left, error));
    ASSERT_TRUE(TVEventTaskQueue::Mark(Db(), QStringLiteral("{LATE}"), nullptr, error));
    std::vector<TVEventTaskMark> late;
    ASSERT_TRUE(TVEventTaskQueue::Peek(Db(), 10, late, error));
    ASSERT_EQ(late.size(), 1u);
    EXPECT_GT(late[0].number, left.back().number);
}

// A database made by an older build, without the table: the gateway adds it
// when it connects, and messages are marked from then on.
TEST_P(EventTaskQueueTest, AnOlderDatabaseGetsTheQueueWhenTheGatewayConnects)
{
    Exec(QStringLiteral("DROP TABLE EVENTTASKQUEUE"));
    ASSERT_FALSE(SchemaHasTable(Db(), QStringLiteral("EVENTTASKQUEUE")));
    const TVSchemaUpgradeResult upgrade = UpgradeSchema(Db());
    ASSERT_TRUE(upgrade.ok) << upgrade.error.text.toStdString();
    EXPECT_TRUE(upgrade.applied.contains(QStringLiteral("EVENTTASKQUEUE event-task queue")))
        << upgrade.applied.join(", ").toStdString();
    AddTask(QStringLiteral("{T}"), 3, 1, 1, 0);
    m_inbox.SetMarkForEventTasks(true);
    ASSERT_TRUE(Store(Deliver(QStringLiteral("after the upgrade"), 0)));
    EXPECT_EQ(Marked(), 1);
    EXPECT_TRUE(UpgradeSchema(Db()).applied.isEmpty()) << "once";
}

QUELVO_DATABASE_SUITE(EventTaskQueueTest);

} // namespace
