#pragma once

#include "desktop/main/events/event_pump.h"
#include "desktop/main/events/folder_counters.h"
#include "desktop/main/heartbeat/engine_runner.h"
#include "desktop/main/heartbeat/refresh_stopwatches.h"
#include "desktop/main/heartbeat/window_connection.h"
#include "core/status/corvanemonitor.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>

class QLabel;
class TVClock;
class TVCorvane_TCPClient;
class TVExplorerNodes;
class TVFolderCountWorker;
class TVHeartbeatViews;
class TVWindowContext;

// What a test or the program's entry may choose about the heartbeat.
struct TVHeartbeatOptions {
    std::chrono::milliseconds period{500};
    // false: nothing ticks by itself; the caller runs Tick.
    bool runTimer = true;
    TVWindowConnection::Options connection;
    // The in-process engine's periods and helpers.
    TVCorvaneOptions engine;
    // The settings each in-process engine runs on; the desktop program's
    // settings file when empty.
    TVEngineRunner::SettingsFactory engineSettings;
};

// The main window's clockwork, one tick every 500 ms on the main thread:
// starts and stops the gateway engine (in-process, or the link client that
// follows the daemon) when a restart was asked for, keeps the window's
// database connection and checks it, reloads the data views when their
// data changed or grew old, counts the unread messages, updates the status
// bar and finally pumps the window's mailbox. Other areas ask for work only
// by marking its stopwatch; the next tick carries it out. Every failure
// inside a tick is swallowed: the next tick starts afresh.
class TVHeartbeat : public QObject {
    Q_OBJECT
public:
    TVHeartbeat(TVWindowContext &window, const TVClock &clock, const TVHeartbeatOptions &options = {});
    ~TVHeartbeat() override;

    RefreshStopwatches &GetStopwatches() { return m_stopwatches; }
    const RefreshStopwatches &GetStopwatches() const { return m_stopwatches; }

    void RequestEngineRestart();
    void RequestListRefresh(int kind);

    // The end of the window's construction: asks for the first engine
    // start, runs the first tick and starts the timer.
    void Start(TVEventPumpView &view, TVExplorerNodes &nodes);
    // The views to keep current; none until the explorer hands them over.
    void SetViews(TVHeartbeatViews *views) { m_views = views; }
    // One tick.
    void Tick();
    // The window's teardown: the timer stops, the engine (or link client)
    // stops and is waited for, the connection closes.
    void Shutdown();

    // Counts the unread messages (on a worker's connection) and shows them
    // in the explorer; plain folder names without a database.
    void UpdateFolderCounters();
    // Enables or disables, together, the controls that need the database.
    void EnableDataControls(bool enable);

    TVWindowConnection &GetWindowConnection() { return *m_connection; }
    TVEngineRunner &GetEngineRunner() { return *m_engine; }
    // The link client that follows the daemon; none outside service mode.
    TVCorvane_TCPClient *GetLinkClient() const { return m_link.get(); }
    const TVCorvaneMonitor &GetSnapshot() const { return m_snapshot; }
    TVFolderCountWorker &GetFolderCountWorker() { return *m_counter; }
    bool IsServiceMode() const;
    // Panel 0 of the status bar.
    QString GetStatusText() const;
    // The panel beside it: why the window has no database and what to do;
    // empty while it has one or knows no more than that it keeps trying.
    QString GetWaitReasonText() const;
    // The status bar's engine panel: the engine's state and, in service
    // mode, the link's.
    QString GetEngineStatusText() const;
    bool IsTimerActive() const { return m_timer.isActive(); }
    // Ticks completed since the window was built.
    int GetTickCount() const { return m_ticks; }

signals:
    // The controls that need the database were enabled or disabled together;
    // an area whose controls also follow a selection sets them right again.
    void DataControlsChanged(bool enabled);

private:
    void StopEngine();
    void StartEngine();
    void CheckConnection();
    void RefreshDueViews();
    void ShowCounts(const std::optional<TVFolderCounts> &counts);
    void Notify(const TVFolderCounterDisplay &display);
    void UpdateStatusBar();
    void UpdateEnginePanel();
    // Why the window has no database: the text, and whether it is about
    // the engine (or the daemon's report) rather than the window's own
    // connection.
    struct Reason {
        QString text;
        bool aboutEngine = false;
    };
    Reason WaitReason() const;
    TVEventPumpContext PumpContext() const;
    std::optional<QString> ReportedConnectionString() const;

    TVWindowContext &m_window;
    const TVClock &m_clock;
    const TVHeartbeatOptions m_options;
    RefreshStopwatches m_stopwatches;
    // The window's copy of the latest status snapshot.
    TVCorvaneMonitor m_snapshot;
    std::unique_ptr<TVWindowConnection> m_connection;
    std::unique_ptr<TVEngineRunner> m_engine;
    std::unique_ptr<TVCorvane_TCPClient> m_link;
    std::unique_ptr<TVEventPump> m_pump;
    TVFolderCounterLogic m_counterLogic;
    TVFolderCountWorker *m_counter = nullptr; // child
    TVExplorerNodes *m_nodes = nullptr;
    TVHeartbeatViews *m_views = nullptr;
    QLabel *m_statusPanel = nullptr;
    QLabel *m_enginePanel = nullptr;
    QLabel *m_reasonPanel = nullptr;
    QTimer m_timer;
    // An engine restart waits for the old engine to have gone.
    bool m_startPending = false;
    bool m_started = false;
    int m_ticks = 0;
};
