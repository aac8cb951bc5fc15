#pragma once

#include "core/mailbox/gsmobjectcontainer.h"
#include "service/link/link_settings.h"
#include "service/link/login_throttle.h"

#include <QByteArray>
#include <QObject>
#include <QTcpServer>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

class TVCorvaneMonitor;
class TVServerClientConnection;
struct TVLinkDeviceCommand;

// The engine as its owner holds it: running from the moment its factory
// made it; destroying the handle stops the engine and waits until it has
// finished (devices, tasks, log writer, database connection).
class TVHostedEngine {
public:
    virtual ~TVHostedEngine() = default;
};

// Makes the engine on the owner's mailbox; the mailbox outlives it. May
// return null (no engine: nothing reports, commands wait in the mailbox).
using TVEngineFactory = std::function<std::unique_ptr<TVHostedEngine>(TVGSMObjectContainer &mailbox)>;

// The daemon's side of the service link, and the owner of the engine. All of
// it runs on the thread that made it (the daemon's main thread): the
// listening socket, a 5-second timer that (re)opens the port and takes the
// engine's results, and one connection object per client, each on a timer of
// its own.
//
// One host cannot lock the others out or guess the password at speed: it
// gets at most MaxConnectionsPerAddress connections, a connection that does
// not log in is dropped within seconds (TVLinkSession), every failed login
// is logged with the client's address (never what it sent), and an address
// that keeps failing waits for each verdict (TVLoginThrottle).
class TVCorvane_TCPServer : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds TimerPeriod{5000};
    // Connections beyond this are closed as soon as they are accepted.
    static constexpr int MaxConnections = 256;
    // The same for the connections of one client address.
    static constexpr int MaxConnectionsPerAddress = 16;

    using LogHook = std::function<void(int code, const QString &message)>;

    // clock: the login throttle's (tests step a manual one).
    TVCorvane_TCPServer(const TVSMSGatewayDataLinkSettings &settings, const QByteArray &versionText,
                        const TVEngineFactory &engineFactory, LogHook log = {}, QObject *parent = nullptr,
                        const TVClock &clock = TVClock::System());
    // Timer off, port closed, clients cut, engine stopped, mailbox freed.
    ~TVCorvane_TCPServer() override;

    // Every 5 s: listen when not yet listening, then take the engine's results.
    void TimerTick();
    void EnsureListening();
    void DrainEngineObjects();

    bool IsListening() const { return m_server.isListening(); }
    int GetConnectionCount() const { return static_cast<int>(m_connections.size()); }
    int GetConnectionCount(const QString &address) const { return m_perAddress.value(address); }
    // The status message of the latest snapshot; empty before the first.
    QByteArray GetServerStatusText() const;
    TVGSMObjectContainer &GetMailbox() { return *m_mailbox; }

private:
    void StartListening();
    void AcceptConnections();
    void PostDeviceCommand(const TVLinkDeviceCommand &command);
    void DropConnection(TVServerClientConnection *connection);
    void LoginFailed(const QString &address);
    void FreeEngine();

    TVSMSGatewayDataLinkSettings m_settings;
    QByteArray m_versionText;
    LogHook m_log;
    std::unique_ptr<TVGSMObjectContainer> m_mailbox;
    std::unique_ptr<TVHostedEngine> m_engine;
    // The latest snapshot and the status message built from it.
    std::unique_ptr<TVCorvaneMonitor> m_monitor;
    QTcpServer m_server;
    std::vector<TVServerClientConnection *> m_connections;  // children of this object
    QHash<QString, int> m_perAddress;
    QString m_addressCapReported;  // the address last refused for its count
    TVLoginThrottle m_throttle;
    QTimer m_timer;
    QString m_lastListenError;
    bool m_capReported = false;
};
