// Every reader and writer of a file the user names refuses a file of a
// database the program has open, before opening it: an open() and close()
// outside SQLite would end SQLite's locks on it (and a writer would replace
// the database). The refusal says so and the file stays as it was.

#include "core/mailbox/logfile.h"
#include "core/open_database_files.h"
#include "desktop/data/backup/backup_writer.h"
#include "desktop/data/importexport/mobile_number_import.h"
#include "desktop/data/json/json_file_text.h"
#include "desktop/data/spreadsheet/xls_reader.h"
#include "desktop/data/spreadsheet/zip_package.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace {

struct RefusalCase {
    const char *name;
    const char *fileName; // beside the database "quelvo.db"
    // Tries to use the file; the error it reports ("" when it had none).
    std::function<QString(const QString &path)> use;
};

void PrintTo(const RefusalCase &c, std::ostream *os) { *os << c.name; }

class DatabaseFileRefusalTest : public ::testing::TestWithParam<RefusalCase> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_database = m_dir.filePath(QStringLiteral("quelvo.db"));
        for (const char *name : {"quelvo.db", "quelvo.db-wal", "quelvo.db-shm"}) {
            QFile file(m_dir.filePath(QString::fromLatin1(name)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(kContent);
        }
        TVOpenDatabaseFiles::Add(m_database);
    }

    void TearDown() override { TVOpenDatabaseFiles::Remove(m_database); }

    static constexpr char kContent[] = "SQLite format 3";

    QTemporaryDir m_dir;
    QString m_database;
};

TEST_P(DatabaseFileRefusalTest, ItSaysWhyAndLeavesTheFileAsItWas)
{
    const RefusalCase &c = GetParam();
    const QString path = m_dir.filePath(QString::fromLatin1(c.fileName));
    const QDateTime modified = QFileInfo(path).lastModified();
    const QString error = c.use(path);
    EXPECT_TRUE(error.contains(QStringLiteral("belongs to the database"))) << error.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray(kContent));
    EXPECT_EQ(QFileInfo(path).lastModified(), modified);
}

INSTANTIATE_TEST_SUITE_P(
    Users, DatabaseFileRefusalTest,
    ::testing::Values(
        RefusalCase{"WorkbookRead", "quelvo.db",
                    [](const QString &path) {
                        TVZipPackage package;
                        QString error;
                        EXPECT_FALSE(package.OpenFile(path, error));
                        return error;
                    }},
        RefusalCase{"OldWorkbookRead", "quelvo.db-shm",
                    [](const QString &path) {
                        TVXlsReader reader;
                        EXPECT_FALSE(reader.Open(path));
                        return reader.GetErrorText();
                    }},
        RefusalCase{"BackupRead", "quelvo.db-wal",
                    [](const QString &path) {
                        TVJSONFileText text;
                        QString error;
                        EXPECT_FALSE(text.Open(path, error));
                        return error;
                    }},
        RefusalCase{"BackupWritten", "quelvo.db",
                    [](const QString &path) {
                        TVBackupWriter writer(path);
                        EXPECT_FALSE(writer.Open());
                        return writer.GetError();
                    }},
        RefusalCase{"LogAppended", "quelvo.db-wal",
                    [](const QString &path) {
                        TVLogFileAppender log(path);
                        EXPECT_FALSE(log.Open());
                        return log.GetErrorText();
                    }},
        RefusalCase{"NumbersRead", "quelvo.db-shm",
                    [](const QString &path) {
                        // Only a .txt is read at all: a link of that name.
                        const QString link = QFileInfo(path).absolutePath() + QStringLiteral("/numbers.txt");
                        EXPECT_TRUE(QFile::link(path, link) || QFileInfo::exists(link));
                        EXPECT_TRUE(TVImportMobileNumber::ReadLines(link).isEmpty());
                        return TVOpenDatabaseFiles::Refusal(link);
                    }}),
    [](const ::testing::TestParamInfo<RefusalCase> &info) { return std::string(info.param.name); });

} // namespace
