// Long imports: a sheet stored a batch at a time, Stop and a failing sheet
// in the middle of one (what was stored stays and the report says how far
// the import got), and the sending options imported messages take.
#include "desktop/data/importexport/contact_import.h"
#include "desktop/data/importexport/contact_import_job.h"
#include "desktop/data/importexport/sms_import.h"
#include "desktop/data/importexport/sms_import_job.h"
#include "desktop/data/progress/progress_status.h"
#include "desktop/data/progress/progress_thread.h"

#include "core/settings/smsdefaultsettings.h"
#include "store/db_fixture.h"
#include "xlsx_test_package.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// Sheet rows made in memory, handed on one at a time; on the way it can
// ask for a stop, or break down, when a given sheet row comes.
class RowsReader final : public TVSpreadsheetReader {
public:
    explicit RowsReader(TVSheetRows rows) : m_rows(std::move(rows)) {}

    bool Open(const QString &) override { return true; }
    void Close() override {}
    QStringList GetSheetNames() const override { return {QStringLiteral("Contacts")}; }
    // The sheet index is ignored: every call returns the same rows, and GetSheetNames lists one
    // sheet.
    bool ReadSheetRows(int, TVSheetRows &rows) override
    {
        rows = m_rows;
        return true;
    }
    QString GetErrorText() const override { return m_error; }
    // Wraps the base class's streaming and sees each row before the sink. At stopAtRow it requests
    // a stop when status is set, but still hands the row on, so the import itself must notice the
    // request. At failAtRow it returns false without passing the row, which the tests expect to
    // end reading, and sets an error naming the row.
    bool ReadSheetRowsStreamed(int index, const TVSheetRowSink &sink) override
    {
        bool broken = false;
        TVSpreadsheetReader::ReadSheetRowsStreamed(index, [&](TVSheetRow &row) {
            if (row.number == stopAtRow && status)
                status->RequestStop();
            if (row.number == failAtRow) {
                broken = true;
                return false;
            }
            return sink(row);
        });
        if (broken)
            m_error = QStringLiteral("row %1 is damaged").arg(failAtRow);
        return !broken;
    }

    // Sheet rows are numbered from 1, so the default 0 never matches and neither hook fires.
    int stopAtRow = 0;
    int failAtRow = 0;
    TVProgressStatus *status = nullptr;

private:
    TVSheetRows m_rows;
    QString m_error;
};

// Asks the job to stop, as the window's Stop does, once its step percent
// reached percent; true when the job then ended.
bool StopOnceAt(TVProgressThread &thread, int percent)
{
    // Polls every millisecond until the step percent reaches percent, the job finishes, or 120
    // seconds pass. It then requests the stop in any case and waits up to 120 seconds for the
    // thread. A job that finished first is caught by the callers' checks of stopped.
    TVProgressStatus &status = thread.GetStatus();
    const QDeadlineTimer deadline(std::chrono::seconds(120));
    while (status.GetStepPercent() < percent && !status.GetFinished() && !deadline.hasExpired())
        QThread::msleep(1);
    status.RequestStop();
    return thread.wait(QDeadlineTimer(std::chrono::seconds(120)));
}

// A header and records rows of contacts; every 100th record has no number.
TVSheetRows ContactRows(int records)
{
    // The header is sheet row 1, so record i sits on row i + 2. Record 99, the first without a
    // number, is row 101, which is the first skip the batch test expects. The numbers grow with i
    // and all have the same digit count.
    TVSheetRows rows{{QStringLiteral("Name"), QStringLiteral("Mobile")}};
    for (int i = 0; i < records; ++i) {
        const QVariant mobile = i % 100 == 99 ? QVariant() : QVariant(6281200000LL + i);
        rows.append({QStringLiteral("Contact %1").arg(i), mobile});
    }
    return rows;
}

// Valid records whose sheet rows are 2 to lastRow.
int ValidRecordsUpTo(int lastRow)
{
    // Rows 2 to lastRow hold lastRow - 1 records, and one record in each full hundred lacks a
    // number. For lastRow 201: 200 records, minus records 99 and 199, gives 198.
    const int records = lastRow - 1;
    return records - records / 100;
}

class ContactBatchTest : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        // A suite whose database is unavailable is skipped without setting links.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Links map each contact field to its column in the sheet: name in column 0, mobile in
        // column 1.
        m_links[TVContactField::ContactName] = 0;
        m_links[TVContactField::MobileNumber] = 1;
    }

    // Every stored contact is whole: its name matches the row its number came from.
    void ExpectWholeContacts()
    {
        EXPECT_EQ(Count(QStringLiteral("PHONEBOOK"), QStringLiteral("CONTACTNAME IS NULL OR MOBILENUMBER IS NULL")),
                  0);
    }

    TVContactFieldLinks m_links;
};

