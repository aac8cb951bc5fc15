#include "desktop/main/heartbeat/heartbeat.h"

#include "core/mailbox/gsmobjectcontainer.h"
#include "desktop/main/events/explorer_nodes.h"
#include "desktop/main/events/folder_count_worker.h"
#include "desktop/main/heartbeat/heartbeat_views.h"
#include "desktop/main/heartbeat/refresh_plan.h"
#include "desktop/main/heartbeat/status_bar_text.h"
#include "desktop/main/link/corvane_tcpclient.h"
#include "desktop/main/window_context.h"
#include "store/dbitemlist_smsservicesettings.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMainWindow>
#include <QStandardPaths>
#include <QStatusBar>

#include <exception>

namespace {

// The controls that need the database, by the names the window's areas
// give them. A tool button's command is an action named "action" + the
// command; the others are widgets of that name.
const char *const kDataControls[] = {
    "TreeViewObjectExplorer",       "TabSheetObjectExplorer",     "PageControlMain",
    "ToolButtonSMSCreate",          "ToolButtonExchangeSMS",      "GroupBoxCommPortSettings",
    "ToolButtonContactNew",         "ToolButtonNewContactGroup",  "ToolButtonSingleDevice_Connect",
    "ButtonSingleDevice_AddOrEdit", "ComboBoxSMSServiceSettings_COMPort", "ButtonSearchSupportedDevice",
    "CheckListBoxSearchSMSSMSFolder", "ButtonSearch",             "ToolButtonGSMServiceStop",
    "ToolButtonGSMServiceStart",    "ToolButtonGSMServiceEdit",   "ToolButtonGSMServiceAdd",
    "ToolButtonGSMServiceRemove",
};

// The device commands, which wait for the database too.
const char *const kDeviceCommands[] = {
    "ToolButtonGSMServiceStart", "ToolButtonGSMServiceStop",   "ToolButtonGSMDeviceInfo",
    "ToolButtonGSMServiceAdd",   "ToolButtonGSMServiceEdit",   "ToolButtonGSMServiceRemove",
};

void SetControlEnabled(QWidget &window, const QString &name, bool enable)
{
    QString command = name;
    if (command.startsWith(QStringLiteral("ToolButton")))
        command = command.mid(10);
    else if (command.startsWith(QStringLiteral("Button")))
        command = command.mid(6);
    const QList<QAction *> actions = window.findChildren<QAction *>(QStringLiteral("action") + command);
    for (QAction *action : actions)
        action->setEnabled(enable);
    if (!actions.isEmpty())
        return;
    for (QWidget *widget : window.findChildren<QWidget *>(name))
        widget->setEnabled(enable);
}

// The engine inside the desktop program runs on the program's own settings
// file; a log file named without a folder goes into the user's data folder,
// never into whatever folder the program was started from.
std::unique_ptr<TVProgramSettings_Vantrel20> DesktopSettings()
{
    auto settings = std::make_unique<TVProgramSettings_Vantrel20>();
    settings->SetScope(TVSettingsScope::User);
    settings->LoadFromLocalMachine();
    TVCorvaneSettings_Server &server = settings->GetServerSettings();
    QString log = server.GetLogFileName();
    if (log.isEmpty())
        log = settings->GetDefaultLogFileName();
    if (QFileInfo(log).isRelative()) {
        const QString folder =
            QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/quelvo");
        QDir().mkpath(folder);
        server.SetLogFileName(folder + QLatin1Char('/') + log);
    }
    return settings;
}

} // namespace

