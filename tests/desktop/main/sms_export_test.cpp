// Export of found messages to an .xlsx workbook, read back with our own
// reader: a real search on SQLite and PostgreSQL, rows that cannot be
// exported, failures and stops that must leave an existing file alone.

#include "desktop/main/export/sms_export.h"
#include "desktop/main/export/sms_export_job.h"

#include "core/qt_printers.h"
#include "desktop/data/message_view_fixture.h"
#include "desktop/data/progress/progress_status.h"
#include "desktop/data/views/sms_search_view.h"
#include "desktop/data/spreadsheet/xlsx_reader.h"
#include "store/db/db_datetime.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A cell as text; an empty cell is an empty text.
QString Text(const TVSpreadsheetSheet &sheet, int row, int column)
{
    // A row or column past what the reader stored reads as empty text, so a short row never
    // indexes out of range.
    if (row >= sheet.rows.size() || column >= sheet.rows[row].size())
        return QString();
    const QVariant &v = sheet.rows[row][column];
    return v.isValid() ? v.toString() : QString();
}

// The raw cell is returned so tests can check its type, such as a QDateTime, or that an empty cell
// is an invalid QVariant.
QVariant Value(const TVSpreadsheetSheet &sheet, int row, int column)
{
    if (row >= sheet.rows.size() || column >= sheet.rows[row].size())
        return {};
    return sheet.rows[row][column];
}

// The workbook must hold exactly one sheet, named SMS. EXPECT keeps going after a failure and
// returns an empty sheet, which the callers' row-count ASSERTs then stop on.
TVSpreadsheetSheet ReadBack(const QString &fileName)
{
    TVXlsxReader reader;
    TVSpreadsheetSheet sheet;
    EXPECT_TRUE(reader.Open(fileName)) << reader.GetErrorText().toStdString();
    EXPECT_EQ(reader.GetSheetNames(), QStringList{QStringLiteral("SMS")});
    EXPECT_TRUE(reader.ReadSheet(QStringLiteral("SMS"), sheet)) << reader.GetErrorText().toStdString();
    return sheet;
}

