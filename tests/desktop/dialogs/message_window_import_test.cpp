// The "Import" page of the message window: numbers read from a text file by
// the import job in its progress window, then sent to like any other
// recipients.
#include "message_window_fixture.h"

#include "desktop/dialogs/progress/formprogress.h"
#include "desktop/main/modal/file_dialog.h"

#include "event_wait.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

// Adds one device, GSM1, to the database the base fixture made, and keeps a temporary directory
// for the files each test imports; the directory and its files go when the fixture is destroyed.
class ImportNumbersWindowTest : public MessageWindowTest {
protected:
    void SetUp() override
    {
        MessageWindowTest::SetUp();
        // Returns early when the base fixture skipped the test or failed fatally, so no device row
        // is written to a database that was never set up.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Every path a test imports comes from this directory, so a directory that could not be
        // made stops the test here.
        ASSERT_TRUE(m_files.isValid());
        AddDevice(QStringLiteral("GSM1"));
    }

    // Writes the bytes to a file of that name in the temporary directory and returns its path. A
    // failed open is only an expectation, so the path is returned even when nothing was written.
    QString WriteFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_files.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // The QFile closes when it leaves scope, so the bytes are on disk before the path is
        // handed to the file dialog.
        file.write(bytes);
        return path;
    }

    // Clicks "Open File" with the file answered, and waits until the job's
    // window has gone.
    void Import(TFormSMS *window, const QString &path)
    {
        ShowSourcePage(window, "TabSheetImport");
        // The answer is queued before the click, because the click opens the file dialog and takes
        // the next queued name from it.
        FileDialog::setNextFileName(path);
        Click(window, "Button1");
        // The helper returns only when no progress window is left under the message window. An
        // assertion failure here ends only this helper, and the calling test goes on.
        ASSERT_TRUE(ProcessEventsUntil([&] { return window->findChildren<TFormProgress *>().isEmpty(); }));
    }

    // The numbers the import grid shows, in its order.
    static QStringList Imported(TFormSMS *window)
    {
        // Reads column 0 row by row, in the model's order. Unlike SelectRows, it does not fetch
        // more, so only rows the model has already loaded are counted.
        QAbstractItemModel *model = Child<QTableView>(window, "DBGridImport")->model();
        QStringList numbers;
        for (int row = 0; row < model->rowCount(); ++row)
            numbers << model->index(row, 0).data().toString();
        return numbers;
    }

    // Lists one outbox message's recipients as "type number xcopy", sorted by number so the
    // comparison does not depend on insert order. For example, type 0, number +4917011111 and copy
    // 1 give "0 +4917011111 x1".
    QStringList RecipientRows(const QString &outboxId)
    {
        QSqlQuery query(Db());
        query.prepare(QStringLiteral(
            "SELECT RECIPIENTTYPE, RECIPIENT, COPY FROM OUTBOXRECIPIENT WHERE OUTBOXID=? ORDER BY RECIPIENT"));
        query.addBindValue(outboxId);
        EXPECT_TRUE(query.exec());
        QStringList rows;
        while (query.next())
            rows << QStringLiteral("%1 %2 x%3")
                        .arg(query.value(0).toInt())
                        .arg(query.value(1).toString())
                        .arg(query.value(2).toInt());
        return rows;
    }

    QTemporaryDir m_files;
};

