#include "core/mailbox/sendcommand.h"
#include "core/messages/gsms_outbox_recipient.h"
#include "engine/supervision/gsmservicethread.h"
#include "fastsupervision.h"
#include "tools/modemsimulator.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <thread>

namespace {

using ms = std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;
using Kind = SimulatedModem::FaultKind;

bool WaitFor(const std::function<bool()> &done, ms limit = ms(10000))
{
    const auto deadline = Clock::now() + limit;
    while (!done() && Clock::now() < deadline)
        std::this_thread::sleep_for(ms(2));
    return done();
}

class SleepyThread : public TVServerThread {
public:
    SleepyThread() { Start(); }
    ~SleepyThread() override
    {
        Terminate();
        WaitFor();
    }
    std::atomic<int> sleepsCut{0};

protected:
    void Execute() override
    {
        while (!IsTerminated()) {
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
        return WaitFor([&] {
                   return mailbox.GetCurrentRequest() == sent || mailbox.CountResultsOfKind(gokSendCommand) > 0;
               })
                   ? sent
                   : nullptr;
    }

    // The mailbox after its device thread is gone: nothing queued, nothing
    // in progress, and the send among the results.
    void ExpectSendReturned(const TVGSMObject *sent)
    {
        TVGSMObjectContainer &mailbox = m_supervisor->GetContainer();
        // The device hands the send back as its port closes, the supervisor
        // drops the queue after the thread has ended: wait for both.
        EXPECT_TRUE(WaitFor([&] { return mailbox.GetRequestCount() == 0; })) << "queued requests dropped";
        EXPECT_EQ(mailbox.GetCurrentRequest(), nullptr);
        TVItemList_GSMObject results;
        mailbox.TakeAllResults(results);
        const TVGSMObject *returned = nullptr;
        for (int i = 0; i < results.GetCount(); ++i) {
            if (results.GetItem(i)->GetKind() == gokSendCommand)
                returned = results.GetItem(i);
        }
        ASSERT_EQ(returned, sent) << "the send in progress goes back to the engine";
        EXPECT_FALSE(static_cast<const TVGSMCommand_SendSMSOutboxRecipient *>(returned)->GetRecipient()->IsSent());
    }

    QTemporaryDir m_dir;
    QString m_portLink;
    ModemSimulator m_sim;
    TVGSMServiceThread::Options m_options;
    std::unique_ptr<TVGSMServiceThread> m_supervisor;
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
    ASSERT_TRUE(WaitFor([&] { return ServiceStatus() == ssStarted; }));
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
    ASSERT_TRUE(WaitFor([&] {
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

TEST_F(SupervisorOnSimulator, AStopWhileSendingReturnsTheSendAndDropsTheQueue)
{
    // Command time-outs far beyond the test: only the stop ends the send.
    m_options.device.timing.timeoutScale = 1.0;
    m_sim.WithModem([](SimulatedModem &m) { m.SetSubmitFault(1, {Kind::NoAnswer, 0, -1}); });
    TVGSMServiceThread &supervisor = Supervise(1);
    ASSERT_TRUE(WaitFor([&] { return ServiceStatus() == ssStarted; }));
    const TVGSMObject *sent = SendInProgress();
    ASSERT_NE(sent, nullptr);

    supervisor.SetRunRequest(rcStop);
    ASSERT_TRUE(WaitFor([&] { return supervisor.GetContainer().GetCurrentRequest() == nullptr; }));
    EXPECT_EQ(ServiceStatus(), ssStopped);
    EXPECT_EQ(supervisor.GetStatus()->GetDeviceStatus().GetDeviceState(), dsClosed) << "port closed";
    ExpectSendReturned(sent);
    EXPECT_EQ(supervisor.GetFailureCount(), 0) << "a stop is no failure";
}

TEST_F(SupervisorOnSimulator, AModemThatHangsUpMidSendIsRestartedAndTheSendReturned)
{
    m_sim.WithModem([](SimulatedModem &m) { m.SetSubmitFault(1, {Kind::HangUp, 0, -1}); });
    TVGSMServiceThread &supervisor = Supervise(1);
    ASSERT_TRUE(WaitFor([&] { return ServiceStatus() == ssStarted; }));
    EXPECT_EQ(supervisor.GetFailureCount(), 0);
    const TVGSMObject *sent = SendInProgress();
    ASSERT_NE(sent, nullptr);

    ASSERT_TRUE(WaitFor([&] { return supervisor.GetFailureCount() == 1; }));
    ASSERT_TRUE(WaitFor([&] { return ServiceStatus() == ssStopped; }));
    ExpectSendReturned(sent);

    // The modem is plugged in again; the next device thread finds it.
    StartModem();
    ASSERT_TRUE(WaitFor([&] { return ServiceStatus() == ssStarted; }));
    EXPECT_EQ(supervisor.GetFailureCount(), 0) << "ready again";
    EXPECT_EQ(supervisor.GetRunRequest(), rcStart);
}

TEST_F(SupervisorOnSimulator, DeletingARunningSupervisorClosesItsDevice)
{
    TVGSMServiceThread &supervisor = Supervise(1);
    ASSERT_TRUE(WaitFor([&] { return ServiceStatus() == ssStarted; }));
    supervisor.Terminate();
    ASSERT_TRUE(supervisor.WaitFor(ms(10000)));
    EXPECT_EQ(supervisor.GetStatus()->GetDeviceStatus().GetDeviceState(), dsClosed)
        << "the device thread ends with its supervisor's loop";
    m_supervisor.reset();
}

}  // namespace
