// cmake --install into a temporary prefix, then quelvo25 --install and
// --uninstall against a temporary unit folder and stand-ins for systemctl,
// getent, useradd and userdel that record how they were called.

#include "scratch_install.h"
#include "daemon_process.h"
#include "service/daemon/systemd_unit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace daemontest;

#if !defined(QUELVO_BUILD_DIR) || !defined(QUELVO_CMAKE)
#error "QUELVO_BUILD_DIR and QUELVO_CMAKE name the build tree to install"
#endif

class DaemonInstall : public ::testing::Test {
protected:
    // A failed install is not asserted here; it is kept in s_installed and s_installOutput so that
    // every test's SetUp fails with the install's output.
    static void SetUpTestSuite()
    {
        EnsureCoreApplication();
        // Kept on the heap so that both folders outlive the single tests; deleting them in
        // TearDownTestSuite removes them from disk.
        s_prefix = new QTemporaryDir;
        s_scratch = new QTemporaryDir;
        const ScratchInstallResult install = InstallTreeInto(QStringLiteral(QUELVO_CMAKE),
                                                             QStringLiteral(QUELVO_BUILD_DIR), s_prefix->path(),
                                                             s_scratch->path());
        s_installed = install.exitCode == 0;
        s_installOutput = install.output;
    }
    static void TearDownTestSuite()
    {
        // Pointers go back to null so that nothing reaches a deleted folder after the suite.
        delete s_prefix;
        s_prefix = nullptr;
        delete s_scratch;
        s_scratch = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(s_installed) << s_installOutput.toStdString();
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir().mkpath(BinDir()));
        WriteStandIns(0);
        WriteFile(ConfigPath(), "[SOFTWARE/Quelvo/PC Vantrel/2.5.8]\nServices\\ConnectPassword=pw\n");
        // Owner read/write plus read for others, with no group bit: the install tests check that
        // this becomes 0640, and the failed-install test checks that others keep their read bit
        // while the group gets none.
        QFile::setPermissions(ConfigPath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    }

    static QString Installed() { return s_prefix->filePath(QStringLiteral("bin/quelvo25")); }
    QString BinDir() const { return m_dir.filePath(QStringLiteral("bin")); }
    QString UnitDir() const { return m_dir.filePath(QStringLiteral("units")); }
    // The program learns UnitDir through QUELVO_UNIT_DIR, set in Run, so the unit lands in the
    // test's folder rather than a system one.
    QString UnitPath() const { return UnitDir() + QStringLiteral("/quelvo258.service"); }
    QString CallsPath() const { return m_dir.filePath(QStringLiteral("calls")); }
    QString ConfigPath() const { return m_dir.filePath(QStringLiteral("site.conf")); }
    QByteArray Calls() const { return ReadFile(CallsPath()); }
    QByteArray Unit() const { return ReadFile(UnitPath()); }

    // Each stand-in records its call as one line. systemctl ends with
    // systemctlExit; getent knows the user once useradd has run and gives
    // the test's own group as the service group.
    void WriteStandIns(int systemctlExit)
    {
        // The file named users marks a created system user: useradd makes it, userdel removes it,
        // and getent passwd answers only while it exists.
        const QString users = m_dir.filePath(QStringLiteral("users"));
        const auto write = [&](const QString &name, const QString &body) {
            const QString path = BinDir() + u'/' + name;
            // Each script begins by appending its own name and arguments as one line, so a call
            // "systemctl daemon-reload" adds exactly that line to the calls file before the body
            // runs.
            WriteFile(path, (QStringLiteral("#!/bin/sh\necho \"%1 $*\" >> '%2'\n").arg(name, CallsPath()) + body).toUtf8());
            QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        };
        // A nonzero exit also prints "Failed to connect to bus" on standard error, which the tests
        // then expect quoted in the program's own failure messages.
        write(QStringLiteral("systemctl"),
              systemctlExit ? QStringLiteral("echo 'Failed to connect to bus' >&2\nexit %1\n").arg(systemctlExit)
                            : QStringLiteral("exit 0\n"));
        // A group lookup always answers with the test's own group id, so the program can give the
        // settings file to the service group without root; a passwd lookup answers only once the
        // users file exists, and otherwise exits 2.
        write(QStringLiteral("getent"),
              QStringLiteral("if [ \"$1\" = group ]; then echo \"quelvo:x:%1:\"; exit 0; fi\n"
                             "[ -f '%2' ] && { echo 'quelvo:x:990:%1::/var/lib/quelvo:/usr/sbin/nologin'; exit 0; }\n"
                             "exit 2\n")
                  .arg(::getgid())
                  .arg(users));
        write(QStringLiteral("useradd"), QStringLiteral(": > '%1'\n").arg(users));
        write(QStringLiteral("userdel"), QStringLiteral("/bin/rm -f '%1'\n").arg(users));
    }