TEST_P(ImportNumbersWindowTest, NumbersFromATextFileBecomeRecipientsOfTheSentMessage)
{
    TFormSMS *window = Open(FormMode::NewSms);
    ASSERT_TRUE(window->IsReady());
    auto *openFile = Child<QPushButton>(window, "Button1");
    ASSERT_NE(openFile, nullptr);
    EXPECT_TRUE(openFile->isEnabled());

    // The file mixes CRLF and LF line ends and holds a line of words and an empty line. Only the
    // two numbers are kept, in file order.
    Import(window, WriteFile(QStringLiteral("numbers.txt"), "+4917011111\r\nnot a number\n01715552222\n\n"));
    EXPECT_EQ(FileDialog::calls().size(), 1);
    // The filter is checked in its "description|pattern" form, exactly as the window passes it.
    EXPECT_EQ(FileDialog::calls().first().filter, QStringLiteral("Text File (*.txt)|*.txt"));
    EXPECT_EQ(Imported(window), (QStringList{QStringLiteral("+4917011111"), QStringLiteral("01715552222")}));
    auto *sources = Child<QTabWidget>(window, "PageControlContactSource");
    EXPECT_EQ(sources->tabText(sources->indexOf(Child<QWidget>(window, "TabSheetImport"))),
              QStringLiteral("Import (2)"));

    // A second file adds to the list, a number given again included.
    Import(window, WriteFile(QStringLiteral("more.txt"), "01715552222\n+4917033333\n"));
    // Two rows plus two rows: the repeated 01715552222 is kept as a second row, not merged.
    EXPECT_EQ(Imported(window).size(), 4);
    EXPECT_EQ(sources->tabText(sources->indexOf(Child<QWidget>(window, "TabSheetImport"))),
              QStringLiteral("Import (4)"));

    // All four rows match one of the three texts, the repeated number twice. The recipient list
    // still counts 3, so adding the selection lists that number once.
    SelectRows(window, "DBGridImport",
               {QStringLiteral("+4917011111"), QStringLiteral("+4917033333"), QStringLiteral("01715552222")});
    Click(window, "ButtonAddSelected");
    EXPECT_EQ(Child<QTabWidget>(window, "PageControlRecipientList")->tabText(0), QStringLiteral("Recipient List (3)"));
    Type(window, "MemoMessage", QStringLiteral("From a list"));
    Click(window, "ToolButtonMMSend");
    // Exactly one master row of type 1 comes from the send; its id then picks out the recipient
    // rows.
    ASSERT_EQ(Count(QStringLiteral("OUTBOXMASTER"), QStringLiteral("SMSTYPE=1")), 1);
    const QString id = Scalar(QStringLiteral("SELECT OUTBOXID FROM OUTBOXMASTER WHERE SMSTYPE=1")).toString();
    EXPECT_EQ(RecipientRows(id), (QStringList{QStringLiteral("0 +4917011111 x1"), QStringLiteral("0 +4917033333 x1"),
                                              QStringLiteral("0 01715552222 x1")}));
}

TEST_P(ImportNumbersWindowTest, WhatGivesNoNumbersLeavesTheListAsItWas)
{
    TFormSMS *window = Open(FormMode::NewSms);
    ASSERT_TRUE(window->IsReady());
    // The first import gives the list one number, which every later case must leave untouched.
    Import(window, WriteFile(QStringLiteral("first.txt"), "0811111\n"));
    ASSERT_EQ(Imported(window), QStringList{QStringLiteral("0811111")});

    const struct {
        const char *name;
        QString path;
    } cases[] = {
        {"extension in capitals", WriteFile(QStringLiteral("LIST.TXT"), "0822222\n")},
        {"not a text file", WriteFile(QStringLiteral("list.csv"), "0822222\n")},
        {"file gone", m_files.filePath(QStringLiteral("gone.txt"))},
        {"no numbers in it", WriteFile(QStringLiteral("words.txt"), "hello\nworld\n")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Import(window, c.path);
        EXPECT_EQ(Imported(window), QStringList{QStringLiteral("0811111")});
    }
    // None of the four refusals raised a message box.
    EXPECT_TRUE(MessageBox::calls().isEmpty());

    // A cancelled file choice starts no job.
    ShowSourcePage(window, "TabSheetImport");
    // An empty name is the dialog's cancel answer. No events are processed before the check, so a
    // job the click started would still show its progress window.
    FileDialog::setNextFileName(QString());
    Click(window, "Button1");
    EXPECT_TRUE(window->findChildren<TFormProgress *>().isEmpty());
    EXPECT_EQ(Imported(window), QStringList{QStringLiteral("0811111")});
}

// Closing the message window while its import runs stops the job before
// the list it writes into goes.
TEST_P(ImportNumbersWindowTest, ClosingTheWindowDuringAnImportIsSafe)
{
    QByteArray many;
    // Builds 20000 lines of +49170 followed by seven digits, 1000000 up to 1019999, so the job is
    // still running when the window is closed.
    for (int i = 0; i < 20000; ++i)
        many += "+49170" + QByteArray::number(1000000 + i) + '\n';
    const QString path = WriteFile(QStringLiteral("many.txt"), many);
    TFormSMS *window = Open(FormMode::NewSms);
    ASSERT_TRUE(window->IsReady());
    ShowSourcePage(window, "TabSheetImport");
    FileDialog::setNextFileName(path);
    Click(window, "Button1");
    // Checked right after the click without processing events: the import job has started and not
    // yet finished.
    EXPECT_EQ(window->findChildren<TFormProgress *>().size(), 1);
    // Destroying the message window while its job runs is the step under test. The test passes
    // when this returns without a crash, and TearDown then drops the main window.
    m_windows.clear();
}

QUELVO_DATABASE_SUITE(ImportNumbersWindowTest);

} // namespace
