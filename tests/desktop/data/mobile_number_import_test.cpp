/*
 * Tests an import job that reads a text file line by line into a phone-number dataset and reports
 * how many rows it added. Each test writes its input into a temporary directory with Write, then
 * runs a fresh job on it with Run. The target dataset is shared by every run in a test, so rows
 * pile up from one run to the next. Run also checks the job's status after every run: it must be
 * finished, titled as the import, and not marked succeeded.
 */
#include "desktop/data/importexport/mobile_number_import.h"

#include "desktop/data/grid/memorytable.h"
#include "desktop/data/grid/offlinedataset_phonenumber.h"
#include "desktop/data/progress/progress_status.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class MobileNumberImport : public ::testing::Test {
protected:
    // Files go into the test's own temporary directory, so no test sees another's files. A failed
    // open fails the test, but the path is still returned.
    QString Write(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // A new job is made on each call, but m_target is kept, so a second Run in the same test adds
    // to the rows of the first. With stopFirst the stop is already requested when Run starts.
    int Run(const QString &path, bool stopFirst = false)
    {
        TVImportMobileNumber job;
        job.SetTarget(&m_target);
        job.SetFileName(path);
        if (stopFirst)
            job.GetStatus().RequestStop();
        job.Run();
        EXPECT_TRUE(job.GetStatus().GetFinished());
        EXPECT_FALSE(job.GetStatus().GetSucceeded());
        EXPECT_EQ(job.GetStatus().GetTitle(), QStringLiteral("Importing Mobile Number"));
        return job.GetAddedCount();
    }

    int Rows() const { return m_target.GetDataSet()->rowCount(); }

    QTemporaryDir m_dir;
    TGOfflineADODataSet_PhoneNumber m_target;
};

TEST_F(MobileNumberImport, ValidNumbersAreAddedAndOtherLinesPassedOver)
{
    // Five lines give three numbers. "hello" and the empty line are passed over, and the CRLF
    // ending of the first line is accepted.
    EXPECT_EQ(Run(Write("numbers.txt", "0811111\r\nhello\n+62 812 22\n\n(0833) 33-33\n")), 3);
    EXPECT_EQ(Rows(), 3);
    // Numbers already in the list are added again.
    EXPECT_EQ(Run(Write("again.txt", "0811111\n")), 1);
    EXPECT_EQ(Rows(), 4);
}

TEST_F(MobileNumberImport, OnlyAFileNamedTxtIsRead)
{
    // Only the lower-case ".txt" name is read. An upper-case extension, a ".csv" name and a
    // missing file each add nothing.
    EXPECT_EQ(Run(Write("NUMBERS.TXT", "0811111\n")), 0);
    EXPECT_EQ(Run(Write("numbers.csv", "0811111\n")), 0);
    EXPECT_EQ(Run(m_dir.filePath("missing.txt")), 0);
    EXPECT_EQ(Rows(), 0);
    EXPECT_EQ(TVImportMobileNumber::FileFilter(), QStringLiteral("Text File (*.txt)|*.txt"));
}

TEST_F(MobileNumberImport, StopKeepsTheRowsAddedSoFar)
{
    // The stop is read after each row: the first row stays.
    EXPECT_EQ(Run(Write("numbers.txt", "0811111\n0822222\n0833333\n"), true), 1);
    // The stop was requested before the run, yet one of the three rows is added and stays in the
    // dataset.
    EXPECT_EQ(Rows(), 1);
}

} // namespace