    int Run(const QString &program, const QStringList &arguments, QByteArray *output, bool withStandIns = true)
    {
        const QString path = withStandIns ? BinDir() : m_dir.filePath(QStringLiteral("empty"));
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Removed so a QUELVO_CONFIG in the caller's environment cannot pick the settings file;
        // only --config does.
        env.remove(QStringLiteral("QUELVO_CONFIG"));
        env.insert(QStringLiteral("PATH"), path);
        env.insert(QStringLiteral("QUELVO_UNIT_DIR"), UnitDir());
        process.setProcessEnvironment(env);
        process.start(program, arguments);
        // A run still going after 60 s gives -1000 and a crash gives -1002; neither can be
        // mistaken for the exit codes 0 and 1 the tests expect.
        if (!process.waitForFinished(60000))
            return -1000;
        *output = process.readAll();
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1002;
    }
    int Install(const QStringList &more, QByteArray *output)
    {
        // --install goes after any extra arguments, so Install({"--config", path}) runs "quelvo25
        // --config path --install".
        return Run(Installed(), more + QStringList{QStringLiteral("--install")}, output);
    }

    static QTemporaryDir *s_prefix;
    static QTemporaryDir *s_scratch;
    static bool s_installed;
    static QByteArray s_installOutput;
    QTemporaryDir m_dir;
};

QTemporaryDir *DaemonInstall::s_prefix = nullptr;
QTemporaryDir *DaemonInstall::s_scratch = nullptr;
bool DaemonInstall::s_installed = false;
QByteArray DaemonInstall::s_installOutput;

TEST_F(DaemonInstall, CmakeInstallPutsTheDaemonSchemaAndTemplateUnderThePrefix)
{
    for (const char *file : {"bin/quelvo25", "share/quelvo/schema/sqlite.sql", "share/quelvo/schema/postgresql.sql",
                             "share/quelvo/systemd/quelvo.service.in"}) {
        SCOPED_TRACE(file);
        EXPECT_TRUE(QFileInfo::exists(s_prefix->filePath(QLatin1String(file))));
    }
    EXPECT_TRUE(QFileInfo(Installed()).isExecutable());
}

TEST_F(DaemonInstall, WritesTheUnitForTheInstalledBinaryWithItsOwnUser)
{
    QByteArray output;
    // The expected calls fix the order: look up the user, create it, look up its group, reload
    // systemd, then enable the unit.
    ASSERT_EQ(Install({QStringLiteral("--config"), ConfigPath()}, &output), 0) << output.toStdString();
    EXPECT_TRUE(Unit().contains("Description=Quelvo 2.5.8\n")) << Unit().toStdString();
    EXPECT_TRUE(Unit().contains("\nExecStart=" + Installed().toUtf8() + " --config " + ConfigPath().toUtf8() + "\n"))
        << Unit().toStdString();
    EXPECT_TRUE(Unit().contains("\nUser=quelvo\n"));
    EXPECT_EQ(Calls(), "getent passwd quelvo\n"
                       "useradd --system --user-group --no-create-home --home-dir /var/lib/quelvo --shell "
                       "/usr/sbin/nologin --groups dialout --comment Quelvo SMS gateway quelvo\n"
                       "getent group quelvo\n"
                       "systemctl daemon-reload\n"
                       "systemctl enable quelvo258.service\n");
    // The service's group may read the settings (they hold passwords),
    // nobody else.
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(ConfigPath()).constData(), &info), 0);
    EXPECT_EQ(info.st_gid, ::getgid());
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    EXPECT_TRUE(output.contains("systemctl start quelvo258.service")) << output.toStdString();
    EXPECT_TRUE(output.contains("created the system user quelvo"));
    // The sandbox warning is checked only when the temporary folder happens to lie under /tmp.
    if (ConfigPath().startsWith(QStringLiteral("/tmp/"))) {
        EXPECT_TRUE(output.contains("Warning: the service's sandbox hides /tmp/")) << output.toStdString();
    }

    // Again: the user is there now, nothing to create.
    ASSERT_EQ(Install({}, &output), 0) << output.toStdString();
    EXPECT_EQ(Calls().count("useradd"), 1);
}

