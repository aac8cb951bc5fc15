// The real quelvo25 binary over loopback: greeting, login, refusals, bad
// input and stopping. Each test runs its own daemon in a temporary folder.

#include "daemon_process.h"
#include "qt_printers.h"
#include "service/link/link_messages.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {

using namespace daemontest;

const QByteArray kGreeting = TVLinkMessages::Greeting("2.5.8") + TVLinkMessages::PasswordWanted();

class DaemonBinary : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString error = m_daemon.CreateDatabase();
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    }

    // Starts the daemon on the settings and waits until the link listens.
    void StartListening(const QStringList &extraServicesLines = {})
    {
        m_daemon.WriteSettings(extraServicesLines);
        ASSERT_TRUE(m_daemon.Start());
        ASSERT_TRUE(m_daemon.WaitListening()) << m_daemon.Stderr().toStdString();
    }

    // A new client still gets the greeting: the daemon survived what came before.
    void ExpectStillServing()
    {
        RawClient client;
        ASSERT_TRUE(client.Connect(m_daemon.Port()));
        EXPECT_TRUE(client.ReadUntil(kGreeting, 10s)) << client.Received().toStdString();
        EXPECT_TRUE(m_daemon.IsRunning());
    }

    DaemonProcess m_daemon;
};

TEST_F(DaemonBinary, GreetsAClientAndAcceptsTheRightPassword)
{
    StartListening();
    RawClient client;
    ASSERT_TRUE(client.Connect(m_daemon.Port()));
    ASSERT_TRUE(client.ReadUntil(kGreeting, 10s)) << client.Received().toStdString();
    EXPECT_TRUE(client.Received().startsWith(kGreeting)) << client.Received().toStdString();
    client.Send(TVLinkMessages::Login(kPassword));
    EXPECT_TRUE(client.ReadUntil(TVLinkMessages::LoggedIn(), 10s)) << client.Received().toStdString();
    EXPECT_FALSE(client.Received().contains(TVLinkMessages::Refused()));
}

TEST_F(DaemonBinary, RefusesAWrongPasswordAndCloses)
{
    StartListening();
    RawClient client;
    ASSERT_TRUE(client.Connect(m_daemon.Port()));
    client.Send(TVLinkMessages::Login(QStringLiteral("wrong")));
    EXPECT_TRUE(client.WaitClosed(15s));
    EXPECT_TRUE(client.Received().endsWith(TVLinkMessages::Refused())) << client.Received().toStdString();
    EXPECT_FALSE(client.Received().contains(TVLinkMessages::LoggedIn()));
    ExpectStillServing();
}

TEST_F(DaemonBinary, DropsASilentClientOnItsTenthTick)
{
    StartListening();
    RawClient client;
    ASSERT_TRUE(client.Connect(m_daemon.Port()));
    ASSERT_TRUE(client.WaitClosed(60s)) << client.Received().toStdString();
    // One greeting per tick, ten ticks; the refusal from the fourth on.
    EXPECT_EQ(client.Received().count(kGreeting), 10) << client.Received().toStdString();
    EXPECT_EQ(client.Received().count(TVLinkMessages::Refused()), 7);
    EXPECT_FALSE(client.Received().contains(TVLinkMessages::LoggedIn()));
}

TEST_F(DaemonBinary, BadInputClosesTheConnectionOnly)
{
    StartListening();
    struct Row {
        const char *name;
        QByteArray bytes;
    };
    const Row rows[] = {
        {"http request", "GET / HTTP/1.1\r\nHost: x\r\n\r\n"},
        {"binary", QByteArray("\x00\xff\xfe<SMSSTA><CONNECT>\x00", 20)},
        {"command without login", TVLinkMessages::DeviceCommand(QStringLiteral("GSM1"), 1)},
        {"half a login", TVLinkMessages::Login(kPassword).left(15)},
        {"oversized", QByteArray(1024 * 1024, 'A')},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        RawClient client;
        ASSERT_TRUE(client.Connect(m_daemon.Port()));
        client.Send(row.bytes);
        EXPECT_TRUE(client.WaitClosed(15s));
        EXPECT_FALSE(client.Received().contains(TVLinkMessages::LoggedIn()));
    }
    ExpectStillServing();
}

TEST_F(DaemonBinary, LoggedInClientThatFloodsIsDropped)
{
    StartListening();
    RawClient client;
    ASSERT_TRUE(client.Connect(m_daemon.Port()));
    client.Send(TVLinkMessages::Login(kPassword));
    ASSERT_TRUE(client.ReadUntil(TVLinkMessages::LoggedIn(), 10s));
    client.Send(QByteArray(512 * 1024, '<'));
    EXPECT_TRUE(client.WaitClosed(15s));
    ExpectStillServing();
}

