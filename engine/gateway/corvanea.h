#pragma once

#include "core/cause_log.h"
#include "core/mailbox/gsmobjectcontainer.h"
#include "core/settings/programsettings.h"
#include "core/time_stamp.h"
#include "engine/gateway/corvaneoptions.h"
#include "engine/gateway/devicestep.h"
#include "core/status/enginestates.h"
#include "engine/supervision/serverthread.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class TVADOConnectionThread;
class TVDBItemList_SMSServiceSettings;
class TVLogFileWriterThread;
class TVSupervisedDevice;
class TVTaskThreadsHost;

// The gateway engine: one thread that owns everything the gateway runs. It
// keeps its own database connection (reopened every 2 s while it is down),
// runs a supervisor for every device row of SMSSERVICE (at most the maximum
// device count, in DEVICECODE order), moves messages between the devices and
// the database, marks received messages for the event tasks, runs the timer
// tasks' threads and writes its log file.
//
// Its owner (the desktop window or the daemon's link server) talks to it only
// through the owner's mailbox: device start/stop commands
// (TVGSMCommand_GSMServiceRemoteControl) go into its requests; status
// snapshots (TVCorvaneMonitor, one per second while the database is
// connected), AT trace lines, database-change notices and what removed
// devices left unprocessed come back in its results, which the owner takes
// and frees.
//
// Lifetime: the owner makes its mailbox, then the engine on it (the engine
// runs from construction), and keeps the mailbox alive until the engine is
// deleted. To stop: Terminate, WaitFor, delete (deleting alone does the same).
// The thread's last act stops every device and records their finished sends;
// the destructor then stops the task threads and, last, the log writer, so
// the final events reach the log file.
class TVCorvaneA : public TVServerThread {
public:
    using Options = TVCorvaneOptions;

    // The program settings from the settings file (the system file, or the
    // one QUELVO_CONFIG names), defaults where it has no value.
    static std::unique_ptr<TVProgramSettings_Vantrel20> CreateProgramSettings();

    // ownerMailbox: not owned. settings: null reads them with
    // CreateProgramSettings. Logs "Corvane Starting" and "Corvane
    // Connecting to database" (the connection string with its password
    // masked) and starts running.
    explicit TVCorvaneA(TVGSMObjectContainer *ownerMailbox,
                        std::unique_ptr<TVProgramSettings_Vantrel20> settings = nullptr,
                        const Options &options = Options());
    ~TVCorvaneA() override;

    // EngineState; any thread.
    EngineState GetState() const { return static_cast<EngineState>(m_state.load()); }
    // Read-only after construction; any thread.
    const TVProgramSettings_Vantrel20 &GetSettings() const { return *m_settings; }
    QString GetLogFileName() const;

    // One engine event for the log file (source: the product title, port:
    // "Service Thread"). Any thread.
    void PostLogEvent(int code, const QString &message);

protected:
    void Execute() override;

private:
    // --- passes (engine thread) ---
    void Pass();
    // Runs one part of a pass. An error it throws ends the pass and is
    // logged once per cause, and once more when the part goes through
    // again; each part keeps its own record, so a part that throws at every
    // turn is not cleared by the others going through. False when it threw.
    bool RunPart(TVCauseLog &failures, const QString &part, const std::function<void()> &work);
    bool EnsureConnected();
    // Logs each optional schema addition the new connection could not make,
    // once, and once more when a later connection finds it in place.
    void ReportSchemaNotes();
    void BindAdapters();
    // lost: the server is gone; what the step kept on the connection goes
    // without the drivers' warnings about it (the engine logs the loss).
    void CloseConnection(bool lost = false);
    void ExchangeWithOwner();
    void SynchroniseDevices();
    void SynchroniseTasks();
    void StopRemovedServiceThreads(const QStringList &ids);
    // Stops the devices in parallel; while the engine waits for them, each
    // device's finished sends are recorded as they come back.
    void StopDevices(std::vector<std::unique_ptr<TVSupervisedDevice>> devices);
    void StartServiceThreads(const QStringList &ids);
    void ShutDownDevices();

    bool IsDue(const TVTimeStamp &last, std::chrono::milliseconds period) const;
    TVDBConnectionSettings ServicesDatabase() const;
    std::vector<TVStepDevice *> StepDevices() const;

    const Options m_options;
    TVGSMObjectContainer *const m_ownerMailbox;
    std::unique_ptr<TVProgramSettings_Vantrel20> m_settings;
    std::atomic<int> m_state{esDBDisconnected};

    std::unique_ptr<TVGSMObjectContainer> m_engineMailbox;
    std::unique_ptr<TVTaskThreadsHost> m_tasks;
    std::unique_ptr<TVLogFileWriterThread> m_logWriter;

    // Engine thread only, from here on.
    std::unique_ptr<TVADOConnectionThread> m_connection;
    std::unique_ptr<TVDBItemList_SMSServiceSettings> m_deviceTable;
    std::unique_ptr<TVDeviceStep> m_deviceStep;
    // In the order they were started.
    std::vector<std::unique_ptr<TVSupervisedDevice>> m_devices;
    // Row ids of the last synchronisation, in DEVICECODE order.
    QStringList m_deviceIds;
    TVTimeStamp m_lastSync;
    TVTimeStamp m_lastDeviceStep;
    TVTimeStamp m_lastWithoutDeviceCheck;
    // The last connection failure logged, so a lasting one is logged once.
    QString m_lastConnectError;
    // Optional schema additions logged as missing, by step name.
    QStringList m_missingSchemaSteps;
    // Errors thrown in the parts of a pass (see RunPart).
    TVCauseLog m_connectFailures;
    TVCauseLog m_syncFailures;
    TVCauseLog m_stepFailures;
};