// The program's own settings folder (named quelvo, like /etc/quelvo, which
// run.sh makes for root alone) is opened to the service's group with the
// mode the unit names, or made so when missing; a failed install takes that
// back. Another folder the group may not enter is only told about.
TEST_F(DaemonInstall, OpensTheOwnSettingsFolderToTheServiceGroup)
{
    // The mode is read from the unit template itself; the pattern drops the leading 0, so
    // "ConfigurationDirectoryMode=0750" gives "750". The table's 0750 is thus tied to the unit's
    // value.
    const QString unitMode = [] {
        const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("\\nConfigurationDirectoryMode=0([0-7]+)\\n"))
                                                  .match(TVSystemdUnit::TemplateText());
        return match.captured(1);
    }();
    ASSERT_EQ(unitMode, QStringLiteral("750"));
    struct Row {
        const char *name;
        const char *folder;  // below the test's folder
        bool exists;
        int systemctlExit;
        int mode;  // of the folder afterwards; -1: not there
        const char *said;
    };
    // Only a folder named quelvo is opened or made; etc/other stays 0700 and is only warned about.
    // A systemctl exit of 1 makes the install fail with exit 1 and take its change back.
    const Row rows[] = {
        {"own folder for its owner alone", "etc/quelvo", true, 0, 0750, "made the folder "},
        {"own folder missing", "etc/quelvo", false, 0, 0750, "made the folder "},
        {"failed install, own folder", "etc/quelvo", true, 1, 0700, "restored the access rights of "},
        {"failed install, own folder it made", "etc/quelvo", false, 1, -1, "removed "},
        {"another folder", "etc/other", true, 0, 0700, "Warning: the service's group quelvo may not enter "},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QString folder = m_dir.filePath(QLatin1String(row.folder));
        // The etc folder is emptied before each row, so a folder left by one row cannot be taken
        // for the starting state of the next.
        QDir(m_dir.filePath(QStringLiteral("etc"))).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(m_dir.filePath(QStringLiteral("etc"))));
        const QString config = folder + QStringLiteral("/quelvo.conf");
        if (row.exists) {
            ASSERT_TRUE(QDir().mkpath(folder));
            ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
            WriteFile(config, "[SOFTWARE/Quelvo/PC Vantrel/2.5.8]\nServices\\ConnectPassword=pw\n");
        }
        // The unit is removed so each row installs from scratch and does not keep a --config path
        // from the row before.
        QFile::remove(UnitPath());
        WriteStandIns(row.systemctlExit);
        QByteArray output;
        EXPECT_EQ(Install({QStringLiteral("--config"), config}, &output), row.systemctlExit ? 1 : 0) << output.toStdString();
        EXPECT_TRUE(output.contains(row.said + folder.toUtf8())) << output.toStdString();
        struct stat info {};
        if (row.mode < 0) {
            EXPECT_NE(::stat(QFile::encodeName(folder).constData(), &info), 0) << "the folder it made stayed";
            continue;
        }
        ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &info), 0);
        // The mask 07777 also covers the setuid, setgid and sticky bits, so a folder left with,
        // for example, 02750 fails the check against 0750.
        EXPECT_EQ(int(info.st_mode & 07777), row.mode);
        if (row.mode == 0750) {
            EXPECT_EQ(info.st_gid, ::getgid());
        }
    }
}

TEST_F(DaemonInstall, RefusesToPointAServiceIntoTheBuildTree)
{
    QByteArray output;
    EXPECT_EQ(Run(QStringLiteral(QUELVO25_PATH), {QStringLiteral("--install")}, &output), 1);
    EXPECT_TRUE(output.contains("lies in the build tree")) << output.toStdString();
    EXPECT_TRUE(output.contains("cmake --install"));
    EXPECT_FALSE(QFileInfo::exists(UnitPath()));
    EXPECT_TRUE(Calls().isEmpty()) << Calls().toStdString();
}

TEST_F(DaemonInstall, KeepsAnEarlierConfigUnlessToldOtherwise)
{
    QByteArray output;
    const QString other = m_dir.filePath(QStringLiteral("other.conf"));
    ASSERT_EQ(Install({QStringLiteral("--config"), ConfigPath()}, &output), 0) << output.toStdString();
    // An install without --config keeps the path already in the unit; a later --config replaces
    // it.
    ASSERT_EQ(Install({}, &output), 0) << output.toStdString();
    EXPECT_TRUE(Unit().contains(" --config " + ConfigPath().toUtf8() + "\n")) << Unit().toStdString();
    ASSERT_EQ(Install({QStringLiteral("--config"), other}, &output), 0) << output.toStdString();
    EXPECT_TRUE(Unit().contains(" --config " + other.toUtf8() + "\n")) << Unit().toStdString();
}

