// scripts/run.sh on this tree's programs, its files in a scratch folder
// (QUELVO_VAR): what it creates is its owner's alone, the settings it writes
// start the daemon, a link port another program already serves is told at
// once, and the desktop program started as it says follows that daemon.

#include "script_process.h"
#include "service/free_port.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QSettings>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>

namespace {

using namespace scripttest;

struct RunCase {
    const char *name;
    bool portTaken;  // another program listens on the port of the new settings
};

void PrintTo(const RunCase &c, std::ostream *os) { *os << c.name; }

class RunCommandBase : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureCoreApplication();
        ASSERT_TRUE(m_dir.isValid());
    }

    void TearDown() override
    {
        if (m_window.state() != QProcess::NotRunning) {
            m_window.kill();
            m_window.waitForFinished(10000);
        }
        if (m_run.state() != QProcess::NotRunning) {
            m_run.kill();
            m_run.waitForFinished(10000);
        }
    }

    // Reads what run.sh says until check() holds or the time is up.
    bool WaitFor(const std::function<bool()> &check, std::chrono::milliseconds limit)
    {
        QElapsedTimer timer;
        timer.start();
        while (!check()) {
            if (timer.elapsed() > limit.count() || m_run.state() == QProcess::NotRunning)
                return check();
            m_run.waitForReadyRead(200);
            m_output += m_run.readAll();
        }
        return true;
    }

    QTemporaryDir m_dir;
    QProcess m_run;
    QProcess m_window;
    QByteArray m_output;
};

class RunCommand : public RunCommandBase, public ::testing::WithParamInterface<RunCase> {};

using RunCommandWindow = RunCommandBase;

TEST_P(RunCommand, CreatesItsFilesForItsOwnerAloneAndStartsTheDaemonOnThem)
{
    const int port = daemontest::FreePort();
    ASSERT_GT(port, 0);
    QTcpServer other;
    if (GetParam().portTaken) {
        ASSERT_TRUE(other.listen(QHostAddress::LocalHost, static_cast<quint16>(port)));
    }
    const QString var = m_dir.filePath(QStringLiteral("state/var"));
    QProcessEnvironment environment = CleanEnvironment();
    environment.insert(QStringLiteral("BUILD_DIR"), TreeUnderTest());
    environment.insert(QStringLiteral("QUELVO_VAR"), var);
    environment.insert(QStringLiteral("QUELVO_PORT"), QString::number(port));
    m_run.setProcessChannelMode(QProcess::MergedChannels);
    m_run.setProcessEnvironment(environment);
    m_run.start(QStringLiteral("/bin/bash"), {ScriptPath(QStringLiteral("run.sh"))});
    ASSERT_TRUE(m_run.waitForStarted(10000));

    // The engine reached its database (the daemon's lines follow the
    // script's): the daemon took the settings run.sh wrote.
    ASSERT_TRUE(WaitFor([&] { return m_output.contains("KOR-207"); }, 280s)) << m_output.toStdString();
    EXPECT_TRUE(m_output.contains("Created the settings file " + var.toUtf8() + "/quelvo.conf")) << m_output.toStdString();
    EXPECT_TRUE(m_output.contains("Created the SQLite database " + var.toUtf8() + "/quelvo.db"));
    EXPECT_TRUE(m_output.contains("No device is configured"));
    const QByteArray portHint = "Port " + QByteArray::number(port) + " already serves another program";
    EXPECT_EQ(m_output.contains(portHint), GetParam().portTaken) << m_output.toStdString();
    EXPECT_TRUE(ReadFile(var + QStringLiteral("/quelvo.conf")).contains("\nServices\\SMSServerPort=" + QByteArray::number(port) + "\n"));

    EXPECT_EQ(ModeOf(var), 0700);
    EXPECT_EQ(ModeOf(m_dir.filePath(QStringLiteral("state"))), 0700);
    for (const char *file : {"quelvo.conf", "quelvo.db", "quelvo.log"}) {
        SCOPED_TRACE(file);
        EXPECT_EQ(ModeOf(var + u'/' + QLatin1String(file)), 0600);
    }

    // The daemon runs in the foreground in place of the script: SIGTERM ends it.
    m_run.terminate();
    ASSERT_TRUE(m_run.waitForFinished(60000));
    EXPECT_EQ(m_run.exitCode(), 0) << (m_output + m_run.readAll()).toStdString();
}

// The client ends of the TCP connections to 127.0.0.1:port that are
// established, by their local port (the kernel's table, /proc/net/tcp).
QSet<int> ClientPortsTo(int port)
{
    QSet<int> ports;
    QFile table(QStringLiteral("/proc/net/tcp"));
    if (!table.open(QIODevice::ReadOnly))
        return ports;
    const QList<QByteArray> lines = table.readAll().split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].simplified().split(' ');
        if (fields.size() < 4 || fields[3] != "01") // 01: established
            continue;
        const QList<QByteArray> local = fields[1].split(':');
        const QList<QByteArray> remote = fields[2].split(':');
        if (local.size() != 2 || remote.size() != 2 || remote[0] != "0100007F")
            continue;
        bool ok = false;
        if (remote[1].toInt(&ok, 16) == port && ok)
            ports.insert(local[1].toInt(nullptr, 16));
    }
    return ports;
}

