#include "engine/supervision/gsmdevicethread.h"

#include "engine/modem/gsmdevicecontainer.h"

TVGSMDeviceThread::TVGSMDeviceThread(std::unique_ptr<TVGSMDeviceContainer> bundle, const Options &options)
    : m_device(std::make_unique<TVGSMDevice>(std::move(bundle))), m_options(options)
{
    m_device->SetTiming(options.timing);
    Start();
}

TVGSMDeviceThread::~TVGSMDeviceThread()
{
    Terminate();
    WaitFor();
    m_device.reset();
}

std::chrono::milliseconds TVGSMDeviceThread::LoopSleep() const
{
    return m_options.loopSleep ? *m_options.loopSleep : std::chrono::milliseconds(m_device->GetLoopSleep());
}

void TVGSMDeviceThread::Execute()
{
    using Clock = std::chrono::steady_clock;
    bool openAttempted = false;
    Clock::time_point attemptTime;
    while (!IsTerminated()) {
        if (m_device->IsPortOpen()) {
            m_device->Tick();
        } else if (!m_failed && !openAttempted) {
            m_device->OpenPort();
            openAttempted = true;
            attemptTime = Clock::now();
        } else if (!m_failed && Clock::now() - attemptTime > m_options.giveUpAfter) {
            // Never opened, or closed by the driver after a failure: the
            // driver never reopens its own port, a new device will.
            m_failed = true;
        }
        if (m_device->IsPortOpen())
            m_device->WaitForData(LoopSleep());
        else
            Sleep(LoopSleep());
    }
    // The port was opened by this thread and is closed by it.
    m_device->ClosePort();
    m_failed = true;
}
