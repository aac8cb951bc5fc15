// The engine under a storm of faults at once: modems that refuse sends with
// +CMS errors, a modem that hangs up in the middle of a PDU, and the engine's
// database connection broken while results come in. Whatever happens, each
// recipient must end sent exactly once or failed after its retries, and no
// SMS may reach the network twice.

#include "enginefixture.h"
#include "owntcpports.h"
#include "store/db/db_connection_string.h"
#include "submitdecoder.h"

#include <gtest/gtest.h>

#include <QSqlQuery>

#include <map>

namespace {

using FaultKind = SimulatedModem::FaultKind;

constexpr int kModems = 4;
constexpr int kMessages = 100;
constexpr int kRecipientsPerMessage = 5;
constexpr int kRecipients = kMessages * kRecipientsPerMessage;
constexpr int kMaxRetry = 3;
// The modem that hangs up, and on which of its submissions.
constexpr int kHangingModem = 2;
constexpr int kHangUpAt = 18;
// A real modem takes seconds to pass a PDU to the network; a fraction of
// that keeps the test short and still leaves the sends in flight when the
// database breaks.
constexpr std::chrono::milliseconds kSubmitDelay{200};

// Per modem, by submission number: lone refusals (the retry gets through),
// two in a row (the third try gets through) and three in a row (the
// recipient fails). Apart enough that each run starts with a first try, and
// clear of the submissions in flight when the database breaks (after about
// a third of the queue, some 40 to 60 submissions per modem), so that the
// runs meet the recipients they are meant for.
struct CmsRun {
    int first;
    int length;
    int code;
};
const CmsRun kCmsRuns[] = {{5, 1, 500}, {12, 3, 38}, {23, 2, 500}, {30, 1, 41}, {90, 1, 42}, {100, 2, 500}};
constexpr int kFailingRunsPerModem = 1;

QString DeviceCode(int modem) { return QStringLiteral("GSM%1").arg(modem + 1); }
QString MessageId(int message) { return QStringLiteral("{M-%1}").arg(message, 3, 10, QLatin1Char('0')); }
QString MessageText(int message) { return QStringLiteral("Fault test message %1").arg(message); }
QString RecipientId(int message, int r) { return QStringLiteral("{R-%1-%2}").arg(message).arg(r); }
QString Number(int message, int r)
{
    return QStringLiteral("+49170%1").arg(message * kRecipientsPerMessage + r, 7, 10, QLatin1Char('0'));
}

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

    // SQLite: another connection takes the write lock and keeps it until the
    // engine has had to keep a send result for later (its writes give up
    // after 1 s).
    void LockTheDatabaseForAWhile()
    {
        QSqlQuery lock(Db());
        ASSERT_TRUE(lock.exec(QStringLiteral("BEGIN EXCLUSIVE")));
        const bool hit = Eventually([&] { return LogText().contains(QStringLiteral("KOR-2301")); }, ms(60000));
        EXPECT_TRUE(lock.exec(QStringLiteral("COMMIT")));
        ASSERT_TRUE(hit) << "no send result met the locked database";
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
        ASSERT_TRUE(Eventually([&] { return LogText().count(QStringLiteral("KOR-207")) >= 2; }, ms(60000)))
            << "the engine did not connect again\n" << LogText().toStdString();
        EXPECT_TRUE(LogText().contains(QStringLiteral("KOR-208")));
    }

    // "number text" of every SMS the modems accepted, with how often.
    std::map<QString, int> AcceptedSubmissions()
    {
        std::map<QString, int> accepted;
        for (auto &sim : m_sims) {
            const auto submissions = sim->WithModem([](SimulatedModem &m) { return m.Submissions(); });
            for (const auto &submission : submissions) {
                if (submission.messageReference < 0)
                    continue;
                const auto sms = DecodeSubmit(submission.pdu);
                EXPECT_TRUE(sms.has_value()) << submission.pdu.toStdString();
                if (sms)
                    ++accepted[sms->number + QLatin1Char(' ') + sms->text];
            }
        }
        return accepted;
    }
};

