// The engine keeps what a send has achieved: a long message cut off in the
// middle goes on after its accepted parts, a modem's answer is on record at
// once, and a database the engine cannot write is not used for sending.

#include "core/status/remotecontrolcommand.h"
#include "enginefixture.h"
#include "store/refusing_trigger.h"
#include "store/statement_gate.h"
#include "submitdecoder.h"

#include <gtest/gtest.h>

#include <QSqlQuery>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <thread>

namespace {

const QString kNumber = QStringLiteral("+4917000000001");

class EngineProgress : public EngineTest {
protected:
    // Five parts in GSM 7-bit, each part's text telling its number.
    static QString LongText()
    {
        QString text;
        for (int part = 1; part <= 5; ++part)
            text += QString(part < 5 ? 153 : 40, QLatin1Char('0' + part));
        return text;
    }

    void Queue(const QString &id, const QString &text)
    {
        QueuedMessage m = Msg(QStringLiteral("{M-") + id + QLatin1Char('}'));
        m.text = text;
        AddMessage(m);
        AddRecipient(QStringLiteral("{R-") + id + QLatin1Char('}'), m.id, kNumber);
    }

    void Command(int value)
    {
        auto request = std::make_unique<TVGSMCommand_GSMServiceRemoteControl>();
        request->SetDeviceCode(QStringLiteral("GSM1"));
        request->SetCommand(value);
        m_owner.AddRequest(std::move(request));
    }

    // The parts the network accepted: sequence number -> how often, with
    // their concatenation references.
    void AcceptedParts(int modem, std::map<int, int> &sequences, std::set<int> &references, QString &text)
    {
        std::map<int, QString> texts;
        for (const auto &s : m_sims[modem]->WithModem([](SimulatedModem &m) { return m.Submissions(); })) {
            if (s.messageReference < 0)
                continue;
            const auto sms = DecodeSubmit(s.pdu);
            ASSERT_TRUE(sms && sms->concat) << s.pdu.toStdString();
            EXPECT_EQ(sms->number, kNumber);
            ++sequences[sms->concat->sequence];
            references.insert(sms->concat->reference);
            texts[sms->concat->sequence] = sms->text;
        }
        for (const auto &[sequence, partText] : texts)
            text += partText;
    }

