#pragma once

#include "service/link/link_session.h"

#include <QObject>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

// One accepted client of the service link. Lives on the server's thread and
// is driven by a timer of its own; the rules of the dialogue are
// TVLinkSession's, this object only moves bytes between it and the socket.
class TVServerClientConnection : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds TickPeriod{2000};
    // A client that leaves this much of our output unread is not reading at
    // all; its status messages would pile up in memory.
    static constexpr qint64 MaxUnsentBytes = 4 * 1024 * 1024;
    // After a close has been asked for, how long the peer gets to take what
    // was sent before the connection is cut.
    static constexpr std::chrono::milliseconds CloseGrace{5000};

    struct Hooks {
        std::function<QByteArray()> statusText;                         // the current status message
        std::function<void(const TVLinkDeviceCommand &)> deviceCommand; // a command for the engine
        // A login attempt arrived: how long it must wait before it is
        // judged (the server slows guessers down). Optional.
        std::function<std::chrono::milliseconds()> loginTurn;
        // The attempt's verdict. Optional.
        std::function<void()> loginFailed;
        std::function<void()> loggedIn;
    };

    // Takes the socket over (it becomes a child of this object).
    TVServerClientConnection(QTcpSocket *socket, const QByteArray &versionText, const QString &password,
                             Hooks hooks, QObject *parent = nullptr);
    ~TVServerClientConnection() override;

    bool IsLoggedIn() const { return m_session.IsLoggedIn(); }
    // The client's address as the server counts it.
    const QString &GetPeerAddress() const { return m_peerAddress; }
    // Cuts the connection now, unsent output included.
    void Abort();

    // The address a client is counted by ("10.0.0.5"; an IPv4 client of a
    // dual-stack listener without its "::ffff:").
    static QString PeerAddressOf(const QTcpSocket &socket);

signals:
    // The connection is over; the owner deletes the object (later).
    void Finished(TVServerClientConnection *connection);


private:
    void Tick();
    void CheckReceiveLimit();
    void Close();
    void Finish();

    QPointer<QTcpSocket> m_socket;
    QString m_peerAddress;
    TVLinkSession m_session;
    Hooks m_hooks;
    QTimer m_tickTimer;
    QTimer m_closeTimer;
    // Data of a login attempt that waits for its turn.
    QByteArray m_waiting;
    bool m_turnTaken = false;
    bool m_finished = false;
};
