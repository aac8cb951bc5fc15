// The real quelvo25 binary over loopback: greeting, login, refusals, bad
// input and stopping. Each test runs its own daemon in a temporary folder.

#include "core/scoped_env.h"
#include "daemon_process.h"
#include "qt_printers.h"
#include "core/link/link_messages.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

using namespace daemontest;

// The exact bytes a client gets on connecting before it logs in: the greeting naming 2.5.8, then
// the request for a password. The tests match the whole sequence, so both parts and their order
// matter.
const QByteArray kGreeting = TVLinkMessages::Greeting("2.5.8") + TVLinkMessages::PasswordWanted();

// Each test gets its own DaemonProcess, whose database SetUp creates before any settings are
// written; the daemon starts only when a test calls StartListening or Start.
class DaemonBinary : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A non-empty string is the error; the ASSERT ends the test before any daemon runs without
        // its database.
        const QString error = m_daemon.CreateDatabase();
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    }

    // Starts the daemon on the settings and waits until the link listens.
    void StartListening(const QStringList &extraServicesLines = {})
    {
        // The settings are written just before the start, so a port or connection string a test
        // set beforehand goes into this file.
        m_daemon.WriteSettings(extraServicesLines);
        ASSERT_TRUE(m_daemon.Start());
        // Stderr goes into the failure message, so a daemon that never listens leaves its own
        // words in the report.
        ASSERT_TRUE(m_daemon.WaitListening()) << m_daemon.Stderr().toStdString();
    }

    // A new client still gets the greeting: the daemon survived what came before.
    void ExpectStillServing()
    {
        RawClient client;
        ASSERT_TRUE(client.Connect(m_daemon.Port()));
        // A fresh connection, rather than an old one, shows that the listening socket still
        // accepts after earlier clients were closed or dropped.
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
    // startsWith and not contains: nothing may come before the greeting, even though a silent
    // client gets the greeting again on each tick.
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
    // endsWith: the refusal is the last thing sent before the close, and no logged-in answer came
    // before it.
    EXPECT_TRUE(client.Received().endsWith(TVLinkMessages::Refused())) << client.Received().toStdString();
    EXPECT_FALSE(client.Received().contains(TVLinkMessages::LoggedIn()));
    ExpectStillServing();
}

TEST_F(DaemonBinary, DropsASilentClientOnItsFourthTick)
{
    StartListening();
    RawClient client;
    // The client sends nothing at all, so only the daemon's own timer can end this connection.
    ASSERT_TRUE(client.Connect(m_daemon.Port()));
    ASSERT_TRUE(client.WaitClosed(30s)) << client.Received().toStdString();
    // One greeting per tick, four ticks (about 6 s); the refusal with the last.
    EXPECT_EQ(client.Received().count(kGreeting), 4) << client.Received().toStdString();
    EXPECT_EQ(client.Received().count(TVLinkMessages::Refused()), 1);
    EXPECT_TRUE(client.Received().endsWith(TVLinkMessages::Refused()));
    EXPECT_FALSE(client.Received().contains(TVLinkMessages::LoggedIn()));
}

TEST_F(DaemonBinary, BadInputClosesTheConnectionOnly)
{
    StartListening();
    struct Row {
        const char *name;
        QByteArray bytes;
    };
    // Each row uses a fresh connection and must end in a close without a login; the oversized row
    // sends 1 MiB (1,048,576 bytes) in one write.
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
    // Checked after all the rows, so the daemon must have survived all five inputs one after
    // another.
    ExpectStillServing();
}

TEST_F(DaemonBinary, LoggedInClientThatFloodsIsDropped)
{
    StartListening();
    RawClient client;
    ASSERT_TRUE(client.Connect(m_daemon.Port()));
    client.Send(TVLinkMessages::Login(kPassword));
    ASSERT_TRUE(client.ReadUntil(TVLinkMessages::LoggedIn(), 10s));
    // 512 KiB of '<' after a good login: the logged-in client is closed, while the daemon keeps
    // serving others.
    client.Send(QByteArray(512 * 1024, '<'));
    EXPECT_TRUE(client.WaitClosed(15s));
    ExpectStillServing();
}

TEST_F(DaemonBinary, ListensOnTheConfiguredAddress)
{
    StartListening({QStringLiteral("SMSServerAddress=127.0.0.1")});
    // The line follows the listen: a client may be in before it is written.
    EXPECT_TRUE(WaitFor([&] {
        return m_daemon.Stderr().contains("listening on port " + QByteArray::number(m_daemon.Port()) + " on 127.0.0.1");
    }, 10s)) << m_daemon.Stderr().toStdString();
    ExpectStillServing();
}

