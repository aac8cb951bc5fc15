#include "core/mailbox/sendcommand.h"
#include "core/settings/flowcontrol.h"
#include "core/messages/gsms_outbox_recipient.h"
#include "engine/supervision/gsmservicethread.h"
#include "core/event_codes.h"
#include "core/mailbox/serverlog.h"
#include "failing_clock.h"
#include "fastsupervision.h"
#include "polling.h"
#include "tools/modemsimulator.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <ostream>
#include <thread>

namespace {

using ms = std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;
using Kind = SimulatedModem::FaultKind;

class SleepyThread : public TVServerThread {
public:
    SleepyThread() { Start(); }
    ~SleepyThread() override
    {
        Terminate();
        WaitFor();
    }
    std::atomic<int> sleepsCut{0};
    std::atomic<int> passes{0};

protected:
    void Execute() override
    {
        while (!IsTerminated()) {
            ++passes;
            if (!Sleep(ms(600000)))
                ++sleepsCut;
        }
    }
};

TEST(ServerThread, TerminateCutsTheSleepShortAndWaitForSeesTheEnd)
{
    SleepyThread thread;
    EXPECT_FALSE(thread.WaitFor(ms(50))) << "still sleeping";
    const auto asked = Clock::now();
    thread.Terminate();
    EXPECT_TRUE(thread.WaitFor(ms(10000)));
    EXPECT_LT(Clock::now() - asked, ms(5000));
    EXPECT_EQ(thread.sleepsCut.load(), 1);
    EXPECT_TRUE(thread.isFinished());
}

TEST(ServerThread, WakeEndsTheSleepAndTheBodyGoesOnWithItsNextPass)
{
    SleepyThread thread;
    ASSERT_TRUE(PollUntil([&] { return thread.passes.load() == 1; }));
    EXPECT_FALSE(thread.WaitFor(ms(50))) << "asleep in its first pass";
    thread.Wake();
    ASSERT_TRUE(PollUntil([&] { return thread.passes.load() == 2; }, ms(5000)));
    EXPECT_FALSE(thread.WaitFor(ms(50))) << "a wake is no stop";
    EXPECT_EQ(thread.sleepsCut.load(), 0);
    EXPECT_EQ(thread.passes.load(), 2) << "one wake, one extra pass";
}

// A supervisor on a simulated modem, reached through a link of our own so
// that a modem that hung up can come back under the same port name.
class SupervisorOnSimulator : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_portLink = m_dir.filePath("modem-" + QFileInfo(m_dir.path()).fileName());
        StartModem();
        m_options = FastSupervisorOptions();
    }

    void TearDown() override
    {
        m_supervisor.reset();
        m_sim.Stop();
    }

    void StartModem()
    {
        QString error;
        ASSERT_TRUE(m_sim.Start(&error)) << error.toStdString();
        QFile::remove(m_portLink);
        ASSERT_TRUE(QFile::link(m_sim.SlavePath(), m_portLink));
    }

    TVGSMServiceThread &Supervise(int autoConnectMode, const QString &port = QString())
    {
        auto status = std::make_unique<TVSMSServiceStatus>();
        status->SetID(TVBase::NewGuidText());
        TVSMSServiceSettings &settings = status->GetSettings();
        settings.SetDeviceCode("GSM1");
        settings.SetAutoConnectMode(autoConnectMode);
        settings.SetLoadInbox(false);
        settings.GetCommPortSettings().SetPortName(port.isEmpty() ? m_portLink : port);
        settings.GetCommPortSettings().GetFlowControl().SetFlowControlMode(m_flowControlMode);
        m_supervisor = std::make_unique<TVGSMServiceThread>(std::move(status), m_options);
        return *m_supervisor;
    }

    int ServiceStatus() { return m_supervisor->GetStatus()->GetServiceStatus(); }
    int CommandCount()
    {
        return static_cast<int>(m_sim.WithModem([](SimulatedModem &m) { return m.ReceivedCommands(); }).size());
    }

    // Queues a send and waits until the device has taken it. A line that
    // fails at once hands it back within a millisecond: among the results
    // counts as taken too.
    TVGSMObject *SendInProgress()
    {
        auto recipient = std::make_unique<TGSMSOutboxRecipient>();
        recipient->SetMobileNumber("+358401234567");
        recipient->SetMessage("cut short");
        recipient->SetMaxRetry(3);
        auto command = std::make_unique<TVGSMCommand_SendSMSOutboxRecipient>();
        command->SetDeviceCode("GSM1");
        command->SetRecipient(std::move(recipient));
        TVGSMObject *sent = command.get();
        TVGSMObjectContainer &mailbox = m_supervisor->GetContainer();
        mailbox.AddRequest(std::move(command));
        mailbox.AddRequest(std::make_unique<TVGSMCommand_DeleteSmsOnMemory>());
        return PollUntil([&] {
                   return mailbox.GetCurrentRequest() == sent || mailbox.CountResultsOfKind(gokSendCommand) > 0;
               })
                   ? sent
                   : nullptr;
    }

    // Takes the mailbox's results (kept alive in m_taken) and returns the
    // sends among them.
    QList<const TVGSMCommand_SendSMSOutboxRecipient *> TakeReturnedSends()
    {
        TVItemList_GSMObject results;
        m_supervisor->GetContainer().TakeAllResults(results);
        QList<const TVGSMCommand_SendSMSOutboxRecipient *> sends;
        while (results.GetCount() > 0) {
            std::unique_ptr<TVGSMObject> object = results.Remove(0);
            if (object->GetKind() == gokSendCommand)
                sends << static_cast<const TVGSMCommand_SendSMSOutboxRecipient *>(object.get());
            m_taken.Add(std::move(object));
        }
        return sends;
    }

    // The mailbox after its device thread is gone: nothing queued, nothing
    // in progress, and the send among the results, once. Returns its
    // recipient as the device left it (null when the send is missing).
    const TGSMSOutboxRecipient *ExpectSendReturned(const TVGSMObject *sent)
    {
        TVGSMObjectContainer &mailbox = m_supervisor->GetContainer();
        // The device hands the send back as its port closes, the supervisor
        // drops the queue after the thread has ended: wait for both.
        EXPECT_TRUE(PollUntil([&] { return mailbox.GetRequestCount() == 0 && mailbox.GetCurrentRequest() == nullptr; }))
            << "nothing queued, nothing in progress";
        const QList<const TVGSMCommand_SendSMSOutboxRecipient *> sends = TakeReturnedSends();
        EXPECT_EQ(sends.size(), 1) << "returned exactly once";
        if (!sends.contains(sent)) {
            ADD_FAILURE() << "the send in progress goes back to the engine";
            return nullptr;
        }
        return static_cast<const TVGSMCommand_SendSMSOutboxRecipient *>(sent)->GetRecipient();
    }

    int Submitted()
    {
        return m_sim.WithModem([](SimulatedModem &m) { return m.SubmissionCount(); });
    }

    QTemporaryDir m_dir;
    QString m_portLink;
    ModemSimulator m_sim;
    TVGSMServiceThread::Options m_options;
    int m_flowControlMode = 0;  // of the device row: 2 is XON/XOFF
    std::unique_ptr<TVGSMServiceThread> m_supervisor;
    TVItemList_GSMObject m_taken;
};

