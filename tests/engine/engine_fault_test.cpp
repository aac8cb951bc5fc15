// The engine under a storm of faults at once: modems that refuse sends with
// +CMS errors, modems that hang up in the middle of long messages, the
// engine's database refusing the send results and then broken off for good
// (the engine must connect again), and the engine stopped and started in the
// middle of the run. Whatever happens, each recipient must end sent exactly
// once or failed after its tries, and no SMS, nor any part of a long one,
// may reach the network twice.

#include "enginefixture.h"
#include "owntcpports.h"
#include "store/db/db_connection_string.h"
#include "store/refusing_trigger.h"
#include "submitdecoder.h"

#include <gtest/gtest.h>

#include <QSqlQuery>

#include <map>
#include <set>

namespace {

using FaultKind = SimulatedModem::FaultKind;

constexpr int kModems = 4;
constexpr int kMessages = 100;
constexpr int kRecipientsPerMessage = 5;
constexpr int kRecipients = kMessages * kRecipientsPerMessage;
constexpr int kMaxRetry = 3;
// Every fifth message is long: five parts.
constexpr int kLongEvery = 5;
constexpr int kLongParts = 5;
// The modems that hang up, each in the middle of a long message: on the
// given occurrence of a part (part 3 the 2nd time, part 2 the 6th time).
constexpr int kHangingModems[] = {1, 2};
struct PartCut {
    int part;
    int occurrence;
};
constexpr PartCut kCuts[] = {{3, 2}, {2, 6}};
// A real modem takes seconds to pass a PDU to the network; a fraction of
// that keeps the test short and still leaves sends under way at each break.
constexpr std::chrono::milliseconds kSubmitDelay{120};

// Per modem, by submission number: lone refusals (the retry gets through),
// two in a row (the third try gets through) and three in a row (the
// recipient fails). Apart enough that each run starts with a first try, and
// clear of the submissions under way at the database break (after about a
// quarter of the queue, some 40 to 70 submissions per modem) and at the
// engine's restart (about half, some 90 to 130), so that each run meets the
// recipient it is meant for and no stop counts a try against it.
struct CmsRun {
    int first;
    int length;
    int code;
};
const CmsRun kCmsRuns[] = {{5, 1, 500}, {12, 3, 38}, {23, 2, 500}, {30, 1, 41}, {160, 1, 42}, {170, 2, 500}};
constexpr int kFailingRunsPerModem = 1;

QString DeviceCode(int modem) { return QStringLiteral("GSM%1").arg(modem + 1); }
QString MessageId(int message) { return QStringLiteral("{M-%1}").arg(message, 3, 10, QLatin1Char('0')); }
bool IsLong(int message) { return message % kLongEvery == 0; }
QString MessageText(int message)
{
    const QString head = QStringLiteral("Fault test message %1").arg(message);
    if (!IsLong(message))
        return head;
    // Five parts of 153 characters at most, the last one short.
    return head + QString(153 * (kLongParts - 1) + 20 - head.size(), QLatin1Char('a' + message % 26));
}
QString RecipientId(int message, int r) { return QStringLiteral("{R-%1-%2}").arg(message).arg(r); }
QString Number(int message, int r)
{
    return QStringLiteral("+49170%1").arg(message * kRecipientsPerMessage + r, 7, 10, QLatin1Char('0'));
}

// What reached the network for one number: the single SMS it got, or the
// parts of long messages by sequence number, with their references.
struct OnNetwork {
    std::map<QString, int> texts;          // whole SMS, by text
    std::map<int, int> parts;              // part sequence -> times accepted
    std::map<int, QString> partTexts;
    std::set<int> references;
};

class EngineFaults : public EngineTest {
protected:
    void QueueRecipients()
    {
        Exec(QStringLiteral("BEGIN"));
        for (int m = 0; m < kMessages; ++m) {
            QueuedMessage message = Msg(MessageId(m));
            message.device = DeviceCode(m % kModems);
            message.text = MessageText(m);
            message.maxRetry = kMaxRetry;
            message.created = message.created.addSecs(m);
            AddMessage(message);
            for (int r = 0; r < kRecipientsPerMessage; ++r)
                AddRecipient(RecipientId(m, r), message.id, Number(m, r));
        }
        Exec(QStringLiteral("COMMIT"));
    }

    // Starts every modem that hung up again, on its old port name.
    void ReplugHungUpModems()
    {
        for (const int modem : kHangingModems) {
            if (!m_sims[modem]->IsRunning()) {
                ReplugModem(modem);
                ++m_replugs;
            }
        }
    }

    bool LoggedAtLeast(int rows)
    {
        ReplugHungUpModems();
        return Count(QStringLiteral("OUTBOXLOG")) >= rows;
    }

    void RefuseSendResults(bool refuse)
    {
        for (const auto &[table, event] : {std::pair{"OUTBOXLOG", "INSERT"}, std::pair{"OUTBOXLOG", "UPDATE"},
                                           std::pair{"OUTBOXPART", "INSERT"}}) {
            if (refuse)
                InstallRefusal(Db(), IsPostgreSQL(), QString::fromLatin1(table), QString::fromLatin1(event));
            else
                RemoveRefusal(Db(), IsPostgreSQL(), QString::fromLatin1(table), QString::fromLatin1(event));
        }
    }