QByteArray FileBytes(const QString &fileName)
{
    QFile file(fileName);
    // A file that cannot be opened gives empty bytes, which never equal the expected content.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Search rows from a list, as the export reads them.
class ListSource : public TVRowSource {
public:
    // With failAfter -1 the source never fails. With failAfter 2 it yields two rows, and the third
    // Next sees m_index + 1 = 2 ≥ 2, so it reports a lost connection.
    explicit ListSource(QList<QVariantMap> rows, int failAfter = -1) : m_rows(std::move(rows)), m_failAfter(failAfter)
    {
    }
    bool Next() override
    {
        if (m_failAfter >= 0 && m_index + 1 >= m_failAfter) {
            m_error = QStringLiteral("server closed the connection");
            return false;
        }
        // The index starts at -1, so the first Next moves to row 0, and Value is only valid after
        // Next has returned true.
        return ++m_index < m_rows.size();
    }
    QVariant Value(const QString &column) const override { return m_rows[m_index].value(column); }
    // The driver is fixed at SQLite, and Row gives its dates as text to match.
    TVDBDriver GetDriver() const override { return TVDBDriver::SQLite; }
    QString GetErrorText() const override { return m_error; }

private:
    QList<QVariantMap> m_rows;
    int m_failAfter;
    int m_index = -1;
    QString m_error;
};

// Every column the export reads is present. The folder is a QVariant so tests can pass a
// non-number, and the contact group is null to test an empty cell.
QVariantMap Row(const QString &date, const QVariant &folder, const QString &message = QStringLiteral("hi"))
{
    return {{"SMSDATE", date},          {"SMSSUBJECT", QString()},     {"SMSMESSAGE", message},
            {"MOBILENUMBER", "+4917000"}, {"CONTACTNAME", "Ann"},        {"CONTACTGROUPNAME", QVariant()},
            {"SMSTYPE", folder},         {"DEVICECODE", "GSM1"},        {"IMSI", "262011234567890"}};
}

// A parameterized database fixture, instantiated by the suite macro below for each database the
// header names.
class SearchExport : public MessageViewTest {};

// A received message plus a sent message with one recipient: the search over folders 0, 2 and 12
// finds the inbox row, the archived message and its recipient row.
TEST_P(SearchExport, ThreeFoundRowsReadBackCellByCell)
{
    ReceivedMessage received = Received(QStringLiteral("IN1"));
    // Non-ASCII letters, quotes, ampersand and angle brackets all need escaping inside the
    // workbook's XML and must read back unchanged.
    received.text = QStringLiteral("Grüße, O'Brien; \"quoted\" & <tagged>");
    received.stamp = QDateTime(QDate(2026, 2, 1), QTime(10, 15, 30));
    AddReceived(received);
    QueuedMessage sent = Msg(QStringLiteral("M1"));
    sent.folder = 2;
    sent.text = QStringLiteral("Your parcel has arrived.");
    AddMessage(sent);
    AddContact(QStringLiteral("C1"), QStringLiteral("Ann Example"), QStringLiteral("+4917012345678"));
    AddRecipient(QStringLiteral("R1"), QStringLiteral("M1"), QStringLiteral("C1"), 1);

    TVDBItemList_SMSSearch view;
    view.SetConnection(Db());
    view.DetectSQLDialect();
    // Before any search the check reports NoSearch; once the search is open and has rows it
    // reports Ready.
    EXPECT_EQ(TVSMSExport::CheckSearchResult(view), TVSMSExport::Check::NoSearch);
    TVSearchSMSParam param;
    param.SetFolderMask(TVFolderCodes::MaskOf({0, 2, 12}));
    ASSERT_TRUE(view.SetSearch(param));
    ASSERT_TRUE(view.OpenBrowse()) << view.GetLastError().text.toStdString();
    TVMessageViewModel &model = *view.GetViewModel();
    // All rows are fetched first, so rowCount is the full result and not only the first fetched
    // batch.
    FetchAll(model);
    ASSERT_EQ(model.rowCount(), 3);
    ASSERT_EQ(TVSMSExport::CheckSearchResult(view), TVSMSExport::Check::Ready);

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("found.xlsx"));
    auto job = TVSMSExportJob::ForSearchView(view, ConnectionString(), {}, file);
    job->Run();
    const TVSMSExportResult result = job->GetResult();
    EXPECT_EQ(result.outcome, TVSMSExportResult::Outcome::Written) << result.errorText.toStdString();
    EXPECT_EQ(result.written, 3);
    EXPECT_EQ(result.skipped, 0);
    EXPECT_TRUE(job->GetStatus().GetFinished());
    EXPECT_TRUE(job->GetStatus().GetSucceeded());

    const TVSpreadsheetSheet sheet = ReadBack(file);
    // One header row plus the three found rows.
    ASSERT_EQ(sheet.rows.size(), 4);
    QStringList header;
    for (const QVariant &cell : sheet.rows[0])
        header << cell.toString();
    EXPECT_EQ(header, TVSMSExportRows::Header());
    // Each driver stores dates in its own form, so the model's raw value goes through FromDb for
    // the right driver before the comparison.
    const TVDBDriver driver = IsPostgreSQL() ? TVDBDriver::PostgreSQL : TVDBDriver::SQLite;
    const QStringList texts = {"SMSSUBJECT", "SMSMESSAGE", "MOBILENUMBER", "CONTACTNAME", "CONTACTGROUPNAME"};
    // Columns: 0 is the date, 1 to 5 are the texts in the order of texts, 6 is the folder name, 7
    // the device code and 8 the IMSI.
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(model.Value(row, QStringLiteral("SMSID")).toString().toStdString());
        const QVariant date = Value(sheet, row + 1, 0);
        EXPECT_EQ(date.metaType().id(), QMetaType::QDateTime) << "a date cell";
        EXPECT_EQ(date.toDateTime(), TVDBDateTime::FromDb(driver, model.Value(row, QStringLiteral("SMSDATE"))));
        for (int i = 0; i < texts.size(); ++i)
            EXPECT_EQ(Text(sheet, row + 1, 1 + i), model.Value(row, texts[i]).toString()) << texts[i].toStdString();
        EXPECT_EQ(Text(sheet, row + 1, 6), TVFolderCodes::Name(model.Value(row, QStringLiteral("SMSTYPE")).toInt()));
        EXPECT_EQ(Text(sheet, row + 1, 7), model.Value(row, QStringLiteral("DEVICECODE")).toString());
        EXPECT_EQ(Text(sheet, row + 1, 8), model.Value(row, QStringLiteral("IMSI")).toString());
    }
    // The rows of each kind, in the grid's order (newest first).
    EXPECT_EQ(Text(sheet, 1, 2), received.text);
    EXPECT_EQ(Value(sheet, 1, 0).toDateTime(), received.stamp);
    EXPECT_EQ(Text(sheet, 1, 6), QStringLiteral("Inbox"));
    // The archived message and its recipient row may come in either order, so their folder names
    // are compared sorted.
    QStringList folders = {Text(sheet, 2, 6), Text(sheet, 3, 6)};
    folders.sort();
    EXPECT_EQ(folders, (QStringList{"Archive", "Recipient Archive"}));
    const int recipientRow = Text(sheet, 2, 6) == QStringLiteral("Recipient Archive") ? 2 : 3;
    EXPECT_EQ(Text(sheet, recipientRow, 3), QStringLiteral("+4917012345678"));
    EXPECT_EQ(Text(sheet, recipientRow, 4), QStringLiteral("Ann Example"));
    // The recipient row carries the number and name of its contact and the date the message was
    // created.
    EXPECT_EQ(Value(sheet, recipientRow, 0).toDateTime(), sent.created);
}

