#include "engine/gateway/corvanea.h"

#include "core/event_codes.h"
#include "core/lost_connection.h"
#include "core/mailbox/serverlog.h"
#include "store/db/adoconnectionthread.h"
#include "engine/gateway/superviseddevice.h"
#include "engine/log/logfilewriterthread.h"
#include "engine/tasks/taskthreads.h"
#include "store/db/db_connection_string.h"
#include "store/dbitemlist_smsservicesettings.h"

#include <QSet>

#include <algorithm>
#include <exception>
#include <optional>

namespace {


// An empty string stands for the built-in database: say which one, and which
// settings file gave none, so nobody has to guess what the engine opens.
QString ConnectionStringsMessage(const TVDBConnectionSettings &database, const QString &settingsFile)
{
    const QString text = database.GetMaskedConnectionString();
    if (!text.trimmed().isEmpty())
        return QStringLiteral("Connection Strings: ") + text;
    const QString builtIn = QStringLiteral("the built-in SQLite database ") + DefaultSQLiteDatabasePath();
    if (settingsFile.isEmpty())
        return QStringLiteral("Connection Strings: (empty: %1)").arg(builtIn);
    return QStringLiteral("Connection Strings: (none in the settings file %1: %2)").arg(settingsFile, builtIn);
}

}  // namespace

std::unique_ptr<TVProgramSettings_Vantrel20> TVCorvaneA::CreateProgramSettings()
{
    auto settings = std::make_unique<TVProgramSettings_Vantrel20>();
    settings->LoadFromLocalMachine();
    return settings;
}

TVCorvaneA::TVCorvaneA(TVGSMObjectContainer *ownerMailbox, std::unique_ptr<TVProgramSettings_Vantrel20> settings,
                       const Options &options)
    : m_options(options),
      m_ownerMailbox(ownerMailbox),
      m_settings(settings ? std::move(settings) : CreateProgramSettings()),
      m_engineMailbox(std::make_unique<TVGSMObjectContainer>()),
      m_connectFailures([this](EventCode code, const QString &message) { PostLogEvent(code, message); }),
      m_syncFailures([this](EventCode code, const QString &message) { PostLogEvent(code, message); }),
      m_stepFailures([this](EventCode code, const QString &message) { PostLogEvent(code, message); })
{
    const TVDBConnectionSettings database = ServicesDatabase();
    // The log writer first: the task threads log from their start.
    m_logWriter = std::make_unique<TVLogFileWriterThread>(GetLogFileName(), m_options.logWriter);
    const TVTaskThreadsFactory makeTasks = m_options.taskThreads ? m_options.taskThreads : TVTaskThreads::Factory();
    m_tasks = makeTasks(database, *m_settings,
                        [this](EventCode code, const QString &message) { PostLogEvent(code, message); });
    TVADOConnectionOptions connection = m_options.connection;
    connection.purpose = QStringLiteral("engine");
    m_connection = std::make_unique<TVADOConnectionThread>(TVConnectionMode::Engine, *m_settings,
                                                           TVADOConnectionThread::ReportedConnectionString(),
                                                           connection);
    TVDeviceStepOutputs outputs;
    outputs.engineMailbox = m_engineMailbox.get();
    outputs.postLogEvents = [this](TVItemList_GSMObject &events) { m_logWriter->AddLogObjects(events); };
    outputs.postLogEvent = [this](int code, const QString &message) { PostLogEvent(code, message); };
    outputs.eventTasksRun = [this] { return m_settings->GetTasksEnabled() && m_tasks->RunsEventTasks(); };
    outputs.databaseAnswers = [this] { return m_connection->GetConnection().Ping(); };
    m_deviceStep = std::make_unique<TVDeviceStep>(outputs);
    PostLogEvent(kEventEngineStarting, QString());
    PostLogEvent(kEventEngineConnectingDatabase, ConnectionStringsMessage(database, m_options.settingsFile));
    Start();
}

TVCorvaneA::~TVCorvaneA()
{
    // The event tasks end after their current batch, while the devices
    // stop: what the engine still stores waits, marked, for the next start.
    m_tasks->AskEventTasksToStop();
    // The thread's own end stops the devices and closes the connection.
    Terminate();
    WaitFor();
    PostLogEvent(kEventEngineStopped, QString());
    m_tasks->StopEventTasks();
    m_tasks->StopIntervalTasks();
    m_tasks.reset();
    // Last: everything above may still have logged.
    m_logWriter.reset();
}

