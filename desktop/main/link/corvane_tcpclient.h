#pragma once

#include "core/time_stamp.h"
#include "desktop/main/link/link_client_session.h"
#include "desktop/main/link/link_client_settings.h"

#include <QAbstractSocket>
#include <QObject>
#include <QTcpSocket>

class TVGSMObjectContainer;

// The desktop program's client of the daemon's service link. In service
// mode the main window makes one on its mailbox in place of the in-process
// engine and calls Tick on every heartbeat; the client then stands in for
// the engine: it posts a status snapshot (kind 9) into the mailbox's
// results for every status block the daemon sends, and sends the device
// start and stop commands (kind 10) that the window posts as requests.
//
// Everything runs on the thread that owns the object (the main thread): the
// socket never blocks, and its events arrive through the event loop. The
// protocol itself is TVLinkClientSession's; this object only moves bytes and
// events between it and the socket.
class TVCorvane_TCPClient : public QObject {
    Q_OBJECT

public:
    // Reads the "Client Services" settings once, from the desktop program's
    // settings file. Nothing connects before the first Tick.
    explicit TVCorvane_TCPClient(TVGSMObjectContainer &mailbox, QObject *parent = nullptr);
    TVCorvane_TCPClient(TVGSMObjectContainer &mailbox, const TVLinkClientSettings &settings,
                        QObject *parent = nullptr, const TVClock &clock = TVClock::System());
    ~TVCorvane_TCPClient() override;

    // The heartbeat's turn: connect when due, post the snapshots of what
    // arrived, send the queued commands.
    void Tick();

    LinkClientState GetState() const { return m_session.GetState(); }
    const TVLinkClientSettings &GetSettings() const { return m_settings; }

signals:
    void StateChanged(LinkClientState state);

private:
    void Connect();
    void SocketStateChanged(QAbstractSocket::SocketState state);
    void SocketConnected();
    void SocketRead();
    void SocketError(QAbstractSocket::SocketError error);
    void Send(const QByteArray &bytes);
    // Emits StateChanged when the session's state is no longer before.
    void ReportState(LinkClientState before);

    TVGSMObjectContainer &m_mailbox;
    const TVLinkClientSettings m_settings;
    TVLinkClientSession m_session;
    QTcpSocket *m_socket;
    // Counts connection attempts, so a close planned for one attempt never
    // hits the next.
    quint64 m_attempt = 0;
};
