#include "desktop/main/link/corvane_tcpclient.h"

#include "core/mailbox/gsmobjectcontainer.h"

#include <QTimer>

TVCorvane_TCPClient::TVCorvane_TCPClient(TVGSMObjectContainer &mailbox, QObject *parent)
    : TVCorvane_TCPClient(mailbox, TVLinkClientSettings::Load(), parent)
{
}

TVCorvane_TCPClient::TVCorvane_TCPClient(TVGSMObjectContainer &mailbox, const TVLinkClientSettings &settings,
                                         QObject *parent, const TVClock &clock)
    : QObject(parent), m_mailbox(mailbox), m_settings(settings), m_session(settings.password, clock),
      m_socket(new QTcpSocket(this))
{
    connect(m_socket, &QAbstractSocket::stateChanged, this, &TVCorvane_TCPClient::SocketStateChanged);
    connect(m_socket, &QAbstractSocket::connected, this, &TVCorvane_TCPClient::SocketConnected);
    connect(m_socket, &QIODevice::readyRead, this, &TVCorvane_TCPClient::SocketRead);
    connect(m_socket, &QAbstractSocket::errorOccurred, this, &TVCorvane_TCPClient::SocketError);
}

TVCorvane_TCPClient::~TVCorvane_TCPClient()
{
    m_socket->disconnect(this);
    m_socket->abort();
}

void TVCorvane_TCPClient::ReportState(LinkClientState before)
{
    if (m_session.GetState() != before)
        emit StateChanged(m_session.GetState());
}

void TVCorvane_TCPClient::Tick()
{
    const LinkClientState before = GetState();
    const TVLinkClientTick tick = m_session.Tick(m_mailbox);
    ReportState(before);
    if (tick.connect)
        Connect();
    if (!tick.send.isEmpty())
        Send(tick.send);
}

void TVCorvane_TCPClient::Connect()
{
    if (m_socket->state() != QAbstractSocket::UnconnectedState)
        m_socket->abort();
    ++m_attempt;
    // A daemon that vanished without a word (power cut, cable) is noticed
    // by the kernel's keep-alive instead of leaving the link "logged in".
    m_socket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    m_socket->connectToHost(m_settings.host, static_cast<quint16>(m_settings.port));
}

void TVCorvane_TCPClient::SocketStateChanged(QAbstractSocket::SocketState state)
{
    const LinkClientState before = GetState();
    if (state == QAbstractSocket::HostLookupState || state == QAbstractSocket::ConnectingState)
        m_session.Connecting();
    else if (state == QAbstractSocket::UnconnectedState)
        m_session.Disconnected();
    ReportState(before);
}

void TVCorvane_TCPClient::SocketConnected()
{
    const LinkClientState before = GetState();
    const QByteArray login = m_session.Connected();
    ReportState(before);
    Send(login);
}

void TVCorvane_TCPClient::SocketRead()
{
    const QByteArray bytes = m_socket->readAll();
    m_session.Received(bytes, m_socket->peerAddress().toString());
}

void TVCorvane_TCPClient::SocketError(QAbstractSocket::SocketError error)
{
    TVLinkSocketError kind = TVLinkSocketError::Other;
    if (error == QAbstractSocket::ConnectionRefusedError)
        kind = TVLinkSocketError::ConnectionRefused;
    else if (error == QAbstractSocket::HostNotFoundError)
        kind = TVLinkSocketError::HostNotFound;
    const LinkClientState before = GetState();
    m_session.Failed(kind);
    ReportState(before);
    // Any error ends the connection. The socket may still be inside its own
    // error handling, so it is closed from the event loop.
    QTimer::singleShot(0, this, [this, attempt = m_attempt] {
        if (attempt == m_attempt && m_socket->state() != QAbstractSocket::UnconnectedState)
            m_socket->abort();
    });
}

void TVCorvane_TCPClient::Send(const QByteArray &bytes)
{
    // Commands posted while no connection is up are dropped: the window
    // shows the link's state, and a start or stop replayed long after the
    // click would surprise more than it helps.
    if (m_socket->state() == QAbstractSocket::ConnectedState)
        m_socket->write(bytes);
}
