// scripts/run.sh on this tree's programs, its files in a scratch folder
// (QUELVO_VAR): what it creates is its owner's alone, the settings it writes
// start the daemon, and a link port another program already serves is told
// at once.

#include "script_process.h"
#include "service/free_port.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace {

using namespace scripttest;

struct RunCase {
    const char *name;
    bool portTaken;  // another program listens on the port of the new settings
};

void PrintTo(const RunCase &c, std::ostream *os) { *os << c.name; }

class RunCommand : public ::testing::TestWithParam<RunCase> {
protected:
    void SetUp() override
    {
        EnsureCoreApplication();
        ASSERT_TRUE(m_dir.isValid());
    }

    void TearDown() override
    {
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
    QByteArray m_output;
};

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

INSTANTIATE_TEST_SUITE_P(Ports, RunCommand,
                         ::testing::Values(RunCase{"FreePort", false}, RunCase{"PortAnotherProgramServes", true}),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
