#pragma once

#include "core/link/link_messages.h"
#include "service/link/link_secret.h"

#include <QByteArray>
#include <QList>
#include <QString>

// What one tick of a connection asks its socket to do.
struct TVLinkTickResult {
    QByteArray send;                           // written in one piece
    bool close = false;                        // after send has gone out
    QList<TVLinkDeviceCommand> commands;       // for the engine, in order
    bool loginFailed = false;                  // the client spoke without the password
    bool loggedIn = false;                     // the login came in this tick
};

// The server side of one link connection as a pure state machine: bytes in,
// bytes out, driven by ticks about 2 s apart (the first at once). The
// connection object feeds it what arrived since the last tick and the current
// status message and carries out the result.
//
// A client that does not log in with its first data is refused and dropped at
// once; one that never speaks gets the greeting on every tick and is refused
// and dropped on the fourth (about 6 s), so idle connections cannot hold the
// server's places. A logged-in client gets the status message whenever it
// changed and may send device commands. The password is compared only on a
// tick that brought data: one comparison per attempt.
class TVLinkSession {
public:
    // More than this waiting in the receive buffer ends the connection: no
    // client message comes near it, so the sender is not a client.
    static constexpr qsizetype MaxReceiveBytes = 64 * 1024;
    static constexpr int RefuseFromTick = 4;
    static constexpr int CloseAtTick = 4;

    TVLinkSession(const QByteArray &versionText, const QString &password);

    TVLinkTickResult Tick(const QByteArray &received, const QByteArray &statusText);

    bool IsLoggedIn() const { return m_loggedIn; }
    bool IsClosed() const { return m_closed; }
    int GetTickCount() const { return m_tickCount; }
    const QByteArray &GetReceiveBuffer() const { return m_receiveBuffer; }

private:
    bool TakeLogin();
    bool HasApplicationProbe() const;

    const QByteArray m_greeting;
    const TVLinkSecret m_quotedPassword;   // as the login message carries it
    const TVLinkSecret m_encodedPassword;  // as an application probe carries it
    QByteArray m_receiveBuffer;
    QByteArray m_lastStatusSent;
    bool m_loggedIn = false;
    bool m_heardFromClient = false;
    bool m_forceStatus = false;
    bool m_closed = false;
    int m_tickCount = 0;
};