TEST_F(SupervisorOnSimulator, ADeviceWithoutAutoConnectWaitsForAStartCommand)
{
    TVGSMServiceThread &supervisor = Supervise(0);
    EXPECT_EQ(supervisor.GetRunRequest(), rcStop);
    // Fifteen passes: not a single command reaches the modem.
    std::this_thread::sleep_for(15 * m_options.passPeriod);
    EXPECT_EQ(ServiceStatus(), ssStopped);
    EXPECT_EQ(CommandCount(), 0);
    EXPECT_EQ(supervisor.GetStatus()->GetRunRequest(), rcStop);

    supervisor.SetRunRequest(rcStart);
    ASSERT_TRUE(PollUntil([&] { return ServiceStatus() == ssStarted; }));
    EXPECT_EQ(supervisor.GetStatus()->GetRunRequest(), rcStart) << "the status carries the run request";
    EXPECT_EQ(supervisor.GetStatus()->GetDeviceStatus().GetDeviceState(), dsReady);
    EXPECT_EQ(supervisor.GetFailureCount(), 0);
}

TEST_F(SupervisorOnSimulator, APortThatDoesNotExistFailsAndIsRetriedAfterThePause)
{
    // Each state lasts long enough that a busy machine's polling sees it.
    m_options.device.giveUpAfter = ms(1000);
    m_options.restartPause = ms(1500);
    TVGSMServiceThread &supervisor = Supervise(1, m_dir.filePath("no-such-port"));
    EXPECT_EQ(supervisor.GetRunRequest(), rcStart);
    QList<int> seen;
    Clock::time_point failedAt, restartedAt;
    ASSERT_TRUE(PollUntil([&] {
        const int status = ServiceStatus();
        if (seen.isEmpty() || seen.back() != status) {
            seen << status;
            if (status == ssStarting && supervisor.GetFailureCount() == 1 && restartedAt == Clock::time_point())
                restartedAt = Clock::now();
        }
        if (supervisor.GetFailureCount() == 1 && failedAt == Clock::time_point())
            failedAt = Clock::now();
        // The count goes up before the status leaves ssStarting: wait for
        // the second stop to show as well.
        return supervisor.GetFailureCount() >= 2 && status == ssStopped;
    }));
    seen.removeAll(ssStopping);  // there only for the moment of stopping
    if (seen.front() == ssStopped)
        seen.pop_front();  // as made, before the first pass
    EXPECT_EQ(seen.mid(0, 4), (QList<int>{ssStarting, ssStopped, ssStarting, ssStopped}));
    ASSERT_NE(restartedAt, Clock::time_point());
    // The failed thread was last seen just before the count went up; polling
    // may notice the count a little late, hence the margin.
    EXPECT_GT(restartedAt - failedAt, m_options.restartPause - ms(100));
    EXPECT_EQ(supervisor.GetStatus()->GetDeviceStatus().GetEventCode(), 405);
}

