// scripts/demo.sh on this tree's programs, in a scratch folder and on a free
// port: one SMS through the simulated modem to the archive, every time.

#include "script_process.h"
#include "service/free_port.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using namespace scripttest;

class Demo : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureCoreApplication();
        ASSERT_TRUE(m_dir.isValid());
        m_environment = CleanEnvironment();
        m_environment.insert(QStringLiteral("QUELVO_BUILD_DIR"), TreeUnderTest());
        m_environment.insert(QStringLiteral("DEMO_DIR"), DemoDir());
        m_environment.insert(QStringLiteral("DEMO_PORT"), QString::number(daemontest::FreePort()));
    }

    QString DemoDir() const { return m_dir.filePath(QStringLiteral("demo")); }
    ScriptResult RunDemo() const
    {
        return RunToEnd(QStringLiteral("/bin/bash"), {ScriptPath(QStringLiteral("demo.sh"))}, m_environment, 150s);
    }

    QTemporaryDir m_dir;
    QProcessEnvironment m_environment;
};

TEST_F(Demo, SendsOneSmsThroughTheSimulatedModemIntoTheArchive)
{
    const ScriptResult demo = RunDemo();
    ASSERT_EQ(demo.exitCode, 0) << demo.output.toStdString();
    EXPECT_TRUE(demo.output.contains("sent and archived after about")) << demo.output.toStdString();
    EXPECT_FALSE(demo.output.contains("database is locked")) << demo.output.toStdString();
    // Its files are in the folder it was given, the daemon's log included.
    EXPECT_TRUE(QFileInfo::exists(DemoDir() + QStringLiteral("/quelvo.db")));
    EXPECT_TRUE(ReadFile(DemoDir() + QStringLiteral("/quelvo.log")).contains("KOR-207"));
    // The settings file holds the link's password: its user's alone.
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(DemoDir() + QStringLiteral("/quelvo.conf")).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // A second run starts afresh in the same folder.
    const ScriptResult again = RunDemo();
    EXPECT_EQ(again.exitCode, 0) << again.output.toStdString();
}

TEST_F(Demo, LeavesAFolderOfOtherFilesAlone)
{
    ASSERT_TRUE(QDir().mkpath(DemoDir()));
    QFile keep(DemoDir() + QStringLiteral("/notes.txt"));
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.close();
    const ScriptResult demo = RunDemo();
    EXPECT_EQ(demo.exitCode, 1);
    EXPECT_TRUE(demo.output.contains("holds no earlier demo")) << demo.output.toStdString();
    EXPECT_TRUE(QFileInfo::exists(DemoDir() + QStringLiteral("/notes.txt")));
}

}  // namespace
