/*
 * Keeps one desktop program per user by way of a named local socket. IsSecondInstance first tries
 * to connect: a connection means another instance listens, so the command line goes over in a
 * QDataStream and the answer (pid, display, home) is read into m_first. With no answer, the stale
 * socket name is removed and this instance listens itself; Accept then reads each peer's command
 * line, answers with Place::Here and emits CommandLineReceived.
 */
#include "desktop/main/frame/single_instance.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QGuiApplication>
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
// The first instance answers from its event loop, which a busy window may
// hold up for a moment.
constexpr int kReplyMs = 3000;

QString UserName()
{
    // Falls back to the numeric user id when the password database has no entry or name, so the
    // server name still differs per user.
    if (const passwd *entry = getpwuid(getuid()); entry && entry->pw_name)
        return QString::fromLocal8Bit(entry->pw_name);
    return QString::number(getuid());
}

} // namespace

TVSingleInstance::Place TVSingleInstance::Place::Here()
{
    Place place;
    place.pid = QCoreApplication::applicationPid();
    // The platform name, followed by the display variable for wayland or xcb only; any other
    // platform gives its name alone, such as "offscreen".
    QString display = QGuiApplication::platformName();
    const QString name = display == QLatin1String("wayland") ? qEnvironmentVariable("WAYLAND_DISPLAY")
                         : display == QLatin1String("xcb")   ? qEnvironmentVariable("DISPLAY")
                                                             : QString();
    if (!name.isEmpty())
        display += QLatin1Char(' ') + name;
    place.display = display;
    place.home = QDir::homePath();
    return place;
}

QString TVSingleInstance::AlreadyRunningText(const std::optional<Place> &first, const Place &here)
{
    if (!first)
        return QCoreApplication::translate("TVSingleInstance",
                                           "corvane: Corvane already runs for this user; one runs per user, so this "
                                           "one ends. The running one shows a balloon.");
    QString text = QCoreApplication::translate("TVSingleInstance",
                                               "corvane: Corvane already runs for this user (pid %1, display %2, "
                                               "HOME %3); one runs per user, so this one ends.")
                       .arg(first->pid)
                       .arg(first->display, first->home);
    // Only display and home are compared; the pid of the first instance always differs from this
    // process's.
    if (first->display != here.display || first->home != here.home)
        text += u' ' + QCoreApplication::translate("TVSingleInstance",
                                                   "It runs elsewhere than this start (display %1, HOME %2): close "
                                                   "it there, or use it there.")
                           .arg(here.display, here.home);
    else
        text += u' ' + QCoreApplication::translate("TVSingleInstance", "Its window shows a balloon.");
    return text;
}

int TVSingleInstance::SecondInstanceExitCode(const std::optional<Place> &first, const Place &here)
{
    // A missing Place gives 1 as well: without a reply nothing shows the first instance runs in
    // sight.
    return first && first->display == here.display && first->home == here.home ? 0 : 1;
}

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
    // A connection within kConnectMs is enough to return true, even when no reply follows and
    // m_first stays empty.
    if (probe.waitForConnected(kConnectMs)) {
        QByteArray message;
        QDataStream out(&message, QIODevice::WriteOnly);
        out << commandLine;
        probe.write(message);
        probe.waitForBytesWritten(kWriteMs);
        // The first instance says where it runs, then closes.
        QByteArray reply;
        QDeadlineTimer deadline(kReplyMs);
        // The whole reply so far is parsed again after every wait, so a reply split over several
        // reads completes on a later round; the loop ends on a full Place, the peer closing, or
        // kReplyMs passing.
        while (probe.state() == QLocalSocket::ConnectedState && !deadline.hasExpired()) {
            if (probe.waitForReadyRead(int(deadline.remainingTime())))
                reply += probe.readAll();
            Place place;
            QDataStream in(reply);
            in >> place.pid >> place.display >> place.home;
            if (in.status() == QDataStream::Ok) {
                m_first = place;
                break;
            }
        }
        probe.disconnectFromServer();
        return true;
    }
    // Nobody answers: a socket file left by a crashed instance goes.
    QLocalServer::removeServer(m_serverName);
    m_server = new QLocalServer(this);
    // Only the same user may connect to the new socket.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &TVSingleInstance::Accept);
    m_server->listen(m_serverName);
    return false;
}

void TVSingleInstance::Accept()
{
    while (QLocalSocket *peer = m_server->nextPendingConnection()) {
        // Each accepted socket frees itself once its peer disconnects.
        connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
        // The lambda reaches the socket only through this QPointer, which is null once the socket
        // has been deleted.
        QPointer<QLocalSocket> guard(peer);
        connect(peer, &QLocalSocket::readyRead, this, [this, guard] {
            if (!guard)
                return;
            QDataStream in(guard.data());
            // A command line that has arrived only in part rolls the stream back, and the next
            // readyRead parses again from the start.
            in.startTransaction();
            QStringList commandLine;
            in >> commandLine;
            if (!in.commitTransaction())
                return; // the rest is still on its way
            const Place here = Place::Here();
            QByteArray reply;
            QDataStream out(&reply, QIODevice::WriteOnly);
            // Written in the order IsSecondInstance reads it: pid, display, home.
            out << here.pid << here.display << here.home;
            guard->write(reply);
            guard->flush();
            guard->disconnectFromServer();
            // The reply is flushed and the peer let go before any slot of CommandLineReceived
            // runs.
            emit CommandLineReceived(commandLine);
        });
    }
}
