// The link server in-process, without an engine: the test posts snapshots
// into the owner's mailbox as the engine would and reads the commands the
// server posts back. Clients are non-blocking sockets on the same event loop.

#include "service/link/tcp_server.h"

#include "daemon_process.h"
#include "engine/status/corvanemonitor.h"
#include "core/mailbox/serverlog.h"
#include "engine/status/remotecontrolcommand.h"
#include "qt_printers.h"
#include "service/link/link_messages.h"
#include "service/link/status_message.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace daemontest;

// A client socket collecting what it receives.
struct LoopClient {
    QTcpSocket socket;
    QByteArray received;
    bool closed = false;

    explicit LoopClient(int port)
    {
        QObject::connect(&socket, &QTcpSocket::readyRead, [this] { received += socket.readAll(); });
        QObject::connect(&socket, &QTcpSocket::disconnected, [this] { closed = true; });
        socket.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port));
    }
};

bool Pump(const std::function<bool()> &check, std::chrono::milliseconds limit = 15s)
{
    QElapsedTimer timer;
    timer.start();
    while (!check()) {
        if (timer.elapsed() > limit.count())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

class LinkServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureCoreApplication();
        m_settings.SetPort(FreePort());
        m_settings.SetPassword(kPassword);
        m_settings.SetAddressText(QStringLiteral("127.0.0.1"));
        m_server = std::make_unique<TVCorvane_TCPServer>(m_settings, "2.5.8", TVEngineFactory{},
                                                         [this](int code, const QString &) { m_logCodes << code; });
    }

    void PostSnapshot(const QString &deviceCode, const QString &connectionString)
    {
        auto snapshot = std::make_unique<TVCorvaneMonitor>();
        snapshot->SetServerState(esRunning);
        snapshot->SetDBConnectionString(connectionString);
        TVSMSServiceStatus status;
        status.GetSettings().SetDeviceCode(deviceCode);
        snapshot->AddServiceStatus(status);
        m_server->GetMailbox().AddResult(std::move(snapshot));
    }

    std::unique_ptr<LoopClient> LoggedInClient()
    {
        auto client = std::make_unique<LoopClient>(m_settings.GetPort());
        client->socket.write(TVLinkMessages::Login(kPassword));
        EXPECT_TRUE(Pump([&] { return client->received.contains(TVLinkMessages::LoggedIn()); }))
            << client->received.toStdString();
        return client;
    }

    TVSMSGatewayDataLinkSettings m_settings;
    std::unique_ptr<TVCorvane_TCPServer> m_server;
    QList<int> m_logCodes;
};

TEST_F(LinkServer, PushesTheNewestSnapshotWithItsPasswordMasked)
{
    m_server->TimerTick();
    ASSERT_TRUE(m_server->IsListening());
    EXPECT_TRUE(m_server->GetServerStatusText().isEmpty());

    PostSnapshot(QStringLiteral("OLD"), QString());
    PostSnapshot(QStringLiteral("GSM1"), QStringLiteral("Driver=QPSQL;Host=db;Password=s3cret"));
    m_server->GetMailbox().AddResult(std::make_unique<TVGSMServerLogATCommand>());
    m_server->TimerTick();
    EXPECT_EQ(m_server->GetMailbox().GetResultCount(), 0);  // everything taken, the trace line dropped

    const auto client = LoggedInClient();
    ASSERT_TRUE(Pump([&] { return client->received.contains("</SMSSTB>") && client->received.endsWith("</DEVICE></SMSSTB>"); }))
        << client->received.toStdString();
    EXPECT_TRUE(client->received.endsWith(m_server->GetServerStatusText()));
    EXPECT_TRUE(client->received.contains("<DEVICE>DEVICECODE='GSM1';"));
    EXPECT_FALSE(client->received.contains("'OLD'"));
    EXPECT_FALSE(client->received.contains("s3cret"));
    EXPECT_TRUE(client->received.contains("Password%3d****"));
}

TEST_F(LinkServer, PostsDeviceCommandsToTheEnginesMailbox)
{
    m_server->TimerTick();
    const auto client = LoggedInClient();
    client->socket.write(TVLinkMessages::DeviceCommand(QStringLiteral("O'Brien"), rcStart)
                         + TVLinkMessages::DeviceCommand(QStringLiteral("GSM1"), rcStop));
    ASSERT_TRUE(Pump([&] { return m_server->GetMailbox().GetRequestCount() == 2; }));
    TVItemList_GSMObject requests;
    m_server->GetMailbox().TakeAllRequests(requests);
    const struct {
        QString code;
        int command;
    } expected[] = {{QStringLiteral("O'Brien"), rcStart}, {QStringLiteral("GSM1"), rcStop}};
    for (int i = 0; i < 2; ++i) {
        const auto *command = dynamic_cast<TVGSMCommand_GSMServiceRemoteControl *>(requests.GetItem(i));
        ASSERT_NE(command, nullptr);
        EXPECT_EQ(command->GetKind(), gokRemoteControl);
        EXPECT_EQ(command->GetDeviceCode(), expected[i].code);
        EXPECT_EQ(command->GetCommand(), expected[i].command);
    }
}

TEST_F(LinkServer, TriesAgainWhileThePortIsTakenAndSaysSoOnce)
{
    QTcpServer squatter;
    ASSERT_TRUE(squatter.listen(QHostAddress::LocalHost, static_cast<quint16>(m_settings.GetPort())));
    m_server->TimerTick();
    m_server->TimerTick();
    EXPECT_FALSE(m_server->IsListening());
    EXPECT_EQ(m_logCodes, QList<int>{1301});
    squatter.close();
    m_server->TimerTick();
    EXPECT_TRUE(m_server->IsListening());
    EXPECT_EQ(m_logCodes, (QList<int>{1301, 302}));
}

TEST_F(LinkServer, ClosesConnectionsBeyondTheCap)
{
    m_server->TimerTick();
    std::vector<std::unique_ptr<LoopClient>> clients;
    for (int i = 0; i < TVCorvane_TCPServer::MaxConnections; ++i)
        clients.push_back(std::make_unique<LoopClient>(m_settings.GetPort()));
    ASSERT_TRUE(Pump([&] { return m_server->GetConnectionCount() == TVCorvane_TCPServer::MaxConnections; }, 30s))
        << m_server->GetConnectionCount();
    LoopClient extra(m_settings.GetPort());
    EXPECT_TRUE(Pump([&] { return extra.closed; }));
    EXPECT_TRUE(extra.received.isEmpty());
    EXPECT_TRUE(m_logCodes.contains(1302));

    clients.pop_back();  // one leaves: room for the next
    ASSERT_TRUE(Pump([&] { return m_server->GetConnectionCount() < TVCorvane_TCPServer::MaxConnections; }));
    LoopClient next(m_settings.GetPort());
    EXPECT_TRUE(Pump([&] { return next.received.startsWith(TVLinkMessages::Greeting("2.5.8")); }));
}

}  // namespace