// The view is never connected or searched, so the job must fail before it creates any file.
TEST_P(SearchExport, AJobWithoutASearchFailsAndSaysWhy)
{
    TVDBItemList_SMSSearch view;
    QTemporaryDir dir;
    auto job = TVSMSExportJob::ForSearchView(view, ConnectionString(), {}, dir.filePath(QStringLiteral("x.xlsx")));
    job->Run();
    EXPECT_EQ(job->GetResult().outcome, TVSMSExportResult::Outcome::Failed);
    EXPECT_EQ(job->GetResult().errorText, QStringLiteral("no search has been run"));
    EXPECT_TRUE(job->GetStatus().GetFinished());
    EXPECT_FALSE(job->GetStatus().GetSucceeded());
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("x.xlsx"))));
}

QUELVO_DATABASE_SUITE(SearchExport);

// Source rows 2 ("soon") and 4 (folder "x") are skipped, leaving 3 written and 2 skipped, with
// reasons numbered by source row from 1. Sheet rows 1, 2 and 3 are therefore source rows 1, 3 and
// 5.
TEST(SMSExport, RowsThatCannotBeExportedAreSkippedCountedAndNamed)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("skips.xlsx"));
    ListSource source({Row("2026-02-01 10:00:00.000", 0), Row("soon", 0), Row("2026-02-01 11:00:00.000", 17),
                       Row("2026-02-01 12:00:00.000", "x"), Row(QString(), 12)});
    const TVSMSExportResult result = TVSMSExport::Run(source, file);
    ASSERT_EQ(result.outcome, TVSMSExportResult::Outcome::Written) << result.errorText.toStdString();
    EXPECT_EQ(result.written, 3);
    EXPECT_EQ(result.skipped, 2);
    EXPECT_EQ(result.skippedReasons, (QStringList{"row 2: the date \"soon\" is not a date",
                                                  "row 4: the folder code \"x\" is not a number"}));
    const QString text = TVSMSExport::ResultText(result);
    // The result text shows the path with native separators, as a user would type it.
    EXPECT_TRUE(text.startsWith(QStringLiteral("3 SMS exported to ") + QDir::toNativeSeparators(file)))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("2 row(s) could not be exported and were skipped:\nrow 2: the date")))
        << text.toStdString();

    const TVSpreadsheetSheet sheet = ReadBack(file);
    ASSERT_EQ(sheet.rows.size(), 4);
    EXPECT_EQ(Text(sheet, 1, 6), QStringLiteral("Inbox"));
    // Folder 17 has no name, yet its row is still written.
    EXPECT_EQ(Text(sheet, 2, 6), QString()) << "a blocked sender's folder has no name";
    EXPECT_EQ(Value(sheet, 2, 0).toDateTime(), QDateTime(QDate(2026, 2, 1), QTime(11, 0)));
    EXPECT_FALSE(Value(sheet, 3, 0).isValid()) << "no date: an empty cell, the row kept";
    EXPECT_EQ(Text(sheet, 3, 6), QStringLiteral("Recipient Archive"));
    EXPECT_FALSE(Value(sheet, 1, 1).isValid()) << "an empty subject is an empty cell";
}

// Control characters, a literal in the _xHHHH_ escape form the format uses, characters outside the
// BMP, a text of exactly MaxCellText, and blanks at both ends must all read back as written.
TEST(SMSExport, TextsComeBackAsTheyWere)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("texts.xlsx"));
    const QStringList messages = {
        QStringLiteral("bell\x07 tab\t line\nfeed\r\nend"),
        QStringLiteral("literal _x0041_ stays"),
        QString::fromUtf8("Emoji \xF0\x9F\x98\x80 and \xE2\x82\xAC"),
        QString(TVSMSExportRows::MaxCellText, u'y'),
        QStringLiteral("   leading and trailing blanks   "),
    };
    QList<QVariantMap> rows;
    for (const QString &message : messages)
        rows << Row("2026-02-01 10:00:00.000", 0, message);
    // One character too many is skipped as source row 6. The reason names 32768 characters, so
    // MaxCellText is 32767.
    rows << Row("2026-02-01 10:00:00.000", 0, QString(TVSMSExportRows::MaxCellText + 1, u'z'));
    ListSource source(rows);
    const TVSMSExportResult result = TVSMSExport::Run(source, file);
    ASSERT_EQ(result.outcome, TVSMSExportResult::Outcome::Written) << result.errorText.toStdString();
    EXPECT_EQ(result.skipped, 1);
    ASSERT_EQ(result.skippedReasons.size(), 1);
    EXPECT_EQ(result.skippedReasons[0],
              QStringLiteral("row 6: a text of 32768 characters is longer than a spreadsheet cell holds"));
    const TVSpreadsheetSheet sheet = ReadBack(file);
    // The five kept messages plus the header.
    ASSERT_EQ(sheet.rows.size(), messages.size() + 1);
    for (int i = 0; i < messages.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Text(sheet, i + 1, 2), messages[i]);
    }
}