    // A five-part message cut off after its second part by `interrupt`
    // reaches the handset whole: each part once, all under one reference.
    // The log counts `tries`.
    // hangUpAt: the submission the modem hangs up on (0: none).
    void SendsALongMessageOnceThrough(const std::function<void(int modem)> &interrupt, int hangUpAt, int tries)
    {
        const int gsm1 = AddModem(QStringLiteral("GSM1"), hangUpAt > 0);
        // A modem that takes its time with each PDU, so that the cut comes
        // in the middle of the message.
        m_sims[gsm1]->SetSubmitDelay(ms(500));
        if (hangUpAt > 0)
            m_sims[gsm1]->WithModem(
                [&](SimulatedModem &m) { m.SetSubmitFault(hangUpAt, {SimulatedModem::FaultKind::HangUp, 0, 1}); });
        Queue(QStringLiteral("LONG"), LongText());
        StartEngine();
        ASSERT_TRUE(Eventually([&] { return Submitted(gsm1).size() >= 2; })) << LogText().toStdString();
        interrupt(gsm1);
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(Eventually([&] { return Folder(QStringLiteral("{M-LONG}")) == 2; }, ms(40000)))
            << LogText().toStdString();
        StopEngine();

        std::map<int, int> sequences;
        std::set<int> references;
        QString text;
        AcceptedParts(gsm1, sequences, references, text);
        EXPECT_EQ(sequences, (std::map<int, int>{{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}}))
            << "every part exactly once";
        EXPECT_EQ(references.size(), 1u) << "one concatenation reference, so the handset joins them";
        EXPECT_EQ(text, LongText());
        EXPECT_EQ(Count(QStringLiteral("OUTBOXLOG"), QStringLiteral("SENT=1 AND RETRY=?"), {tries}), 1)
            << Scalar(QStringLiteral("SELECT RETRY FROM OUTBOXLOG")).toInt();
        EXPECT_EQ(Count(QStringLiteral("OUTBOXPART"), QStringLiteral("PARTCOUNT=5 AND PARTNUMBER>0")), 5);
        // Part 0: the reference, drawn before the first part went out.
        ASSERT_EQ(references.size(), 1u);
        EXPECT_EQ(Count(QStringLiteral("OUTBOXPART"), QStringLiteral("PARTNUMBER=0 AND CONCATREF=?"), {*references.begin()}), 1);
    }
};

TEST_P(EngineProgress, ALongMessageStoppedWithTheEngineGoesOnAfterARestart)
{
    SendsALongMessageOnceThrough(
        [&](int) {
            StopEngine();
            // The stop counts the cut pass as one try, whatever parts went.
            EXPECT_EQ(Count(QStringLiteral("OUTBOXLOG"), QStringLiteral("SENT=0 AND RETRY=1")), 1);
            EXPECT_GE(Count(QStringLiteral("OUTBOXPART")), 2);
            StartEngine();
        },
        0, 2);
}

TEST_P(EngineProgress, ALongMessageStoppedWithItsDeviceGoesOnWhenTheDeviceStarts)
{
    SendsALongMessageOnceThrough(
        [&](int) {
            Command(rcStop);
            ASSERT_TRUE(Eventually([&] { return Count(QStringLiteral("OUTBOXLOG"), QStringLiteral("SENT=0")) == 1; }))
                << LogText().toStdString();
            Command(rcStart);
        },
        0, 2);
}

TEST_P(EngineProgress, ALongMessageCutOffByAHangUpGoesOnWhenTheModemIsBack)
{
    SendsALongMessageOnceThrough(
        [&](int modem) {
            ASSERT_TRUE(Eventually([&] { return !m_sims[modem]->IsRunning(); })) << LogText().toStdString();
            // Never answered: no try is used up.
            ASSERT_TRUE(Eventually([&] {
                return Count(QStringLiteral("OUTBOXLOG"), QStringLiteral("SENT=0 AND RETRY=0")) == 1;
            })) << LogText().toStdString();
            ReplugModem(modem);
        },
        3, 1);
}

// The modem answers; the engine, woken by the device, records the send now
// and gives the device its next batch, instead of at its next pass.
TEST_P(EngineProgress, AnAnsweredSendIsRecordedAtOnceAndTheNextBatchFollows)
{
    const int gsm1 = AddModem(QStringLiteral("GSM1"));
    for (int i = 0; i < 5; ++i)
        Queue(QString::number(i), QStringLiteral("message %1").arg(i));
    TVCorvaneA::Options options = FastOptions();
    // Passes so far apart that only the device's doorbell can bring one
    // within the test's patience.
    options.passPeriod = std::chrono::minutes(10);
    StartEngine(Settings(ConnectionString()), options);
    ASSERT_TRUE(Eventually([&] { return Submitted(gsm1).size() >= 1; }, ms(30000))) << LogText().toStdString();
    EXPECT_TRUE(Eventually([&] { return Count(QStringLiteral("OUTBOXLOG"), QStringLiteral("SENT=1")) == 5; }))
        << Count(QStringLiteral("OUTBOXLOG"), QStringLiteral("SENT=1")) << " of 5 recorded";
    StopEngine();
    EXPECT_EQ(Submitted(gsm1).size(), 5);
}

// A modem that gets ready is served at once: its start wakes the engine,
// which gives it its work without waiting for the next step.
TEST_P(EngineProgress, ADeviceIsServedTheMomentItIsReadyNotAtTheNextStep)
{
    const int gsm1 = AddModem(QStringLiteral("GSM1"));
    Queue(QStringLiteral("READY"), QStringLiteral("out as soon as the modem is ready"));
    TVCorvaneA::Options options = FastOptions();
    // Steps and passes so far apart that only the device's start can bring
    // one within the test's patience; the first pass (at once) finds the
    // modem still opening.
    options.passPeriod = std::chrono::minutes(10);
    options.deviceStepPeriod = std::chrono::minutes(10);
    StartEngine(Settings(ConnectionString()), options);
    EXPECT_TRUE(Eventually([&] { return Submitted(gsm1).size() == 1; })) << LogText().toStdString();
    StopEngine();
}

// A database that takes no writes would lose the result of every send, and
// the message would go out again: the engine says why and sends nothing
// until it can write.
TEST_P(EngineProgress, ADatabaseThatCannotBeWrittenIsNotUsedForSending)
{
    const int gsm1 = AddModem(QStringLiteral("GSM1"));
    Queue(QStringLiteral("WAIT"), QStringLiteral("when the database takes writes"));
    CallCounter attempts(Db(), IsPostgreSQL());
    InstallRefusal(Db(), IsPostgreSQL(), QStringLiteral("OUTBOXLOG"), QStringLiteral("INSERT"), attempts.Condition());
    StartEngine();
    ASSERT_TRUE(Eventually([&] { return LogText().contains(QStringLiteral("KOR-2002")); })) << LogText().toStdString();
    // Attempts go on meanwhile (every 200 ms here); none of them sends.
    const int refused = attempts.Count();
    ASSERT_GT(refused, 0) << "the refusal counts the attempts";
    ASSERT_TRUE(Eventually([&] { return attempts.Count() >= refused + 7; })) << attempts.Count();
    EXPECT_TRUE(Submitted(gsm1).isEmpty());
    const QString log = LogText();
    EXPECT_FALSE(log.contains(QStringLiteral("KOR-207"))) << "never reported connected";
    EXPECT_EQ(log.count(QStringLiteral("KOR-2002")), 1) << "said once, not at every attempt";
    EXPECT_TRUE(log.contains(QStringLiteral("cannot be written"))) << log.toStdString();

    RemoveRefusal(Db(), IsPostgreSQL(), QStringLiteral("OUTBOXLOG"), QStringLiteral("INSERT"));
    ASSERT_TRUE(Eventually([&] { return Folder(QStringLiteral("{M-WAIT}")) == 2; })) << LogText().toStdString();
    StopEngine();
    EXPECT_EQ(Submitted(gsm1).size(), 1);
    EXPECT_TRUE(LogText().contains(QStringLiteral("KOR-207")));
}

// Stopping, the engine waits for each modem's answer to a PDU still out.
// A modem that answers is on record at once, not after the one that keeps
// silent to the end of its grace: a kill in between then finds it recorded.
TEST_P(EngineProgress, AStopRecordsEachDevicesAnsweredSendWhileItWaitsForTheOthers)
{
    const int silent = AddModem(QStringLiteral("GSM1"));
    const int slow = AddModem(QStringLiteral("GSM2"));
    m_sims[silent]->WithModem([](SimulatedModem &m) { m.SetSubmitFault(1, {SimulatedModem::FaultKind::NoAnswer, 0, 1}); });
    m_sims[slow]->SetSubmitDelay(ms(600));
    QueuedMessage toSilent = Msg(QStringLiteral("{M-SILENT}"));
    toSilent.device = QStringLiteral("GSM1");
    AddMessage(toSilent);
    AddRecipient(QStringLiteral("{R-SILENT}"), toSilent.id, QStringLiteral("+4917000000001"));
    QueuedMessage toSlow = Msg(QStringLiteral("{M-SLOW}"));
    toSlow.device = QStringLiteral("GSM2");
    AddMessage(toSlow);
    AddRecipient(QStringLiteral("{R-SLOW}"), toSlow.id, QStringLiteral("+4917000000002"));
    TVCorvaneA::Options options = FastOptions();
    options.supervisor.device.timing.timeoutScale = 1.0;  // the PDU time-out lies far beyond the test
    options.supervisor.device.stopGrace = ms(4000);
    StartEngine(Settings(ConnectionString()), options);
    ASSERT_TRUE(Eventually([&] { return Submitted(silent).size() == 1 && Submitted(slow).size() == 1; }))
        << LogText().toStdString();

    std::thread stopping([&] { StopEngine(); });
    const auto logged = [&](const char *id) {
        return Count(QStringLiteral("OUTBOXLOG"), QStringLiteral("OUTBOXRECIPIENTID=?"), {QString::fromLatin1(id)}) == 1;
    };
    bool slowFirst = false;
    Eventually([&] {
        if (logged("{R-SILENT}"))
            return true;
        slowFirst = logged("{R-SLOW}");
        return slowFirst;
    }, ms(20000));
    stopping.join();
    EXPECT_TRUE(slowFirst) << "the answered send waited for the silent modem's grace";
    EXPECT_EQ(Count(QStringLiteral("OUTBOXLOG"), QStringLiteral("OUTBOXRECIPIENTID='{R-SLOW}' AND SENT=1")), 1);
    EXPECT_EQ(Count(QStringLiteral("OUTBOXLOG"), QStringLiteral("OUTBOXRECIPIENTID='{R-SILENT}' AND SENT=0 AND RETRY=0")), 1)
        << "never answered: no try used";
}

QUELVO_DATABASE_SUITE(EngineProgress);

}  // namespace
