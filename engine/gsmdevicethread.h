#pragma once

#include "engine/modem/gsmdevice.h"

#include <QThread>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>

class TVGSMDeviceContainer;

struct GSMDeviceThreadOptions {
    TVGSMDevice::Timing timing;
    // How long a closed port is tolerated after the open attempt.
    std::chrono::milliseconds giveUpAfter{7000};
    // Replaces the driver's loop sleep (tests run the dialogue faster).
    std::optional<std::chrono::milliseconds> loopSleep;
};

// The thread that runs one modem driver: opens its port once, then ticks it
// every loop sleep until asked to stop. The serial port lives and dies in
// this thread. It reports failure (a port that would not open, or closed)
// through HasFailed; its supervisor then replaces it with a fresh one.
class TVGSMDeviceThread : public QThread {
public:
    using Options = GSMDeviceThreadOptions;

    // Creates the driver from the bundle and starts running.
    explicit TVGSMDeviceThread(std::unique_ptr<TVGSMDeviceContainer> bundle, const Options &options = Options());
    TVGSMDeviceThread(const TVGSMDeviceThread &) = delete;
    TVGSMDeviceThread &operator=(const TVGSMDeviceThread &) = delete;
    // Asks the loop to end, waits for it (the port is closed on the way
    // out) and frees the driver.
    ~TVGSMDeviceThread() override;

    bool HasFailed() const { return m_failed.load(); }
    // Asks the loop to end; the destructor waits for it.
    void Stop() { requestInterruption(); }

protected:
    void run() override;

private:
    std::chrono::milliseconds LoopSleep() const;

    std::unique_ptr<TVGSMDevice> m_device;
    Options m_options;
    std::atomic<bool> m_failed{false};
};