TEST(SMSExport, ReplacesAnExistingFileAndLeavesNoTemporaryFile)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("again.xlsx"));
    // The first round writes one row and the second writes two, so the row count proves the second
    // run replaced the first file and did not keep its contents.
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        QList<QVariantMap> rows;
        for (int i = 0; i < round; ++i)
            rows << Row("2026-02-01 10:00:00.000", 0, QStringLiteral("round %1").arg(round));
        ListSource source(rows);
        ASSERT_EQ(TVSMSExport::Run(source, file).outcome, TVSMSExportResult::Outcome::Written);
        const TVSpreadsheetSheet sheet = ReadBack(file);
        EXPECT_EQ(sheet.rows.size(), round + 1);
        EXPECT_EQ(Text(sheet, 1, 2), QStringLiteral("round %1").arg(round));
    }
    // QDir::Hidden also lists hidden files, so a temporary file left by the write would show up
    // here.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"again.xlsx"});
}

TEST(SMSExport, AFailureOrAStopLeavesTheExistingFileAsItWas)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("kept.xlsx"));
    {
        QFile existing(file);
        ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
        existing.write("the user's old workbook");
    }
    const QList<QVariantMap> rows = {Row("2026-02-01 10:00:00.000", 0), Row("2026-02-01 10:00:00.000", 1),
                                     Row("2026-02-01 10:00:00.000", 2)};

    // Two rows are read, then the third Next fails, which must fail the export without touching
    // the file.
    ListSource failing(rows, 2);
    TVSMSExportResult result = TVSMSExport::Run(failing, file);
    EXPECT_EQ(result.outcome, TVSMSExportResult::Outcome::Failed);
    EXPECT_EQ(result.errorText, QStringLiteral("the search result could not be read: server closed the connection"));
    EXPECT_EQ(TVSMSExport::ResultText(result),
              QStringLiteral("The SMS could not be exported to %1.\nthe search result could not be read: server "
                             "closed the connection")
                  .arg(QDir::toNativeSeparators(file)));

    TVProgressStatus status;
    // The stop is requested before Run, so the export stops with no row written.
    status.RequestStop();
    ListSource stopped(rows);
    result = TVSMSExport::Run(stopped, file, &status);
    EXPECT_EQ(result.outcome, TVSMSExportResult::Outcome::Stopped);
    EXPECT_EQ(result.written, 0);

    // Neither the failure nor the stop replaced or added a file.
    EXPECT_EQ(FileBytes(file), QByteArray("the user's old workbook"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"kept.xlsx"});

    ListSource nowhere(rows);
    // A target inside folders that do not exist fails, and the error begins by naming the folder.
    result = TVSMSExport::Run(nowhere, dir.filePath(QStringLiteral("missing/folder/x.xlsx")));
    EXPECT_EQ(result.outcome, TVSMSExportResult::Outcome::Failed);
    EXPECT_TRUE(result.errorText.startsWith(QStringLiteral("the folder "))) << result.errorText.toStdString();
}

TEST(SMSExport, SearchResultCheck)
{
    // This local Row hides the Row helper above within this test.
    struct Row {
        bool open;
        int rows;
        TVSMSExport::Check check;
        const char *text;
    };
    const Row rows[] = {
        {false, 0, TVSMSExport::Check::NoSearch, "Please perform SMS search first"},
        {true, 0, TVSMSExport::Check::NothingFound,
         "The SMS could not be exported, the SMS search return zero result."},
        {true, 3, TVSMSExport::Check::Ready, ""},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.text);
        // A search that is not open is NoSearch whatever its count; an open one with zero rows is
        // NothingFound; Ready has an empty text.
        const TVSMSExport::Check check = TVSMSExport::CheckSearchResult(r.open, r.rows);
        EXPECT_EQ(check, r.check);
        EXPECT_EQ(TVSMSExport::CheckText(check), QString::fromUtf8(r.text));
    }
    EXPECT_EQ(TVSMSExport::CheckCaption(), QStringLiteral("Exporting SMS"));
}

}  // namespace