// A pass that breaks off at every turn (here its clock cannot be read) is
// told once, in the device's results where the engine logs its events,
// and once more when the passes go through again; the device then starts.
TEST_F(SupervisorOnSimulator, APassThatBreaksOffEveryTimeIsLoggedOnceAndOnceMoreWhenItGoesThrough)
{
    TVFailingClock clock;
    m_options.clock = &clock;
    TVGSMServiceThread &supervisor = Supervise(1);
    QList<QString> lines;  // KOR-411 messages, in order
    const auto takeLines = [&] {
        TVItemList_GSMObject results;
        supervisor.GetContainer().TakeAllResults(results);
        for (int i = 0; i < results.GetCount(); ++i) {
            const auto *event = dynamic_cast<const TVGSMServerLogEvent *>(results.GetItem(i));
            if (event && event->GetCode() == kEventDeviceSupervisionFailed) {
                EXPECT_EQ(event->GetDeviceCode(), QStringLiteral("GSM1"));
                lines << event->GetMessage();
            }
        }
    };
    ASSERT_TRUE(PollUntil([&] { return clock.failures.load() >= 20; })) << "twenty passes broke off";
    takeLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].toStdString(),
              "A supervision pass of the device broke off, the next one tries again: the clock cannot be read");
    EXPECT_NE(ServiceStatus(), ssStarted) << "no pass got as far as seeing the modem ready";

    clock.failing = false;
    // The line follows the pass that went through; the device may show as
    // started within that pass, before the line is posted.
    ASSERT_TRUE(PollUntil([&] {
        takeLines();
        return lines.size() >= 2 && ServiceStatus() == ssStarted;
    }));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("The device's supervision passes go through again (after ")))
        << lines[1].toStdString();
}