TEST_F(DaemonBinary, RefusesToStartOnAnAddressThatIsNone)
{
    // Only the settings are written; no daemon is started in the background here.
    m_daemon.WriteSettings({QStringLiteral("SMSServerAddress=not-an-address")});
    QByteArray output;
    // Exit code 1 marks settings the daemon refuses, while bad command-line arguments give 2 in
    // the DaemonCommandLine test.
    EXPECT_EQ(DaemonProcess::RunOnce({QStringLiteral("--config"), m_daemon.ConfigPath()}, {}, &output), 1);
    // The message names the line in the settings file, the key with its group, and the rejected
    // value in quotes.
    EXPECT_TRUE(output.contains("line 6: Services/SMSServerAddress: \"not-an-address\" is not an IP address"))
        << output.toStdString();
}

TEST_F(DaemonBinary, WarnsAboutTheDefaultPasswordInLogAndOnStderr)
{
    // The password line is removed from the written file, so the daemon falls back to its built-in
    // default. The replace matches the whole line with its newline, so it depends on the exact
    // form WriteSettings writes.
    m_daemon.WriteSettings();
    QByteArray config = ReadFile(m_daemon.ConfigPath());
    config.replace("Services\\ConnectPassword=" + kPassword.toUtf8() + "\n", "");
    WriteFile(m_daemon.ConfigPath(), config);
    ASSERT_TRUE(m_daemon.Start());
    // Stderr is checked right after KOR-1451 appears in the log, so the warning must reach stderr
    // no later than it reaches the log.
    ASSERT_TRUE(WaitFor([&] { return m_daemon.Log().contains("KOR-1451"); }, 20s)) << m_daemon.Log().toStdString();
    EXPECT_TRUE(m_daemon.Log().contains("built-in default password"));
    EXPECT_TRUE(m_daemon.Stderr().contains("built-in default password")) << m_daemon.Stderr().toStdString();
}

// Reported once, naming the file, although the daemon and then the
// engine's writer each meet it; and once more when it takes lines again.
TEST_F(DaemonBinary, ReportsALogFileThatCannotBeOpenedOnceAndWhenItTakesLinesAgain)
{
    // A plain file sits where the log's folder should be: the folder cannot be created, yet the
    // daemon must keep running and write to stderr alone.
    const QString plainFile = m_daemon.Dir() + QStringLiteral("/plainfile");
    WriteFile(plainFile, "x");
    m_daemon.WriteSettings({QStringLiteral("LogFileName=%1/quelvo.log").arg(plainFile)});
    ASSERT_TRUE(m_daemon.Start());
    EXPECT_TRUE(WaitFor([&] { return m_daemon.Stderr().contains("log events go to standard error only"); }, 20s))
        << m_daemon.Stderr().toStdString();
    EXPECT_TRUE(m_daemon.IsRunning());
    // The engine's writer has met the same folder by the time it connects.
    ASSERT_TRUE(WaitFor([&] { return m_daemon.Stderr().contains("KOR-207"); }, 30s)) << m_daemon.Stderr().toStdString();
    const QByteArray file = plainFile.toUtf8() + "/quelvo.log";
    const QByteArray note = "quelvo25: cannot create the folder " + plainFile.toUtf8() + " of the log file " + file
        + ": " + plainFile.toUtf8() + " is no folder; log events go to standard error only";
    EXPECT_EQ(m_daemon.Stderr().count(note), 1) << m_daemon.Stderr().toStdString();
    // Counting the program-name prefix checks that no other note of the daemon's own reached
    // stderr, not only that this note is unique.
    EXPECT_EQ(m_daemon.Stderr().count("quelvo25: "), 1) << "one note on the log file\n"
                                                         << m_daemon.Stderr().toStdString();

    // The folder appears: the lines kept go into the file, and that is said once.
    ASSERT_TRUE(QFile::remove(plainFile));
    // The file is replaced by a folder of the same name, so the next write succeeds without any
    // restart or signal.
    ASSERT_TRUE(QDir().mkdir(plainFile));
    ASSERT_TRUE(WaitFor([&] { return ReadFile(QString::fromUtf8(file)).contains("KOR-207"); }, 30s))
        << m_daemon.Stderr().toStdString();
    EXPECT_TRUE(WaitFor([&] { return m_daemon.Stderr().contains("quelvo25: the log file " + file + " takes lines again"); },
                        20s))
        << m_daemon.Stderr().toStdString();
    int exitCode = -1;
    // Stopping before counting means every write up to the exit had its chance to repeat the note.
    ASSERT_TRUE(m_daemon.Stop(SIGTERM, 20s, &exitCode));
    EXPECT_EQ(m_daemon.Stderr().count("takes lines again"), 1) << m_daemon.Stderr().toStdString();
    // KOR-104 is the last log line after a stop (see EndsCleanlyWithTheLogWritten), so finding it
    // shows the file kept taking lines to the end.
    EXPECT_TRUE(ReadFile(QString::fromUtf8(file)).contains("KOR-104"));
}

