/*
 * Tests the device thread on a simulated modem from the device fixture. The helper bundles the
 * fixture's settings, mailbox and status into a container and starts a thread with the fixture's
 * timing, a 300 ms give-up period and a chosen sleep between loop passes. The tests watch the
 * shared status's device state, the thread's failure flag, the mailbox's results and the event
 * codes the fixture collects. Destroying the thread is how each test stops it.
 */
#include "devicefixture.h"
#include "polling.h"

#include "core/mailbox/sendcommand.h"
#include "engine/supervision/gsmdevicethread.h"

namespace {

using ms = std::chrono::milliseconds;

class DeviceThreadOnSimulator : public DeviceOnSimulator {
protected:
    std::unique_ptr<TVGSMDeviceThread> StartThread(ms loopSleep = ms(10))
    {
        // The bundle only points at the fixture's settings, mailbox and status, so these must
        // outlive the thread.
        auto bundle = std::make_unique<TVGSMDeviceContainer>();
        bundle->SetSettings(&m_settings);
        bundle->SetContainer(&m_mailbox);
        bundle->SetStatus(&m_status);
        TVGSMDeviceThread::Options options;
        options.timing = m_timing;
        // The failing-port test relies on this 300 ms as the earliest moment the thread may fail.
        options.giveUpAfter = ms(300);
        options.loopSleep = loopSleep;
        return std::make_unique<TVGSMDeviceThread>(std::move(bundle), options);
    }

    static bool WaitFor(const std::function<bool()> &done, ms limit = ms(60000)) { return PollUntil(done, limit); }
};

TEST_F(DeviceThreadOnSimulator, RunsTheHandshakeAndClosesThePortWhenStopped)
{
    // The modem's own command time-outs: a busy machine may hold up an
    // answer beyond shortened ones, and the handshake would fail instead.
    m_timing.timeoutScale = 1.0;
    auto thread = StartThread();
    ASSERT_TRUE(WaitFor([&] { return m_status.GetDeviceState() == dsReady; }));
    EXPECT_FALSE(thread->HasFailed());
    // Resetting stops and destroys the thread; right after, the state must read closed and 403
    // must be the last event collected.
    thread.reset();
    EXPECT_EQ(m_status.GetDeviceState(), dsClosed);
    EXPECT_TRUE(TakeEventCodes().endsWith(403));
}

TEST_F(DeviceThreadOnSimulator, ARestingModemTakesAPostedSendAndAStopAtOnce)
{
    // Pauses far longer than any test waits: only the doorbell can end them.
    constexpr ms kLongPause{60000};
    m_timing.timeoutScale = 1.0;  // as above
    auto thread = StartThread(kLongPause);
    ASSERT_TRUE(WaitFor([&] { return m_status.GetDeviceState() == dsReady; }, ms(20000)));
    const auto sendAndWait = [&] {
        m_mailbox.AddRequest(SendCommand(QStringLiteral("ring")));
        // The wait counts exactly one send result, so the results have to be taken between two
        // sends.
        return WaitFor([&] { return m_mailbox.CountResultsOfKind(gokSendCommand) == 1; }, ms(20000));
    };
    // The first send may find the modem still reading its inbox; after it
    // the modem rests with nothing to do.
    ASSERT_TRUE(sendAndWait());
    TVItemList_GSMObject results;
    // Clearing the first result lets the second send's wait count one result again.
    m_mailbox.TakeAllResults(results);
    ASSERT_TRUE(sendAndWait()) << "a posted request ends the rest";

    const auto asked = std::chrono::steady_clock::now();
    thread.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - asked, ms(20000)) << "a stop ends the rest";
    EXPECT_EQ(m_status.GetDeviceState(), dsClosed);
}

TEST_F(DeviceThreadOnSimulator, FailsWhenThePortGoesAwayAndStaysClosed)
{
    auto thread = StartThread();
    ASSERT_TRUE(WaitFor([&] { return m_status.GetDeviceState() == dsReady; }));
    // Hanging up the simulator takes the open port away; the thread must then report failure with
    // the state left closed.
    m_sim.HangUp();
    ASSERT_TRUE(WaitFor([&] { return thread->HasFailed(); }));
    EXPECT_EQ(m_status.GetDeviceState(), dsClosed);
}

TEST_F(DeviceThreadOnSimulator, FailsWhenThePortNeverOpens)
{
    m_settings.GetCommPortSettings().SetPortName("/dev/quelvo-no-such-port");
    const auto started = std::chrono::steady_clock::now();
    auto thread = StartThread();
    ASSERT_TRUE(WaitFor([&] { return thread->HasFailed(); }));
    // The failure comes no earlier than the give-up period, and the events collected are exactly
    // 400 and then 405.
    EXPECT_GE(std::chrono::steady_clock::now() - started, ms(300)) << "not before the give-up period";
    EXPECT_EQ(TakeEventCodes(), (QList<int>{400, 405}));
}

}  // namespace
