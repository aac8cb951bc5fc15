#pragma once

#include "engine/modem/gsmdevice.h"
#include "engine/supervision/serverthread.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class TVGSMDeviceContainer;

struct GSMDeviceThreadOptions {
    TVGSMDevice::Timing timing;
    // How long a closed port is tolerated after the open attempt.
    std::chrono::milliseconds giveUpAfter{7000};
    // Replaces the driver's loop sleep (tests run the dialogue faster).
    std::optional<std::chrono::milliseconds> loopSleep;
    // How long a stop waits for the answer to a PDU the modem was given
    // (the PDU's own time-out may end the wait sooner). A write that flow
    // control holds back is given up within one write slice of the stop, and
    // a PDU that did not wholly leave is not waited for. Devices stop in
    // parallel, so this bounds the whole engine's stop as well: a daemon
    // asked to stop with a send in flight still ends within 10 s.
    std::chrono::milliseconds stopGrace{8000};
};

// The thread that runs one modem driver: opens its port once, then ticks it
// every loop sleep until terminated. The serial port lives and dies in this
// thread. A stop that finds a PDU on its way to the network waits a little
// for the modem's answer before the port closes. It reports failure (a port
// that would not open, or closed, or the thread's end) through HasFailed; its
// supervisor then replaces it with a fresh one, which opens the port anew.
class TVGSMDeviceThread : public TVServerThread {
public:
    using Options = GSMDeviceThreadOptions;

    // Creates the driver from the bundle (the driver frees it) and starts
    // running. onFailed, when given, is called (on this thread) the moment
    // the thread gives its port up, and onReady the moment the modem gets
    // ready, so a supervisor need not keep asking.
    explicit TVGSMDeviceThread(std::unique_ptr<TVGSMDeviceContainer> bundle, const Options &options = Options(),
                               std::function<void()> onFailed = {}, std::function<void()> onReady = {});
    // Terminates the loop, waits for it (the port is closed on the way out)
    // and frees the driver.
    ~TVGSMDeviceThread() override;

    bool HasFailed() const { return m_failed.load(); }

protected:
    void Execute() override;
    // A stop need not wait out the modem's rest, nor a write the modem
    // holds back with flow control.
    void OnWakeAsked() override;

private:
    std::chrono::milliseconds LoopSleep() const;
    // On the way out: lets the modem answer a PDU it was given, within the
    // stop grace.
    void AwaitSubmitAnswer();

    std::unique_ptr<TVGSMDevice> m_device;
    Options m_options;
    std::function<void()> m_onFailed;
    std::function<void()> m_onReady;
    std::atomic<bool> m_failed{false};
};
