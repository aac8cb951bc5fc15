// What the send queue keeps of a send in progress: the accepted parts of a
// long message, recipients that can never be sent, messages no device takes.

#include "sendqueue_fixture.h"

#include "core/mailbox/sendcommand.h"
#include "core/mailbox/sentpart.h"
#include "refusing_trigger.h"
#include "store/db/schema_upgrade.h"
#include "store/db/write_probe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <ostream>
#include <vector>

namespace {

// Five parts in GSM 7-bit.
const QString kLongText = QString(153 * 4 + 20, QLatin1Char('L'));

const TGSMSOutboxRecipient *RecipientOf(const TVItemList &commands, int i)
{
    const auto *command = dynamic_cast<const TVGSMCommand_SendSMSOutboxRecipient *>(commands.GetItem(i));
    return command ? command->GetRecipient() : nullptr;
}

std::unique_ptr<TVSentPart> Part(const QString &recipientId, int copy, int number, int count, int ref)
{
    auto part = std::make_unique<TVSentPart>();
    part->recipientId = recipientId;
    part->contactId = QStringLiteral("+4911");
    part->copyNumber = copy;
    part->partNumber = number;
    part->partCount = count;
    part->concatRef = ref;
    part->messageRef = QString::number(number);
    part->SetTimeStamp(QDateTime::currentDateTime());
    return part;
}

struct ResumeCase {
    const char *name;
    int sentBefore;  // SENT of the log row (-1: no row)
    // Recorded parts: copy, number, count, reference.
    std::vector<std::array<int, 4>> parts;
    int expectedAccepted;
    int expectedRef;  // 0: a fresh one (not checked)
};

void PrintTo(const ResumeCase &c, std::ostream *os) { *os << c.name; }

class SendProgressTest : public SendQueueTest {
protected:
    void QueueLongMessage(int copies = 1)
    {
        QueuedMessage m = Msg(QStringLiteral("ML"));
        m.text = kLongText;
        AddMessage(m);
        AddRecipient(QStringLiteral("RL"), m.id, QStringLiteral("+4911"), 0, copies);
    }
};

TEST_P(SendProgressTest, ALongMessageResumesAfterThePartsOnRecord)
{
    const ResumeCase cases[] = {
        {"nothing on record", -1, {}, 0, 0},
        {"two parts of the first copy", -1, {{1, 1, 5, 77}, {1, 2, 5, 77}}, 2, 77},
        {"two parts, a try already counted", 0, {{1, 1, 5, 77}, {1, 2, 5, 77}}, 2, 77},
        {"a gap ends the run", -1, {{1, 1, 5, 77}, {1, 3, 5, 77}}, 1, 77},
        {"parts of another text length are not these", -1, {{1, 1, 4, 77}, {1, 2, 4, 77}}, 0, 0},
        {"a later send from part one replaced part one only", -1, {{1, 1, 5, 12}, {1, 2, 5, 77}}, 1, 12},
        {"parts of the copy sent before belong to it", 1, {{1, 1, 5, 77}, {1, 2, 5, 77}}, 0, 0},
        {"second copy under way", 1, {{1, 1, 5, 77}, {1, 2, 5, 77}, {2, 1, 5, 9}}, 1, 9},
        {"a reference drawn before a send that got no part through", -1, {{1, 0, 5, 55}}, 0, 55},
        {"parts under the drawn reference", -1, {{1, 0, 5, 55}, {1, 1, 5, 55}, {1, 2, 5, 55}}, 2, 55},
        {"a part under another reference than the drawn one", -1, {{1, 0, 5, 55}, {1, 1, 5, 77}}, 0, 55},
        {"a reference drawn for another text length", -1, {{1, 0, 4, 55}}, 0, 0},
    };
    for (const ResumeCase &c : cases) {
        SCOPED_TRACE(c.name);
        Exec(QStringLiteral("DELETE FROM OUTBOXPART"));
        Exec(QStringLiteral("DELETE FROM OUTBOXLOG"));
        Exec(QStringLiteral("DELETE FROM OUTBOXRECIPIENT"));
        Exec(QStringLiteral("DELETE FROM OUTBOXMASTER"));
        QueueLongMessage(2);
        if (c.sentBefore >= 0)
            AddLog(QStringLiteral("RL"), QStringLiteral("+4911"), c.sentBefore, 1);
        for (const auto &p : c.parts)
            ASSERT_TRUE(m_queue.RecordSentPart(*Part(QStringLiteral("RL"), p[0], p[1], p[2], p[3])))
                << m_queue.GetLastError().text.toStdString();

        TVItemList commands;
        ASSERT_TRUE(m_queue.LoadSendCommands(commands, 5, QStringLiteral("GSM1"), true, QString()));
        ASSERT_EQ(commands.GetCount(), 1);
        const TGSMSOutboxRecipient *r = RecipientOf(commands, 0);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->GetPartCount(), 5);
        EXPECT_EQ(r->GetCopiesSent(), std::max(0, c.sentBefore));
        EXPECT_EQ(r->GetPartsAccepted(), c.expectedAccepted);
        if (c.expectedRef > 0)
            EXPECT_EQ(r->GetConcatRef(), c.expectedRef);
    }
}

