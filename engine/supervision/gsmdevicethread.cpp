#include "engine/supervision/gsmdevicethread.h"

#include "engine/modem/gsmdevicecontainer.h"

#include <algorithm>

TVGSMDeviceThread::TVGSMDeviceThread(std::unique_ptr<TVGSMDeviceContainer> bundle, const Options &options,
                                     std::function<void()> onFailed, std::function<void()> onReady)
    : m_device(std::make_unique<TVGSMDevice>(std::move(bundle))),
      m_options(options),
      m_onFailed(std::move(onFailed)),
      m_onReady(std::move(onReady))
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

void TVGSMDeviceThread::OnWakeAsked()
{
    if (!m_device)
        return;
    if (IsTerminated())
        m_device->AskStop();
    else
        m_device->Wake();
}

std::chrono::milliseconds TVGSMDeviceThread::LoopSleep() const
{
    return m_options.loopSleep ? *m_options.loopSleep : std::chrono::milliseconds(m_device->GetLoopSleep());
}

void TVGSMDeviceThread::Execute()
{
    using Clock = std::chrono::steady_clock;
    bool openAttempted = false;
    bool wasReady = false;
    Clock::time_point attemptTime;
    while (!IsTerminated()) {
        if (m_device->IsPortOpen()) {
            m_device->Tick();
            const bool ready = m_device->IsReady();
            if (ready && !wasReady && m_onReady)
                m_onReady();
            wasReady = ready;
        } else if (!m_failed && !openAttempted) {
            m_device->OpenPort();
            openAttempted = true;
            attemptTime = Clock::now();
        } else if (!m_failed && Clock::now() - attemptTime > m_options.giveUpAfter) {
            // Never opened, or closed by the driver after a failure: the
            // driver never reopens its own port, a new device will.
            m_failed = true;
            if (m_onFailed)
                m_onFailed();
        }
        if (m_device->IsPortOpen())
            m_device->WaitForData(LoopSleep());
        else
            Sleep(LoopSleep());
    }
    AwaitSubmitAnswer();
    // The port was opened by this thread and is closed by it.
    m_device->ClosePort();
    m_failed = true;
}

void TVGSMDeviceThread::AwaitSubmitAnswer()
{
    // Closing the line under a PDU the modem has taken would hand the send
    // back as unsent, and the engine would send it again although it may
    // well have reached the network. The modem's answer gives it its true
    // outcome: sent with its reference, or refused. A modem that stays
    // silent through the grace is given up; its send goes back unsent.
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + m_options.stopGrace;
    while (m_device->IsSendUnderWay()) {
        m_device->Tick();
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (!m_device->IsSendUnderWay() || left.count() <= 0)
            return;
        m_device->WaitForData(std::min(left, LoopSleep()));
    }
}
