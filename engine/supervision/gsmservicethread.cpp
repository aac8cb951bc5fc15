/*
 * Supervises one device on its own thread with a loop of passes. While the run request is rcStart,
 * a pass starts a device thread once the start spacing and restart pause allow it, reports the
 * device started when its modem is ready, and replaces a failed one. Whenever a device thread is
 * stopped, the device's mailbox gets its work back. The device thread's callbacks only Wake this
 * loop, so all starting and stopping happens on the supervisor's thread. Errors of a pass reach
 * the engine as log events in the device's own results.
 */
#include "engine/supervision/gsmservicethread.h"

#include "core/event_codes.h"
#include "core/mailbox/serverlog.h"
#include "engine/modem/gsmdevicecontainer.h"

#include <exception>

TVGSMServiceThread::TVGSMServiceThread(std::unique_ptr<TVSMSServiceStatus> status, const Options &options)
    : m_status(std::move(status)),
      m_container(std::make_unique<TVGSMObjectContainer>()),
      m_options(options),
      m_runRequest(m_status->GetSettings().GetAutoConnectMode() > 0 ? rcStart : rcStop),
      m_passFailures([this](EventCode code, const QString &message) {
          // Where the device's own events go: the engine logs them with its
          // next look at the device.
          const QString device = m_status->GetSettings().GetDeviceCode();
          auto event = std::make_unique<TVGSMServerLogEvent>();
          event->SetEvent(device, code, message, m_status->GetSettings().GetCommPortSettings().GetPortName());
          event->SetDeviceCode(device);
          m_container->AddResult(std::move(event));
      })
{
    // Set before Start, so a reader of GetStatus never sees the status before the loop has run.
    m_status->SetServiceStatus(ssStopped);
    Start();
}

TVGSMServiceThread::~TVGSMServiceThread()
{
    Terminate();
    WaitFor();
    // Execute's exit has usually stopped the device already; this then returns at once.
    StopDeviceThread();
}

TVSMSServiceStatus *TVGSMServiceThread::GetStatus()
{
    // The run request lives in an atomic, not in the status, so it is copied in on each read.
    m_status->SetRunRequest(m_runRequest.load());
    return m_status.get();
}

void TVGSMServiceThread::Execute()
{
    while (!IsTerminated()) {
        try {
            Pass();
            m_passFailures.Clear(QStringLiteral("The device's supervision passes go through again"));
        } catch (const std::exception &e) {
            // A pass that went wrong is tried again by the next one.
            m_passFailures.Fail(kEventDeviceSupervisionFailed,
                                QStringLiteral("A supervision pass of the device broke off, the next one tries "
                                               "again: %1")
                                    .arg(QString::fromLocal8Bit(e.what())));
        }
        // While the device runs ready and nothing is asked, a pass would change nothing, so the
        // long pause is used; a Wake still cuts it short.
        Sleep(IsQuiet() ? m_options.quietPassPeriod : m_options.passPeriod);
    }
    // Stopping the device here rather than in the destructor lets an owner
    // terminate many supervisors first and have their devices close in
    // parallel while it waits.
    StopDeviceAndReturnWork();
}

void TVGSMServiceThread::Pass()
{
    if (m_runRequest.load() != rcStart) {
        m_status->SetServiceStatus(ssStopped);
        StopDeviceAndReturnWork();
        return;
    }
    // Both moments start empty, so the first pass starts at once. m_lastSeen moves forward on
    // every pass while a thread exists, so with restartPause 14000 a device that failed at t gets
    // its next thread no sooner than t + 14 s.
    if (!m_deviceThread && LongerAgoThan(m_lastStart, m_options.startSpacing)
        && LongerAgoThan(m_lastSeen, m_options.restartPause)) {
        StartDeviceThread();
    }
    if (!m_deviceThread)
        return;
    m_lastSeen = m_options.clock->SteadyNow();
    if (m_deviceThread->HasFailed()) {
        // The work goes back only once the device thread has been waited for, so nothing can still
        // be handling the request that is returned.
        IncFailureCount();
        m_status->SetServiceStatus(ssStopping);
        StopDeviceThread();
        m_status->SetServiceStatus(ssStopped);
        ReturnWork();
    } else if (m_status->GetDeviceStatus().GetDeviceState() == dsReady) {
        ResetFailureCount();
        // onStarted fires only when the status changes to started, not on every pass of a device
        // that stays ready.
        const bool starting = m_status->GetServiceStatus() != ssStarted;
        m_status->SetServiceStatus(ssStarted);
        if (starting && m_options.onStarted)
            m_options.onStarted();
    }
}

bool TVGSMServiceThread::LongerAgoThan(const std::optional<TVClock::SteadyTime> &moment,
                                       std::chrono::milliseconds period) const
{
    // An empty moment counts as long ago.
    return !moment || m_options.clock->SteadyNow() - *moment > period;
}

bool TVGSMServiceThread::IsQuiet() const
{
    return m_runRequest.load() == rcStart && m_deviceThread && !m_deviceThread->HasFailed()
        && m_status->GetServiceStatus() == ssStarted;
}

void TVGSMServiceThread::StartDeviceThread()
{
    auto bundle = std::make_unique<TVGSMDeviceContainer>();
    bundle->SetSettings(&m_status->GetSettings());
    bundle->SetContainer(m_container.get());
    bundle->SetStatus(&m_status->GetDeviceStatus());
    // A failed device is stopped, and a ready one reported started, at once
    // rather than at the next pass.
    m_deviceThread =
        std::make_unique<TVGSMDeviceThread>(std::move(bundle), m_options.device, [this] { Wake(); }, [this] { Wake(); });
    m_status->SetServiceStatus(ssStarting);
    m_lastStart = m_options.clock->SteadyNow();
}

void TVGSMServiceThread::StopDeviceThread()
{
    if (!m_deviceThread)
        return;
    m_deviceThread->Terminate();
    m_deviceThread->WaitFor();
    m_deviceThread.reset();
}

void TVGSMServiceThread::StopDeviceAndReturnWork()
{
    StopDeviceThread();
    ReturnWork();
}

void TVGSMServiceThread::ReturnWork()
{
    m_container->ClearRequests();
    // The queue is dropped first, then the request in progress goes to the results as unsent.
    m_container->FinishCurrentRequest();
}