TEST_F(SupervisorOnSimulator, AStopWhileSendingReturnsTheSendAndDropsTheQueue)
{
    // Command time-outs far beyond the test: only the stop (after its short
    // grace for the modem's answer) ends the send.
    m_options.device.timing.timeoutScale = 1.0;
    m_options.device.stopGrace = ms(200);
    m_sim.WithModem([](SimulatedModem &m) { m.SetSubmitFault(1, {Kind::NoAnswer, 0, -1}); });
    TVGSMServiceThread &supervisor = Supervise(1);
    ASSERT_TRUE(PollUntil([&] { return ServiceStatus() == ssStarted; }));
    const TVGSMObject *sent = SendInProgress();
    ASSERT_NE(sent, nullptr);

    supervisor.SetRunRequest(rcStop);
    ASSERT_TRUE(PollUntil([&] { return supervisor.GetContainer().GetCurrentRequest() == nullptr; }));
    EXPECT_EQ(ServiceStatus(), ssStopped);
    EXPECT_EQ(supervisor.GetStatus()->GetDeviceStatus().GetDeviceState(), dsClosed) << "port closed";
    const TGSMSOutboxRecipient *recipient = ExpectSendReturned(sent);
    ASSERT_NE(recipient, nullptr);
    EXPECT_FALSE(recipient->IsSent());
    EXPECT_EQ(supervisor.GetFailureCount(), 0) << "a stop is no failure";
}

// A stop that comes while the modem holds a PDU: the answer, when it comes
// within the grace, decides what the send was; silence is given up after it.
struct StopWithAPduOut {
    const char *name;
    bool answers;  // the modem answers, slowly; else it never does
};

// A row is shown by its name.
void PrintTo(const StopWithAPduOut &row, std::ostream *os) { *os << row.name; }

class SupervisorStoppedWithAPduOut : public SupervisorOnSimulator,
                                     public ::testing::WithParamInterface<StopWithAPduOut> {};

