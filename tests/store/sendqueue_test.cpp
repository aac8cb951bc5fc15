/*
 * Checks which recipients the queue texts built by m_queue return and in what order. Cases cover
 * priority, schedule, folder, device, copies sent against passes used, and expansion of contacts
 * and groups into numbers. Each test arranges rows through the SendQueueTest helpers and matches
 * the "recipient/contact" strings from Rows with gmock matchers. The last test also reads the
 * name, number and log columns of the message log text.
 */
#include "sendqueue_fixture.h"

#include <gmock/gmock.h>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

class QueueSelectionTest : public SendQueueTest {
protected:
    QStringList DeviceQueue(int rowLimit = 100, const QString &device = QStringLiteral("GSM1"))
    {
        return Rows(m_queue.BuildQueueSQL(QueueDevice, QString(), rowLimit, SQLDialect::Limit, device, 0));
    }
};

TEST_P(QueueSelectionTest, HighestPriorityThenScheduledThenEarliestThenOldest)
{
    // t0 equals QueuedMessage's default created time, so E is one minute newer than A.
    const QDateTime t0(QDate(2026, 1, 1), QTime(8, 0));
    QueuedMessage a = Msg(QStringLiteral("MA"));
    a.priority = 1;
    QueuedMessage b = Msg(QStringLiteral("MB"));
    b.priority = 5;
    QueuedMessage c = Msg(QStringLiteral("MC"));
    c.priority = 1;
    c.scheduled = true;
    c.schedule = m_now.addSecs(-3600);
    QueuedMessage d = c;
    d.id = QStringLiteral("MD");
    d.schedule = m_now.addSecs(-60);
    QueuedMessage e = Msg(QStringLiteral("ME"));
    e.priority = 1;
    e.created = t0.addSecs(60);
    for (const QueuedMessage &m : {a, b, c, d, e}) {
        AddMessage(m);
        AddRecipient(QStringLiteral("R") + m.id.mid(1), m.id, QStringLiteral("+49") + m.id);
    }

    // B has the highest priority. C and D share A's priority but are scheduled, and C's schedule
    // is earlier. A comes before E only because it is older.
    EXPECT_THAT(DeviceQueue(), ElementsAre("RB/+49MB", "RC/+49MC", "RD/+49MD", "RA/+49MA", "RE/+49ME"));
    // A row limit of 2 keeps the head of that same order.
    EXPECT_THAT(DeviceQueue(2), ElementsAre("RB/+49MB", "RC/+49MC"));
    // Without a dialect the text carries no limit; the same order holds.
    const QStringList unlimited =
        Rows(m_queue.BuildQueueSQL(QueueDevice, QString(), 2, SQLDialect::None, QStringLiteral("GSM1"), 0));
    // With SQLDialect::None the row limit of 2 is not applied, so all five rows come back.
    EXPECT_THAT(unlimited, ElementsAre("RB/+49MB", "RC/+49MC", "RD/+49MD", "RA/+49MA", "RE/+49ME"));
}

TEST_P(QueueSelectionTest, ScheduleFolderAndDeviceDecideWhatIsDue)
{
    QueuedMessage future = Msg(QStringLiteral("MF"));
    future.scheduled = true;
    future.schedule = m_now.addSecs(600);
    QueuedMessage ignoredSchedule = Msg(QStringLiteral("MI"));
    // Its schedule lies in the future, but it is not marked scheduled.
    ignoredSchedule.schedule = m_now.addSecs(600); // SCHEDULEDSENT 0: sent at once
    QueuedMessage archived = Msg(QStringLiteral("MA"));
    archived.folder = 2;
    QueuedMessage otherDevice = Msg(QStringLiteral("MO"));
    otherDevice.device = QStringLiteral("GSM2");
    QueuedMessage noDevice = Msg(QStringLiteral("MN"));
    noDevice.device = QString();
    for (const QueuedMessage &m : {future, ignoredSchedule, archived, otherDevice, noDevice}) {
        AddMessage(m);
        AddRecipient(QStringLiteral("R") + m.id.mid(1), m.id, QStringLiteral("+1"));
    }

    // Only MI is due for GSM1: MF is scheduled ahead, MA is in folder 2, MO belongs to GSM2 and MN
    // has no device.
    EXPECT_THAT(DeviceQueue(), ElementsAre("RI/+1"));
    // GetQueueSQL ignores the device, so MO and MN appear too, while future and archived messages
    // still do not.
    EXPECT_THAT(Rows(m_queue.GetQueueSQL(100)), UnorderedElementsAre("RI/+1", "RO/+1", "RN/+1"));
    EXPECT_THAT(Rows(m_queue.GetPendingSQL(QStringLiteral("MF"))), IsEmpty());

    // One second after MF's schedule, so it is now due.
    m_queue.SetNow(m_now.addSecs(601));
    EXPECT_THAT(DeviceQueue(), UnorderedElementsAre("RI/+1", "RF/+1"));
    EXPECT_THAT(Rows(m_queue.GetPendingSQL(QStringLiteral("MF"))), ElementsAre("RF/+1"));
}

