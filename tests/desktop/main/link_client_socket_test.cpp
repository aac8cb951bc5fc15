// The link client over a real loopback socket, against the daemon's own
// connection code in this process: login, status, commands, refusals.

#include "desktop/main/link/corvane_tcpclient.h"

#include "core/mailbox/gsmobjectcontainer.h"
#include "core/qt_printers.h"
#include "core/status/remotecontrolcommand.h"
#include "link_test_support.h"
#include "core/link/link_messages.h"
#include "service/link/server_client_connection.h"
#include "service/link/status_message.h"
#include "store/db_fixture.h"

#include <QTcpServer>

#include <gtest/gtest.h>


namespace {

using namespace std::chrono_literals;

const QString kPassword = QStringLiteral("s3cret;pass");

// The daemon's listening side, reduced to its connections: each accepted
// socket is served by the daemon's connection object.
class LinkServer : public QObject {
public:
    // Port 0 lets the system pick a free port, and Port() reads it afterwards. The statusText hook
    // reads m_statusText each time it is called, so a test may set it after Listen. Each
    // connection is a child of the server and is deleted once it reports Finished.
    bool Listen(quint16 port = 0)
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal can stand for several waiting sockets, so all of them are
            // taken.
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                TVServerClientConnection::Hooks hooks;
                hooks.statusText = [this] { return m_statusText; };
                hooks.deviceCommand = [this](const TVLinkDeviceCommand &command) { m_commands.append(command); };
                auto *connection = new TVServerClientConnection(socket, "2.5.8", kPassword, hooks, this);
                connect(connection, &TVServerClientConnection::Finished, connection, &QObject::deleteLater);
            }
        });
        return m_server.listen(QHostAddress::LocalHost, port);
    }
    quint16 Port() const { return m_server.serverPort(); }

    QByteArray m_statusText;
    QList<TVLinkDeviceCommand> m_commands;

private:
    QTcpServer m_server;
};

// Builds the status text with the daemon's own builder: an engine that is running and one device
// with the given code and service status.
QByteArray StatusWithDevice(const QString &code, int serviceStatus)
{
    TVCorvaneMonitor snapshot;
    snapshot.SetServerState(esRunning);
    TVSMSServiceStatus device;
    device.GetSettings().SetDeviceCode(code);
    device.SetServiceStatus(serviceStatus);
    snapshot.AddServiceStatus(device);
    return TVLinkStatusMessage::Build(snapshot);
}

class LinkClientSocket : public ::testing::Test {
protected:
    // Qt sockets and timers need a core application; PumpUntil then runs its events.
    void SetUp() override { EnsureCoreApplication(); }

    TVLinkClientSettings Settings(quint16 port, const QString &password = kPassword)
    {
        TVLinkClientSettings settings;
        settings.host = QStringLiteral("127.0.0.1");
        settings.port = port;
        settings.password = password;
        return settings;
    }

    // Collects the snapshots the client posted.
    std::vector<std::unique_ptr<TVCorvaneMonitor>> &Snapshots()
    {
        for (auto &snapshot : TakeSnapshots(m_mailbox))
            m_snapshots.push_back(std::move(snapshot));
        return m_snapshots;
    }

    // True once any snapshot received so far lists the device with that exact service status.
    bool HasDevice(const QString &code, int serviceStatus)
    {
        for (const auto &snapshot : Snapshots()) {
            const TVItemList_SMSServiceStatus &list = snapshot->GetServiceStatusList();
            for (int i = 0; i < list.GetCount(); ++i) {
                if (list.GetItem(i)->GetSettings().GetDeviceCode() == code &&
                    list.GetItem(i)->GetServiceStatus() == serviceStatus)
                    return true;
            }
        }
        return false;
    }

    TVGSMObjectContainer m_mailbox;
    std::vector<std::unique_ptr<TVCorvaneMonitor>> m_snapshots;
};

TEST_F(LinkClientSocket, LogsInPostsTheStatusAndSendsCommands)
{
    LinkServer server;
    ASSERT_TRUE(server.Listen());
    server.m_statusText = StatusWithDevice(QStringLiteral("GSM1"), ssStarted);
    TVCorvane_TCPClient client(m_mailbox, Settings(server.Port()));
    QList<LinkClientState> states;
    // Every state change is recorded, so the order of the whole login can be checked afterwards.
    QObject::connect(&client, &TVCorvane_TCPClient::StateChanged, [&](LinkClientState s) { states.append(s); });
    EXPECT_EQ(client.GetState(), lcDisconnected);

    ASSERT_TRUE(PumpUntil(client, [&] { return client.GetState() == lcLoggedIn && HasDevice("GSM1", ssStarted); },
                          15s))
        << LinkStateName(client.GetState());
    // The first change is to connecting, the password request shows up somewhere along the way,
    // and the last change is to logged in.
    EXPECT_EQ(states.front(), lcConnecting);
    EXPECT_TRUE(states.contains(lcPasswordWanted));
    EXPECT_EQ(states.back(), lcLoggedIn);

    auto command = std::make_unique<TVGSMCommand_GSMServiceRemoteControl>();
    command->SetDeviceCode(QStringLiteral("GSM1"));
    command->SetCommand(rcStop);
    m_mailbox.AddRequest(std::move(command));
    // The command travels from the mailbox over the socket and comes out of the server's
    // deviceCommand hook as code and command.
    ASSERT_TRUE(PumpUntil(client, [&] { return !server.m_commands.isEmpty(); }, 10s));
    EXPECT_EQ(server.m_commands, (QList<TVLinkDeviceCommand>{{QStringLiteral("GSM1"), rcStop}}));
    EXPECT_EQ(client.GetState(), lcLoggedIn);
}

TEST_F(LinkClientSocket, NobodyListeningIsConnectionRefused)
{
    quint16 port = 0;
    {
        // The probe closes its port at the end of this scope, so the client most likely finds
        // nobody listening there.
        QTcpServer probe;  // a port that was free a moment ago
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    TVCorvane_TCPClient client(m_mailbox, Settings(port));
    EXPECT_TRUE(PumpUntil(client, [&] { return client.GetState() == lcConnectionRefused; }, 10s))
        << LinkStateName(client.GetState());
}

TEST_F(LinkClientSocket, AWrongPasswordIsRefusedAndStaysSoAfterTheHangUp)
{
    LinkServer server;
    ASSERT_TRUE(server.Listen());
    TVCorvane_TCPClient client(m_mailbox, Settings(server.Port(), QStringLiteral("wrong")));
    ASSERT_TRUE(PumpUntil(client, [&] { return client.GetState() == lcRefused; }, 15s))
        << LinkStateName(client.GetState());
    // Well within the next attempt, 11 s after the first.
    EXPECT_FALSE(PumpUntil(client, [&] { return client.GetState() != lcRefused; }, 3s))
        << LinkStateName(client.GetState());
    // A refused client has sent no device command.
    EXPECT_TRUE(server.m_commands.isEmpty());
}

}  // namespace
