/*
 * Carries out the session's reactions to socket events and heartbeat ticks, all of which read or
 * set the shared m_state. Received bytes only pile up in m_received; they are cut into blocks and
 * parsed either on the next tick that acts or when the connection ends. At a tick the states of
 * the parsed blocks are applied and their snapshots go to the mailbox. At a hang-up their states
 * are applied at once, and their snapshots wait in m_readBeforeHangUp for the next tick, since no
 * mailbox is at hand there.
 */
#include "desktop/main/link/link_client_session.h"

#include "core/mailbox/gsmobjectcontainer.h"
#include "core/status/corvanemonitor.h"
#include "core/status/remotecontrolcommand.h"
#include "core/link/link_messages.h"

#include <utility>

TVLinkClientSession::TVLinkClientSession(const QString &password, const TVClock &clock)
    : m_password(password), m_clock(&clock), m_tickWatch(clock), m_reconnectWatch(clock)
{
}

TVLinkClientSession::~TVLinkClientSession() = default;

TVLinkClientTick TVLinkClientSession::Tick(TVGSMObjectContainer &mailbox)
{
    TVLinkClientTick result;
    // Returns an empty tick (no connect, nothing to send) until more than TickPeriod has passed.
    // With 1000 ms, an elapsed 1000 ms still does nothing, and 1001 ms acts.
    if (m_tickWatch.GetStartTime().ElapsedUntilNow(*m_clock) <= TickPeriod)
        return result;
    // The reconnect watch restarts whenever it times out, even while a connection is under way, so
    // a connection that drops just after must wait out a new period.
    if (m_reconnectWatch.IsTimeout(ReconnectSeconds)) {
        m_reconnectWatch.Start();
        // Refused, host-not-found, connection-refused and disconnected all ask for a new
        // connection; the three under-way states do not.
        result.connect = !IsUnderWay();
    }
    DrainReceived(mailbox);
    result.send = TakeDeviceCommands(mailbox);
    // Restarted only after acting, so the next period counts from this tick, not from the skipped
    // ones.
    m_tickWatch.Start();
    return result;
}

void TVLinkClientSession::Connecting()
{
    m_state = lcConnecting;
}

QByteArray TVLinkClientSession::Connected()
{
    // The login is not answered yet, so the state stays lcConnecting until a parsed CONNECT part
    // changes it.
    m_state = lcConnecting;
    return TVLinkMessages::Login(m_password);
}

void TVLinkClientSession::Received(const QByteArray &bytes, const QString &remoteAddress)
{
    m_received.Append(bytes);
    // An empty address keeps the one set earlier.
    if (!remoteAddress.isEmpty())
        m_received.SetRemoteAddress(remoteAddress);
}

void TVLinkClientSession::Failed(TVLinkSocketError error)
{
    switch (error) {
    case TVLinkSocketError::ConnectionRefused:
        m_state = lcConnectionRefused;
        break;
    case TVLinkSocketError::HostNotFound:
        m_state = lcHostNotFound;
        break;
    // The state is left alone, so the Disconnected that follows turns it into lcDisconnected.
    case TVLinkSocketError::Other:
        break;
    }
}

void TVLinkClientSession::Disconnected()
{
    // What the daemon said before hanging up comes first: a refusal must
    // survive the hang-up that follows it.
    for (const QByteArray &content : m_received.TakeBlocks()) {
        m_readBeforeHangUp.push_back(TVLinkStatusParser::ParseBlock(content));
        ApplyState(m_readBeforeHangUp.back());
    }
    // A half-received block is dropped so the next connection does not continue it.
    m_received.DropUnfinished();
    // If the blocks read before the hang-up said lcLoggedIn, the state becomes lcDisconnected; if
    // they said lcRefused, it stays.
    if (m_state != lcRefused && m_state != lcHostNotFound && m_state != lcConnectionRefused)
        m_state = lcDisconnected;
}

QByteArrayList TVLinkClientSession::TakeBadFields()
{
    // Each bad field is handed out once; the list is left empty.
    return std::exchange(m_badFields, {});
}

bool TVLinkClientSession::IsUnderWay() const
{
    return m_state == lcLoggedIn || m_state == lcConnecting || m_state == lcPasswordWanted;
}

void TVLinkClientSession::ApplyState(const TVLinkStatusBlock &block)
{
    // A block without a valid CONNECT state leaves m_state as it was.
    if (block.state)
        m_state = *block.state;
    m_badFields += block.badFields;
}

void TVLinkClientSession::DrainReceived(TVGSMObjectContainer &mailbox)
{
    // Snapshots read before a hang-up go first, so the mailbox gets them in arrival order.
    for (TVLinkStatusBlock &block : m_readBeforeHangUp)
        mailbox.AddResult(std::move(block.snapshot));
    m_readBeforeHangUp.clear();
    for (const QByteArray &content : m_received.TakeBlocks()) {
        TVLinkStatusBlock block = TVLinkStatusParser::ParseBlock(content);
        ApplyState(block);
        mailbox.AddResult(std::move(block.snapshot));
    }
}

QByteArray TVLinkClientSession::TakeDeviceCommands(TVGSMObjectContainer &mailbox)
{
    QByteArray commands;
    // Every request is taken and freed; only remote-control requests whose cast succeeds add
    // bytes, and all commands are joined into one array.
    while (TVGSMObject *request = mailbox.TakeNextRequest()) {
        if (request->GetKind() == gokRemoteControl) {
            if (const auto *command = dynamic_cast<const TVGSMCommand_GSMServiceRemoteControl *>(request))
                commands += TVLinkMessages::DeviceCommand(command->GetDeviceCode(), command->GetCommand());
        }
        mailbox.FreeCurrentRequest();
    }
    return commands;
}