TVHeartbeat::TVHeartbeat(TVWindowContext &window, const TVClock &clock, const TVHeartbeatOptions &options)
    : QObject(&window.GetMainWindow()), m_window(window), m_clock(clock), m_options(options), m_stopwatches(clock)
{
    setObjectName(QStringLiteral("Heartbeat"));
    // Until the engine reports, the window's snapshot is as old as the window.
    m_snapshot.SetTimeStamp(clock.WallNow());
    TVWindowConnection::Options connection = options.connection;
    connection.clock = &clock;
    m_connection = std::make_unique<TVWindowConnection>(
        window.GetConnection(), window.GetSettings(), [this] { return ReportedConnectionString(); }, connection, this);
    m_connection->SetAfterConnect([this] {
        if (m_views)
            m_views->DetectSQLDialect();
    });
    m_engine = std::make_unique<TVEngineRunner>(
        window.GetMailbox(), options.engineSettings ? options.engineSettings : TVEngineRunner::SettingsFactory(DesktopSettings),
        options.engine, this);
    m_counter = new TVFolderCountWorker(this);
    connect(m_counter, &TVFolderCountWorker::Counted, this, [this](const std::optional<TVFolderCounts> &counts) {
        // A count that failed, or that comes after the connection went,
        // changes nothing.
        if (counts && m_connection->IsConnected())
            ShowCounts(counts);
    });
    QMainWindow &mainWindow = window.GetMainWindow();
    m_statusPanel = new QLabel(&mainWindow);
    m_statusPanel->setObjectName(QStringLiteral("StatusBarPanel0"));
    mainWindow.statusBar()->addWidget(m_statusPanel, 1);
    // Long reasons are cut in the bar (the window keeps its width) and
    // shown whole in the panel's tool tip.
    m_reasonPanel = new QLabel(&mainWindow);
    m_reasonPanel->setObjectName(QStringLiteral("StatusBarPanelReason"));
    m_reasonPanel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_reasonPanel->hide();
    mainWindow.statusBar()->addWidget(m_reasonPanel, 3);
    m_enginePanel = new QLabel(&mainWindow);
    m_enginePanel->setObjectName(QStringLiteral("StatusBarPanelEngine"));
    mainWindow.statusBar()->addPermanentWidget(m_enginePanel);
    m_timer.setInterval(options.period);
    connect(&m_timer, &QTimer::timeout, this, &TVHeartbeat::Tick);
}

TVHeartbeat::~TVHeartbeat() { Shutdown(); }

void TVHeartbeat::RequestEngineRestart() { m_stopwatches.Get(RefreshStopwatch::EngineRestart).Mark(); }

void TVHeartbeat::RequestListRefresh(int kind) { m_stopwatches.Get(RefreshStopwatches::ForRefreshKind(kind)).Mark(); }

void TVHeartbeat::Start(TVEventPumpView &view, TVExplorerNodes &nodes)
{
    m_nodes = &nodes;
    m_pump = std::make_unique<TVEventPump>(view, m_stopwatches, m_snapshot, m_clock);
    m_started = true;
    RequestEngineRestart();
    Tick();
    if (m_options.runTimer)
        m_timer.start();
}

void TVHeartbeat::Shutdown()
{
    m_timer.stop();
    m_started = false;
    m_startPending = false;
    m_engine->Stop();
    m_link.reset();
    m_engine->WaitRetired();
    m_connection->Disconnect();
}

bool TVHeartbeat::IsServiceMode() const { return m_window.GetSettings().GetWindowsServiceMode(); }

std::optional<QString> TVHeartbeat::ReportedConnectionString() const
{
    if (!m_pump || !m_pump->HasReported())
        return std::nullopt;
    return m_snapshot.GetDBConnectionString();
}

QString TVHeartbeat::GetStatusText() const { return m_statusPanel->text(); }

QString TVHeartbeat::GetEngineStatusText() const { return m_enginePanel->text(); }

QString TVHeartbeat::GetWaitReasonText() const { return m_reasonPanel->text(); }

