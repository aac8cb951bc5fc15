// The modem driver's pace over the project's modem simulator on a
// pseudo-terminal: one device thread (driver and thread, no engine) with the
// gateway's own periods (200 ms loop sleep, 20 s command time-outs).
//
// AnswerToNextCommand: the time from the moment the modem has written its
// answer to the moment the driver's next command reaches it, over the
// handshake with the first property pass ("start") and over a run of short
// messages queued in the mailbox ("send"), instantly answering modem. The
// target is a few milliseconds, not a loop sleep.
//
// SlowSubmit: the modem answers each submitted PDU after 3 s, as a real one
// takes 2 to 5 s to reach the network; seconds per message through the one
// device, from the first PDU on.

#include "core/mailbox/devicestatus.h"
#include "core/mailbox/gsmobjectcontainer.h"
#include "core/mailbox/sendcommand.h"
#include "core/messages/gsms_outbox_recipient.h"
#include "core/settings/smsservicesettings.h"
#include "engine/supervision/gsmdevicethread.h"
#include "engine/modem/gsmdevicecontainer.h"
#include "tools/modemsimulator.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// One simulated modem driven by one device thread.
class Rig {
public:
    explicit Rig(std::chrono::milliseconds submitDelay = 0ms)
    {
        QString error;
        if (!m_sim.Start(&error)) {
            std::fprintf(stderr, "modem simulator: %s\n", qPrintable(error));
            return;
        }
        m_sim.SetSubmitDelay(submitDelay);
        m_settings.SetDeviceCode(QStringLiteral("GSM1"));
        m_settings.GetCommPortSettings().SetPortName(m_sim.SlavePath());
        m_settings.SetLoadInbox(false);
        auto bundle = std::make_unique<TVGSMDeviceContainer>();
        bundle->SetSettings(&m_settings);
        bundle->SetContainer(&m_mailbox);
        bundle->SetStatus(&m_status);
        m_thread = std::make_unique<TVGSMDeviceThread>(std::move(bundle));
    }
    ~Rig()
    {
        m_thread.reset();
        m_sim.Stop();
    }

    // Ready, and the first message handed to the modem.
    bool WaitFirstSubmission(std::chrono::seconds limit)
    {
        return WaitFor([&] { return m_sim.WithModem([](SimulatedModem &m) { return m.SubmissionCount(); }) > 0; },
                       limit);
    }

    // Polls every millisecond; false when the limit passed or the device failed.
    bool WaitFor(const std::function<bool()> &done, std::chrono::seconds limit)
    {
        const auto deadline = Clock::now() + limit;
        while (!done()) {
            if (Clock::now() > deadline || !m_thread || m_thread->HasFailed())
                return false;
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }

    void Queue(int messages)
    {
        for (int i = 0; i < messages; ++i) {
            auto recipient = std::make_unique<TGSMSOutboxRecipient>();
            recipient->SetMobileNumber(QStringLiteral("+358401234567"));
            recipient->SetMessage(QStringLiteral("Message %1 from the turnaround bench").arg(i));
            recipient->SetMaxRetry(3);
            auto command = std::make_unique<TVGSMCommand_SendSMSOutboxRecipient>();
            command->SetDeviceCode(QStringLiteral("GSM1"));
            command->SetRecipient(std::move(recipient));
            m_mailbox.AddRequest(std::move(command));
        }
    }

    bool WaitSent(int messages, std::chrono::seconds limit)
    {
        return WaitFor([&] { return m_mailbox.CountResultsOfKind(gokSendCommand) == messages; }, limit);
    }

    ModemSimulator &Sim() { return m_sim; }

private:
    ModemSimulator m_sim;
    TVSMSServiceSettings m_settings;
    TVGSMObjectContainer m_mailbox;
    TVGSMDeviceStatus m_status;
    std::unique_ptr<TVGSMDeviceThread> m_thread;
};

double Millis(std::chrono::microseconds d) { return static_cast<double>(d.count()) / 1000.0; }

// Median, 90th percentile and largest turnaround, in ms.
void ReportTurnarounds(benchmark::State &state, const char *prefix, std::vector<std::chrono::microseconds> gaps)
{
    if (gaps.empty())
        return;
    std::sort(gaps.begin(), gaps.end());
    const auto at = [&](double q) { return Millis(gaps[static_cast<size_t>(q * static_cast<double>(gaps.size() - 1))]); };
    const std::string p(prefix);
    state.counters[p + "_median_ms"] = at(0.5);
    state.counters[p + "_p90_ms"] = at(0.9);
    state.counters[p + "_max_ms"] = Millis(gaps.back());
    state.counters[p + "_answers"] = static_cast<double>(gaps.size());
}

// Queues the messages before the device is ready, so that every answer is
// followed by more work and no gap is the idle wait for a request; then
// times the sends from the first PDU on.
void RunSends(benchmark::State &state, std::chrono::milliseconds submitDelay)
{
    const int messages = static_cast<int>(state.range(0));
    for (auto _ : state) {
        Rig rig(submitDelay);
        rig.Queue(messages);
        const auto started = Clock::now();
        if (!rig.WaitFirstSubmission(60s)) {
            state.SkipWithError("the device did not get ready");
            return;
        }
        state.counters["start_s"] = std::chrono::duration<double>(Clock::now() - started).count();
        ReportTurnarounds(state, "start", rig.Sim().TakeTurnarounds());

        const auto sendStart = Clock::now();
        if (!rig.WaitSent(messages, 600s)) {
            state.SkipWithError("the messages did not go out");
            return;
        }
        const double sending = std::chrono::duration<double>(Clock::now() - sendStart).count();
        state.SetIterationTime(sending);
        state.counters["s_per_msg"] = sending / messages;
        ReportTurnarounds(state, "send", rig.Sim().TakeTurnarounds());
    }
}

void BM_AnswerToNextCommand(benchmark::State &state) { RunSends(state, 0ms); }

void BM_SlowSubmit(benchmark::State &state) { RunSends(state, 3000ms); }

BENCHMARK(BM_AnswerToNextCommand)->Arg(20)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SlowSubmit)->Arg(5)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