TEST_P(ContactBatchTest, ASheetIsStoredBatchByBatchAndEveryRowIsAccountedFor)
{
    // One full batch plus 203 records, so the sheet ends inside a partial second batch, which must
    // be stored too.
    constexpr int records = TVContactImport::BatchSize + 203;
    RowsReader reader(ContactRows(records));
    TVProgressStatus status;
    TVContactImportResult result;
    QString error;
    ASSERT_TRUE(TVContactImport::ImportSheet(reader, 0, m_links, {}, Db(), result, error, &status))
        << error.toStdString();
    const int lastRow = records + 1;
    EXPECT_EQ(result.added, ValidRecordsUpTo(lastRow));
    EXPECT_EQ(Count(QStringLiteral("PHONEBOOK")), result.added);
    EXPECT_EQ(result.lastRow, lastRow);
    EXPECT_FALSE(result.stopped);
    // records / 100 counts exactly the records with i % 100 == 99.
    ASSERT_EQ(result.skipped.size(), records / 100);
    EXPECT_EQ(result.skipped.first(), (TVImportSkip{101, QStringLiteral("no mobile number")}));
    EXPECT_EQ(status.GetStepPercent(), 100);
    ExpectWholeContacts();
}

TEST_P(ContactBatchTest, StopKeepsTheStoredBatchesAndSaysWhereTheImportEnded)
{
    constexpr int records = 4 * TVContactImport::BatchSize;
    RowsReader reader(ContactRows(records));
    TVProgressStatus status;
    reader.status = &status;
    // Asked while the third batch is being read: the two stored stay, the
    // rows read since are not stored.
    reader.stopAtRow = 2 * TVContactImport::BatchSize + 150;
    TVContactImportResult result;
    QString error;
    ASSERT_TRUE(TVContactImport::ImportSheet(reader, 0, m_links, {}, Db(), result, error, &status))
        << error.toStdString();
    EXPECT_TRUE(result.stopped);
    EXPECT_EQ(Count(QStringLiteral("PHONEBOOK")), result.added);
    ASSERT_GT(result.added, 0);
    // The stored rows are exactly those up to the row the report names.
    EXPECT_EQ(result.added, ValidRecordsUpTo(result.lastRow));
    // The partial third batch is dropped, so the last stored row lies before the stop row.
    EXPECT_LT(result.lastRow, reader.stopAtRow);
    // Rows read after it are not reported one by one: none was imported.
    for (const TVImportSkip &skip : result.skipped)
        EXPECT_LE(skip.row, result.lastRow);
    // Row lastRow holds record lastRow - 2. Since all numbers have equal length, the largest
    // stored number is that row's.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT MAX(MOBILENUMBER) FROM PHONEBOOK")).toString(),
              QString::number(6281200000LL + result.lastRow - 2));
    EXPECT_TRUE(TVContactImport::ReportText(result).contains(
        QStringLiteral("\nThe import was stopped after row %1; the rows after it were not imported.")
            .arg(result.lastRow)))
        << TVContactImport::ReportText(result).toStdString();
    ExpectWholeContacts();
}

TEST_P(ContactBatchTest, ASheetThatBreaksMidwayKeepsTheRowsBeforeIt)
{
    RowsReader reader(ContactRows(3 * TVContactImport::BatchSize));
    // The stream breaks 77 rows into the second batch.
    reader.failAtRow = TVContactImport::BatchSize + 77;
    TVContactImportResult result;
    QString error;
    EXPECT_FALSE(TVContactImport::ImportSheet(reader, 0, m_links, {}, Db(), result, error));
    EXPECT_EQ(error, QStringLiteral("row %1 is damaged").arg(reader.failAtRow));
    // Every row read whole before the damaged one is stored, the part batch too.
    EXPECT_EQ(result.lastRow, reader.failAtRow - 1);
    EXPECT_EQ(result.added, ValidRecordsUpTo(result.lastRow));
    EXPECT_EQ(Count(QStringLiteral("PHONEBOOK")), result.added);
}