// The reference is on record before the first part goes out: a send cut
// off before the modem answered (a crash, a kill) and loaded again goes out
// under the same reference, so a part the network took meanwhile is joined
// with the rest on the handset.
TEST_P(SendProgressTest, ALongMessageKeepsItsReferenceWhenItsSendLeftNoTrace)
{
    QueueLongMessage(2);
    TVItemList first;
    ASSERT_TRUE(m_queue.LoadSendCommands(first, 5, QStringLiteral("GSM1"), true, QString()))
        << m_queue.GetLastError().text.toStdString();
    ASSERT_EQ(first.GetCount(), 1);
    const int reference = RecipientOf(first, 0)->GetConcatRef();
    EXPECT_EQ(Count(QStringLiteral("OUTBOXPART"), QStringLiteral("COPYNUMBER=1 AND PARTNUMBER=0 AND PARTCOUNT=5 AND CONCATREF=?"),
                    {reference}),
              1);
    // The engine dies with the command: nothing of it reaches the send log.
    for (int load = 0; load < 4; ++load) {
        TVItemList again;
        ASSERT_TRUE(m_queue.LoadSendCommands(again, 5, QStringLiteral("GSM1"), true, QString()));
        ASSERT_EQ(again.GetCount(), 1);
        EXPECT_EQ(RecipientOf(again, 0)->GetConcatRef(), reference);
        EXPECT_EQ(RecipientOf(again, 0)->GetPartsAccepted(), 0);
    }
    EXPECT_EQ(Count(QStringLiteral("OUTBOXPART")), 1);

    // The first copy went out whole: the second one draws a reference of its own.
    AddLog(QStringLiteral("RL"), QStringLiteral("+4911"), 1, 1);
    TVItemList second;
    ASSERT_TRUE(m_queue.LoadSendCommands(second, 5, QStringLiteral("GSM1"), true, QString()));
    ASSERT_EQ(second.GetCount(), 1);
    EXPECT_EQ(Count(QStringLiteral("OUTBOXPART"), QStringLiteral("COPYNUMBER=2 AND PARTNUMBER=0 AND CONCATREF=?"),
                    {RecipientOf(second, 0)->GetConcatRef()}),
              1);
}

// A reference that cannot be put on record holds its message back; the
// single-part messages behind it go on.
TEST_P(SendProgressTest, ALongMessageWaitsWhileItsReferenceCannotBeRecorded)
{
    QueueLongMessage();
    QueuedMessage shortOne = Msg(QStringLiteral("MS"));
    shortOne.created = shortOne.created.addSecs(60);
    AddMessage(shortOne);
    AddRecipient(QStringLiteral("RS"), shortOne.id, QStringLiteral("+4912"));
    InstallRefusal(Db(), IsPostgreSQL(), QStringLiteral("OUTBOXPART"), QStringLiteral("INSERT"));
    TVItemList held;
    m_queue.LoadSendCommands(held, 5, QStringLiteral("GSM1"), true, QString());
    ASSERT_EQ(held.GetCount(), 1);
    EXPECT_EQ(RecipientOf(held, 0)->GetID(), QStringLiteral("RS"));
    EXPECT_TRUE(m_queue.GetLastError().text.contains(QStringLiteral("refused by test")))
        << m_queue.GetLastError().text.toStdString();

    RemoveRefusal(Db(), IsPostgreSQL(), QStringLiteral("OUTBOXPART"), QStringLiteral("INSERT"));
    TVItemList both;
    ASSERT_TRUE(m_queue.LoadSendCommands(both, 5, QStringLiteral("GSM1"), true, QString()));
    EXPECT_EQ(both.GetCount(), 2);
}