// The daemon's own log folder and file are its owner's and group's only.
TEST_F(DaemonBinary, MakesItsLogFolderAndFileForOwnerAndGroupOnly)
{
    // Neither level exists yet, so the daemon has to make both logs and logs/quelvo.
    const QString folder = m_daemon.Dir() + QStringLiteral("/logs/quelvo");
    // The daemon inherits the umask of most shells: others may read.
    struct ScopedUmask {
        // The umask is set in the test process before the start so the daemon inherits it, and the
        // destructor restores it when the test ends, even after a failed ASSERT.
        mode_t before = ::umask(022);
        ~ScopedUmask() { ::umask(before); }
    } umask022;
    StartListening({QStringLiteral("LogFileName=%1/quelvo.log").arg(folder)});
    ASSERT_TRUE(WaitFor([&] { return ReadFile(folder + QStringLiteral("/quelvo.log")).contains("KOR-207"); }, 30s))
        << m_daemon.Stderr().toStdString();
    // The same reading as ModeOf in the script tests: permission bits with setuid, setgid and
    // sticky, or -1 when missing.
    const auto mode = [](const QString &path) {
        struct stat info {};
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
    };
    // With umask 022 a plain creation would give 0755 for folders and 0644 for files; 0750 and
    // 0640 mean the daemon sets these modes itself.
    EXPECT_EQ(mode(m_daemon.Dir() + QStringLiteral("/logs")), 0750);
    EXPECT_EQ(mode(folder), 0750);
    EXPECT_EQ(mode(folder + QStringLiteral("/quelvo.log")), 0640);
}

TEST_F(DaemonBinary, NamesTheSettingsFileThatGaveNoDatabase)
{
    m_daemon.WriteSettings();
    QByteArray config = ReadFile(m_daemon.ConfigPath());
    const qsizetype at = config.indexOf("Services\\DBConnectionString=");
    ASSERT_GE(at, 0);
    // The whole line goes, from its start through its newline: the length is the newline's index
    // minus at, plus one for the newline itself.
    config.remove(at, config.indexOf('\n', at) - at + 1);
    WriteFile(m_daemon.ConfigPath(), config);
    // QUELVO_DB is set in this test's process so the started daemon inherits it; the log must then
    // name both the settings file and this path.
    const ScopedEnv database("QUELVO_DB", m_daemon.DatabasePath());
    ASSERT_TRUE(m_daemon.Start());
    ASSERT_TRUE(WaitFor([&] { return m_daemon.Log().contains("KOR-207"); }, 30s)) << m_daemon.Log().toStdString();
    EXPECT_TRUE(m_daemon.Log().contains("Connection Strings: (none in the settings file " + m_daemon.ConfigPath().toUtf8()
                                        + ": the built-in SQLite database " + m_daemon.DatabasePath().toUtf8() + ")"))
        << m_daemon.Log().toStdString();
}

TEST_F(DaemonBinary, SecondDaemonOnTheSameSettingsFileIsRefused)
{
    StartListening();
    QByteArray output;
    // The second run uses the same --config while the first daemon listens; it must exit with 1
    // and name the first daemon's pid.
    EXPECT_EQ(DaemonProcess::RunOnce({QStringLiteral("--config"), m_daemon.ConfigPath()}, {}, &output), 1);
    EXPECT_TRUE(output.contains("already runs with the settings file " + m_daemon.ConfigPath().toUtf8()))
        << output.toStdString();
    EXPECT_TRUE(output.contains("pid " + QByteArray::number(m_daemon.Pid()))) << output.toStdString();
    // The refused attempt must leave the first daemon running and serving.
    EXPECT_TRUE(m_daemon.IsRunning());
    ExpectStillServing();
}