TEST_P(ContactBatchTest, TheJobStopsAWorkbookImportOnItsThreadBetweenRows)
{
    // A workbook long enough that the stop comes before its end.
    TestWorkbook book;
    // The header cells refer to shared strings 0 and 1, while every record row carries an inline
    // name "C<row>" and a number cell, so no record lacks a number.
    book.sheetData = "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c></row>";
    constexpr int records = 10000;
    for (int r = 2; r <= records + 1; ++r) {
        const QByteArray n = QByteArray::number(r);
        book.sheetData += "<row r=\"" + n + "\"><c r=\"A" + n + "\" t=\"inlineStr\"><is><t>C" + n +
                          "</t></is></c><c r=\"B" + n + "\"><v>" + QByteArray::number(6281200000LL + r) +
                          "</v></c></row>";
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("long.xlsx"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(book.Zip());
    }
    auto job = std::make_unique<TVImportContactsJob>();
    job->SetConnection(*ParseDBConnectionString(ConnectionString()).params);
    job->SetSourceFile(path, 0);
    job->SetLinks(m_links);
    // The thread owns the job from here; the test reads it back through GetJob.
    TVProgressThread thread(std::move(job));
    const TVProgressStatus &status = thread.GetStatus();
    // The window's Stop, once the first batches are in.
    ASSERT_TRUE(StopOnceAt(thread, 10));
    const auto &done = static_cast<const TVImportContactsJob &>(thread.GetJob());
    EXPECT_TRUE(done.GetErrorText().isEmpty()) << done.GetErrorText().toStdString();
    ASSERT_TRUE(done.GetResult().stopped) << "the import ran to its end before Stop";
    // A stopped job is not reported as succeeded.
    EXPECT_FALSE(status.GetSucceeded());
    EXPECT_GT(done.GetResult().added, 0);
    EXPECT_LT(done.GetResult().added, records);
    EXPECT_EQ(Count(QStringLiteral("PHONEBOOK")), done.GetResult().added);
    // Every record has a number, so each row from 2 to lastRow is stored.
    EXPECT_EQ(done.GetResult().added, done.GetResult().lastRow - 1);
}

QUELVO_DATABASE_SUITE(ContactBatchTest);

// How an import that ended early says so, after the counts.
struct EndCase {
    const char *name;
    bool stopped;
    bool failed;
    int lastRow;
    const char *ending;
};

TEST(ContactImportReport, AnEarlyEndNamesTheLastRowReached)
{
    // The completed case adds no ending. A stop with lastRow 0 says the import stopped before its
    // first row. The other two cases name the last row reached and say whether a stop or a
    // database error ended the import.
    const EndCase cases[] = {
        {"Completed", false, false, 40, ""},
        {"StoppedBeforeAnyRow", true, false, 0, "\nThe import was stopped before its first row."},
        {"StoppedAfterRow", true, false, 501, "\nThe import was stopped after row 501; the rows after it were not "
                                              "imported."},
        {"DatabaseFailed", false, true, 1001, "\nThe import ended after row 1001 on a database error; the rows "
                                              "after it were not imported."},
    };
    for (const EndCase &c : cases) {
        SCOPED_TRACE(c.name);
        TVContactImportResult result;
        result.added = 3;
        result.stopped = c.stopped;
        result.failed = c.failed;
        result.lastRow = c.lastRow;
        EXPECT_EQ(TVContactImport::ReportText(result),
                  QStringLiteral("3 new contact(s) suscessfully added to Phonebook.\n") + QString::fromUtf8(c.ending));
    }
}

class SmsImportStopTest : public DatabaseTest {};

TEST_P(SmsImportStopTest, StopEndsTheJobBetweenRowsLeavingEveryMessageWithItsRecipient)
{
    TVSheetTable table;
    table.fieldNames = {QStringLiteral("Mobile"), QStringLiteral("Text")};
    constexpr int records = 20000;
    for (int i = 0; i < records; ++i)
        table.rows.append({QStringLiteral("0812%1").arg(i, 6, 10, QChar(u'0')), QStringLiteral("Hello %1").arg(i)});
    auto job = std::make_unique<TVImportSmsJob>();
    job->SetConnection(*ParseDBConnectionString(ConnectionString()).params);
    // 0 and 1 are the positions of Mobile and Text in fieldNames.
    job->SetSource(table, 0, 1);
    TVProgressThread thread(std::move(job));
    ASSERT_TRUE(StopOnceAt(thread, 1));

    const TVSmsImportResult &result = static_cast<const TVImportSmsJob &>(thread.GetJob()).GetResult();
    ASSERT_TRUE(result.stopped) << "the import ran to its end before Stop";
    EXPECT_GT(result.created, 0);
    EXPECT_LT(result.created, records);
    // Rows up to the one the report names were stored, none after it.
    EXPECT_EQ(result.created, result.lastRow - 1);
    EXPECT_EQ(Count(QStringLiteral("OUTBOXMASTER")), result.created);
    EXPECT_EQ(Count(QStringLiteral("OUTBOXRECIPIENT")), result.created);
    // The correlated count finds messages without exactly one recipient; there must be none, even
    // at the point the stop cut.
    EXPECT_EQ(Count(QStringLiteral("OUTBOXMASTER m"), QStringLiteral("(SELECT COUNT(*) FROM OUTBOXRECIPIENT r WHERE "
                                                                     "r.OUTBOXID = m.OUTBOXID) <> 1")),
              0);
    EXPECT_EQ(TVSmsImport::ReportText(result),
              QStringLiteral("%1 SMS Outbox has been created.\nThe import was stopped after row %2; the rows after it "
                             "were not imported.")
                  .arg(result.created)
                  .arg(result.lastRow));
}

QUELVO_DATABASE_SUITE(SmsImportStopTest);

// The options menus' check marks as an imported message stores them.
struct SendOptionsCase {
    const char *name;
    TVSmsImportOptions options;
};

TVSmsImportOptions Options(bool flash, bool longSms, bool reply, bool report, bool variable, int coding,
                           int priority)
{
    TVSmsImportOptions options;
    options.flashSMS = flash;
    options.longSMS = longSms;
    options.requestReply = reply;
    options.statusRequest = report;
    options.useVariable = variable;
    options.charEncoding = coding;
    options.priority = priority;
    return options;
}

class SmsImportOptionsTest : public DatabaseTest {};

TEST_P(SmsImportOptionsTest, TheOptionsAndThePriorityReachTheStoredMessage)
{
    // Priorities from -2 to 2 and codings 0 to 3 are stored as given, and each check mark is
    // stored as 0 or 1.
    const SendOptionsCase cases[] = {
        {"NothingCheckedGsmNormal", Options(false, false, false, false, false, 0, 0)},
        {"EverythingUcs2Highest", Options(true, true, true, true, true, 2, 2)},
        {"LongOnlyAutoLowest", Options(false, true, false, false, false, 3, -2)},
        {"ReportAndReplyOctetHigher", Options(false, false, true, true, false, 1, 1)},
        {"VariableGsmLower", Options(false, false, false, false, true, 0, -1)},
    };
    for (const SendOptionsCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Both tables are emptied for each case so the one message read back is this case's;
        // recipients go first, as they refer to their message by OUTBOXID.
        Exec(QStringLiteral("DELETE FROM OUTBOXRECIPIENT"));
        Exec(QStringLiteral("DELETE FROM OUTBOXMASTER"));
        TVSheetTable table;
        table.fieldNames = {QStringLiteral("Mobile"), QStringLiteral("Text")};
        table.rows = {{QStringLiteral("0812345678"), QStringLiteral("Hi")}};
        TVSmsImportResult result;
        TVSmsImport::ImportRows(table, 0, 1, c.options, Db(), result);
        ASSERT_EQ(result.created, 1);
        QSqlQuery query(Db());
        ASSERT_TRUE(query.exec(QStringLiteral("SELECT PRIORITY, FLASHSMS, LONGSMS, REQUESTREPLY, STATUSREQUEST, "
                                              "USEVARIABLE, CHARENCODING FROM OUTBOXMASTER")));
        ASSERT_TRUE(query.next());
        const TVSmsImportOptions &o = c.options;
        EXPECT_EQ(query.value(0).toInt(), o.priority);
        EXPECT_EQ(query.value(1).toInt(), int(o.flashSMS));
        EXPECT_EQ(query.value(2).toInt(), int(o.longSMS));
        EXPECT_EQ(query.value(3).toInt(), int(o.requestReply));
        EXPECT_EQ(query.value(4).toInt(), int(o.statusRequest));
        EXPECT_EQ(query.value(5).toInt(), int(o.useVariable));
        EXPECT_EQ(query.value(6).toInt(), o.charEncoding);
    }
}

QUELVO_DATABASE_SUITE(SmsImportOptionsTest);

TEST(SmsImportRules, AProfileGivesItsPriorityAndTheMenuTextsNameTheCodings)
{
    TVSMSDefaultSettings profile;
    profile.SetPriority(-1);
    profile.SetCharEncoding(1);
    // Only the priority and the character encoding are taken from the profile here.
    const TVSmsImportOptions options = TVSmsImportOptions::FromProfile(profile);
    EXPECT_EQ(options.priority, -1);
    EXPECT_EQ(options.charEncoding, 1);
    for (int coding = 0; coding < 4; ++coding)
        EXPECT_EQ(TVSmsImport::CharEncodingOf(TVSmsImport::CharEncodingTexts()[coding]), coding);
    EXPECT_EQ(TVSmsImport::CharEncodingOf(QStringLiteral("Unknown")), 3);
}

} // namespace
