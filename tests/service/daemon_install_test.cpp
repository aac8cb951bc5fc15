// quelvo25 --install / --uninstall against a temporary unit folder and a
// stand-in systemctl that records how it was called.

#include "daemon_process.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

using namespace daemontest;

class DaemonInstall : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureCoreApplication();
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir().mkpath(BinDir()));
        WriteSystemctl(0);
    }

    QString BinDir() const { return m_dir.filePath(QStringLiteral("bin")); }
    QString UnitDir() const { return m_dir.filePath(QStringLiteral("units")); }
    QString UnitPath() const { return UnitDir() + QStringLiteral("/quelvo258.service"); }
    QString CallsPath() const { return m_dir.filePath(QStringLiteral("systemctl-calls")); }
    QByteArray Calls() const { return ReadFile(CallsPath()); }

    // The stand-in records each call as one line and ends with exitCode.
    void WriteSystemctl(int exitCode)
    {
        const QString path = BinDir() + QStringLiteral("/systemctl");
        WriteFile(path, QStringLiteral("#!/bin/sh\necho \"$*\" >> '%1'\n%2exit %3\n")
                            .arg(CallsPath(), exitCode ? QStringLiteral("echo 'Failed to connect to bus' >&2\n") : QString())
                            .arg(exitCode)
                            .toUtf8());
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    int Run(const QStringList &arguments, QByteArray *output, bool withSystemctl = true)
    {
        const QString path = withSystemctl ? BinDir() : m_dir.filePath(QStringLiteral("empty"));
        return DaemonProcess::RunOnce(arguments, {QStringLiteral("PATH=") + path, QStringLiteral("QUELVO_UNIT_DIR=") + UnitDir()},
                                      output);
    }

    QTemporaryDir m_dir;
};

TEST_F(DaemonInstall, WritesTheUnitReloadsAndEnables)
{
    QByteArray output;
    const QString config = m_dir.filePath(QStringLiteral("site.conf"));
    ASSERT_EQ(Run({QStringLiteral("--config"), config, QStringLiteral("--install")}, &output), 0) << output.toStdString();
    const QByteArray unit = ReadFile(UnitPath());
    EXPECT_TRUE(unit.contains("Description=Quelvo 2.5.8\n")) << unit.toStdString();
    EXPECT_TRUE(unit.contains("ExecStart=" + QFileInfo(QStringLiteral(QUELVO25_PATH)).canonicalFilePath().toUtf8()
                              + " --config " + config.toUtf8() + "\n"))
        << unit.toStdString();
    EXPECT_EQ(Calls(), "daemon-reload\nenable quelvo258.service\n");
    EXPECT_TRUE(output.contains("systemctl start quelvo258.service")) << output.toStdString();
}

TEST_F(DaemonInstall, WindowsStyleSwitchesInstallAndRemove)
{
    QByteArray output;
    ASSERT_EQ(Run({QStringLiteral("/INSTALL")}, &output), 0) << output.toStdString();
    EXPECT_TRUE(QFileInfo::exists(UnitPath()));
    EXPECT_FALSE(ReadFile(UnitPath()).contains("--config"));
    ASSERT_EQ(Run({QStringLiteral("/UNINSTALL")}, &output), 0) << output.toStdString();
    EXPECT_FALSE(QFileInfo::exists(UnitPath()));
    EXPECT_EQ(Calls(), "daemon-reload\nenable quelvo258.service\ndisable --now quelvo258.service\ndaemon-reload\n");
}

TEST_F(DaemonInstall, ReportsWhatFailed)
{
    struct Row {
        const char *name;
        QStringList arguments;
        int systemctlExit;
        bool withSystemctl;
        QByteArray message;
    };
    const Row rows[] = {
        {"no systemd", {"--install"}, 0, false, "systemd not found"},
        {"systemctl fails", {"--install"}, 1, true, "systemctl daemon-reload failed (exit code 1): Failed to connect to bus"},
        {"nothing to remove", {"--uninstall"}, 0, true, "quelvo258.service is not installed"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QFile::remove(UnitPath());
        WriteSystemctl(row.systemctlExit);
        QByteArray output;
        EXPECT_EQ(Run(row.arguments, &output, row.withSystemctl), 1);
        EXPECT_TRUE(output.contains(row.message)) << output.toStdString();
    }
}

}  // namespace
