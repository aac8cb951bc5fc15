/*
 * Checks the systemd unit TVSystemdUnit writes for the daemon: its name, the rendered template,
 * how arguments are quoted and read back, the sandbox and reload lines, and that its restart and
 * stop settings fit the daemon and the engine. Two tests go beyond the text: one runs the daemon
 * once to learn its exit code for refused settings, and one rates the rendered unit with
 * systemd-analyze. RenderedUnit gives the plain unit that several tests search for whole lines.
 */
#include "service/daemon/systemd_unit.h"

#include "core/settings/dbconnectionsettings.h"
#include "engine/supervision/gsmdevicethread.h"
#include "daemon_process.h"
#include "qt_printers.h"
#include "store/db_fixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <iostream>

namespace {

// No extra arguments, so ExecStart holds the binary alone and no --config.
QString RenderedUnit()
{
    const TVSystemdUnit unit(QStringLiteral("QUELVO258"), QStringLiteral("Quelvo 2.5.8"));
    return unit.Render(QStringLiteral("/usr/local/bin/quelvo25"), {});
}

TEST(SystemdUnit, IsNamedAfterTheVersionedServiceName)
{
    const TVSystemdUnit unit(QStringLiteral("QUELVO258"), QStringLiteral("Quelvo 2.5.8"));
    EXPECT_EQ(unit.GetUnitName(), "quelvo258.service");
}

TEST(SystemdUnit, RendersTheTemplateWithDescriptionAndCommand)
{
    const TVSystemdUnit unit(QStringLiteral("QUELVO258"), QStringLiteral("Quelvo 2.5.8"));
    const QString text = unit.Render(QStringLiteral("/opt/quelvo/bin/quelvo25"),
                                     {QStringLiteral("--config"), QStringLiteral("/etc/quelvo/site a.conf")});
    // Lines are matched with their newlines so a setting cannot pass as a prefix or part of
    // another line.
    EXPECT_TRUE(text.contains("\nDescription=Quelvo 2.5.8\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("\nExecStart=/opt/quelvo/bin/quelvo25 --config \"/etc/quelvo/site a.conf\"\n"))
        << text.toStdString();
    EXPECT_TRUE(text.contains("\nType=simple\n"));
    EXPECT_TRUE(text.contains("\nWantedBy=multi-user.target\n"));
    // Any @NAME@ left means the template held a placeholder Render did not fill.
    EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("@[A-Z_]+@")))) << "a placeholder was left: " << text.toStdString();
}

TEST(SystemdUnit, QuotesArgumentsTheWaySystemdReadsThem)
{
    struct Row {
        QString argument;
        QString quoted;
    };
    // An argument is quoted when it holds a space, a quote, a backslash, a percent sign, a dollar
    // sign or a semicolon, or is empty. Inside the quotes a quote or backslash gets a backslash
    // before it, while % and $ are doubled, so 50% becomes "50%%" and $HOME becomes "$$HOME".
    // Plain paths stay bare.
    const Row rows[] = {
        {"/usr/bin/quelvo25", "/usr/bin/quelvo25"},
        {"/a b/c", "\"/a b/c\""},
        {"a\"b", "\"a\\\"b\""},
        {"a\\b", "\"a\\\\b\""},
        {"50%", "\"50%%\""},
        {"$HOME", "\"$$HOME\""},
        {"a;b", "\"a;b\""},
        {"", "\"\""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.argument.toStdString());
        EXPECT_EQ(TVSystemdUnit::QuoteArgument(row.argument), row.quoted);
    }
}