TEST_F(DaemonBinary, ListensOnTheConfiguredAddress)
{
    StartListening({QStringLiteral("SMSServerAddress=127.0.0.1")});
    EXPECT_TRUE(m_daemon.Stderr().contains("listening on port " + QByteArray::number(m_daemon.Port()) + " on 127.0.0.1"))
        << m_daemon.Stderr().toStdString();
    ExpectStillServing();
}

TEST_F(DaemonBinary, RefusesToStartOnAnAddressThatIsNone)
{
    m_daemon.WriteSettings({QStringLiteral("SMSServerAddress=not-an-address")});
    QByteArray output;
    EXPECT_EQ(DaemonProcess::RunOnce({QStringLiteral("--config"), m_daemon.ConfigPath()}, {}, &output), 1);
    EXPECT_TRUE(output.contains("SMSServerAddress=\"not-an-address\"")) << output.toStdString();
}

TEST_F(DaemonBinary, WarnsAboutTheDefaultPasswordInLogAndOnStderr)
{
    m_daemon.WriteSettings();
    QByteArray config = ReadFile(m_daemon.ConfigPath());
    config.replace("Services\\ConnectPassword=" + kPassword.toUtf8() + "\n", "");
    WriteFile(m_daemon.ConfigPath(), config);
    ASSERT_TRUE(m_daemon.Start());
    ASSERT_TRUE(WaitFor([&] { return m_daemon.Log().contains("KOR-1451"); }, 20s)) << m_daemon.Log().toStdString();
    EXPECT_TRUE(m_daemon.Log().contains("built-in default password"));
    EXPECT_TRUE(m_daemon.Stderr().contains("built-in default password")) << m_daemon.Stderr().toStdString();
}

TEST_F(DaemonBinary, ReportsALogFileThatCannotBeOpened)
{
    WriteFile(m_daemon.Dir() + QStringLiteral("/plainfile"), "x");
    m_daemon.WriteSettings({QStringLiteral("LogFileName=%1/plainfile/quelvo.log").arg(m_daemon.Dir())});
    ASSERT_TRUE(m_daemon.Start());
    EXPECT_TRUE(WaitFor([&] { return m_daemon.Stderr().contains("log events go to standard error only"); }, 20s))
        << m_daemon.Stderr().toStdString();
    EXPECT_TRUE(m_daemon.IsRunning());
}

class DaemonStopSignal : public DaemonBinary, public ::testing::WithParamInterface<int> {};

TEST_P(DaemonStopSignal, EndsCleanlyWithTheLogWritten)
{
    StartListening();
    RawClient client;
    ASSERT_TRUE(client.Connect(m_daemon.Port()));
    client.Send(TVLinkMessages::Login(kPassword));
    ASSERT_TRUE(client.ReadUntil(TVLinkMessages::LoggedIn(), 10s));

    int exitCode = -1;
    ASSERT_TRUE(m_daemon.Stop(GetParam(), 10s, &exitCode)) << "did not end within 10 s";
    EXPECT_EQ(exitCode, 0) << m_daemon.Stderr().toStdString();
    EXPECT_TRUE(client.WaitClosed(5s));
    const QList<QByteArray> lines = m_daemon.Log().trimmed().split('\n');
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.last().contains("KOR-104")) << m_daemon.Log().toStdString();
    EXPECT_TRUE(m_daemon.Log().contains(GetParam() == SIGINT ? "SIGINT received" : "SIGTERM received"));
    EXPECT_TRUE(m_daemon.Stderr().contains("KOR-104"));
}

INSTANTIATE_TEST_SUITE_P(Signals, DaemonStopSignal, ::testing::Values(SIGTERM, SIGINT),
                         [](const auto &info) { return std::string(info.param == SIGINT ? "SIGINT" : "SIGTERM"); });

TEST(DaemonCommandLine, AnswersHelpVersionAndBadArguments)
{
    struct Row {
        QStringList arguments;
        int exitCode;
        QByteArray output;
    };
    const Row rows[] = {
        {{"--help"}, 0, "Usage: quelvo25"},
        {{"--version"}, 0, "quelvo25 (Quelvo 2.5.8)"},
        {{"--bogus"}, 2, "unknown argument: --bogus"},
        {{"--config"}, 2, "--config needs a file name"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.arguments.join(u' ').toStdString());
        QByteArray output;
        EXPECT_EQ(DaemonProcess::RunOnce(row.arguments, {}, &output), row.exitCode);
        EXPECT_TRUE(output.contains(row.output)) << output.toStdString();
    }
}

}  // namespace
