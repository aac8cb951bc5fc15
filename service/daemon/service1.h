#pragma once

#include "core/file_lock.h"
#include "service/daemon/daemon_log.h"
#include "service/link/tcp_server.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class TVDaemonEngine;
struct TVDaemonSettings;

// The daemon around the link server: names it after the version, reads the
// settings it starts with, creates the link server (and with it the running
// engine) and frees it again on stop. Lives on the main thread.
//
// One daemon per settings file: the file is locked while the daemon runs.
// One engine per database: the engine claims its database on its own
// connection; a daemon whose engine is refused before it ever held the
// claim ends (another one works there).
class TService1 {
public:
    // Event codes of the daemon's own lines in the log.
    static constexpr int EventStarting = 101;  // "Service Starting"
    static constexpr int EventStarted = 102;   // "Service Started"
    static constexpr int EventStopping = 103;  // "Service Stopping"
    static constexpr int EventStopped = 104;   // "Service Stopped"
    // A request the daemon refused (settings it cannot take on SIGHUP).
    static constexpr int EventError = 1302;    // "TCP Service Error Event"

    TService1();
    TService1(const TService1 &) = delete;
    TService1 &operator=(const TService1 &) = delete;
    ~TService1();

    // "QUELVO258" and "Quelvo 2.5.8".
    const QString &GetServiceName() const { return m_serviceName; }
    const QString &GetDisplayName() const { return m_displayName; }
    const QString &GetVersionText() const { return m_versionText; }

    // Reads the settings file, locks it, opens the log and creates the link
    // server, which starts the engine. False with errorText when the daemon
    // cannot run with these settings.
    bool ServiceStart(QString &errorText);
    // SIGHUP: reads the settings file again and, when they can be used,
    // restarts in order: the engine (and the link) stop as on a stop, then
    // start with the new settings. Settings that cannot be used are logged
    // and the running engine is left alone (false, with errorText).
    bool ServiceReload(QString &errorText);
    // Frees the link server (the engine stops in its own order first) and
    // logs the stop. A second call does nothing.
    void ServiceStop(const QString &reason);

    // Called on the main thread when the daemon must end: its engine was
    // refused the database before it ever held it.
    void SetFatalHandler(std::function<void(int exitCode, const QString &reason)> handler)
    {
        m_fatal = std::move(handler);
    }

    TVCorvane_TCPServer *GetLinkServer() const { return m_linkServer.get(); }
    TVDaemonLog &GetLog() { return m_log; }

private:
    bool LockSettingsFile(const QString &fileName, QString &errorText);
    void OpenLog(const QString &fileName);
    // Opens the log of the settings, logs the start (how: "" or " reloaded")
    // and creates the link server with its engine.
    void StartLinkServer(TVDaemonSettings &settings, const QString &how);
    void OnClaim(int generation, bool held, const QString &refusal);
    void FreeLinkServer();

    QString m_serviceName;
    QString m_displayName;
    QString m_versionText;
    TVDaemonLog m_log;
    TVFileLock m_settingsLock;
    // Lets the engine's threads hand calls to the main thread.
    QObject m_context;
    std::unique_ptr<TVCorvane_TCPServer> m_linkServer;
    TVDaemonEngine *m_engine = nullptr;  // owned by the link server
    std::function<void(int exitCode, const QString &reason)> m_fatal;
    // Counts the engines this daemon made, so a late report of an engine
    // already stopped is recognised.
    int m_generation = 0;
    bool m_claimHeld = false;
    bool m_failed = false;
    bool m_started = false;
};
