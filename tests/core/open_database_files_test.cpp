// Which paths belong to a database the process has open: the database and
// the files SQLite keeps beside it, however they are spelled or linked.

#include "core/open_database_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <unistd.h>

namespace {

struct PathCase {
    const char *name;
    const char *path; // in the test's folder, which holds the open "quelvo.db"
    bool refused;
};

void PrintTo(const PathCase &c, std::ostream *os) { *os << c.name; }

class OpenDatabaseFilesTest : public ::testing::TestWithParam<PathCase> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("sub")));
        for (const char *name : {"quelvo.db", "quelvo.db-wal", "quelvo.db-shm", "quelvo.db.lock", "contacts.xlsx"})
            Touch(QString::fromLatin1(name));
        ASSERT_EQ(::link(Native("quelvo.db"), Native("hardlink.xlsx")), 0);
        ASSERT_EQ(::symlink(Native("quelvo.db-shm"), Native("symlink.txt")), 0);
        m_database = m_dir.filePath(QStringLiteral("quelvo.db"));
        TVOpenDatabaseFiles::Add(m_database);
    }

    void TearDown() override { TVOpenDatabaseFiles::Remove(m_database); }

    void Touch(const QString &name)
    {
        QFile file(m_dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    QByteArray Native(const char *name) const
    {
        return QFile::encodeName(m_dir.filePath(QString::fromLatin1(name)));
    }

    QTemporaryDir m_dir;
    QString m_database;
};

TEST_P(OpenDatabaseFilesTest, APathIsRefusedExactlyWhenItIsAFileOfTheOpenDatabase)
{
    const PathCase &c = GetParam();
    const QString path = m_dir.filePath(QString::fromUtf8(c.path));
    const QString refusal = TVOpenDatabaseFiles::Refusal(path);
    EXPECT_EQ(!refusal.isEmpty(), c.refused) << refusal.toStdString();
    EXPECT_EQ(TVOpenDatabaseFiles::DatabaseOf(path), c.refused ? m_database : QString());
    if (c.refused)
        EXPECT_TRUE(refusal.contains(QDir::toNativeSeparators(m_database))) << "the message names the database";
}

INSTANTIATE_TEST_SUITE_P(
    Paths, OpenDatabaseFilesTest,
    ::testing::Values(PathCase{"the database", "quelvo.db", true},
                      PathCase{"another spelling", "sub/../sub/./../quelvo.db", true},
                      PathCase{"a hard link under another name", "hardlink.xlsx", true},
                      PathCase{"a symbolic link to its index", "symlink.txt", true},
                      PathCase{"its write-ahead log", "quelvo.db-wal", true},
                      PathCase{"its shared-memory index", "quelvo.db-shm", true},
                      PathCase{"its engine claim", "quelvo.db.lock", true},
                      PathCase{"its journal, not made yet", "quelvo.db-journal", true},
                      PathCase{"its journal, not made yet, spelled otherwise", "sub/../quelvo.db-journal", true},
                      PathCase{"another workbook", "contacts.xlsx", false},
                      PathCase{"a new file", "sub/export.xlsx", false},
                      PathCase{"a new file in no folder", "nowhere/quelvo.db", false},
                      PathCase{"the folder", "sub", false}),
    [](const ::testing::TestParamInfo<PathCase> &info) {
        std::string name;
        for (const char *p = info.param.name; *p; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

TEST(OpenDatabaseFiles, ADatabaseCountsUntilItsLastConnectionClosed)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("gateway.db"));
    {
        QFile touch(file);
        ASSERT_TRUE(touch.open(QIODevice::WriteOnly));
    }
    EXPECT_TRUE(TVOpenDatabaseFiles::Refusal(file).isEmpty()) << "not open yet";
    TVOpenDatabaseFiles::Add(file);
    TVOpenDatabaseFiles::Add(file);
    TVOpenDatabaseFiles::Remove(file);
    EXPECT_FALSE(TVOpenDatabaseFiles::Refusal(file).isEmpty()) << "one connection is still open";
    TVOpenDatabaseFiles::Remove(file);
    EXPECT_TRUE(TVOpenDatabaseFiles::Refusal(file).isEmpty());
    TVOpenDatabaseFiles::Remove(file); // once too often: no harm
    TVOpenDatabaseFiles::Add(QStringLiteral(":memory:"));
    TVOpenDatabaseFiles::Add(QString());
    EXPECT_TRUE(TVOpenDatabaseFiles::Refusal(QStringLiteral(":memory:")).isEmpty());
    EXPECT_TRUE(TVOpenDatabaseFiles::Refusal(QString()).isEmpty());
}

} // namespace