TVHeartbeat::Reason TVHeartbeat::WaitReason() const
{
    if (m_connection->IsConnected())
        return {};
    const QString settingsFile = TVSettingsLocation::PathForWriting(TVSettingsScope::User);
    if (m_connection->IsReportMasked())
        return {TVStatusBarText::MaskedPassword(settingsFile), true};
    // An engine that reported its database since is past its problem.
    if (!IsServiceMode() && m_pump && !m_pump->HasReported() && !m_pump->GetEngineProblem().isEmpty())
        return {TVStatusBarText::EngineProblem(m_pump->GetEngineProblem(), settingsFile), true};
    if (m_connection->HasFailedAttempt())
        return {TVStatusBarText::DatabaseProblem(m_connection->GetLastError().text), false};
    return {};
}

void TVHeartbeat::Tick()
{
    if (!m_started)
        return;
    try {
        if (m_link)
            m_link->Tick();
        TVPinTimer &restart = m_stopwatches.Get(RefreshStopwatch::EngineRestart);
        if (restart.IsPinned() && !m_startPending) {
            restart.Start();
            StopEngine();
            m_startPending = true;
        }
        if (m_startPending && !m_engine->IsRetiring()) {
            m_startPending = false;
            // What the old engine left on its way out is no longer current.
            m_window.GetMailbox().ClearResults();
            StartEngine();
            m_connection->Resume();
        }
        m_connection->KeepConnected();

        if (m_views)
            m_views->CaptionHiddenQueuePage();

        CheckConnection();
        if (!m_connection->IsConnected())
            for (const char *name : kDeviceCommands)
                SetControlEnabled(m_window.GetMainWindow(), QString::fromLatin1(name), false);
        RefreshDueViews();
        UpdateStatusBar();
        m_pump->Pump(m_window.GetMailbox(), PumpContext());
        UpdateEnginePanel();
    } catch (const std::exception &) {
        // The next tick starts afresh.
    }
    ++m_ticks;
}

void TVHeartbeat::StopEngine()
{
    m_engine->Stop();
    m_link.reset();
    TVGSMObjectContainer &mailbox = m_window.GetMailbox();
    mailbox.ClearRequests();
    mailbox.ClearResults();
    m_window.GetSettings().LoadFromLocalMachine();
    EnableDataControls(false);
    // No report and no device of the old engine stays, and the window lets
    // go of its database until the new engine reports one.
    m_pump->Reset();
    m_connection->Disconnect(true);
}

void TVHeartbeat::StartEngine()
{
    TVProgramSettings_Vantrel20 &settings = m_window.GetSettings();
    // In service mode the daemon runs the engine; the link client stands in
    // for it on the window's mailbox.
    if (IsServiceMode())
        m_link = std::make_unique<TVCorvane_TCPClient>(
            m_window.GetMailbox(), TVLinkClientSettings::FromProgramSettings(settings), nullptr, m_clock);
    else
        m_engine->Start();
    settings.LoadFromLocalMachine();
    // The connection opens again with the database the new engine reports.
    m_connection->Disconnect(true);
    const QString caption = settings.GetProductTitle() + QLatin1Char(' ') + settings.GetVersionText();
    m_window.GetMainWindow().setWindowTitle(caption);
}

void TVHeartbeat::CheckConnection()
{
    if (!m_connection->IsConnected())
        return;
    if (m_connection->TakeConnectedAnew()) {
        EnableDataControls(true);
        if (m_views)
            m_views->OpenViews();
        UpdateFolderCounters();
    }
    // Reading the device table every tick tells whether the database is
    // still usable; when it is not, the connection opens anew.
    TVDBItemList_SMSServiceSettings devices;
    devices.SetConnection(m_window.GetConnection().Database());
    QStringList codes;
    if (!devices.GetKeys(codes)) {
        m_connection->Disconnect();
        EnableDataControls(false);
        return;
    }
    // A report that names no database (the daemon's greeting, before the
    // login) gives nothing to move to: the window keeps the one it has
    // instead of restarting its link and closing every view.
    const QString wanted = WantedConnectionString(m_window.GetSettings().GetDBSnapshot(), ReportedConnectionString());
    if (!wanted.isEmpty() && wanted != m_connection->GetConnectionString())
        RequestEngineRestart();
}