TEST(SystemdUnit, RunsAsItsOwnUserInASandboxAndReloadsOnSighup)
{
    const QString text = RenderedUnit();
    // Each line must appear whole; CapabilityBoundingSet= with nothing after it is the empty set,
    // and the trailing newline in the match rejects any value there.
    const char *const lines[] = {
        "User=quelvo", "Group=quelvo", "SupplementaryGroups=dialout", "ExecReload=/bin/kill -HUP $MAINPID",
        "StateDirectory=quelvo", "LogsDirectory=quelvo", "ConfigurationDirectory=quelvo", "NoNewPrivileges=yes",
        "ProtectSystem=strict", "ProtectHome=yes", "PrivateTmp=yes", "RestrictAddressFamilies=AF_UNIX AF_INET AF_INET6",
        "ProtectKernelTunables=yes", "ProtectControlGroups=yes", "RestrictRealtime=yes", "LockPersonality=yes",
        "MemoryDenyWriteExecute=yes", "SystemCallFilter=@system-service", "CapabilityBoundingSet=",
    };
    for (const char *line : lines) {
        SCOPED_TRACE(line);
        EXPECT_TRUE(text.contains(u'\n' + QLatin1String(line) + u'\n')) << text.toStdString();
    }
}

// Settings the daemon refuses stay refused however often it starts: the unit
// gives up on that exit code instead of restarting every few seconds.
TEST(SystemdUnit, DoesNotRestartADaemonThatRefusedItsSettings)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("quelvo.conf"));
    // RunOnce starts the real daemon with this config file and returns its exit code, so the
    // refused code comes from the daemon and is not written down here.
    daemontest::WriteFile(path, "[SOFTWARE/Quelvo/PC Vantrel/2.5.8]\nServices\\SMSServerPrt=2100\n");
    QByteArray output;
    const int refused = daemontest::DaemonProcess::RunOnce({QStringLiteral("--config"), path}, {}, &output);
    ASSERT_GT(refused, 0) << output.toStdString();

    const QString text = RenderedUnit();
    EXPECT_TRUE(text.contains(QStringLiteral("\nRestart=on-failure\n")));
    const QRegularExpressionMatch prevent =
        QRegularExpression(QStringLiteral("\\nRestartPreventExitStatus=([^\\n]*)\\n")).match(text);
    ASSERT_TRUE(prevent.hasMatch()) << text.toStdString();
    // The prevent list is split on spaces, so the code must appear as a whole number, not inside
    // another.
    EXPECT_TRUE(prevent.captured(1).split(u' ').contains(QString::number(refused))) << prevent.captured(1).toStdString();
}

// Documentation= names the daemon's own manual page, which the sources hold
// (and cmake --install puts under share/man/man8).
TEST(SystemdUnit, NamesItsOwnManualPage)
{
    // QUELVO_SOURCE_DIR comes from the build, so the page is read from the source tree, not from
    // an install.
    EXPECT_TRUE(RenderedUnit().contains(QStringLiteral("\nDocumentation=man:quelvo25(8)\n"))) << RenderedUnit().toStdString();
    QFile page(QStringLiteral(QUELVO_SOURCE_DIR "/service/man/quelvo25.8"));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QByteArray text = page.readAll();
    EXPECT_TRUE(text.startsWith(".TH QUELVO25 8 "));
    EXPECT_TRUE(text.contains("\n.SH EXIT STATUS\n"));
}

TEST(SystemdUnit, StopTimeOutExceedsTheLongestStopOfTheEngine)
{
    // A stop gives every device its grace to hear the answer to a PDU (in
    // parallel), then records the results and stops the tasks, each of
    // which may be inside a statement of the default command time-out.
    const QRegularExpression timeout(QStringLiteral("\\nTimeoutStopSec=(\\d+)\\n"));
    const QRegularExpressionMatch match = timeout.match(RenderedUnit());
    ASSERT_TRUE(match.hasMatch());
    const std::chrono::seconds unitTimeout(match.captured(1).toInt());
    // duration_cast truncates, so a grace of 10.9 s counts as 10 s here.
    const auto grace = std::chrono::duration_cast<std::chrono::seconds>(GSMDeviceThreadOptions().stopGrace);
    const std::chrono::seconds statement(TVDBConnectionSettings::DefaultCommandTimeout);
    // For example, with a grace of 10 s and a 30 s statement time-out, TimeoutStopSec must be at
    // least 71.
    EXPECT_GT(unitTimeout, grace + 2 * statement) << "TimeoutStopSec would kill a stop that is still in order";
}

