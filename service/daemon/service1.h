#pragma once

#include "service/daemon/daemon_log.h"
#include "service/link/tcp_server.h"

#include <QString>

#include <memory>

class TVDaemonEngine;

// The daemon around the link server: names it after the version, reads the
// settings it starts with, creates the link server (and with it the running
// engine) and frees it again on stop. Lives on the main thread.
class TService1 {
public:
    // Event codes of the daemon's own lines in the log.
    static constexpr int EventStarting = 101;  // "Service Starting"
    static constexpr int EventStopping = 103;  // "Service Stopping"
    static constexpr int EventStopped = 104;   // "Service Stopped"
    static constexpr int EventBadPort = 1450;  // "Invalid Port"
    static constexpr int EventWeakPassword = 1451;  // "Invalid Password"

    TService1();
    TService1(const TService1 &) = delete;
    TService1 &operator=(const TService1 &) = delete;
    ~TService1();

    // "QUELVO258" and "Quelvo 2.5.8".
    const QString &GetServiceName() const { return m_serviceName; }
    const QString &GetDisplayName() const { return m_displayName; }
    const QString &GetVersionText() const { return m_versionText; }

    // Reads the settings file, opens the log and creates the link server,
    // which starts the engine. False with errorText when the daemon cannot
    // run with these settings.
    bool ServiceStart(QString &errorText);
    // Frees the link server (the engine stops in its own order first) and
    // logs the stop. A second call does nothing.
    void ServiceStop(const QString &reason);

    TVCorvane_TCPServer *GetLinkServer() const { return m_linkServer.get(); }
    TVDaemonLog &GetLog() { return m_log; }

private:
    void FreeLinkServer();

    QString m_serviceName;
    QString m_displayName;
    QString m_versionText;
    TVDaemonLog m_log;
    std::unique_ptr<TVCorvane_TCPServer> m_linkServer;
    TVDaemonEngine *m_engine = nullptr;  // owned by the link server
    bool m_started = false;
};
