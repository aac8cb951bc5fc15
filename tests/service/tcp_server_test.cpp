// The link server in-process, without an engine: the test posts snapshots
// into the owner's mailbox as the engine would and reads the commands the
// server posts back. Clients are non-blocking sockets on the same event loop.

#include "service/link/tcp_server.h"

#include "daemon_process.h"
#include "core/status/corvanemonitor.h"
#include "core/mailbox/serverlog.h"
#include "core/status/remotecontrolcommand.h"
#include "qt_printers.h"
#include "core/link/link_messages.h"
#include "service/link/status_message.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpSocket>

#include <algorithm>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace daemontest;

// A client socket collecting what it receives; from another loopback
// address when given one (all of 127/8 is this host).
struct LoopClient {
    // LoopClient cannot move, since QTcpSocket cannot, which keeps the this captured by the
    // lambdas valid.
    QTcpSocket socket;
    // Everything read so far, appended on each readyRead so tests can look for a message anywhere
    // in it.
    QByteArray received;
    // Set once the server's close has reached this socket.
    bool closed = false;

    explicit LoopClient(int port, const QString &from = QString())
    {
        QObject::connect(&socket, &QTcpSocket::readyRead, [this] { received += socket.readAll(); });
        QObject::connect(&socket, &QTcpSocket::disconnected, [this] { closed = true; });
        // Binding first fixes the source address, so the server sees the connection as coming from
        // that host.
        if (!from.isEmpty())
            socket.bind(QHostAddress(from));
        // Connects asynchronously; its signals arrive only while Pump runs the event loop.
        socket.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port));
    }
};

// Runs the event loop in slices of up to 50 ms until check holds, and returns false once limit has
// passed. check is tried before any events run, so a condition that already holds returns at once.
// No socket signal of the clients or the server arrives unless this runs.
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
        // Each test gets its own port from FreePort.
        EnsureCoreApplication();
        m_settings.SetPort(FreePort());
        m_settings.SetPassword(kPassword);
        m_settings.SetAddressText(QStringLiteral("127.0.0.1"));
        // The log callback records each code and message in order for the tests to inspect.
        m_server = std::make_unique<TVCorvane_TCPServer>(m_settings, "2.5.8", TVEngineFactory{},
                                                         [this](int code, const QString &message) {
                                                             m_logCodes << code;
                                                             m_logLines << message;
                                                         });
    }

    // Clients may come from any loopback address (127/8 is all this
    // machine), so 127.0.0.2 stands in for another host.
    void Listen()
    {
        // One tick is enough for the server to open its listening socket.
        m_server->TimerTick();
        ASSERT_TRUE(m_server->IsListening());
    }

    // Builds a running-server snapshot with one device and posts it as the engine would; the
    // server takes it at its next TimerTick.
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

    // EXPECT rather than ASSERT because GoogleTest's ASSERT macros work only in functions
    // returning void; after a failed login the client is still returned and later checks fail.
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
    QStringList m_logLines;
};

TEST_F(LinkServer, PushesTheNewestSnapshotWithItsPasswordMasked)
{
    m_server->TimerTick();
    ASSERT_TRUE(m_server->IsListening());
    // Before any snapshot arrives, the server has no status text to push.
    EXPECT_TRUE(m_server->GetServerStatusText().isEmpty());

    PostSnapshot(QStringLiteral("OLD"), QString());
    PostSnapshot(QStringLiteral("GSM1"), QStringLiteral("Driver=QPSQL;Host=db;Password=s3cret"));
    // A trace result mixed in with the snapshots must be taken from the mailbox without reaching
    // clients.
    m_server->GetMailbox().AddResult(std::make_unique<TVGSMServerLogATCommand>());
    m_server->TimerTick();
    EXPECT_EQ(m_server->GetMailbox().GetResultCount(), 0);  // everything taken, the trace line dropped

    const auto client = LoggedInClient();
    // Waiting for the device tag at the very end means the whole status has arrived, not just the
    // login reply.
    ASSERT_TRUE(Pump([&] { return client->received.contains("</SMSSTB>") && client->received.endsWith("</DEVICE></SMSSTB>"); }))
        << client->received.toStdString();
    // The client's last bytes are exactly the server's current status text, built from the newest
    // snapshot.
    EXPECT_TRUE(client->received.endsWith(m_server->GetServerStatusText()));
    EXPECT_TRUE(client->received.contains("<DEVICE>DEVICECODE='GSM1';"));
    // The older snapshot was replaced before any client could see it.
    EXPECT_FALSE(client->received.contains("'OLD'"));
    EXPECT_FALSE(client->received.contains("s3cret"));
    EXPECT_TRUE(client->received.contains("Password%3d****"));
}

