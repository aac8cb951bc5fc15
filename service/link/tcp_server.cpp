/*
 * Runs the daemon's listening side of the service link and owns the engine and the mailbox it was
 * built on. A repeating timer drives two jobs: reopening the port while it is not listening, and
 * pulling the engine's results out of the mailbox so that the newest monitor snapshot becomes the
 * cached status text. Accepted sockets are checked against a total cap and a per-address cap, then
 * wrapped in connection objects whose hooks call back here for status text, device commands and
 * login throttling. AcceptConnections and DropConnection keep m_connections and m_perAddress in
 * step, and the destructor cuts every client before it frees the engine and then the mailbox.
 */
#include "service/link/tcp_server.h"

#include "core/event_codes.h"
#include "core/status/corvanemonitor.h"
#include "core/status/remotecontrolcommand.h"
#include "core/link/link_messages.h"
#include "service/link/server_client_connection.h"
#include "service/link/status_message.h"

#include <QTcpSocket>

#include <algorithm>

namespace {
// Event codes of the link server's lines in the log.
}  // namespace

TVCorvane_TCPServer::TVCorvane_TCPServer(const TVSMSGatewayDataLinkSettings &settings, const QByteArray &versionText,
                                         const TVEngineFactory &engineFactory, LogHook log, QObject *parent,
                                         const TVClock &clock)
    : QObject(parent), m_settings(settings), m_versionText(versionText), m_log(std::move(log)),
      m_mailbox(std::make_unique<TVGSMObjectContainer>()), m_monitor(std::make_unique<TVCorvaneMonitor>()),
      m_throttle(clock)
{
    // With an empty factory no engine is made, but the mailbox still exists, so PostDeviceCommand
    // keeps queuing requests into it.
    if (engineFactory)
        m_engine = engineFactory(*m_mailbox);
    // Clients that connect together (a desktop fleet after a network
    // outage) must not wait out the kernel's SYN retries.
    m_server.setListenBacklogSize(MaxConnections);
    // One newConnection signal can stand for several queued sockets, so AcceptConnections drains
    // them all.
    connect(&m_server, &QTcpServer::newConnection, this, &TVCorvane_TCPServer::AcceptConnections);
    m_timer.setInterval(TimerPeriod);
    connect(&m_timer, &QTimer::timeout, this, &TVCorvane_TCPServer::TimerTick);
    // The first listen attempt comes with the first timeout, one TimerPeriod after construction,
    // unless a caller runs EnsureListening sooner.
    m_timer.start();
}

TVCorvane_TCPServer::~TVCorvane_TCPServer()
{
    m_timer.stop();
    m_server.close();
    // Copy first: aborting a connection makes it report itself finished.
    const std::vector<TVServerClientConnection *> connections = m_connections;
    for (TVServerClientConnection *connection : connections) {
        // Detaching first keeps Abort's Finished signal from reaching DropConnection, which would
        // erase the connection and deleteLater it while it is being deleted right below.
        connection->disconnect(this);
        connection->Abort();
        delete connection;
    }
    m_connections.clear();
    m_perAddress.clear();
    // By now no connection is left whose hooks could post a command into the mailbox that
    // FreeEngine releases.
    FreeEngine();
}

void TVCorvane_TCPServer::TimerTick()
{
    // Listening is retried on every tick, whether or not the engine produced anything.
    EnsureListening();
    DrainEngineObjects();
}

void TVCorvane_TCPServer::EnsureListening()
{
    if (!m_server.isListening())
        StartListening();
}

void TVCorvane_TCPServer::StartListening()
{
    QHostAddress address;
    QString error;
    // The checks stop at the first error, and only a valid address with a port in 1..65535 reaches
    // listen(), so the quint16 cast cannot wrap; for example, port 70000 gives "70000 is not a TCP
    // port".
    if (!m_settings.GetListenAddress(address)) {
        error = QStringLiteral("\"%1\" is not an IP address").arg(m_settings.GetAddressText());
    } else if (m_settings.GetPort() <= 0 || m_settings.GetPort() > 65535) {
        error = QStringLiteral("%1 is not a TCP port").arg(m_settings.GetPort());
    } else if (!m_server.listen(address, static_cast<quint16>(m_settings.GetPort()))) {
        error = m_server.errorString();
    }
    const QString where = QStringLiteral("port %1 on %2").arg(m_settings.GetPort()).arg(m_settings.DescribeListenAddress());
    if (error.isEmpty()) {
        // Forgetting the last error lets the same failure be logged again if the port is lost
        // after this successful start.
        m_lastListenError.clear();
        if (m_log)
            m_log(kEventTcpStarted, QStringLiteral("listening on ") + where);
        return;
    }
    // The next tick tries again; say so once, not every 5 s.
    if (error != m_lastListenError && m_log)
        m_log(kEventTcpCannotStart, where + QStringLiteral(": ") + error + QStringLiteral("; trying again every 5 s"));
    // The next failing tick stays silent while the error text is unchanged, and a different text
    // is logged anew.
    m_lastListenError = error;
}

