// The run command's build step (scripts/build-release.sh), then the
// install of that tree ("cmake --install", its file list kept out of the
// tree) into a scratch DESTDIR: every program and
// file the README names gets there, and the install finds everything it
// copies. The tree is QUELVO_RELEASE_BUILD when the test command names its
// Release tree there, else this test's own tree (built before the test, so
// the build step has nothing left to do).

#include "scratch_install.h"
#include "script_process.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <iostream>

#ifndef QUELVO_CMAKE
#error "QUELVO_CMAKE names the cmake that installs the tree"
#endif

namespace {

using namespace scripttest;

TEST(RunCommandInstall, PutsEveryProgramAndFileTheReadmeNamesIntoTheDestination)
{
    const QString tree = TreeUnderTest();
    QProcessEnvironment environment = CleanEnvironment();
    environment.insert(QStringLiteral("BUILD_DIR"), tree);
    const ScriptResult built = RunToEnd(QStringLiteral("/bin/bash"), {ScriptPath(QStringLiteral("build-release.sh"))},
                                        environment, 280s);
    ASSERT_EQ(built.exitCode, 0) << built.output.toStdString();

    QTemporaryDir destination;
    ASSERT_TRUE(destination.isValid());
    environment.insert(QStringLiteral("DESTDIR"), destination.path());
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const ScratchInstallResult installed =
        InstallTreeInto(QStringLiteral(QUELVO_CMAKE), tree, QStringLiteral("/usr/local"), scratch.path(), environment);
    ASSERT_EQ(installed.exitCode, 0) << installed.output.toStdString();

    const QStringList files = FilesBelow(destination.path());
    std::cout << "cmake --install " << tree.toStdString() << " put into DESTDIR:\n";
    for (const QString &file : files)
        std::cout << "  /" << file.toStdString() << '\n';
    const QStringList expected{
        QStringLiteral("usr/local/bin/corvane"),
        QStringLiteral("usr/local/bin/corvane_services"),
        QStringLiteral("usr/local/bin/quelvo25"),
        QStringLiteral("usr/local/bin/quelvo_xls_reader"),
        QStringLiteral("usr/local/share/applications/corvane.desktop"),
        QStringLiteral("usr/local/share/doc/quelvo/README.md"),
        QStringLiteral("usr/local/share/icons/hicolor/scalable/apps/corvane.svg"),
        QStringLiteral("usr/local/share/man/man8/quelvo25.8"),
        QStringLiteral("usr/local/share/quelvo/schema/postgresql.sql"),
        QStringLiteral("usr/local/share/quelvo/schema/sqlite.sql"),
        QStringLiteral("usr/local/share/quelvo/systemd/quelvo.service.in"),
    };
    EXPECT_EQ(files, expected);
    for (const char *program : {"corvane", "corvane_services", "quelvo25", "quelvo_xls_reader"}) {
        SCOPED_TRACE(program);
        EXPECT_EQ(ModeOf(destination.filePath(QStringLiteral("usr/local/bin/")) + QLatin1String(program)) & 0111, 0111);
    }

    // The application menu shows the program as "Corvane", with its icon.
    const QByteArray entry = ReadFile(destination.filePath(QStringLiteral("usr/local/share/applications/corvane.desktop")));
    EXPECT_TRUE(entry.contains("\nName=Corvane\n")) << entry.toStdString();
    EXPECT_TRUE(entry.contains("\nExec=corvane\n"));
    EXPECT_TRUE(entry.contains("\nIcon=corvane\n"));
    // The unit's Documentation= names the installed manual page.
    const QByteArray unit = ReadFile(destination.filePath(QStringLiteral("usr/local/share/quelvo/systemd/quelvo.service.in")));
    EXPECT_TRUE(unit.contains("\nDocumentation=man:quelvo25(8)\n")) << unit.toStdString();
    EXPECT_TRUE(ReadFile(destination.filePath(QStringLiteral("usr/local/share/man/man8/quelvo25.8"))).startsWith(".TH QUELVO25 8 "));
}

}  // namespace
