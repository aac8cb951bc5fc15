#include "desktop/main/frame/single_instance.h"

#include <QDataStream>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>

#include <pwd.h>
#include <unistd.h>

namespace {

// A local socket answers at once or not at all; these only bound a peer
// that hangs.
constexpr int kConnectMs = 1000;
constexpr int kWriteMs = 1000;

QString UserName()
{
    if (const passwd *entry = getpwuid(getuid()); entry && entry->pw_name)
        return QString::fromLocal8Bit(entry->pw_name);
    return QString::number(getuid());
}

} // namespace

QString TVSingleInstance::Marker() { return QStringLiteral("QUELVO451-{38B62543-326A-40D7-8B1B-4B28B0B8D2E1}"); }

QString TVSingleInstance::DefaultServerName() { return Marker() + QLatin1Char('-') + UserName(); }

TVSingleInstance::TVSingleInstance(const QString &serverName, QObject *parent)
    : QObject(parent), m_serverName(serverName)
{
}

TVSingleInstance::~TVSingleInstance() = default;

bool TVSingleInstance::IsListening() const { return m_server && m_server->isListening(); }

bool TVSingleInstance::IsSecondInstance(const QStringList &commandLine)
{
    QLocalSocket probe;
    probe.connectToServer(m_serverName);
    if (probe.waitForConnected(kConnectMs)) {
        QByteArray message;
        QDataStream out(&message, QIODevice::WriteOnly);
        out << commandLine;
        probe.write(message);
        probe.waitForBytesWritten(kWriteMs);
        probe.disconnectFromServer();
        return true;
    }
    // Nobody answers: a socket file left by a crashed instance goes.
    QLocalServer::removeServer(m_serverName);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &TVSingleInstance::Accept);
    m_server->listen(m_serverName);
    return false;
}

void TVSingleInstance::Accept()
{
    while (QLocalSocket *peer = m_server->nextPendingConnection()) {
        connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
        QPointer<QLocalSocket> guard(peer);
        connect(peer, &QLocalSocket::readyRead, this, [this, guard] {
            if (!guard)
                return;
            QDataStream in(guard.data());
            in.startTransaction();
            QStringList commandLine;
            in >> commandLine;
            if (!in.commitTransaction())
                return; // the rest is still on its way
            guard->disconnectFromServer();
            emit CommandLineReceived(commandLine);
        });
    }
}
