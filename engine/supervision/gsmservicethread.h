#pragma once

#include "core/cause_log.h"
#include "core/mailbox/gsmobjectcontainer.h"
#include "core/status/enginestates.h"
#include "core/status/smsservicestatus.h"
#include "core/time_stamp.h"
#include "engine/supervision/gsmdevicethread.h"
#include "engine/supervision/serverthread.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

struct GSMServiceThreadOptions {
    // One supervision pass, then this pause.
    std::chrono::milliseconds passPeriod{400};
    // The pause while the device runs ready and nothing is asked of the
    // supervisor: a pass would change nothing then. A failing device thread
    // and a new run request wake the supervisor at once, so this only bounds
    // how long a missed wake could go unnoticed.
    std::chrono::milliseconds quietPassPeriod{5000};
    // A new device thread only when more than this has passed since the last
    // one was created ...
    std::chrono::milliseconds startSpacing{6000};
    // ... and more than this since a device thread was last seen, so a
    // failed or stopped modem gets a pause before its port is opened again.
    std::chrono::milliseconds restartPause{14000};
    // For every device thread this supervisor creates.
    GSMDeviceThreadOptions device;
    // Called on the supervisor's thread each time the device is started
    // (its modem got ready), so that its owner serves it at once.
    std::function<void()> onStarted;
    // The clock the start spacing and the restart pause are measured on.
    const TVClock *clock = &TVClock::System();
};

// The supervisor of one configured device. It owns the device's live status
// and its mailbox, and decides whether the device runs: while the run request
// is rcStart it keeps a device thread going, replaces one that failed after a
// pause, and counts the failures; on rcStop it stops the device thread. Each
// time a device thread is stopped, the requests still queued for it are
// dropped and the one it was working on goes back to the results, so a send
// cut short reaches the engine as an unsent attempt instead of vanishing. A
// send whose PDU the modem already has is first given the modem's answer
// (within the device thread's stop grace), so it comes back with its true
// outcome.
//
// The engine (or the modem search) sets the run request and reads the status,
// the failure count and the mailbox from its own thread.
//
// A pass that breaks off with an error is tried again by the next one; the
// error goes into the device's results as a log event (KOR-411) once per
// cause, and once more when the passes go through again.
class TVGSMServiceThread : public TVServerThread {
public:
    using Options = GSMServiceThreadOptions;

    // Takes the status (device row filled in, id set) and starts running. The
    // run request starts as rcStart when the row's AUTOCONNECTMODE is above 0,
    // else rcStop.
    explicit TVGSMServiceThread(std::unique_ptr<TVSMSServiceStatus> status, const Options &options = Options());
    // Terminates the loop, stops the device thread, then frees the status and
    // the mailbox with whatever they hold.
    ~TVGSMServiceThread() override;

    // The live status (not a copy), with the current run request written into
    // it. A caller that keeps it beyond the moment copies it with Assign.
    TVSMSServiceStatus *GetStatus();
    // The device's mailbox, shared by the engine, this supervisor and the
    // device thread.
    TVGSMObjectContainer &GetContainer() { return *m_container; }

    // RemoteControlCommand; any thread. The next pass comes at once.
    void SetRunRequest(int request)
    {
        m_runRequest = request;
        Wake();
    }
    int GetRunRequest() const { return m_runRequest.load(); }

    // Device-thread failures since the device was last ready.
    int GetFailureCount() const { return m_failureCount.load(); }
    void IncFailureCount() { ++m_failureCount; }
    void ResetFailureCount() { m_failureCount = 0; }

protected:
    void Execute() override;

private:
    void Pass();
    bool LongerAgoThan(const std::optional<TVClock::SteadyTime> &moment, std::chrono::milliseconds period) const;
    // The device thread runs, ready, and is wanted: nothing for a pass to do
    // until something wakes the supervisor.
    bool IsQuiet() const;
    void StartDeviceThread();
    void StopDeviceThread();
    // With no device thread left to work on them: queued requests are
    // freed, the request in progress goes to the results.
    void ReturnWork();
    void StopDeviceAndReturnWork();

    std::unique_ptr<TVSMSServiceStatus> m_status;
    std::unique_ptr<TVGSMObjectContainer> m_container;
    std::unique_ptr<TVGSMDeviceThread> m_deviceThread;
    Options m_options;
    std::atomic<int> m_runRequest;
    std::atomic<int> m_failureCount{0};
    // Steady-clock moments of the supervision loop; empty means long ago.
    std::optional<TVClock::SteadyTime> m_lastStart;
    std::optional<TVClock::SteadyTime> m_lastSeen;
    // Errors of passes; supervisor thread only.
    TVCauseLog m_passFailures;
};