TEST_F(LinkServer, PostsDeviceCommandsToTheEnginesMailbox)
{
    m_server->TimerTick();
    const auto client = LoggedInClient();
    // Both commands go in one write, so the server must split them and keep their order; O'Brien
    // checks that the apostrophe survives.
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
        // The cast checks that each request is the remote-control command type, not just any
        // mailbox object.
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
    // The squatter binds the loopback address the server is set to, so the server's listen fails.
    ASSERT_TRUE(squatter.listen(QHostAddress::LocalHost, static_cast<quint16>(m_settings.GetPort())));
    m_server->TimerTick();
    m_server->TimerTick();
    EXPECT_FALSE(m_server->IsListening());
    // Two failing ticks give one log entry: the failure is reported once while the server keeps
    // retrying.
    EXPECT_EQ(m_logCodes, QList<int>{1301});
    squatter.close();
    m_server->TimerTick();
    EXPECT_TRUE(m_server->IsListening());
    // Listening at last is logged with its own code after the failure code.
    EXPECT_EQ(m_logCodes, (QList<int>{1301, 302}));
}

TEST_F(LinkServer, ClosesConnectionsBeyondTheCap)
{
    m_server->TimerTick();
    // Many hosts (127/8 is all this machine), each within its own limit.
    const auto host = [](int i) {
        return QStringLiteral("127.0.%1.%2").arg(2 + i / TVCorvane_TCPServer::MaxConnectionsPerAddress).arg(1);
    };
    std::vector<std::unique_ptr<LoopClient>> clients;
    for (int i = 0; i < TVCorvane_TCPServer::MaxConnections; ++i)
        clients.push_back(std::make_unique<LoopClient>(m_settings.GetPort(), host(i)));
    // Many connections take many event rounds, hence the longer limit.
    ASSERT_TRUE(Pump([&] { return m_server->GetConnectionCount() == TVCorvane_TCPServer::MaxConnections; }, 30s))
        << m_server->GetConnectionCount();
    LoopClient extra(m_settings.GetPort(), QStringLiteral("127.0.1.1"));
    // The client over the cap is closed without even a greeting, and the server logs the refusal.
    EXPECT_TRUE(Pump([&] { return extra.closed; }));
    EXPECT_TRUE(extra.received.isEmpty());
    EXPECT_TRUE(m_logCodes.contains(1302));

    // Destroying the last client closes its socket; the server must notice before a place is free.
    clients.pop_back();  // one leaves: room for the next
    ASSERT_TRUE(Pump([&] { return m_server->GetConnectionCount() < TVCorvane_TCPServer::MaxConnections; }));
    LoopClient next(m_settings.GetPort(), QStringLiteral("127.0.1.1"));
    // A newcomer from the refused client's address is now greeted like any other.
    EXPECT_TRUE(Pump([&] { return next.received.startsWith(TVLinkMessages::Greeting("2.5.8")); }));
}