    // The database refuses every send result while the queue stays readable:
    // the engine must keep each result and give its device nothing new, or
    // the recipient, still due, is sent again. Then the connection breaks
    // for good: PostgreSQL's session is cut, SQLite's device table vanishes
    // so the engine closes its connection. It cannot come back while the
    // send log takes no writes; once it does, the kept results go on record.
    void BreakTheDatabase()
    {
        RefuseSendResults(true);
        ASSERT_TRUE(Eventually([&] {
            ReplugHungUpModems();
            return LogText().count(QStringLiteral("KOR-2301")) >= 3;
        }, ms(60000))) << "no send result met the refusing database\n" << LogText().toStdString();
        // Several device steps go by with results kept.
        DrainOwner();
        const int snapshots = OwnerResultsOfKind(gokMonitor);
        ASSERT_TRUE(Eventually([&] {
            ReplugHungUpModems();
            DrainOwner();
            return OwnerResultsOfKind(gokMonitor) >= snapshots + 10;
        }));

        const int disconnectsBefore = int(LogText().count(QStringLiteral("KOR-208")));
        if (IsPostgreSQL())
            TerminateTheEngineSession();
        else
            Exec(QStringLiteral("ALTER TABLE SMSSERVICE RENAME TO SMSSERVICE_AWAY"));
        ASSERT_TRUE(Eventually([&] { return LogText().count(QStringLiteral("KOR-208")) > disconnectsBefore; }))
            << LogText().toStdString();
        if (!IsPostgreSQL())
            Exec(QStringLiteral("ALTER TABLE SMSSERVICE_AWAY RENAME TO SMSSERVICE"));
        ASSERT_TRUE(Eventually([&] { return LogText().contains(QStringLiteral("KOR-2002")); }))
            << "the engine must not connect to a database it cannot write\n" << LogText().toStdString();
        RefuseSendResults(false);
        ASSERT_TRUE(Eventually([&] { return LogText().count(QStringLiteral("KOR-207")) >= 2; }, ms(60000)))
            << "the engine did not connect again\n" << LogText().toStdString();
    }

    // PostgreSQL: the engine's session is terminated from this connection,
    // as an administrator or a failing server would.
    void TerminateTheEngineSession()
    {
        const auto params = ParseDBConnectionString(ConnectionString()).params;
        ASSERT_TRUE(params.has_value());
        const int serverPort = params->port > 0 ? params->port : 5432;
        int terminated = 0;
        for (const int port : OwnTcpClientPorts(serverPort)) {
            QSqlQuery cut(Db());
            ASSERT_TRUE(cut.prepare(QStringLiteral(
                "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE client_port=? AND pid<>pg_backend_pid()")));
            cut.addBindValue(port);
            ASSERT_TRUE(cut.exec());
            while (cut.next())
                terminated += cut.value(0).toBool() ? 1 : 0;
        }
        ASSERT_GE(terminated, 1) << "the engine's session was not found";
    }

    // Everything the modems accepted, by destination number.
    std::map<QString, OnNetwork> Accepted()
    {
        std::map<QString, OnNetwork> accepted;
        for (auto &sim : m_sims) {
            const auto submissions = sim->WithModem([](SimulatedModem &m) { return m.Submissions(); });
            for (const auto &submission : submissions) {
                if (submission.messageReference < 0)
                    continue;
                const auto sms = DecodeSubmit(submission.pdu);
                EXPECT_TRUE(sms.has_value()) << submission.pdu.toStdString();
                if (!sms)
                    continue;
                OnNetwork &to = accepted[sms->number];
                if (!sms->concat) {
                    ++to.texts[sms->text];
                    continue;
                }
                ++to.parts[sms->concat->sequence];
                to.partTexts[sms->concat->sequence] = sms->text;
                to.references.insert(sms->concat->reference);
            }
        }
        return accepted;
    }