// A second daemon reaching the first one's database by a hard link is
// refused; what SQLite and its claim made beside the link (a journal, its
// index, a lock file) goes with it, and what was there before stays.
TEST_F(DaemonBinary, ASecondDaemonOnAHardLinkLeavesNothingItMadeBesideTheLink)
{
    StartListening();
    // The test waits for KOR-207 in the log, so the first daemon is past that point before the
    // second one tries the database.
    ASSERT_TRUE(WaitFor([&] { return m_daemon.Log().contains("KOR-207"); }, 30s)) << m_daemon.Log().toStdString();
    // This DaemonProcess only supplies a folder and settings; it is never started, only run
    // through RunOnce.
    DaemonProcess second;
    const QString folder = second.Dir() + QStringLiteral("/elsewhere");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString link = folder + QStringLiteral("/link.db");
    // A hard link gives the same file under another path, so the refusal cannot rest on the path
    // alone.
    ASSERT_EQ(::link(QFile::encodeName(m_daemon.DatabasePath()).constData(), QFile::encodeName(link).constData()), 0);
    second.SetConnectionString(QStringLiteral("Driver=QSQLITE;Database=") + link);
    second.WriteSettings();
    // Files only, hidden and system ones included, sorted by name, so any journal, index or lock
    // file left beside the link would show up.
    const auto filesBesideTheLink = [&] {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    };

    QByteArray output;
    EXPECT_EQ(DaemonProcess::RunOnce({QStringLiteral("--config"), second.ConfigPath()}, {}, &output, 60s), 1);
    EXPECT_TRUE(output.contains("is in use by another engine")) << output.toStdString();
    EXPECT_EQ(filesBesideTheLink(), QStringList{QStringLiteral("link.db")});

    // A lock file someone left there before is not the refused daemon's.
    WriteFile(link + QStringLiteral(".lock"), "");
    EXPECT_EQ(DaemonProcess::RunOnce({QStringLiteral("--config"), second.ConfigPath()}, {}, &output, 60s), 1);
    EXPECT_TRUE(output.contains("is in use by another engine")) << output.toStdString();
    // The parentheses keep the braced list's comma out of the macro's arguments.
    EXPECT_EQ(filesBesideTheLink(), (QStringList{QStringLiteral("link.db"), QStringLiteral("link.db.lock")}));
    EXPECT_TRUE(m_daemon.IsRunning());
    ExpectStillServing();
}

TEST_F(DaemonBinary, SighupRestartsTheEngineWithTheNewSettingsAndKeepsItsLines)
{
    StartListening();
    RawClient client;
    ASSERT_TRUE(client.Connect(m_daemon.Port()));
    client.Send(TVLinkMessages::Login(kPassword));
    ASSERT_TRUE(client.ReadUntil(TVLinkMessages::LoggedIn(), 10s));
    ASSERT_TRUE(WaitFor([&] { return m_daemon.Log().contains("KOR-207"); }, 30s)) << m_daemon.Log().toStdString();

    const int oldPort = m_daemon.Port();
    // The new port goes into the settings before SIGHUP, so the reload must bind the new port and
    // release the old one.
    m_daemon.SetPort(FreePort());
    m_daemon.WriteSettings();
    ASSERT_EQ(::kill(static_cast<pid_t>(m_daemon.Pid()), SIGHUP), 0);
    ASSERT_TRUE(m_daemon.WaitListening()) << m_daemon.Stderr().toStdString();
    EXPECT_TRUE(client.WaitClosed(10s)) << "the old link went with the old engine";
    EXPECT_TRUE(m_daemon.IsRunning());
    // A plain connection attempt with a 1 s timeout; failing to connect is the expected result.
    QTcpSocket old;
    old.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(oldPort));
    EXPECT_FALSE(old.waitForConnected(1000)) << "still listening on the old port";

    // In order: the old engine wrote its last lines before the new one began.
    ASSERT_TRUE(WaitFor([&] { return m_daemon.Log().count("KOR-207") == 2; }, 30s)) << m_daemon.Log().toStdString();
    // By now there are two KOR-207 lines, one for each engine.
    const QByteArray log = m_daemon.Log();
    const qsizetype reload = log.indexOf("SIGHUP received");
    ASSERT_GE(reload, 0) << log.toStdString();
    // Both searches start at the SIGHUP line, so KOR-204 and KOR-201 lines from before it do not
    // count; a missing KOR-201 gives -1 and fails the EXPECT_LT.
    const qsizetype stopped = log.indexOf("KOR-204", reload);
    const qsizetype restarted = log.indexOf("KOR-201", reload);
    EXPECT_GE(stopped, 0);
    EXPECT_LT(stopped, restarted) << log.toStdString();
    EXPECT_TRUE(log.contains("reloaded"));

    // Settings that cannot be used are reported; the engine runs on as it was.
    WriteFile(m_daemon.ConfigPath(), "[SOFTWARE/Quelvo/PC Vantrel/2.5.8]\nServices\\ConnectPassword=my;secret\n");
    // The file now holds only a password with a semicolon; the checks below expect the reload to
    // be refused for that key while the engine keeps its earlier settings.
    ASSERT_EQ(::kill(static_cast<pid_t>(m_daemon.Pid()), SIGHUP), 0);
    EXPECT_TRUE(WaitFor([&] { return m_daemon.Stderr().contains("settings not reloaded"); }, 20s))
        << m_daemon.Stderr().toStdString();
    EXPECT_TRUE(m_daemon.Stderr().contains("Services/ConnectPassword"));
    EXPECT_TRUE(m_daemon.IsRunning());
    ExpectStillServing();

    // So is a key no part of the program takes, under the daemon's error
    // event rather than "Service Starting".
    m_daemon.WriteSettings({QStringLiteral("SMSServerAdress=127.0.0.1")});
    // The settings now hold a key with no such setting; the reload must reject it and name the key
    // and its line.
    ASSERT_EQ(::kill(static_cast<pid_t>(m_daemon.Pid()), SIGHUP), 0);
    const QByteArray refusal = "TCP Service Error Event - SIGHUP: settings not reloaded, the engine runs on as it was: "
                               "cannot use "
        + m_daemon.ConfigPath().toUtf8() + ": line 6: Services/SMSServerAdress: no such setting";
    QByteArray line;
    EXPECT_TRUE(WaitFor(
        [&] {
            // Stderr is split into lines on each poll and the last matching line is kept, so the
            // check below can look at the rest of that same line.
            for (const QByteArray &each : m_daemon.Stderr().split('\n')) {
                if (each.contains(refusal))
                    line = each;
            }
            return !line.isEmpty();
        },
        20s))
        << m_daemon.Stderr().toStdString();
    // The event code sits between " ; " separators on the same line as the refusal.
    EXPECT_TRUE(line.contains(" ; KOR-1302 ; ")) << line.toStdString();
    EXPECT_FALSE(m_daemon.Stderr().contains("Service Starting - SIGHUP"));
    EXPECT_TRUE(m_daemon.IsRunning());
    ExpectStillServing();
}

