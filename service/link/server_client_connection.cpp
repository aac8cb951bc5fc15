#include "service/link/server_client_connection.h"

TVServerClientConnection::TVServerClientConnection(QTcpSocket *socket, const QByteArray &versionText,
                                                   const QString &password, Hooks hooks, QObject *parent)
    : QObject(parent), m_socket(socket), m_peerAddress(PeerAddressOf(*socket)), m_session(versionText, password),
      m_hooks(std::move(hooks))
{
    m_socket->setParent(this);
    // Bytes beyond the limit stay in the kernel, so a flood costs no memory
    // here; one byte more than a session accepts is enough to notice it.
    m_socket->setReadBufferSize(TVLinkSession::MaxReceiveBytes + 1);
    connect(m_socket, &QTcpSocket::readyRead, this, &TVServerClientConnection::CheckReceiveLimit);
    connect(m_socket, &QTcpSocket::disconnected, this, &TVServerClientConnection::Finish);
    connect(m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
        // A reset or a broken pipe ends this connection only; nothing to log.
        Abort();
    });

    m_tickTimer.setInterval(TickPeriod);
    connect(&m_tickTimer, &QTimer::timeout, this, &TVServerClientConnection::Tick);
    m_tickTimer.start();
    m_closeTimer.setSingleShot(true);
    m_closeTimer.setInterval(CloseGrace);
    connect(&m_closeTimer, &QTimer::timeout, this, &TVServerClientConnection::Abort);
    // The first tick comes at once: a client is greeted as soon as it connects.
    QTimer::singleShot(0, this, &TVServerClientConnection::Tick);
}

TVServerClientConnection::~TVServerClientConnection()
{
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
    }
}

QString TVServerClientConnection::PeerAddressOf(const QTcpSocket &socket)
{
    QHostAddress address = socket.peerAddress();
    // An IPv4 client of a dual-stack socket is the same host as over IPv4.
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    if (isV4)
        address = QHostAddress(v4);
    return address.toString();
}

void TVServerClientConnection::Tick()
{
    if (m_finished || !m_socket || m_session.IsClosed())
        return;
    if (m_socket->bytesToWrite() > MaxUnsentBytes) {
        Abort();
        return;
    }
    QByteArray received = m_waiting + m_socket->readAll();
    m_waiting.clear();
    if (!received.isEmpty() && !m_session.IsLoggedIn() && !m_turnTaken && m_hooks.loginTurn) {
        m_turnTaken = true;
        const std::chrono::milliseconds wait = m_hooks.loginTurn();
        if (wait.count() > 0) {
            // The verdict waits; so does the rest of the dialogue.
            m_waiting = received;
            m_tickTimer.stop();
            QTimer::singleShot(wait, this, [this] {
                if (m_finished)
                    return;
                m_tickTimer.start();
                Tick();
            });
            return;
        }
    }
    TVLinkTickResult result = m_session.Tick(received, m_hooks.statusText());
    if (result.loginFailed && m_hooks.loginFailed)
        m_hooks.loginFailed();
    if (result.loggedIn && m_hooks.loggedIn)
        m_hooks.loggedIn();
    for (const TVLinkDeviceCommand &command : result.commands)
        m_hooks.deviceCommand(command);
    if (!result.send.isEmpty())
        m_socket->write(result.send);
    if (result.close)
        Close();
}

void TVServerClientConnection::CheckReceiveLimit()
{
    if (m_socket
        && m_socket->bytesAvailable() + m_waiting.size() + m_session.GetReceiveBuffer().size()
            > TVLinkSession::MaxReceiveBytes)
        Abort();
}

void TVServerClientConnection::Close()
{
    m_tickTimer.stop();
    m_closeTimer.start();
    m_socket->disconnectFromHost();  // once what was written has gone out
}

void TVServerClientConnection::Abort()
{
    if (m_socket)
        m_socket->abort();
    Finish();
}

void TVServerClientConnection::Finish()
{
    if (m_finished)
        return;
    m_finished = true;
    m_tickTimer.stop();
    m_closeTimer.stop();
    emit Finished(this);
}
