/*
 * Runs one link connection tick by tick. Each Tick adds the new bytes to a bounded buffer and
 * tries the login only on a tick that brought data. It then hands a logged-in client its device
 * commands and any changed status, or answers an application probe and closes, or refuses and
 * closes a client that spoke without logging in. The password is held twice: quoted for the login
 * message and form-encoded for the probe.
 */
#include "service/link/link_session.h"

#include "core/link/link_text.h"

TVLinkSession::TVLinkSession(const QByteArray &versionText, const QString &password)
    : m_greeting(TVLinkMessages::Greeting(versionText) + TVLinkMessages::PasswordWanted()),
      m_quotedPassword(TVLinkText::Quote(password.toUtf8())),
      m_encodedPassword(TVLinkText::FormEncode(password.toUtf8()))
{
}

TVLinkTickResult TVLinkSession::Tick(const QByteArray &received, const QByteArray &statusText)
{
    TVLinkTickResult result;
    if (m_closed)
        return result;

    // The greeting goes out on every tick until the client first sends something.
    if (!m_heardFromClient)
        result.send += m_greeting;
    ++m_tickCount;

    if (!received.isEmpty()) {
        m_heardFromClient = true;
        // Overflow discards everything queued this tick, the greeting included, and closes without
        // a reply. For example, 60 KiB buffered plus 5 KiB received is over 64 KiB.
        if (m_receiveBuffer.size() + received.size() > MaxReceiveBytes) {
            m_receiveBuffer.clear();
            m_closed = true;
            result.send.clear();
            result.close = true;
            return result;
        }
        m_receiveBuffer += received;
    }

    const bool newData = !received.isEmpty();
    if (!m_loggedIn && newData && TakeLogin()) {
        m_loggedIn = true;
        result.loggedIn = true;
        result.send += TVLinkMessages::LoggedIn();
    }

    // This is checked after a successful login was cut from the buffer, so it then sees only what
    // followed the login.
    const bool probe = newData && HasApplicationProbe();

    if (m_loggedIn) {
        if (!m_receiveBuffer.isEmpty()) {
            if (m_receiveBuffer.contains(TVLinkMessages::StatusRequest()))
                m_forceStatus = true;
            result.commands = TVLinkMessages::TakeDeviceCommands(m_receiveBuffer);
        }
        if (statusText != m_lastStatusSent || m_forceStatus) {
            m_forceStatus = false;
            result.send += statusText;
            m_lastStatusSent = statusText;
        }
    }

    if (probe) {
        // The answer goes alone: whatever was queued for a link client is not
        // for this peer.
        result.send = TVLinkMessages::ApplicationProbeAnswer();
        result.close = true;
        m_closed = true;
        return result;
    }

    if (!m_loggedIn && (m_heardFromClient || m_tickCount >= RefuseFromTick))
        result.send += TVLinkMessages::Refused();
    // A client that spoke without logging in is closed on this same tick, and later ticks return
    // early, so loginFailed is reported at most once per connection.
    result.loginFailed = !m_loggedIn && m_heardFromClient;
    if (!m_loggedIn && (m_heardFromClient || m_tickCount >= CloseAtTick)) {
        result.close = true;
        m_closed = true;
    }
    return result;
}

bool TVLinkSession::TakeLogin()
{
    qsizetype end = 0;
    // On success, end points just past the login suffix.
    if (!m_quotedPassword.FindBetween(m_receiveBuffer, TVLinkMessages::LoginStart(), TVLinkMessages::LoginEnd(), &end))
        return false;
    // What came after the login (a command sent right behind it) stays for
    // this very tick.
    m_receiveBuffer.remove(0, end);
    return true;
}

bool TVLinkSession::HasApplicationProbe() const
{
    return m_encodedPassword.FindBetween(m_receiveBuffer, TVLinkMessages::ApplicationProbeStart(), QByteArray());
}