QString TVCorvaneA::GetLogFileName() const
{
    auto lock = m_settings->Lock();
    return m_settings->GetServerSettings().GetLogFileName();
}

TVDBConnectionSettings TVCorvaneA::ServicesDatabase() const
{
    return m_settings->GetDBSnapshot().serverDB;
}

void TVCorvaneA::PostLogEvent(int code, const QString &message)
{
    auto event = std::make_unique<TVGSMServerLogEvent>();
    event->SetEvent(m_settings->GetProductTitle(), code, message, kEngineLogPortName);
    m_logWriter->AddLogObject(std::move(event));
}

std::vector<TVStepDevice *> TVCorvaneA::StepDevices() const
{
    std::vector<TVStepDevice *> devices;
    devices.reserve(m_devices.size());
    for (const auto &device : m_devices)
        devices.push_back(device.get());
    return devices;
}

bool TVCorvaneA::IsDue(const TVTimeStamp &last, std::chrono::milliseconds period) const
{
    return last.IsNever() || last.ElapsedUntilNow(*m_options.clock) > period;
}

// ---------------------------------------------------------------- thread body

void TVCorvaneA::Execute()
{
    m_state = esDBDisconnected;
    while (!IsTerminated()) {
        // Each part of the pass catches what it throws (RunPart); the pass
        // then ends, and the next one starts after the pause.
        Pass();
        Sleep(m_options.passPeriod);
    }
    PostLogEvent(kEventEngineStopping, QString());
    try {
        ShutDownDevices();
    } catch (const std::exception &e) {
        // The supervisors not stopped yet stop as the engine frees them.
        PostLogEvent(kEventEnginePassFailed, QStringLiteral("Stopping the devices broke off: %1")
                                                 .arg(QString::fromLocal8Bit(e.what())));
    }
    m_deviceStep->ReportUnrecordedAtStop();
    CloseConnection();
}

bool TVCorvaneA::RunPart(TVCauseLog &failures, const QString &part, const std::function<void()> &work)
{
    try {
        work();
    } catch (const std::exception &e) {
        failures.Fail(kEventEnginePassFailed,
                      QStringLiteral("An engine pass broke off %1, the next one starts after the pause: %2")
                          .arg(part, QString::fromLocal8Bit(e.what())));
        return false;
    }
    failures.Clear(QStringLiteral("Engine passes get through %1 again").arg(part));
    return true;
}

void TVCorvaneA::Pass()
{
    bool connected = false;
    const bool connectPart = RunPart(m_connectFailures, QStringLiteral("while connecting to the database"), [&] {
        connected = EnsureConnected();
        if (!connected)
            return;
        if (m_state == esDBDisconnected) {
            m_state = esConnected;
            PostLogEvent(kEventEngineConnectedDatabase,
                         ConnectionStringsMessage(ServicesDatabase(), m_options.settingsFile));
            PostLogEvent(kEventEngineStarted, QString());
        }
        if (m_state == esConnected)
            m_state = esRunning;
    });
    if (!connectPart || !connected)
        return;

    if (IsDue(m_lastSync, m_options.syncPeriod)) {
        const bool synchronised =
            RunPart(m_syncFailures, QStringLiteral("while synchronising the devices and tasks"), [&] {
                ExchangeWithOwner();
                SynchroniseDevices();
                m_lastSync = TVTimeStamp::Now(*m_options.clock);
                if (m_settings->GetTasksEnabled() && m_connection->IsOpen())
                    SynchroniseTasks();
            });
        if (!synchronised)
            return;
    }
    if (!m_connection->IsOpen())
        return;
    RunPart(m_stepFailures, QStringLiteral("in the device step"), [&] {
        const std::vector<TVStepDevice *> devices = StepDevices();
        // A pass comes at once when a device returns a send (its doorbell),
        // so what the modem answered is on record within moments, not at
        // the next periodic pass.
        m_deviceStep->RecordFinishedSends(devices);
        if (IsDue(m_lastDeviceStep, m_options.deviceStepPeriod)) {
            m_deviceStep->Step(devices, GetState(), int(m_deviceIds.size()),
                               ServicesDatabase().GetConnectionString());
            m_lastDeviceStep = TVTimeStamp::Now(*m_options.clock);
        } else {
            m_deviceStep->StepFinishedBatches(devices, GetState(), int(m_deviceIds.size()));
        }
        if (IsDue(m_lastWithoutDeviceCheck, m_options.withoutDeviceCheckPeriod)) {
            m_deviceStep->ReportMessagesWithoutDevice();
            m_lastWithoutDeviceCheck = TVTimeStamp::Now(*m_options.clock);
        }
        m_deviceStep->ApplyRemoteCommands(devices);
    });
}

