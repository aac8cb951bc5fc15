#pragma once

#include "desktop/main/heartbeat/refresh_stopwatches.h"

#include <QString>

class TVClock;
class TVCorvaneMonitor;
class TVGSMObjectContainer;
class TVItemList_SMSServiceStatus;
class TVSMSServiceStatus;

// What the event pump shows things on: the AT command window, the device
// grid with its commands, the device node of the explorer and the device
// information window. The main window's device page implements it; tests
// use a recording one.
class TVEventPumpView {
public:
    virtual ~TVEventPumpView() = default;

    // The AT command window: shown or not, and for which device.
    virtual bool IsATWindowShown() const = 0;
    virtual QString GetWatchedDeviceCode() const = 0;
    virtual int ATLineCount() const = 0;
    virtual void ClearAT() = 0;
    virtual void AppendAT(const QString &text) = 0;

    // Merges the devices into the grid (an empty list empties it).
    virtual void ShowDevices(const TVItemList_SMSServiceStatus &devices) = 0;
    // The engine reported: Add is enabled, Edit and Remove when it reported
    // at least one device.
    virtual void EnableDeviceEditing(bool haveDevices) = 0;
    // The device the information window follows (empty: none).
    virtual QString GetDeviceInfoCode() const = 0;
    virtual void ShowDeviceInfo(const TVSMSServiceStatus &status) = 0;

    // The device node's picture: the engine reporting, or silent.
    virtual void SetEngineLook(bool stopped) = 0;
    virtual void SetEngineNodeText(const QString &text) = 0;
};

// Where the pump's window stands, read at each pump.
struct TVEventPumpContext {
    bool serviceMode = false;
    // "\Client Services" host and port, shown in the device node in
    // service mode.
    QString linkHost;
    int linkPort = 0;
};

// Takes everything the engine, the link client and the dialogs left in the
// window's mailbox and turns it into what the user sees: AT traces into the
// AT window (only those of the watched device), status snapshots into the
// device grid, the device node and the information window (and newer
// device changes into refresh requests), change notices into refresh
// requests. Whatever it takes it frees. No widgets: the view does the
// showing.
class TVEventPump {
public:
    static constexpr int kMaxATLines = 2000;
    static constexpr int kSilenceMs = 30000;

    TVEventPump(TVEventPumpView &view, RefreshStopwatches &stopwatches, TVCorvaneMonitor &snapshot,
                const TVClock &clock);

    // One pump over the mailbox's whole result queue.
    void Pump(TVGSMObjectContainer &mailbox, const TVEventPumpContext &context);

    // True once a status snapshot that names a database was taken since the
    // last Reset; its connection string is then the snapshot's.
    bool HasReported() const { return m_reported; }
    // Why the engine cannot work on its database, as it logged it (a
    // refused claim, a server that does not answer, a missing schema);
    // empty once it reported a database, and after Reset.
    const QString &GetEngineProblem() const { return m_engineProblem; }
    // Forgets the engine's reports (an engine restart) and its devices.
    void Reset();

    // "[" + date and time + "]" line of an AT trace, then its text.
    static QString ATTraceText(const QDateTime &stamp, const QString &message);
    // "Corvane [Started]", or "Corvane @host:port [Connecting...]".
    static QString EngineNodeText(const TVEventPumpContext &context, const QString &state);
    // "[Started]", "[Starting...]", "[Stopping...]" by engine state, else empty.
    static QString EngineStateText(int engineState);

private:
    // Takes a status snapshot as the window's own and shows it.
    void TakeSnapshot(const TVCorvaneMonitor &monitor);

    TVEventPumpView &m_view;
    RefreshStopwatches &m_stopwatches;
    TVCorvaneMonitor &m_snapshot;
    const TVClock &m_clock;
    bool m_reported = false;
    QString m_engineProblem;
};