void TVHeartbeat::RefreshDueViews()
{
    if (!m_connection->IsConnected()) {
        UpdateFolderCounters();
        return;
    }
    const TVRefreshPlan plan = TVRefreshPlan::Due(m_stopwatches);
    if (m_views) {
        if (plan.messageLists)
            m_views->ReloadMessageViews();
        if (plan.contacts)
            m_views->RequeryContacts();
        if (plan.groups)
            m_views->RequeryGroups();
        if (plan.tasks)
            m_views->RequeryTasks();
    }
    plan.MarkDone(m_stopwatches);
    if (plan.messageLists) {
        if (m_views)
            m_views->RequerySearch();
        UpdateFolderCounters();
    }
}

void TVHeartbeat::UpdateFolderCounters()
{
    if (m_connection->IsConnected())
        m_counter->Request(m_connection->GetAppliedDatabase());
    else
        ShowCounts(std::nullopt);
}

void TVHeartbeat::ShowCounts(const std::optional<TVFolderCounts> &counts)
{
    const TVFolderCounterDisplay display = m_counterLogic.Apply(counts);
    if (m_nodes)
        for (int i = 0; i < TVFolderCounterDisplay::kNodeCount; ++i)
            m_nodes->SetNodeText(TVFolderCounterDisplay::kFirstNode + i, display.nodeTexts[std::size_t(i)]);
    Notify(display);
}

void TVHeartbeat::Notify(const TVFolderCounterDisplay &display)
{
    if (!display.newSms && !display.newStatusReport)
        return;
    const TVProgramSettings_Vantrel20 &settings = m_window.GetSettings();
    if (settings.GetEnableVisualNotification())
        m_window.ShowBalloon(settings.GetProductTitle(), display.NotificationText());
    if (settings.GetEnableSoundlNotification())
        m_window.PlaySound(settings.GetSoundNotificationMediaFile());
}

void TVHeartbeat::EnableDataControls(bool enable)
{
    for (const char *name : kDataControls)
        SetControlEnabled(m_window.GetMainWindow(), QString::fromLatin1(name), enable);
    emit DataControlsChanged(enable);
}

void TVHeartbeat::UpdateStatusBar()
{
    const bool waitingForService = IsServiceMode() && !ReportedConnectionString() &&
                                   m_window.GetSettings().GetDBSnapshot().clientConnectMode == 0;
    m_statusPanel->setText(TVStatusBarText::Next(m_statusPanel->text(), m_connection->IsConnected(), waitingForService));
    const Reason reason = WaitReason();
    if (m_reasonPanel->text() != reason.text) {
        m_reasonPanel->setText(reason.text);
        m_reasonPanel->setToolTip(reason.text);
        m_reasonPanel->setVisible(!reason.text.isEmpty());
    }
    // The engine's node explains what keeps the engine (or the daemon's
    // report) from the database; the window's own failures stay in the bar.
    if (m_nodes)
        m_nodes->SetEngineNote(reason.aboutEngine ? reason.text : QString());
}

void TVHeartbeat::UpdateEnginePanel()
{
    if (!m_nodes)
        return;
    std::optional<LinkClientState> link;
    QString address;
    if (IsServiceMode()) {
        link = m_link ? m_link->GetState() : lcDisconnected;
        const TVEventPumpContext context = PumpContext();
        address = context.linkHost + u':' + QString::number(context.linkPort);
    }
    m_enginePanel->setText(
        TVStatusBarText::Engine(m_nodes->GetNodeText(TVExplorerNodes::kEngineNode), link, address));
}

TVEventPumpContext TVHeartbeat::PumpContext() const
{
    TVEventPumpContext context;
    const TVProgramSettings_Vantrel20 &settings = m_window.GetSettings();
    context.serviceMode = IsServiceMode();
    context.linkHost = settings.GetClientSettings().GetSMSServerHost();
    context.linkPort = settings.GetClientSettings().GetSMSServerPort();
    return context;
}