    int m_replugs = 0;
};

TEST_P(EngineFaults, EveryRecipientEndsSentOnceOrFailedThroughModemFaultsHangUpsABrokenDatabaseAndARestart)
{
    for (int i = 0; i < kModems; ++i) {
        const bool hangs = std::find(std::begin(kHangingModems), std::end(kHangingModems), i) != std::end(kHangingModems);
        const int modem = AddModem(DeviceCode(i), hangs);
        m_sims[modem]->SetSubmitDelay(kSubmitDelay);
        m_sims[modem]->WithModem([&](SimulatedModem &m) {
            for (const CmsRun &run : kCmsRuns)
                for (int n = run.first; n < run.first + run.length; ++n)
                    m.SetSubmitFault(n, {FaultKind::CmsError, run.code, 1});
            if (hangs)
                for (const PartCut &cut : kCuts)
                    m.SetPartFault(cut.part, cut.occurrence, {FaultKind::HangUp, 0, 1});
        });
    }
    QueueRecipients();
    const auto settings = [&] {
        auto s = Settings(ConnectionString());
        s->GetServerSettings().GetDBConnectionSettings().SetCommandTimeout(1);
        return s;
    };
    StartEngine(settings(), FastOptions());

    ASSERT_TRUE(Eventually([&] { return LoggedAtLeast(kRecipients / 4); }, ms(90000)))
        << "log rows " << Count(QStringLiteral("OUTBOXLOG")) << "\n" << LogText().toStdString();
    BreakTheDatabase();
    if (HasFatalFailure())
        return;
    EXPECT_LT(Count(QStringLiteral("OUTBOXLOG")), kRecipients / 2) << "the break came too late";

    // Stopped and started in the middle of the run, long messages half out.
    ASSERT_TRUE(Eventually([&] { return LoggedAtLeast(kRecipients / 2); }, ms(90000)))
        << "log rows " << Count(QStringLiteral("OUTBOXLOG")) << "\n" << LogText().toStdString();
    StopEngine();
    EXPECT_LT(Count(QStringLiteral("OUTBOXLOG")), kRecipients) << "the restart came after the work was done";
    StartEngine(settings(), FastOptions());

    ASSERT_TRUE(Eventually([&] {
        ReplugHungUpModems();
        return Count(QStringLiteral("OUTBOXMASTER"), QStringLiteral("SMSTYPE=1")) == 0;
    }, ms(180000))) << Count(QStringLiteral("OUTBOXMASTER"), QStringLiteral("SMSTYPE=1"))
                    << " messages still in the Outbox\n" << LogText().toStdString();
    StopEngine();
    EXPECT_EQ(m_replugs, int(std::size(kHangingModems) * std::size(kCuts))) << "every cut in a long message came";

    EXPECT_EQ(Count(QStringLiteral("OUTBOXMASTER"), QStringLiteral("SMSTYPE=2")), kMessages) << "all archived";
    EXPECT_EQ(Count(QStringLiteral("OUTBOXLOG")), kRecipients) << "one log row per recipient";
    const std::map<QString, OnNetwork> accepted = Accepted();
    int sent = 0;
    int failed = 0;
    for (int m = 0; m < kMessages; ++m) {
        for (int r = 0; r < kRecipientsPerMessage; ++r) {
            SCOPED_TRACE(RecipientId(m, r).toStdString());
            QSqlQuery row(Db());
            ASSERT_TRUE(row.prepare(QStringLiteral("SELECT SENT, RETRY FROM OUTBOXLOG WHERE OUTBOXRECIPIENTID=?")));
            row.addBindValue(RecipientId(m, r));
            ASSERT_TRUE(row.exec());
            ASSERT_TRUE(row.next()) << "no log row";
            const int sentCount = row.value(0).toInt();
            const int retry = row.value(1).toInt();
            const auto found = accepted.find(Number(m, r));
            const OnNetwork none;
            const OnNetwork &on = found == accepted.end() ? none : found->second;
            // Nothing reached the handset twice, whole or in part.
            for (const auto &[text, times] : on.texts)
                EXPECT_EQ(times, 1) << "sent more than once: " << text.toStdString();
            for (const auto &[part, times] : on.parts)
                EXPECT_EQ(times, 1) << "part " << part << " sent " << times << " times";
            if (IsLong(m)) {
                const bool whole = on.parts.size() == size_t(kLongParts);
                if (whole) {
                    EXPECT_EQ(on.references.size(), 1u) << "the parts must share one reference to be joined";
                    QString joined;
                    for (const auto &[part, text] : on.partTexts)
                        joined += text;
                    EXPECT_EQ(joined, MessageText(m));
                }
                if (sentCount == 1) {
                    ++sent;
                    EXPECT_TRUE(whole) << "logged as sent with " << on.parts.size() << " parts out";
                } else {
                    ++failed;
                    EXPECT_FALSE(whole) << "logged as failed";
                    EXPECT_GE(retry, kMaxRetry) << "failed before its tries were used";
                }
                continue;
            }
            EXPECT_TRUE(on.parts.empty());
            const int onNetwork = on.texts.count(MessageText(m)) ? on.texts.at(MessageText(m)) : 0;
            if (sentCount == 1) {
                ++sent;
                EXPECT_EQ(onNetwork, 1) << "logged as sent once after RETRY " << retry;
            } else {
                ++failed;
                EXPECT_EQ(sentCount, 0);
                EXPECT_GE(retry, kMaxRetry) << "failed before its tries were used";
                EXPECT_EQ(onNetwork, 0) << "logged as failed";
            }
        }
    }
    EXPECT_EQ(failed, kModems * kFailingRunsPerModem) << "one recipient per run of three refusals";
    EXPECT_EQ(sent + failed, kRecipients);
    // Every accepted SMS belongs to a number of the queue.
    int numbers = 0;
    for (int m = 0; m < kMessages; ++m)
        for (int r = 0; r < kRecipientsPerMessage; ++r)
            numbers += accepted.count(Number(m, r)) ? 1 : 0;
    EXPECT_EQ(int(accepted.size()), numbers);
}

QUELVO_DATABASE_SUITE(EngineFaults);

}  // namespace