TEST_F(DaemonBinary, SaysOnceThatTheLogFileCannotBeWritten)
{
    // /dev/full takes no byte, as a full disk.
    StartListening({QStringLiteral("LogFileName=/dev/full")});
    ASSERT_TRUE(WaitFor([&] { return m_daemon.Stderr().contains("KOR-207"); }, 30s)) << m_daemon.Stderr().toStdString();
    int exitCode = -1;
    // The daemon is stopped before stderr is read, so every write it made up to its exit is in the
    // text counted.
    ASSERT_TRUE(m_daemon.Stop(SIGTERM, 20s, &exitCode));
    EXPECT_EQ(exitCode, 0);
    const QByteArray stderrText = m_daemon.Stderr();
    // Exactly one report, although every later write to /dev/full fails in the same way.
    EXPECT_EQ(stderrText.count("cannot write the log file /dev/full"), 1) << stderrText.toStdString();
    EXPECT_TRUE(stderrText.contains("No space left on device"));
    // Nothing is lost from standard error meanwhile, one line per event.
    EXPECT_TRUE(stderrText.contains("KOR-104"));
    // No carriage return: each stderr line ends in a bare newline.
    EXPECT_FALSE(stderrText.contains('\r'));
}

// The same fixture, run once for each stop signal listed in INSTANTIATE_TEST_SUITE_P below.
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
    // trimmed() drops the final newline, so the last element is the last line and not an empty
    // string.
    const QList<QByteArray> lines = m_daemon.Log().trimmed().split('\n');
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.last().contains("KOR-104")) << m_daemon.Log().toStdString();
    EXPECT_TRUE(m_daemon.Log().contains(GetParam() == SIGINT ? "SIGINT received" : "SIGTERM received"));
    EXPECT_TRUE(m_daemon.Stderr().contains("KOR-104"));
}

// The name generator gives the instances readable names, SIGTERM and SIGINT, in place of the
// signals' numbers.
INSTANTIATE_TEST_SUITE_P(Signals, DaemonStopSignal, ::testing::Values(SIGTERM, SIGINT),
                         [](const auto &info) { return std::string(info.param == SIGINT ? "SIGINT" : "SIGTERM"); });

// No fixture: nothing is created, only the binary's answers to its arguments are checked.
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
    // Help and version give 0, bad arguments give 2, and each prints a fixed phrase.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.arguments.join(u' ').toStdString());
        QByteArray output;
        EXPECT_EQ(DaemonProcess::RunOnce(row.arguments, {}, &output), row.exitCode);
        EXPECT_TRUE(output.contains(row.output)) << output.toStdString();
    }
}

}  // namespace
