#pragma once

#include "core/pin_timer.h"
#include "desktop/main/link/link_client_state.h"
#include "desktop/main/link/link_status_parser.h"
#include "desktop/main/link/tcp_buffer.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QString>

#include <chrono>
#include <vector>

class TVGSMObjectContainer;

// How a connection attempt or a connection failed, as far as the client
// cares.
enum class TVLinkSocketError { ConnectionRefused, HostNotFound, Other };

// What one tick asks the socket to do.
struct TVLinkClientTick {
    bool connect = false;  // open a new connection (dropping any old one)
    QByteArray send;       // device commands, written in one piece when connected
};

// The desktop side of the service link as a pure state machine: socket
// events and heartbeat ticks in, bytes to send and connection decisions
// out; status snapshots go into the main window's mailbox, where the
// in-process engine would put them, and device commands are taken from it.
// TVCorvane_TCPClient is the socket around it.
//
// A tick acts when more than a second has passed since it last acted (the
// 500 ms heartbeat makes that about every 1.5 s): it connects again when
// no connection is up or under way and more than 10 whole seconds have
// passed since the last attempt (the first tick connects at once), turns
// the complete status blocks received since into snapshots, and takes
// every request of the mailbox, sending start and stop commands (kind 10)
// and freeing them all.
//
// States: lcDisconnected -> (connect) lcConnecting -> (greeting)
// lcPasswordWanted -> (accepted) lcLoggedIn, or -> (refused) lcRefused.
// lcRefused, lcHostNotFound and lcConnectionRefused outlast the hang-up
// that follows them, so the window can say why; any other end of the
// connection gives lcDisconnected, also when the blocks read just before
// it said "logged in": a client that believed it was still connected
// would never connect again.
class TVLinkClientSession {
public:
    static constexpr std::chrono::milliseconds TickPeriod{1000};
    static constexpr int ReconnectSeconds = 10;

    explicit TVLinkClientSession(const QString &password, const TVClock &clock = TVClock::System());
    ~TVLinkClientSession();

    TVLinkClientTick Tick(TVGSMObjectContainer &mailbox);

    // ---- socket events -------------------------------------------------------
    // A connection attempt began (name look-up or TCP handshake).
    void Connecting();
    // The connection is up; returns the login to send at once.
    QByteArray Connected();
    void Received(const QByteArray &bytes, const QString &remoteAddress = QString());
    // The socket reported an error; it closes afterwards.
    void Failed(TVLinkSocketError error);
    // The connection is gone, or the attempt ended without one.
    void Disconnected();

    LinkClientState GetState() const { return m_state; }
    // Fields with unreadable numbers met since the last call, for the log.
    QByteArrayList TakeBadFields();

private:
    bool IsUnderWay() const;
    void DrainReceived(TVGSMObjectContainer &mailbox);
    void ApplyState(const TVLinkStatusBlock &block);
    static QByteArray TakeDeviceCommands(TVGSMObjectContainer &mailbox);

    const QString m_password;
    const TVClock *m_clock;
    LinkClientState m_state = lcDisconnected;
    TVTCPBuffer m_received;
    // Blocks that arrived before a hang-up: their states were applied when
    // the connection ended, their snapshots wait for the next tick.
    std::vector<TVLinkStatusBlock> m_readBeforeHangUp;
    TVPinTimer m_tickWatch;
    TVPinTimer m_reconnectWatch;
    QByteArrayList m_badFields;
};