bool TVCorvaneA::EnsureConnected()
{
    const int attemptsBefore = m_connection->GetAttemptCount();
    if (m_connection->KeepConnected()) {
        m_tasks->DatabaseClaimed();
        if (!m_deviceTable) {
            BindAdapters();
            ReportSchemaNotes();
        }
        m_lastConnectError.clear();
        return true;
    }
    // The adapters hold statements of the connection that went away: the
    // next connection gets fresh ones.
    if (m_deviceTable) {
        m_deviceStep->Unbind();
        m_deviceTable.reset();
    }
    if (m_state != esDBDisconnected) {
        m_state = esDBDisconnected;
        PostLogEvent(kEventEngineDisconnectedDatabase, QString());
    }
    // A database that stays unreachable is reported once, and again only
    // when the reason changes; the attempts go on every 2 s.
    const TVDBError &error = m_connection->GetLastError();
    const QString reason = error.text;
    if (m_connection->GetAttemptCount() != attemptsBefore && reason != m_lastConnectError) {
        m_lastConnectError = reason;
        const int code = error.kind == TVDBErrorKind::Refused ? kEventDatabaseNoRight : kEventDatabaseConnectFailed;
        PostLogEvent(code, reason);
        // The owner (the desktop window) shows why its engine waits; the
        // log file alone would leave it saying only that it connects.
        if (m_ownerMailbox) {
            auto event = std::make_unique<TVGSMServerLogEvent>();
            event->SetEvent(m_settings->GetProductTitle(), code, reason, kEngineLogPortName);
            m_ownerMailbox->AddResult(std::move(event));
        }
    }
    return false;
}

void TVCorvaneA::ReportSchemaNotes()
{
    // The gateway works without them (an index of the message views and
    // searches, ENGINECLAIM), so the connection goes on; but without a word
    // nobody would learn why searches read whole tables. Each is tried again
    // at every connection, so a connection made once with the right to add
    // it (the tables' owner) ends it.
    const QStringList &steps = m_connection->GetSkippedSchemaSteps();
    const QStringList &notes = m_connection->GetSchemaNotes();
    for (qsizetype i = 0; i < steps.size() && i < notes.size(); ++i) {
        if (m_missingSchemaSteps.contains(steps[i]))
            continue;
        m_missingSchemaSteps << steps[i];
        PostLogEvent(kEventSchemaAdditionSkipped,
                     notes[i] + QStringLiteral("; it is tried again at every connection and made by one whose user "
                                               "may alter the tables"));
    }
    for (auto it = m_missingSchemaSteps.begin(); it != m_missingSchemaSteps.end();) {
        if (steps.contains(*it)) {
            ++it;
            continue;
        }
        PostLogEvent(kEventSchemaAdditionSkipped, QStringLiteral("The database has its %1 now").arg(*it));
        it = m_missingSchemaSteps.erase(it);
    }
}

void TVCorvaneA::BindAdapters()
{
    const QSqlDatabase db = m_connection->GetConnection().Database();
    m_deviceTable = std::make_unique<TVDBItemList_SMSServiceSettings>();
    m_deviceTable->SetConnection(db);
    m_deviceTable->SetKeyFieldName(TVDBItemList_SMSServiceSettings::RowIdColumn());
    m_deviceTable->SetIndexFieldNames(QStringLiteral("DEVICECODE"));
    m_deviceStep->Bind(db);
}

void TVCorvaneA::CloseConnection(bool lost)
{
    std::optional<TVLostConnectionCleanup> quietly;
    if (lost)
        quietly.emplace();
    // The adapters keep prepared statements of the connection: free them first.
    m_deviceStep->Unbind();
    m_deviceTable.reset();
    m_connection->Close();
}

void TVCorvaneA::ExchangeWithOwner()
{
    TVItemList_GSMObject toOwner;
    TVItemList_GSMObject fromOwner;
    m_engineMailbox->TakeAllResults(toOwner);
    if (m_ownerMailbox) {
        m_ownerMailbox->TakeAllRequests(fromOwner);
        m_ownerMailbox->AddResults(toOwner);
    }
    m_engineMailbox->AddRequests(fromOwner);
}

