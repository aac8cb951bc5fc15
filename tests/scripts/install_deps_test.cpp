// scripts/install-deps.sh against stand-ins for dpkg-query, id, sudo and
// apt-get on PATH: which packages each command asks for, and what happens
// without root.

#include "script_process.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

namespace {

// calls is compared byte for byte with the lines the apt-get and sudo scripts append. An empty
// string means neither ran, since no calls file then exists.
struct DepsCase {
    const char *name;
    const char *mode;       // the script's argument
    const char *installed;  // packages dpkg-query reports, blank-separated
    const char *uid;        // what id -u says
    bool withSudo;
    int exitCode;
    const char *output;     // part of what the script prints
    const char *calls;      // what apt-get (and sudo) were asked, line by line
};

void PrintTo(const DepsCase &c, std::ostream *os) { *os << c.name; }

// The full run-mode list. Reporting all of it as installed leaves nothing to ask for.
const char *const kRunPackages = "build-essential cmake ninja-build g++ qt6-base-dev qt6-serialport-dev "
                                 "libqt6sql6-sqlite libqt6sql6-psql libsqlite3-dev pkg-config libzip-dev libxlsxwriter-dev libfreexl-dev sqlite3 "
                                 "tzdata";

class InstallDeps : public ::testing::TestWithParam<DepsCase> {
protected:
    void SetUp() override
    {
        scripttest::EnsureCoreApplication();
        ASSERT_TRUE(m_dir.isValid());
    }

    // Writes an owner-executable bash script into the temp folder. PATH names only that folder, so
    // install-deps.sh runs these scripts instead of system commands.
    void StandIn(const QString &name, const QString &body)
    {
        QFile file(m_dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(("#!/bin/bash\n" + body).toUtf8());
        file.close();
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    QTemporaryDir m_dir;
};

TEST_P(InstallDeps, AsksForWhatIsMissingOrSaysWhatToRun)
{
    const DepsCase &c = GetParam();
    const QString calls = m_dir.filePath(QStringLiteral("calls"));
    // ${@: -1} is the last argument, the package asked about. The script prints "install ok
    // installed" and exits 0 only for names in c.installed; otherwise it exits 1.
    StandIn(QStringLiteral("dpkg-query"),
            QStringLiteral("for p in %1; do [ \"$p\" = \"${@: -1}\" ] && { printf 'install ok installed'; exit 0; }; done\n"
                           "exit 1\n")
                .arg(QLatin1String(c.installed)));
    StandIn(QStringLiteral("id"), QStringLiteral("echo %1\n").arg(QLatin1String(c.uid)));
    // Each apt-get call appends one line, "apt-get" and its arguments, to calls.
    StandIn(QStringLiteral("apt-get"), QStringLiteral("echo \"apt-get $*\" >> '%1'\n").arg(calls));
    // Drops its first argument and executes the rest. One assignment before a command is
    // discarded, and the command itself runs from PATH.
    StandIn(QStringLiteral("env"), QStringLiteral("shift; exec \"$@\"\n"));
    // sudo exists only when withSudo is set. It logs a "sudo" line and then runs the command,
    // which is why each apt-get line in the last case follows one.
    if (c.withSudo)
        StandIn(QStringLiteral("sudo"), QStringLiteral("echo sudo >> '%1'\nexec \"$@\"\n").arg(calls));

    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    // Starts empty rather than from the system environment: only PATH is set, and bash is named by
    // absolute path so it needs no lookup.
    QProcessEnvironment env;
    env.insert(QStringLiteral("PATH"), m_dir.path());
    process.setProcessEnvironment(env);
    process.start(QStringLiteral("/bin/bash"), {QStringLiteral(QUELVO_SOURCE_DIR "/scripts/install-deps.sh"),
                                                 QString::fromLatin1(c.mode)});
    ASSERT_TRUE(process.waitForFinished(30000));
    const QByteArray output = process.readAll();
    EXPECT_EQ(process.exitCode(), c.exitCode) << output.toStdString();
    // An empty c.output is contained in any output, so this check always passes in that case.
    EXPECT_TRUE(output.contains(c.output)) << output.toStdString();
    QFile recorded(calls);
    // A missing calls file reads as empty, which matches a case whose calls are "".
    const QByteArray asked = recorded.open(QIODevice::ReadOnly) ? recorded.readAll() : QByteArray();
    EXPECT_EQ(asked, QByteArray(c.calls)) << asked.toStdString();
}


// Uid "0" is root and expects a direct update and install. Uid "1000" without sudo expects the
// install line printed and exit 1. For example, with cmake, g++ and sqlite3 installed, the printed
// list is the run list minus those three.
INSTANTIATE_TEST_SUITE_P(
    Cases, InstallDeps,
    ::testing::Values(
        DepsCase{"NothingMissingAsksNothing", "run", kRunPackages, "1000", false, 0, "", ""},
        DepsCase{"WithoutRootOrSudoPrintsTheLineAndFails", "run", "cmake g++ sqlite3", "1000", false, 1,
                 "apt-get install -y --no-install-recommends build-essential ninja-build qt6-base-dev "
                 "qt6-serialport-dev libqt6sql6-sqlite libqt6sql6-psql libsqlite3-dev pkg-config libzip-dev libxlsxwriter-dev libfreexl-dev "
                 "tzdata\n",
                 ""},
        DepsCase{"TestCommandAddsTheTestPackages", "test", kRunPackages, "1000", false, 1,
                 "apt-get install -y --no-install-recommends clang libclang-rt-14-dev libgtest-dev libgmock-dev "
                 "libbenchmark-dev postgresql python3 python3-gammu systemd xvfb xauth x11-apps netpbm fonts-dejavu-core "
                 "xdotool\n",
                 ""},
        DepsCase{"RootInstallsWhatIsMissing", "run",
                 "build-essential cmake ninja-build g++ qt6-base-dev qt6-serialport-dev libqt6sql6-sqlite libsqlite3-dev "
                 "pkg-config libzip-dev libxlsxwriter-dev libfreexl-dev sqlite3 tzdata",
                 "0",
                 false, 0, "Installing: libqt6sql6-psql",
                 "apt-get update -qq\napt-get install -y -qq --no-install-recommends libqt6sql6-psql\n"},
        DepsCase{"UserWithSudoInstallsThroughIt", "test",
                 "build-essential cmake ninja-build g++ qt6-base-dev qt6-serialport-dev libqt6sql6-sqlite "
                 "libqt6sql6-psql libsqlite3-dev pkg-config libzip-dev libxlsxwriter-dev libfreexl-dev sqlite3 tzdata clang libclang-rt-14-dev libgtest-dev libgmock-dev libbenchmark-dev "
                 "postgresql python3 python3-gammu xvfb xauth x11-apps netpbm fonts-dejavu-core xdotool",
                 "1000", true, 0, "Installing: systemd",
                 "sudo\napt-get update -qq\nsudo\napt-get install -y -qq --no-install-recommends systemd\n"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