TEST_F(LinkServer, OneHostCannotTakeEveryPlace)
{
    Listen();
    std::vector<std::unique_ptr<LoopClient>> idle;
    for (int i = 0; i < TVCorvane_TCPServer::MaxConnectionsPerAddress; ++i)
        idle.push_back(std::make_unique<LoopClient>(m_settings.GetPort(), QStringLiteral("127.0.0.1")));
    ASSERT_TRUE(Pump([&] { return m_server->GetConnectionCount() == TVCorvane_TCPServer::MaxConnectionsPerAddress; }))
        << m_server->GetConnectionCount();
    LoopClient extra(m_settings.GetPort(), QStringLiteral("127.0.0.1"));
    EXPECT_TRUE(Pump([&] { return extra.closed; }));
    EXPECT_TRUE(extra.received.isEmpty());
    EXPECT_TRUE(m_logLines.join(u'\n').contains(QStringLiteral("connection from 127.0.0.1 refused")))
        << m_logLines.join(u'\n').toStdString();

    // Another host still gets in and logs in.
    LoopClient other(m_settings.GetPort(), QStringLiteral("127.0.0.2"));
    other.socket.write(TVLinkMessages::Login(kPassword));
    EXPECT_TRUE(Pump([&] { return other.received.contains(TVLinkMessages::LoggedIn()); })) << other.received.toStdString();
    // The other host's connection is counted under its own address.
    EXPECT_EQ(m_server->GetConnectionCount(QStringLiteral("127.0.0.2")), 1);

    // Idle connections do not keep their places: they are dropped within
    // seconds, and the host may connect again.
    EXPECT_TRUE(Pump([&] { return m_server->GetConnectionCount(QStringLiteral("127.0.0.1")) == 0; }, 15s));
    // Each client hears of it when its socket next reads.
    EXPECT_TRUE(Pump([&] { return std::all_of(idle.begin(), idle.end(), [](const auto &client) { return client->closed; }); }));
}

TEST_F(LinkServer, FailedLoginsAreLoggedAndAGuesserWaitsForEachVerdict)
{
    Listen();
    const QString guess = QStringLiteral("guess-Zq7");
    // Each attempt is a fresh connection from the same address, so the failures add up per host
    // and not per connection.
    for (int attempt = 1; attempt <= TVLoginThrottle::FailuresBeforeDelay; ++attempt) {
        LoopClient client(m_settings.GetPort(), QStringLiteral("127.0.0.1"));
        client.socket.write(TVLinkMessages::Login(guess));
        ASSERT_TRUE(Pump([&] { return client.closed; })) << "attempt " << attempt;
        EXPECT_TRUE(client.received.endsWith(TVLinkMessages::Refused()));
    }
    // Each failed login logs its own entry, and their number matches the throttle's threshold
    // exactly.
    ASSERT_EQ(m_logCodes.count(1451), TVLoginThrottle::FailuresBeforeDelay);
    const QString log = m_logLines.join(u'\n');
    EXPECT_EQ(log.count(QStringLiteral("failed login from 127.0.0.1")), TVLoginThrottle::FailuresBeforeDelay) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("waits 10 s"))) << log.toStdString();
    // The log names the address and the delay but must not carry the password tried.
    EXPECT_FALSE(log.contains(guess)) << "the attempted password reached the log";

    // The sixth attempt, even the right password, waits for its turn ...
    QElapsedTimer waited;
    waited.start();
    // This connection sends the right password, yet its answer waits for its place in the
    // throttle's queue.
    LoopClient sixth(m_settings.GetPort(), QStringLiteral("127.0.0.1"));
    sixth.socket.write(TVLinkMessages::Login(kPassword));
    // ... while another host logs in at once.
    LoopClient other(m_settings.GetPort(), QStringLiteral("127.0.0.2"));
    other.socket.write(TVLinkMessages::Login(kPassword));
    ASSERT_TRUE(Pump([&] { return other.received.contains(TVLinkMessages::LoggedIn()); }, 5s));
    // Checked right after the other host logged in: the sixth client must not have its answer yet.
    EXPECT_FALSE(sixth.received.contains(TVLinkMessages::LoggedIn()));
    ASSERT_TRUE(Pump([&] { return sixth.received.contains(TVLinkMessages::LoggedIn()); }, 20s));
    // The lower bound sits 500 ms below the ten-second delay, leaving room for the timing of the
    // event loop.
    EXPECT_GE(waited.elapsed(), 9500);
}

}  // namespace
