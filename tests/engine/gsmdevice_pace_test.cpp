#include "devicefixture.h"

#include "core/mailbox/sendcommand.h"
#include "core/messages/gsms_outbox_recipient.h"

#include <thread>

namespace {

using ms = std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

class DevicePace : public DeviceOnSimulator {};

// With a pause between ticks far longer than the whole test, the handshake,
// the first property pass and a two-part send still come through: every
// pause ends when the modem has answered, or is skipped while the process
// stands between two commands. A pause waited out once would hold the loop
// for a minute and fail the deadline.
TEST_F(DevicePace, NextCommandGoesOutAsSoonAsTheAnswerIsComplete)
{
    constexpr ms kLoopSleep{60000};
    auto command = SendCommand(QString(200, QLatin1Char('p')));
    ASSERT_EQ(command->GetRecipient()->GetPartCount(), 2);
    m_mailbox.AddRequest(std::move(command));
    Open();
    const auto deadline = Clock::now() + ms(20000);
    qsizetype commands = 0;
    int submitted = 0;
    for (;;) {
        ASSERT_LT(Clock::now(), deadline) << Commands().join(" ").toStdString();
        ASSERT_TRUE(m_device->IsPortOpen());
        m_device->Tick();
        if (m_mailbox.CountResultsOfKind(gokSendCommand) == 1)
            break;
        m_device->WaitForData(kLoopSleep);
        // The modem has heard whatever this tick wrote once the pause ends.
        const qsizetype heard = Commands().size();
        const int heardParts = m_sim.WithModem([](SimulatedModem &m) { return m.SubmissionCount(); });
        ASSERT_LE(heard - commands + (heardParts - submitted), 1) << "one command per tick";
        commands = heard;
        submitted = heardParts;
    }
    EXPECT_EQ(m_status.GetDeviceState(), dsReady);
    EXPECT_EQ(submitted, 2);
    int lengths = 0;
    for (const QByteArray &c : Commands())
        lengths += c.startsWith("AT+CMGS=") ? 1 : 0;
    EXPECT_EQ(lengths, 2);
    EXPECT_TRUE(Commands().contains("AT+CBC")) << "the property pass ran before the send";
}

// Silence, and unsolicited lines that are no answer, leave the pause as long
// as the loop sleep.
TEST_F(DevicePace, PauseLastsTheLoopSleepUntilTheAnswerComes)
{
    ASSERT_TRUE(Handshake());
    ASSERT_TRUE(RunUntil([&] { return m_device->GetProcess() == dpIdle; }));
    m_sim.WithModem([](SimulatedModem &m) { m.SetSilent(true); });
    m_mailbox.AddRequest(SendCommand("paced"));
    const qsizetype before = Commands().size();
    // Take the request, then write its first command.
    for (int tick = 0; tick < 2; ++tick) {
        m_device->Tick();
        m_device->WaitForData(ms(0));
    }
    ASSERT_EQ(m_device->GetProcess(), dpSendingSMS);
    ASSERT_EQ(Commands().size(), before) << "a silent modem records nothing";

    std::thread ringer([&] {
        std::this_thread::sleep_for(ms(50));
        m_sim.PushUnsolicited(SimulatedModem::RingLine() + SimulatedModem::NewMessageIndication("SM", 3));
    });
    const auto started = Clock::now();
    m_device->WaitForData(ms(400));
    const auto waited = Clock::now() - started;
    ringer.join();
    EXPECT_GE(waited, ms(400));
    EXPECT_TRUE(m_device->GetErrorMask() & (1 << deNewMessageIndication)) << "the lines did arrive";
}

// A ready modem with nothing to do and no periodic step due for a long
// while sleeps until work comes, rather than looking up every second: the
// pause is over only when the request is posted.
TEST_F(DevicePace, AnIdleReadyModemSleepsUntilWorkComes)
{
    m_settings.SetLoadInbox(false);
    ASSERT_TRUE(Handshake());
    ASSERT_TRUE(RunUntil([&] { return m_device->GetProcess() == dpIdle && Commands().contains("AT+CBC"); }));
    // The properties pass is done and the next one an hour away; from here
    // on the modem rests as long as it would on its own thread.
    m_device->Tick();
    ASSERT_EQ(m_device->GetProcess(), dpIdle);
    m_timing.longestRest = TVGSMDevice::Timing().longestRest;
    m_device->SetTiming(m_timing);

    constexpr ms kWorkAfter{2500};
    std::thread poster([&] {
        std::this_thread::sleep_for(kWorkAfter);
        m_mailbox.AddRequest(SendCommand("wakes the modem"));
    });
    const auto started = Clock::now();
    m_device->WaitForData(ms(10));
    const auto waited = Clock::now() - started;
    poster.join();
    EXPECT_GE(waited, kWorkAfter) << "the rest ended before any work came";
    EXPECT_EQ(m_mailbox.GetRequestCount(), 1);
    m_timing.longestRest = m_tick;
    m_device->SetTiming(m_timing);
    ASSERT_TRUE(RunUntil([&] { return m_mailbox.CountResultsOfKind(gokSendCommand) == 1; }));
}

}  // namespace