TEST_P(QueueSelectionTest, CopiesSentAndPassesUsedDecideWhetherARecipientIsDue)
{
    struct Case {
        const char *name;
        int copy, sent, retry;
        bool due;
    };
    // The rule behind these cases is that a recipient is due while SENT is below COPY and RETRY is
    // below MAXRETRY times COPY. With the default MAXRETRY 3 and COPY 2, the limit is 6 passes:
    // RETRY 6 is not due and RETRY 5 is.
    const Case cases[] = {
        {"one copy of two sent, passes left", 2, 1, 1, true},
        {"every copy sent", 2, 2, 1, false},
        {"passes used up (MAXRETRY 3 x COPY 2)", 2, 0, 6, false},
        {"one pass left", 2, 0, 5, true},
        {"log reset by a resend", 1, 0, 0, true},
    };
    // All cases share message M; each adds a fresh recipient, and only that recipient's row is
    // checked.
    AddMessage(Msg(QStringLiteral("M")));
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString rid = QStringLiteral("R%1").arg(++n);
        AddRecipient(rid, QStringLiteral("M"), QStringLiteral("+1"), 0, c.copy);
        AddLog(rid, QStringLiteral("+1"), c.sent, c.retry);
        // The row looked for is "Rn/+1", since AddRecipient and AddLog both use +1 as the contact.
        EXPECT_EQ(DeviceQueue().contains(rid + QStringLiteral("/+1")), c.due);
        // The message's log lists every recipient, finished or not.
        EXPECT_TRUE(Rows(m_queue.GetMessageLogSQL(QStringLiteral("M"))).contains(rid + QStringLiteral("/+1")));
    }
}

TEST_P(QueueSelectionTest, ContactsAndGroupsExpandToTheirNumbers)
{
    AddContact(QStringLiteral("C1"), QStringLiteral("Ann"), QStringLiteral("+4911"));
    AddContact(QStringLiteral("C2"), QStringLiteral("Bob"), QStringLiteral("+4922"));
    AddContact(QStringLiteral("C3"), QStringLiteral("Cy"), QStringLiteral("+4933"));
    AddGroup(QStringLiteral("G1"), QStringLiteral("Friends"), {QStringLiteral("C1"), QStringLiteral("C2"), QStringLiteral("C3")});
    AddGroup(QStringLiteral("G2"), QStringLiteral("Empty"), {});
    // C404 has no PHONEBOOK row.
    AddGroup(QStringLiteral("G3"), QStringLiteral("Ghosts"), {QStringLiteral("C404")});
    AddMessage(Msg(QStringLiteral("M")));
    AddRecipient(QStringLiteral("RC"), QStringLiteral("M"), QStringLiteral("C1"), 1);
    AddRecipient(QStringLiteral("RG"), QStringLiteral("M"), QStringLiteral("G1"), 2);
    AddRecipient(QStringLiteral("RX"), QStringLiteral("M"), QStringLiteral("C404"), 1);   // contact gone
    AddRecipient(QStringLiteral("RE"), QStringLiteral("M"), QStringLiteral("G2"), 2);     // no members
    AddRecipient(QStringLiteral("RH"), QStringLiteral("M"), QStringLiteral("G3"), 2);     // member gone
    AddRecipient(QStringLiteral("RN"), QStringLiteral("M"), QStringLiteral("G404"), 2);   // group gone

    // A contact recipient yields its contact id, and a group yields one row per member that
    // exists. RX, RE, RH and RN yield nothing.
    EXPECT_THAT(DeviceQueue(), UnorderedElementsAre("RC/C1", "RG/C1", "RG/C2", "RG/C3"));

    // A log row for one member finishes only that member.
    AddLog(QStringLiteral("RG"), QStringLiteral("C2"), 1, 1);
    // C3 has a log row but 0 of 1 copies sent and passes left, so it stays due, while C2 with SENT
    // 1 is finished.
    AddLog(QStringLiteral("RG"), QStringLiteral("C3"), 0, 1);
    EXPECT_THAT(DeviceQueue(), UnorderedElementsAre("RC/C1", "RG/C1", "RG/C3"));
    // The display text still lists the finished member C2.
    EXPECT_THAT(Rows(m_queue.GetRecipientDisplaySQL(1)), UnorderedElementsAre("RC/C1", "RG/C1", "RG/C2", "RG/C3"));

    // Names and numbers per kind of recipient.
    QSqlQuery q(Db());
    TVDBError error;
    ASSERT_TRUE(RunSQL(q, m_queue.GetMessageLogSQL(QStringLiteral("M")), error)) << error.text.toStdString();
    // Counting the two checked keys makes a missing row fail the test instead of passing silently.
    int seen = 0;
    while (q.next()) {
        const QString key = q.value(QStringLiteral("OUTBOXRECIPIENTID")).toString() + QLatin1Char('/') +
                            q.value(QStringLiteral("CONTACTID")).toString();
        SCOPED_TRACE(key.toStdString());
        if (key == QLatin1String("RG/C2")) {
            ++seen;
            EXPECT_EQ(q.value(QStringLiteral("MOBILENUMBER")).toString(), QStringLiteral("+4922"));
            EXPECT_EQ(q.value(QStringLiteral("CONTACTNAME")).toString(), QStringLiteral("Bob"));
            EXPECT_EQ(q.value(QStringLiteral("CONTACTGROUPNAME")).toString(), QStringLiteral("Friends"));
            EXPECT_EQ(q.value(QStringLiteral("SENT")).toInt(), 1);
        } else if (key == QLatin1String("RC/C1")) {
            ++seen;
            EXPECT_EQ(q.value(QStringLiteral("MOBILENUMBER")).toString(), QStringLiteral("+4911"));
            // RC has no log row, so these are the values the log text gives for a recipient not
            // yet tried.
            EXPECT_TRUE(q.value(QStringLiteral("CONTACTGROUPNAME")).isNull());
            EXPECT_EQ(q.value(QStringLiteral("DELIVERYREPORT")).toInt(), -1);
            EXPECT_EQ(q.value(QStringLiteral("RETRY")).toInt(), 0);
        }
    }
    EXPECT_EQ(seen, 2);
}

QUELVO_DATABASE_SUITE(QueueSelectionTest);

} // namespace