TEST(SystemdUnit, SecurityExposureIsRatedOk)
{
    EnsureCoreApplication();
    const QString analyze = QStandardPaths::findExecutable(QStringLiteral("systemd-analyze"));
    ASSERT_FALSE(analyze.isEmpty()) << "systemd-analyze is missing: scripts/install-deps.sh test installs it";
    QTemporaryDir dir;
    // The file name matters: systemd-analyze names the unit after it in the line matched below.
    const QString path = dir.filePath(QStringLiteral("quelvo258.service"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(RenderedUnit().toUtf8());
    file.close();

    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    // --offline=yes rates the unit file as written, without the running service manager.
    process.start(analyze, {QStringLiteral("security"), QStringLiteral("--offline=yes"), QStringLiteral("--no-pager"), path});
    ASSERT_TRUE(process.waitForFinished(60000));
    const QString output = QString::fromUtf8(process.readAll());
    const QRegularExpression overall(QStringLiteral("Overall exposure level for quelvo258\\.service: ([0-9.]+) (\\w+)"));
    const QRegularExpressionMatch match = overall.match(output);
    ASSERT_TRUE(match.hasMatch()) << output.toStdString();
    const double exposure = match.captured(1).toDouble();
    // The exposure goes to the console and, through RecordProperty, into the test report as well.
    std::cout << "systemd-analyze security: exposure " << exposure << " " << match.captured(2).toStdString() << std::endl;
    ::testing::Test::RecordProperty("exposure", match.captured(1).toStdString());
    EXPECT_LE(exposure, 2.5) << output.toStdString();
    EXPECT_EQ(match.captured(2), QStringLiteral("OK"));
}

TEST(SystemdUnit, ReadsBackTheCommandLineItWrote)
{
    const QStringList arguments = {QStringLiteral("/opt/q b/quelvo25"), QStringLiteral("--config"),
                                   QStringLiteral("/etc/quelvo/a \"b\" $HOME 50%;x\\y.conf")};
    QStringList quoted;
    for (const QString &argument : arguments)
        quoted << TVSystemdUnit::QuoteArgument(argument);
    // The config path holds a space, quotes, a dollar, a percent, a semicolon and a backslash at
    // once, so every escape must be undone exactly by SplitCommandLine.
    EXPECT_EQ(TVSystemdUnit::SplitCommandLine(quoted.join(u' ')), arguments);

    const TVSystemdUnit unit(QStringLiteral("QUELVO258"), QStringLiteral("Quelvo 2.5.8"));
    // ConfigFileOf takes the argument after --config from the rendered unit; a unit without it
    // gives an empty string.
    EXPECT_EQ(TVSystemdUnit::ConfigFileOf(unit.Render(arguments[0], arguments.mid(1))), arguments[2]);
    EXPECT_EQ(TVSystemdUnit::ConfigFileOf(unit.Render(arguments[0], {})), QString());
}

TEST(SystemdUnit, FindsTheBuildTreeABinaryLiesIn)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("build/sub"))));
    QFile cache(dir.filePath(QStringLiteral("build/CMakeCache.txt")));
    ASSERT_TRUE(cache.open(QIODevice::WriteOnly));
    cache.close();
    // An empty CMakeCache.txt two directories above the binary marks the build tree; the binary
    // itself need not exist, and a path with no such file above it gives an empty string.
    EXPECT_EQ(TVSystemdUnit::BuildTreeOf(dir.filePath(QStringLiteral("build/sub/quelvo25"))),
              dir.filePath(QStringLiteral("build")));
    EXPECT_EQ(TVSystemdUnit::BuildTreeOf(dir.filePath(QStringLiteral("prefix/bin/quelvo25"))), QString());
}

}  // namespace