void TVCorvane_TCPServer::AcceptConnections()
{
    // nextPendingConnection returns null once the queue is empty, which ends the loop.
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        if (GetConnectionCount() >= MaxConnections) {
            // Said once per crowd, not once per refused client.
            if (!m_capReported && m_log)
                m_log(kEventTcpError, QStringLiteral("connection from %1 refused: %2 clients already connected")
                                                .arg(socket->peerAddress().toString())
                                                .arg(MaxConnections));
            // The flag stays set until a connection is accepted under the cap, so a burst of
            // refusals logs only its first.
            m_capReported = true;
            socket->abort();
            // deleteLater frees the refused socket once control is back in the event loop.
            socket->deleteLater();
            continue;
        }
        // Getting here means the total cap was not hit, so the next crowd is reported again.
        m_capReported = false;
        // DropConnection decrements the count under connection->GetPeerAddress(), so the count
        // falls back to zero only if that gives this same text.
        const QString address = TVServerClientConnection::PeerAddressOf(*socket);
        // value() returns 0 for an unknown address, so a first connection always passes; with 16
        // open from one address, the 17th is refused.
        if (m_perAddress.value(address) >= MaxConnectionsPerAddress) {
            if (m_addressCapReported != address && m_log)
                m_log(kEventTcpError, QStringLiteral("connection from %1 refused: %2 connections from that "
                                                           "address already")
                                                .arg(address)
                                                .arg(MaxConnectionsPerAddress));
            // Only one address is remembered, so refusals that alternate between two addresses are
            // each logged.
            m_addressCapReported = address;
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // An accepted connection from the remembered address means it fell below its cap, so a
        // later refusal is logged again.
        if (m_addressCapReported == address)
            m_addressCapReported.clear();
        TVServerClientConnection::Hooks hooks;
        hooks.statusText = [this] { return GetServerStatusText(); };
        hooks.deviceCommand = [this](const TVLinkDeviceCommand &command) { PostDeviceCommand(command); };
        // The address is captured by value, so each connection's login hooks feed the throttle the
        // peer it was accepted from.
        hooks.loginTurn = [this, address] { return m_throttle.ReserveAttempt(address); };
        hooks.loginFailed = [this, address] { LoginFailed(address); };
        hooks.loggedIn = [this, address] { m_throttle.RecordSuccess(address); };
        // The connection is parented to this server; m_connections only lists it and does not own
        // it.
        auto *connection = new TVServerClientConnection(socket, m_versionText, m_settings.GetPassword(),
                                                        std::move(hooks), this);
        m_connections.push_back(connection);
        ++m_perAddress[address];
        // Finished leads to DropConnection, which undoes the list entry and the per-address count
        // added just above.
        connect(connection, &TVServerClientConnection::Finished, this, &TVCorvane_TCPServer::DropConnection);
    }
}

void TVCorvane_TCPServer::DropConnection(TVServerClientConnection *connection)
{
    const auto it = std::find(m_connections.begin(), m_connections.end(), connection);
    // A connection that is no longer listed, such as one reporting Finished twice, is ignored, so
    // its address is decremented only once.
    if (it == m_connections.end())
        return;
    m_connections.erase(it);
    const QString address = connection->GetPeerAddress();
    // At zero the entry is removed, so m_perAddress holds only addresses with open connections:
    // going from 2 to 1 keeps the entry, going from 1 to 0 removes it.
    if (--m_perAddress[address] <= 0)
        m_perAddress.remove(address);
    // deleteLater, because this runs from the connection's own Finished signal.
    connection->deleteLater();
}

void TVCorvane_TCPServer::LoginFailed(const QString &address)
{
    // The throttle records the failure even without a log hook, so the delays apply either way; a
    // true result adds the delay notice to the line.
    const bool nowDelayed = m_throttle.RecordFailure(address);
    if (!m_log)
        return;
    // What the client sent is never logged: a mistyped password is close
    // to the real one.
    QString message = QStringLiteral("failed login from %1").arg(address);
    if (nowDelayed)
        message += QStringLiteral(": %1 failures within %2 s, each further attempt from there waits %3 s")
                       .arg(TVLoginThrottle::FailuresBeforeDelay)
                       .arg(TVLoginThrottle::FailureWindow.count())
                       .arg(TVLoginThrottle::DelayPerAttempt.count());
    m_log(kEventInvalidPassword, message);
}

void TVCorvane_TCPServer::FreeEngine()
{
    // The engine was made on *m_mailbox and may use it until its handle is destroyed, so the
    // mailbox goes second.
    m_engine.reset();
    m_mailbox.reset();
}

void TVCorvane_TCPServer::DrainEngineObjects()
{
    if (!m_mailbox)
        return;
    TVItemList_GSMObject results;
    // The results are taken into a local list, so every object not used below is discarded with it
    // at return.
    m_mailbox->TakeAllResults(results);
    // Only the newest picture matters to clients, so only it is turned into
    // a status message; trace lines and change notices have no reader here
    // and go with the list.
    for (int i = results.GetCount() - 1; i >= 0; --i) {
        const TVGSMObject *object = results.GetItem(i);
        if (!object || object->GetKind() != gokMonitor)
            continue;
        // An object that reports gokMonitor but is no TVCorvaneMonitor is skipped, and the search
        // goes on to older results.
        const auto *snapshot = dynamic_cast<const TVCorvaneMonitor *>(object);
        if (!snapshot)
            continue;
        // Assign takes the values into m_monitor, which outlives the result list.
        m_monitor->Assign(*snapshot);
        // The message is built once per snapshot and cached, so each client's statusText hook only
        // reads it.
        m_monitor->SetStatusText(TVLinkStatusMessage::Build(*m_monitor));
        return;
    }
}

QByteArray TVCorvane_TCPServer::GetServerStatusText() const { return m_monitor->GetStatusText(); }

void TVCorvane_TCPServer::PostDeviceCommand(const TVLinkDeviceCommand &command)
{
    if (!m_mailbox)
        return;
    // Each client command becomes one remote-control request in the mailbox.
    auto request = std::make_unique<TVGSMCommand_GSMServiceRemoteControl>();
    request->SetCommand(command.command);
    request->SetDeviceCode(command.deviceCode);
    m_mailbox->AddRequest(std::move(request));
}