TEST_F(DaemonInstall, FailedInstallTakesBackWhatItWrote)
{
    struct Row {
        const char *name;
        QByteArray earlierUnit;  // empty: none
    };
    const Row rows[] = {{"first install", {}}, {"over an earlier unit", "# the earlier unit\n"}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Calls, users file and unit are reset for each row, so the expectations on userdel and on
        // the unit see only this row's install.
        QFile::remove(CallsPath());
        QFile::remove(m_dir.filePath(QStringLiteral("users")));
        QFile::remove(UnitPath());
        if (!row.earlierUnit.isEmpty()) {
            ASSERT_TRUE(QDir().mkpath(UnitDir()));
            WriteFile(UnitPath(), row.earlierUnit);
        }
        QFile::setPermissions(ConfigPath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
        // With systemctl failing, daemon-reload fails after useradd has run, so the install must
        // call userdel to remove the user it created.
        WriteStandIns(1);
        QByteArray output;
        EXPECT_EQ(Install({QStringLiteral("--config"), ConfigPath()}, &output), 1);
        EXPECT_TRUE(output.contains("systemctl daemon-reload failed (exit code 1): Failed to connect to bus"))
            << output.toStdString();
        if (row.earlierUnit.isEmpty())
            EXPECT_FALSE(QFileInfo::exists(UnitPath()));
        else
            EXPECT_EQ(Unit(), row.earlierUnit);
        EXPECT_TRUE(Calls().contains("userdel quelvo\n")) << Calls().toStdString();
        EXPECT_EQ(QFile::permissions(ConfigPath()) & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
                  QFileDevice::ReadOther)
            << "the settings file keeps the rights it had";
    }
}

TEST_F(DaemonInstall, UninstallRemovesTheUnitEvenWhenSystemctlFails)
{
    QByteArray output;
    ASSERT_EQ(Install({QStringLiteral("--config"), ConfigPath()}, &output), 0) << output.toStdString();
    ASSERT_TRUE(QDir().mkpath(UnitDir() + QStringLiteral("/multi-user.target.wants")));
    // Stands in for the link that "systemctl enable" would make, which uninstall must remove
    // itself when systemctl fails.
    ASSERT_TRUE(QFile::link(UnitPath(), UnitDir() + QStringLiteral("/multi-user.target.wants/quelvo258.service")));
    WriteStandIns(1);
    EXPECT_EQ(Run(Installed(), {QStringLiteral("--uninstall")}, &output), 1);
    EXPECT_FALSE(QFileInfo::exists(UnitPath()));
    EXPECT_FALSE(QFileInfo(UnitDir() + QStringLiteral("/multi-user.target.wants/quelvo258.service")).isSymLink());
    EXPECT_TRUE(output.contains("Removed quelvo258.service")) << output.toStdString();
    EXPECT_TRUE(output.contains("Could not stop and disable it: systemctl disable --now quelvo258.service failed "
                                "(exit code 1): Failed to connect to bus"))
        << output.toStdString();

    // Without any systemctl the unit goes all the same.
    WriteStandIns(0);
    ASSERT_EQ(Install({QStringLiteral("--config"), ConfigPath()}, &output), 0) << output.toStdString();
    EXPECT_EQ(Run(Installed(), {QStringLiteral("--uninstall")}, &output, false), 1);
    EXPECT_FALSE(QFileInfo::exists(UnitPath()));
    EXPECT_TRUE(output.contains("there is no systemctl on PATH")) << output.toStdString();
}

TEST_F(DaemonInstall, WindowsStyleSwitchesInstallAndRemove)
{
    QByteArray output;
    ASSERT_EQ(Run(Installed(), {QStringLiteral("--config"), ConfigPath(), QStringLiteral("/INSTALL")}, &output), 0)
        << output.toStdString();
    EXPECT_TRUE(QFileInfo::exists(UnitPath()));
    // The calls file is emptied after the install, so the comparison below holds only the
    // uninstall's calls, which include no userdel.
    QFile::remove(CallsPath());
    ASSERT_EQ(Run(Installed(), {QStringLiteral("/UNINSTALL")}, &output), 0) << output.toStdString();
    EXPECT_FALSE(QFileInfo::exists(UnitPath()));
    EXPECT_EQ(Calls(), "systemctl disable --now quelvo258.service\nsystemctl daemon-reload\n");
}

TEST_F(DaemonInstall, ReportsWhatFailed)
{
    struct Row {
        const char *name;
        QStringList arguments;
        int systemctlExit;
        bool withStandIns;
        QByteArray message;
    };
    const Row rows[] = {
        {"no systemd", {"--config", ConfigPath(), "--install"}, 0, false, "systemd not found"},
        {"systemctl fails", {"--config", ConfigPath(), "--install"}, 1, true,
         "systemctl daemon-reload failed (exit code 1): Failed to connect to bus"},
        {"nothing to remove", {"--uninstall"}, 0, true, "quelvo258.service is not installed"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Removing the unit first lets the "nothing to remove" row find no unit, and lets the
        // check below prove that no row left a unit behind.
        QFile::remove(UnitPath());
        WriteStandIns(row.systemctlExit);
        QByteArray output;
        EXPECT_EQ(Run(Installed(), row.arguments, &output, row.withStandIns), 1);
        EXPECT_TRUE(output.contains(row.message)) << output.toStdString();
        EXPECT_FALSE(QFileInfo::exists(UnitPath()));
    }
}

}  // namespace