TEST_P(SupervisorStoppedWithAPduOut, ReturnsTheSendWithWhatTheModemAnswered)
{
    const bool answers = GetParam().answers;
    // The PDU's own time-out (30 s) lies far beyond the test.
    m_options.device.timing.timeoutScale = 1.0;
    m_options.device.stopGrace = answers ? ms(20000) : ms(500);
    if (answers)
        m_sim.SetSubmitDelay(ms(800));
    else
        m_sim.WithModem([](SimulatedModem &m) { m.SetSubmitFault(1, {Kind::NoAnswer, 0, -1}); });
    TVGSMServiceThread &supervisor = Supervise(1);
    ASSERT_TRUE(PollUntil([&] { return ServiceStatus() == ssStarted; }));
    const TVGSMObject *sent = SendInProgress();
    ASSERT_NE(sent, nullptr);
    ASSERT_TRUE(PollUntil([&] { return Submitted() == 1; })) << "the PDU is with the modem";

    const auto stopped = Clock::now();
    supervisor.SetRunRequest(rcStop);
    ASSERT_TRUE(PollUntil([&] { return supervisor.GetStatus()->GetDeviceStatus().GetDeviceState() == dsClosed; },
                        ms(30000)));
    const auto took = Clock::now() - stopped;
    const TGSMSOutboxRecipient *recipient = ExpectSendReturned(sent);
    ASSERT_NE(recipient, nullptr);
    const auto submissions = m_sim.WithModem([](SimulatedModem &m) { return m.Submissions(); });
    ASSERT_EQ(submissions.size(), 1);
    if (answers) {
        EXPECT_TRUE(recipient->IsSent()) << "the modem took it";
        ASSERT_GT(submissions[0].messageReference, 0);
        EXPECT_EQ(recipient->GetMessageRef().toInt(), submissions[0].messageReference);
        EXPECT_LT(took, m_options.device.stopGrace) << "the answer ends the wait";
    } else {
        EXPECT_FALSE(recipient->IsSent());
        EXPECT_EQ(recipient->GetAttemptCount(), 0) << "a try the modem never answered is not the message's";
        EXPECT_TRUE(recipient->GetLastFailure().contains(QStringLiteral("stopped")))
            << recipient->GetLastFailure().toStdString();
        EXPECT_GE(took, m_options.device.stopGrace) << "the grace is waited out";
        EXPECT_LT(took, ms(15000)) << "not the PDU's time-out";
    }

    // Started again, the device has nothing left to send.
    supervisor.SetRunRequest(rcStart);
    ASSERT_TRUE(PollUntil([&] { return ServiceStatus() == ssStarted; }));
    EXPECT_EQ(Submitted(), 1);
    EXPECT_TRUE(TakeReturnedSends().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Modems, SupervisorStoppedWithAPduOut,
                         ::testing::Values(StopWithAPduOut{"SlowAnswer", true}, StopWithAPduOut{"NoAnswer", false}),
                         [](const auto &info) { return std::string(info.param.name); });

// A stop after "AT+CMGS=" went out, its prompt still on the way: the modem
// waits for the PDU then, and closed as it is, would take the "AT" of every
// later start for part of one and never answer again. The stop carries the
// send through instead, within its grace.
TEST_F(SupervisorOnSimulator, AStopBeforeThePromptLeavesAModemThatAnswersTheNextStart)
{
    m_options.device.timing.timeoutScale = 1.0;
    m_options.device.stopGrace = ms(20000);
    TVGSMServiceThread &supervisor = Supervise(1);
    ASSERT_TRUE(PollUntil([&] { return ServiceStatus() == ssStarted; }));
    m_sim.SetReplyDelay(ms(600));
    const TVGSMObject *sent = SendInProgress();
    ASSERT_NE(sent, nullptr);
    const auto promptsAsked = [&] {
        const QList<QByteArray> all = m_sim.WithModem([](SimulatedModem &m) { return m.ReceivedCommands(); });
        return std::count_if(all.begin(), all.end(), [](const QByteArray &c) { return c.startsWith("AT+CMGS="); });
    };
    ASSERT_TRUE(PollUntil([&] { return promptsAsked() == 1; }));
    ASSERT_EQ(Submitted(), 0) << "the prompt is still on its way";

    supervisor.SetRunRequest(rcStop);
    ASSERT_TRUE(PollUntil([&] { return supervisor.GetStatus()->GetDeviceStatus().GetDeviceState() == dsClosed; },
                          ms(30000)));
    const TGSMSOutboxRecipient *recipient = ExpectSendReturned(sent);
    ASSERT_NE(recipient, nullptr);
    const auto submissions = m_sim.WithModem([](SimulatedModem &m) { return m.Submissions(); });
    EXPECT_EQ(submissions.size(), 1) << "the PDU followed its prompt";
    EXPECT_TRUE(recipient->IsSent());
    if (!submissions.isEmpty()) {
        EXPECT_EQ(recipient->GetMessageRef().toInt(), submissions[0].messageReference);
    }

    m_sim.SetReplyDelay(ms(0));
    supervisor.SetRunRequest(rcStart);
    EXPECT_TRUE(PollUntil([&] { return ServiceStatus() == ssStarted; })) << "the modem answers the next start";
    EXPECT_EQ(Submitted(), 1);
    EXPECT_TRUE(TakeReturnedSends().isEmpty());
}

// A stop while the modem holds a write back with XOFF, far inside the
// command's time-out: the write is given up at once, the send comes back
// unsent, and a PDU that never wholly left is not waited for as if the
// network had it.
struct StopWhileHeld {
    const char *name;
    bool heldAtPdu;  // XOFF right after the prompt; else before "AT+CMGS="
};

void PrintTo(const StopWhileHeld &c, std::ostream *os) { *os << c.name; }

class SupervisorStoppedWhileHeldBack : public SupervisorOnSimulator,
                                       public ::testing::WithParamInterface<StopWhileHeld> {};

TEST_P(SupervisorStoppedWhileHeldBack, EndsWithinTheGraceAndReturnsTheSendUnsent)
{
    const bool heldAtPdu = GetParam().heldAtPdu;
    // Time-outs of 20 s for the command, 30 s for the PDU: only the stop
    // ends the write.
    m_options.device.timing.timeoutScale = 1.0;
    m_options.device.stopGrace = ms(3000);
    m_flowControlMode = 2;
    TVGSMServiceThread &supervisor = Supervise(1);
    const auto commandsStartingWith = [&](const QByteArray &prefix) {
        const QList<QByteArray> all = m_sim.WithModem([](SimulatedModem &m) { return m.ReceivedCommands(); });
        return std::count_if(all.begin(), all.end(), [&](const QByteArray &c) { return c.startsWith(prefix); });
    };
    // Ready, and the first property pass over: whatever the modem says after
    // XOFF would let the line go again (IXANY).
    ASSERT_TRUE(PollUntil([&] { return ServiceStatus() == ssStarted && commandsStartingWith("AT+CBC") > 0; }));
    std::this_thread::sleep_for(ms(100));
    if (heldAtPdu) {
        m_sim.WithModem([](SimulatedModem &m) { m.SetCommandFault("AT+CMGS=", {Kind::FlowStop, 0, 1}); });
    } else {
        m_sim.PushUnsolicited(QByteArray(1, SimulatedModem::kXoff));
        std::this_thread::sleep_for(ms(100));
    }
    const TVGSMObject *sent = SendInProgress();
    ASSERT_NE(sent, nullptr);
    if (heldAtPdu) {
        ASSERT_TRUE(PollUntil([&] { return commandsStartingWith("AT+CMGS=") == 1; }));
    }
    std::this_thread::sleep_for(ms(300));  // well into the held write

    const auto stopped = Clock::now();
    supervisor.SetRunRequest(rcStop);
    ASSERT_TRUE(PollUntil([&] { return supervisor.GetStatus()->GetDeviceStatus().GetDeviceState() == dsClosed; },
                          ms(40000)));
    const auto took = Clock::now() - stopped;
    EXPECT_LT(took, m_options.device.stopGrace) << "the stop did not wait out the write";
    const TGSMSOutboxRecipient *recipient = ExpectSendReturned(sent);
    ASSERT_NE(recipient, nullptr);
    EXPECT_FALSE(recipient->IsSent());
    EXPECT_EQ(Submitted(), 0);
    EXPECT_EQ(commandsStartingWith("AT+CMGS="), heldAtPdu ? 1 : 0);
    EXPECT_EQ(supervisor.GetFailureCount(), 0) << "a stop is no failure";
}

INSTANTIATE_TEST_SUITE_P(FlowControl, SupervisorStoppedWhileHeldBack,
                         ::testing::Values(StopWhileHeld{"CommandHeld", false}, StopWhileHeld{"PduHeld", true}),
                         [](const auto &info) { return std::string(info.param.name); });

// A send the modem does not take comes back once, whichever way it failed:
// refused on every try (the device retries on its own), never answered (the
// time-out closes the line; the try counts), or cut off by a hang-up (the
// line is gone before the modem answered; the try does not count). Where the
// line closed, the device restarts without handing it back again.
struct FailedSend {
    const char *name;
    Kind kind;
    int attempts;
    int submitted;
    bool lineCloses;
};

void PrintTo(const FailedSend &c, std::ostream *os) { *os << c.name; }

class SupervisorWithAFailedSend : public SupervisorOnSimulator, public ::testing::WithParamInterface<FailedSend> {};

TEST_P(SupervisorWithAFailedSend, ReturnsItOnce)
{
    const FailedSend &c = GetParam();
    m_sim.WithModem([&](SimulatedModem &m) {
        for (int n = 1; n <= 3; ++n)
            m.SetSubmitFault(n, {c.kind, 500, -1});
    });
    TVGSMServiceThread &supervisor = Supervise(1);
    ASSERT_TRUE(PollUntil([&] { return ServiceStatus() == ssStarted; }));
    const TVGSMObject *sent = SendInProgress();
    ASSERT_NE(sent, nullptr);

    TVGSMObjectContainer &mailbox = supervisor.GetContainer();
    ASSERT_TRUE(PollUntil([&] { return mailbox.CountResultsOfKind(gokSendCommand) > 0; }));
    if (c.lineCloses) {
        ASSERT_TRUE(PollUntil([&] { return supervisor.GetFailureCount() == 1; }));
        if (!m_sim.IsRunning())
            StartModem();
        ASSERT_TRUE(PollUntil([&] { return supervisor.GetFailureCount() == 0 && ServiceStatus() == ssStarted; }))
            << "restarted";
    }
    const TGSMSOutboxRecipient *recipient = ExpectSendReturned(sent);
    ASSERT_NE(recipient, nullptr);
    EXPECT_FALSE(recipient->IsSent());
    EXPECT_EQ(recipient->GetAttemptCount(), c.attempts);
    EXPECT_EQ(Submitted(), c.submitted);
}

INSTANTIATE_TEST_SUITE_P(Faults, SupervisorWithAFailedSend,
                         ::testing::Values(FailedSend{"RefusedOnEveryTry", Kind::CmsError, 3, 3, false},
                                           FailedSend{"NeverAnswered", Kind::NoAnswer, 1, 1, true},
                                           FailedSend{"HungUp", Kind::HangUp, 0, 1, true}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(SupervisorOnSimulator, AModemThatHangsUpMidSendIsRestartedAndTheSendReturned)
{
    m_sim.WithModem([](SimulatedModem &m) { m.SetSubmitFault(1, {Kind::HangUp, 0, -1}); });
    TVGSMServiceThread &supervisor = Supervise(1);
    ASSERT_TRUE(PollUntil([&] { return ServiceStatus() == ssStarted; }));
    EXPECT_EQ(supervisor.GetFailureCount(), 0);
    const TVGSMObject *sent = SendInProgress();
    ASSERT_NE(sent, nullptr);

    ASSERT_TRUE(PollUntil([&] { return supervisor.GetFailureCount() == 1; }));
    ASSERT_TRUE(PollUntil([&] { return ServiceStatus() == ssStopped; }));
    const TGSMSOutboxRecipient *recipient = ExpectSendReturned(sent);
    ASSERT_NE(recipient, nullptr);
    EXPECT_FALSE(recipient->IsSent());

    // The modem is plugged in again; the next device thread finds it.
    StartModem();
    ASSERT_TRUE(PollUntil([&] { return ServiceStatus() == ssStarted; }));
    EXPECT_EQ(supervisor.GetFailureCount(), 0) << "ready again";
    EXPECT_EQ(supervisor.GetRunRequest(), rcStart);
}

TEST_F(SupervisorOnSimulator, DeletingARunningSupervisorClosesItsDevice)
{
    TVGSMServiceThread &supervisor = Supervise(1);
    ASSERT_TRUE(PollUntil([&] { return ServiceStatus() == ssStarted; }));
    supervisor.Terminate();
    ASSERT_TRUE(supervisor.WaitFor(ms(10000)));
    EXPECT_EQ(supervisor.GetStatus()->GetDeviceStatus().GetDeviceState(), dsClosed)
        << "the device thread ends with its supervisor's loop";
    m_supervisor.reset();
}

}  // namespace