// ---------------------------------------------------------------- devices

void TVCorvaneA::SynchroniseDevices()
{
    QStringList ids;
    if (!m_deviceTable->GetKeys(ids)) {
        // Most likely the connection is gone; a fresh one is made. An unread
        // list says nothing about the devices: stopping them would restart
        // every modem and cut off the sends on their way to the network.
        // They run on, and the first list read after the reconnection
        // decides which stay.
        CloseConnection(!m_connection->GetConnection().Ping());
        return;
    }
    const int maxDevices = m_settings->GetMaxDeviceCount();
    if (maxDevices > 0)
        while (ids.size() > maxDevices)
            ids.removeLast();
    m_deviceIds = ids;
    StopRemovedServiceThreads(m_deviceIds);
    StartServiceThreads(m_deviceIds);
}

void TVCorvaneA::StopRemovedServiceThreads(const QStringList &ids)
{
    // Looked up by set: 64 devices against 64 ids every 2 s.
    const QSet<QString> wanted(ids.begin(), ids.end());
    std::vector<std::unique_ptr<TVSupervisedDevice>> removed;
    for (auto it = m_devices.begin(); it != m_devices.end();) {
        if (wanted.contains((*it)->GetRowId())) {
            ++it;
            continue;
        }
        removed.push_back(std::move(*it));
        it = m_devices.erase(it);
    }
    StopDevices(std::move(removed));
}

void TVCorvaneA::StopDevices(std::vector<std::unique_ptr<TVSupervisedDevice>> devices)
{
    // All at once, so that their devices close in parallel.
    for (auto &device : devices) {
        device->SetRunRequest(rcStop);
        device->Supervisor().Terminate();
    }
    // A device waits out its modem's answer to a PDU still out (up to its
    // stop grace). Meanwhile the sends the others answered are recorded at
    // once, not after the slowest device: a kill during the wait then finds
    // them on record.
    constexpr std::chrono::milliseconds kSlice{20};
    while (!devices.empty()) {
        for (auto it = devices.begin(); it != devices.end();) {
            TVSupervisedDevice &device = **it;
            if (!device.Supervisor().WaitFor(std::chrono::milliseconds(0))) {
                m_deviceStep->RecordFinishedSends({&device});
                ++it;
                continue;
            }
            TVItemList_GSMObject results;
            device.GetContainer().TakeAllResults(results);
            m_deviceStep->TakeOverResultsOfRemovedDevice(results);
            it = devices.erase(it);
        }
        if (!devices.empty())
            devices.front()->Supervisor().WaitFor(kSlice);
    }
}

void TVCorvaneA::StartServiceThreads(const QStringList &ids)
{
    QSet<QString> running;
    for (const auto &device : m_devices)
        running.insert(device->GetRowId());
    for (const QString &id : ids) {
        if (running.contains(id) || !m_deviceTable)
            continue;
        auto status = std::make_unique<TVSMSServiceStatus>();
        status->SetID(id);
        // A row that cannot be read now is tried again at the next
        // synchronisation; a supervisor started on default settings would
        // keep them, since only new ids get one.
        if (!m_deviceTable->Load(&status->GetSettings()))
            continue;
        // A device that gets ready is served by the next pass, which its
        // start brings at once, not by the next step.
        GSMServiceThreadOptions supervisor = m_options.supervisor;
        supervisor.onStarted = [this] { Wake(); };
        auto device = std::make_unique<TVSupervisedDevice>(
            std::make_unique<TVGSMServiceThread>(std::move(status), supervisor));
        // A finished send or an accepted part wakes the engine, so it is
        // recorded now and a device at the end of its batch gets the next.
        device->GetContainer().SetResultWaker(this, [this](int kind) {
            if (kind == gokSendCommand || kind == gokSentPart)
                Wake();
        });
        m_devices.push_back(std::move(device));
        running.insert(id);
    }
}

void TVCorvaneA::ShutDownDevices()
{
    // With every id gone, every supervisor stops; their finished sends are
    // recorded while the connection is still there.
    StopRemovedServiceThreads(QStringList());
    m_deviceStep->RecordUnrecordedAgain();
}

void TVCorvaneA::SynchroniseTasks()
{
    m_tasks->SynchroniseIntervalTasks(m_connection->GetConnection().Database());
}