// README's first hour: run.sh, then the desktop program as run.sh says. The
// window follows the daemon over its service link (it stays logged in:
// the link drops a client that has not logged in within about 6 s) instead
// of running a second engine on the database the daemon holds.
TEST_F(RunCommandWindow, TheWindowStartedAsItSaysFollowsTheDaemon)
{
    const int port = daemontest::FreePort();
    ASSERT_GT(port, 0);
    const QString var = m_dir.filePath(QStringLiteral("state/var"));
    QProcessEnvironment environment = CleanEnvironment();
    environment.insert(QStringLiteral("BUILD_DIR"), TreeUnderTest());
    environment.insert(QStringLiteral("QUELVO_VAR"), var);
    environment.insert(QStringLiteral("QUELVO_PORT"), QString::number(port));
    m_run.setProcessChannelMode(QProcess::MergedChannels);
    m_run.setProcessEnvironment(environment);
    m_run.start(QStringLiteral("/bin/bash"), {ScriptPath(QStringLiteral("run.sh"))});
    ASSERT_TRUE(m_run.waitForStarted(10000));
    ASSERT_TRUE(WaitFor([&] { return m_output.contains("KOR-207"); }, 280s)) << m_output.toStdString();

    const QString conf = var + QStringLiteral("/quelvo.conf");
    const QByteArray hint = "The desktop program follows this daemon when started with: ";
    const qsizetype at = m_output.indexOf(hint);
    ASSERT_GE(at, 0) << m_output.toStdString();
    const QString command = QString::fromUtf8(m_output.mid(at + hint.size()).split('\n').first()).trimmed();
    EXPECT_EQ(command, QStringLiteral("QUELVO_CONFIG=%1 %2/corvane").arg(conf, TreeUnderTest()));

    // What run.sh wrote tells a window that reads it to follow its daemon.
    QSettings settings(conf, QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("SOFTWARE/Quelvo/PC Vantrel/2.5.8"));
    EXPECT_EQ(settings.value(QStringLiteral("WindowsServiceMode")).toString(), QStringLiteral("1"));
    EXPECT_EQ(settings.value(QStringLiteral("Client Services/SMSServerHost")).toString(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(settings.value(QStringLiteral("Client Services/SMSServerPort")).toInt(), port);
    EXPECT_EQ(settings.value(QStringLiteral("Client Services/ConnectPassword")).toString(),
              settings.value(QStringLiteral("Services/ConnectPassword")).toString());

    // The window as the user starts it (without a screen here), with a home
    // and a temporary folder of its own.
    for (const char *folder : {"home", "tmp"})
        ASSERT_TRUE(QDir().mkpath(m_dir.filePath(QString::fromLatin1(folder))));
    QProcessEnvironment windowEnvironment = CleanEnvironment();
    windowEnvironment.insert(QStringLiteral("HOME"), m_dir.filePath(QStringLiteral("home")));
    windowEnvironment.remove(QStringLiteral("XDG_CONFIG_HOME"));
    windowEnvironment.remove(QStringLiteral("XDG_DATA_HOME"));
    windowEnvironment.insert(QStringLiteral("TMPDIR"), m_dir.filePath(QStringLiteral("tmp")));
    windowEnvironment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    m_window.setProcessChannelMode(QProcess::MergedChannels);
    m_window.setProcessEnvironment(windowEnvironment);
    // As typed at a prompt: the variable's assignment, then the program
    // (env, since exec takes no assignment before its program).
    m_window.start(QStringLiteral("/bin/bash"), {QStringLiteral("-c"), QStringLiteral("exec env ") + command});
    ASSERT_TRUE(m_window.waitForStarted(10000));

    // A client of the daemon's link that stays: logged in.
    QElapsedTimer timer;
    timer.start();
    std::optional<int> client;
    QElapsedTimer held;
    while (timer.elapsed() < 120000 && m_window.state() == QProcess::Running) {
        const QSet<int> clients = ClientPortsTo(port);
        if (!client || !clients.contains(*client)) {
            client = clients.isEmpty() ? std::nullopt : std::optional<int>(*clients.cbegin());
            held.start();
        } else if (held.elapsed() > 10000) {
            break;
        }
        m_window.waitForFinished(250);
    }
    ASSERT_TRUE(client.has_value() && held.elapsed() > 10000)
        << "no window stayed logged in to the daemon\n" << m_window.readAll().toStdString() << "\n"
        << m_output.toStdString();
    EXPECT_FALSE(ReadFile(var + QStringLiteral("/quelvo.log")).contains("in use by another engine"))
        << "no second engine tried the daemon's database";
}

INSTANTIATE_TEST_SUITE_P(Ports, RunCommand,
                         ::testing::Values(RunCase{"FreePort", false}, RunCase{"PortAnotherProgramServes", true}),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