TEST_P(EngineFaults, EveryRecipientEndsSentOnceOrFailedThroughModemFaultsAHangUpAndABrokenDatabase)
{
    for (int i = 0; i < kModems; ++i) {
        const int modem = AddModem(DeviceCode(i), i == kHangingModem);
        m_sims[modem]->SetSubmitDelay(kSubmitDelay);
        m_sims[modem]->WithModem([&](SimulatedModem &m) {
            for (const CmsRun &run : kCmsRuns)
                for (int n = run.first; n < run.first + run.length; ++n)
                    m.SetSubmitFault(n, {FaultKind::CmsError, run.code, 1});
            if (modem == kHangingModem)
                m.SetSubmitFault(kHangUpAt, {FaultKind::HangUp, 0, 1});
        });
    }
    QueueRecipients();
    auto settings = Settings(ConnectionString());
    settings->GetServerSettings().GetDBConnectionSettings().SetCommandTimeout(1);
    StartEngine(std::move(settings), FastOptions());

    // The hanging modem comes back on the same port; meanwhile the queue is
    // worked through until about a third of it is recorded.
    bool replugged = false;
    ASSERT_TRUE(Eventually(
        [&] {
            if (!replugged && !m_sims[kHangingModem]->IsRunning()) {
                ReplugModem(kHangingModem);
                replugged = true;
            }
            return replugged && Count(QStringLiteral("OUTBOXLOG")) >= kRecipients / 3;
        },
        ms(60000)))
        << "replugged " << replugged << ", log rows " << Count(QStringLiteral("OUTBOXLOG"));
    if (IsPostgreSQL())
        TerminateTheEngineSession();
    else
        LockTheDatabaseForAWhile();
    if (HasFatalFailure())
        return;
    EXPECT_LT(Count(QStringLiteral("OUTBOXLOG")), kRecipients) << "the break came after the work was done";

    ASSERT_TRUE(Eventually([&] { return Count(QStringLiteral("OUTBOXMASTER"), QStringLiteral("SMSTYPE=1")) == 0; },
                           ms(120000)))
        << Count(QStringLiteral("OUTBOXMASTER"), QStringLiteral("SMSTYPE=1")) << " messages still in the Outbox\n"
        << LogText().toStdString();
    StopEngine();

    EXPECT_EQ(Count(QStringLiteral("OUTBOXMASTER"), QStringLiteral("SMSTYPE=2")), kMessages) << "all archived";
    EXPECT_EQ(Count(QStringLiteral("OUTBOXLOG")), kRecipients) << "one log row per recipient";
    const std::map<QString, int> accepted = AcceptedSubmissions();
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
            const auto found = accepted.find(Number(m, r) + QLatin1Char(' ') + MessageText(m));
            const int onNetwork = found == accepted.end() ? 0 : found->second;
            if (sentCount == 1) {
                ++sent;
                EXPECT_EQ(onNetwork, 1) << "logged as sent once after RETRY " << retry;
            } else {
                ++failed;
                EXPECT_EQ(sentCount, 0);
                EXPECT_GE(retry, kMaxRetry) << "failed before its retries were used";
                EXPECT_EQ(onNetwork, 0) << "logged as failed";
            }
        }
    }
    EXPECT_EQ(failed, kModems * kFailingRunsPerModem) << "one recipient per run of three refusals";
    QStringList sentTwice;
    for (const auto &[sms, times] : accepted)
        if (times > 1)
            sentTwice << QStringLiteral("%1 (%2 times)").arg(sms).arg(times);
    EXPECT_TRUE(sentTwice.isEmpty()) << "sent more than once: " << sentTwice.join(QStringLiteral(", ")).toStdString();
    EXPECT_EQ(int(accepted.size()), sent) << "every accepted SMS belongs to a recipient logged as sent";
}

QUELVO_DATABASE_SUITE(EngineFaults);

}  // namespace