TEST_P(SendProgressTest, APartRecordedAgainReplacesItsRow)
{
    QueueLongMessage();
    ASSERT_TRUE(m_queue.RecordSentPart(*Part(QStringLiteral("RL"), 1, 1, 5, 77)));
    ASSERT_TRUE(m_queue.RecordSentPart(*Part(QStringLiteral("RL"), 1, 1, 5, 78)));
    EXPECT_EQ(Count(QStringLiteral("OUTBOXPART")), 1);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT CONCATREF FROM OUTBOXPART")).toInt(), 78);
    EXPECT_FALSE(Scalar(QStringLiteral("SELECT SENTDATE FROM OUTBOXPART")).isNull());

    InstallRefusal(Db(), IsPostgreSQL(), QStringLiteral("OUTBOXPART"), QStringLiteral("INSERT"));
    EXPECT_FALSE(m_queue.RecordSentPart(*Part(QStringLiteral("RL"), 1, 2, 5, 78)));
    EXPECT_TRUE(m_queue.GetLastError().text.contains(QStringLiteral("refused by test")));
}

// Sent copies are counted from one again after a resend of the sent
// recipients: the parts of the old sends must not pass for the new ones.
TEST_P(SendProgressTest, AResendOfSentRecipientsForgetsTheirParts)
{
    const struct {
        const char *name;
        bool sent, unfinished;
        int partsLeft;
    } cases[] = {
        {"sent ones again", true, false, 0},
        {"unfinished ones again", false, true, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Exec(QStringLiteral("DELETE FROM OUTBOXPART"));
        Exec(QStringLiteral("DELETE FROM OUTBOXLOG"));
        Exec(QStringLiteral("DELETE FROM OUTBOXRECIPIENT"));
        Exec(QStringLiteral("DELETE FROM OUTBOXMASTER"));
        QueueLongMessage();
        Exec(QStringLiteral("UPDATE OUTBOXMASTER SET SMSTYPE=2"));
        AddLog(QStringLiteral("RL"), QStringLiteral("+4911"), 1, 1);
        ASSERT_TRUE(m_queue.RecordSentPart(*Part(QStringLiteral("RL"), 1, 1, 5, 77)));
        ASSERT_TRUE(m_queue.RecordSentPart(*Part(QStringLiteral("RL"), 1, 2, 5, 77)));
        ASSERT_TRUE(m_queue.Resend(QStringLiteral("ML"), c.sent, c.unfinished)) << m_queue.GetLastError().text.toStdString();
        EXPECT_EQ(Count(QStringLiteral("OUTBOXPART")), c.partsLeft);
    }
}

// A number that is no phone number, or longer than the address field, can
// never be sent: it is finished as failed with the reason at the first look,
// and never stands in front of the messages that can go.
TEST_P(SendProgressTest, RecipientsThatCanNeverBeSentFailAtOnceAndHoldNothingUp)
{
    const struct {
        const char *id;
        const char *number;
        const char *reason;
    } bad[] = {
        {"MLONG", "4444444444444444444444444", "is not a phone number"},
        {"MWORD", "not-a-number", "is not a phone number"},
    };
    for (const auto &b : bad) {
        QueuedMessage m = Msg(QString::fromLatin1(b.id));
        m.priority = 9;
        AddMessage(m);
        AddRecipient(QStringLiteral("R") + m.id, m.id, QString::fromLatin1(b.number));
    }
    for (int i = 0; i < 5; ++i) {
        QueuedMessage m = Msg(QStringLiteral("MGOOD%1").arg(i));
        m.created = m.created.addSecs(i);
        AddMessage(m);
        AddRecipient(QStringLiteral("RGOOD%1").arg(i), m.id, QStringLiteral("+43664000000%1").arg(i));
    }

    TVItemList first;
    ASSERT_TRUE(m_queue.LoadSendCommands(first, 2, QStringLiteral("GSM1"), true, QString()));
    const std::vector<TVRefusedRecipient> refused = m_queue.TakeRefusals();
    ASSERT_EQ(refused.size(), 2u);
    for (const auto &b : bad) {
        SCOPED_TRACE(b.id);
        const QString rid = QStringLiteral("R") + QString::fromLatin1(b.id);
        EXPECT_FALSE(Due(rid));
        EXPECT_EQ(Count(QStringLiteral("OUTBOXLOG"), QStringLiteral("OUTBOXRECIPIENTID=? AND SENT=0 AND RETRY=3"), {rid}), 1);
        EXPECT_TRUE(Scalar(QStringLiteral("SELECT LASTERROR FROM OUTBOXLOG WHERE OUTBOXRECIPIENTID=?"), {rid})
                        .toString()
                        .contains(QLatin1String(b.reason)));
        const bool reported = std::any_of(refused.begin(), refused.end(), [&](const TVRefusedRecipient &r) {
            return r.outboxId == QLatin1String(b.id) && r.reason.contains(QLatin1String(b.reason));
        });
        EXPECT_TRUE(reported);
    }
    // Every command of the batch is one that can go.
    QStringList numbers;
    for (int i = 0; i < first.GetCount(); ++i)
        numbers << RecipientOf(first, i)->GetMobileNumber();
    EXPECT_EQ(numbers, (QStringList{QStringLiteral("+436640000000"), QStringLiteral("+436640000001")}));

    // Finished: the next look neither hands them out nor reports them again.
    TVItemList second;
    ASSERT_TRUE(m_queue.LoadSendCommands(second, 10, QStringLiteral("GSM1"), true, QString()));
    EXPECT_EQ(second.GetCount(), 5);
    EXPECT_TRUE(m_queue.TakeRefusals().empty());
}

TEST_P(SendProgressTest, FindsTheOutboxMessagesNoDeviceTakes)
{
    Exec(QStringLiteral("INSERT INTO SMSSERVICE(DEVICECODE,PREDEFLISTPHONEBOOKMEMORYTYPE) VALUES('GSM1','{row-1}')"));
    const struct {
        const char *id;
        const char *device;  // nullptr: NULL
        int folder;
    } messages[] = {
        {"has a device", "GSM1", 1},
        {"unknown code", "MODEM1", 1},
        {"no code", nullptr, 1},
        {"archived, unknown code", "MODEM1", 2},
        {"other case", "gsm1", 1},
    };
    int n = 0;
    for (const auto &m : messages) {
        QueuedMessage q = Msg(QString::fromLatin1(m.id));
        q.device = m.device ? QString::fromLatin1(m.device) : QString();
        q.folder = m.folder;
        q.created = q.created.addSecs(++n);
        AddMessage(q);
    }
    Exec(QStringLiteral("UPDATE OUTBOXMASTER SET DEVICECODE=NULL WHERE OUTBOXID='no code'"));
    std::vector<TVMessageWithoutDevice> found;
    ASSERT_TRUE(m_queue.FindMessagesWithoutDevice(found, 10)) << m_queue.GetLastError().text.toStdString();
    QStringList seen;
    for (const auto &f : found)
        seen << f.outboxId + QLatin1Char('/') + f.deviceCode;
    EXPECT_EQ(seen, (QStringList{QStringLiteral("unknown code/MODEM1"), QStringLiteral("no code/"),
                                 QStringLiteral("other case/gsm1")}));

    found.clear();
    ASSERT_TRUE(m_queue.FindMessagesWithoutDevice(found, 1));
    EXPECT_EQ(found.size(), 1u);
}

QUELVO_DATABASE_SUITE(SendProgressTest);

// The gateway's own schema additions: a database made from today's schema
// files has them all, and one made from an older file gets them on connect.
class GatewaySchemaTest : public DatabaseTest {};

TEST_P(GatewaySchemaTest, TodaysSchemaFilesNeedNoStepAndAnOlderDatabaseGetsEveryOne)
{
    for (const TVSchemaUpgradeStep &step : GatewaySchemaUpgradeSteps())
        EXPECT_TRUE(step.isPresent(Db())) << step.name.toStdString();
    const TVSchemaUpgradeResult none = UpgradeSchema(Db());
    EXPECT_TRUE(none.ok);
    EXPECT_TRUE(none.applied.isEmpty());

    // As the schema files were before.
    Exec(QStringLiteral("DROP TABLE OUTBOXPART"));
    Exec(QStringLiteral("ALTER TABLE OUTBOXLOG DROP COLUMN LASTERROR"));
    QStringList expected{QStringLiteral("OUTBOXLOG last error"), QStringLiteral("OUTBOXPART part references")};
    if (IsPostgreSQL()) {
        Exec(QStringLiteral("DROP TABLE ENGINECLAIM"));
        expected << QStringLiteral("ENGINECLAIM holder names");
    }
    const TVSchemaUpgradeResult upgrade = UpgradeSchema(Db());
    ASSERT_TRUE(upgrade.ok) << upgrade.error.text.toStdString();
    EXPECT_EQ(upgrade.applied, expected);
    for (const TVSchemaUpgradeStep &step : GatewaySchemaUpgradeSteps())
        EXPECT_TRUE(step.isPresent(Db())) << step.name.toStdString();

    // And the upgraded tables take what the gateway writes.
    TVDBItemList_SMSOutboxRecipient queue;
    queue.SetConnection(Db());
    EXPECT_TRUE(queue.RecordSentPart(*Part(QStringLiteral("R"), 1, 1, 2, 5))) << queue.GetLastError().text.toStdString();
    Exec(QStringLiteral("UPDATE OUTBOXLOG SET LASTERROR='x' WHERE 1=0"));
}

// The engine sends only on a database it can write.
TEST_P(GatewaySchemaTest, WriteProbeTellsAWritableDatabaseFromOneThatRefusesWrites)
{
    EXPECT_FALSE(ProbeWrite(Db()).IsError());
    EXPECT_EQ(Count(QStringLiteral("OUTBOXLOG")), 0) << "the probe leaves nothing behind";

    const struct {
        const char *name;
        std::function<void()> refuse, allow;
        const char *driverSays;
    } cases[] = {
        {"a trigger refuses the send log",
         [&] { InstallRefusal(Db(), IsPostgreSQL(), QStringLiteral("OUTBOXLOG"), QStringLiteral("INSERT")); },
         [&] { RemoveRefusal(Db(), IsPostgreSQL(), QStringLiteral("OUTBOXLOG"), QStringLiteral("INSERT")); },
         "refused by test"},
        // What a read-only file or a server in read-only mode answers.
        {"the session is read-only",
         [&] {
             Exec(IsPostgreSQL() ? QStringLiteral("SET default_transaction_read_only = on")
                                 : QStringLiteral("PRAGMA query_only = 1"));
         },
         [&] {
             Exec(IsPostgreSQL() ? QStringLiteral("SET default_transaction_read_only = off")
                                 : QStringLiteral("PRAGMA query_only = 0"));
         },
         "read"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.refuse();
        const TVDBError refused = ProbeWrite(Db());
        EXPECT_EQ(refused.kind, TVDBErrorKind::Refused);
        EXPECT_TRUE(refused.text.contains(QStringLiteral("cannot be written"))) << refused.text.toStdString();
        EXPECT_TRUE(refused.text.contains(QLatin1String(c.driverSays), Qt::CaseInsensitive)) << refused.text.toStdString();
        c.allow();
        EXPECT_FALSE(ProbeWrite(Db()).IsError());
    }
}

QUELVO_DATABASE_SUITE(GatewaySchemaTest);

} // namespace
