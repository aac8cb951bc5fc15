// Imports of outbox messages and contacts from source tables, and the
// export of found messages into another database's table.
#include "desktop/data/importexport/contact_import.h"
#include "desktop/data/importexport/contact_import_job.h"
#include "desktop/data/importexport/database_table.h"
#include "desktop/data/importexport/sms_database_export.h"
#include "desktop/data/importexport/sms_import.h"
#include "desktop/data/progress/progress_status.h"

#include "core/util.h"
#include "desktop/rows_model.h"
#include "store/db_fixture.h"

#include <QSqlQuery>
#include <QLocale>

#include <gtest/gtest.h>

namespace {

// Builds a sheet table from a header list and data rows. Each row holds one cell per field, in
// field order, and a QVariant() cell stands for an empty cell.
TVSheetTable Table(const QStringList &fields, const QList<QVariantList> &rows)
{
    TVSheetTable table;
    table.fieldNames = fields;
    table.rows = rows;
    return table;
}

// Runs sql with its bound values and collects the first column of every result row as text. If the
// query fails, it records a non-fatal test failure with the database's error text and returns an
// empty list, so the caller's comparison fails too.
QStringList Column(QSqlDatabase db, const QString &sql, const QVariantList &values = {})
{
    QSqlQuery query(db);
    TVDBError error;
    QStringList out;
    if (!RunSQL(query, {sql, values}, error)) {
        ADD_FAILURE() << error.text.toStdString();
        return out;
    }
    while (query.next())
        out.append(query.value(0).toString());
    return out;
}

} // namespace

// The tests below are TEST_P tests, so each one runs once for every parameter its suite is
// instantiated with.
class SmsImportTest : public DatabaseTest {};

// Reported row numbers are the data index plus 2, which counts the header as row 1. Index 1 has no
// number, so it is row 3. Index 3 holds "call me", so it is row 5.
TEST_P(SmsImportTest, CleansNumbersSkipsRowsWithoutOneAndStoresEachMessageWithItsRecipient)
{
    // Column 0 holds the number and column 1 the text. The number cell can be text with separators
    // ("+62 (812) 555-01" is stored as "+6281255501", keeping the plus) or an integer (6281234567
    // is stored as "6281234567").
    const TVSheetTable table = Table({"Mobile", "Text"}, {
                                                             {QStringLiteral("+62 (812) 555-01"), QStringLiteral("Hi")},
                                                             {QVariant(), QStringLiteral("nobody")},
                                                             {6281234567LL, QVariant()},
                                                             {QStringLiteral("call me"), QStringLiteral("x")},
                                                         });
    TVSmsImportOptions options;
    options.subject = QStringLiteral("Import SMS Wizard from Excel File");
    options.deviceCode = QStringLiteral("DEV1");
    options.flashSMS = true;
    // The menu text "UCS2 (16 bit)" maps to code 2, which the CHARENCODING = 2 check below expects
    // on every stored message.
    options.charEncoding = TVSmsImport::CharEncodingOf(QStringLiteral("UCS2 (16 bit)"));
    TVSmsImportResult result;
    // 0 and 1 are the column indices of the number and the text.
    TVSmsImport::ImportRows(table, 0, 1, options, Db(), result);

    // Only data indexes 0 and 2 become messages. Index 2 has a number but no text, which is why
    // one stored SMSMESSAGE below is empty.
    EXPECT_EQ(result.created, 2);
    EXPECT_EQ(result.skipped, (TVImportSkips{{3, QStringLiteral("no mobile number")},
                                             {5, QStringLiteral("\"call me\" is not a mobile number")}}));
    EXPECT_EQ(Column(Db(), QStringLiteral("SELECT RECIPIENT FROM OUTBOXRECIPIENT ORDER BY RECIPIENT")),
              (QStringList{"+6281255501", "6281234567"}));
    // Every message has exactly its one recipient.
    EXPECT_EQ(Count(QStringLiteral("OUTBOXMASTER m"), QStringLiteral("(SELECT COUNT(*) FROM OUTBOXRECIPIENT r WHERE "
                                                                     "r.OUTBOXID = m.OUTBOXID) = 1")),
              2);
    EXPECT_EQ(Column(Db(), QStringLiteral("SELECT SMSMESSAGE FROM OUTBOXMASTER ORDER BY SMSMESSAGE")),
              (QStringList{"", "Hi"}));
    // A message without text has an empty text, not none.
    EXPECT_EQ(Count(QStringLiteral("OUTBOXMASTER"), QStringLiteral("SMSMESSAGE = ''")), 1);
    // Both messages carry the options: flashSMS true shows up as SMSTYPE = 1, every new message
    // has SMSSTATUS 0, and the subject and device code are bound as parameters.
    EXPECT_EQ(Count(QStringLiteral("OUTBOXMASTER"), QStringLiteral("SMSTYPE = 1 AND SMSSTATUS = 0 AND SUBJECT = ? AND "
                                                                   "DEVICECODE = ? AND CHARENCODING = 2"),
                    {options.subject, options.deviceCode}),
              2);
    // The report is the created count, then the skip count, then one "row N: reason" line per
    // skip, all separated by single newlines with no trailing one.
    EXPECT_EQ(TVSmsImport::ReportText(result),
              QStringLiteral("2 SMS Outbox has been created.\n2 row(s) skipped:\nrow 3: no mobile number\nrow 5: "
                             "\"call me\" is not a mobile number"));
}

TEST_P(SmsImportTest, AMessageWhoseRecipientCannotBeStoredIsNotLeftBehind)
{
    // Without the recipient table the recipient insert fails after the master insert. The checks
    // below expect the master row to be gone as well, so a message and its recipient are stored
    // together or not at all.
    Exec(QStringLiteral("DROP TABLE OUTBOXRECIPIENT"));
    TVSmsImportResult result;
    TVSmsImport::ImportRows(Table({"M", "T"}, {{QStringLiteral("0812345678"), QStringLiteral("Hi")}}), 0, 1, {}, Db(),
                            result);
    EXPECT_EQ(result.created, 0);
    ASSERT_EQ(result.skipped.size(), 1);
    EXPECT_EQ(result.skipped[0].row, 2);
    // Only the prefix is fixed, because the rest of the reason is the database's own error text,
    // which varies by engine.
    EXPECT_TRUE(result.skipped[0].reason.startsWith(QStringLiteral("could not be stored: ")));
    EXPECT_EQ(Count(QStringLiteral("OUTBOXMASTER")), 0);
}

// Separators between digit groups go; a letter or a quote in the cell makes
// it no number at all, not the digits that are left of it.
TEST_P(SmsImportTest, ANumberCellWithLettersIsRefusedNotStrippedToItsDigits)
{
    // The four cells are letters with digits, digits with a quote and semicolon, 13005 sevens, and
    // digits split by a space, slash and dots. Only the last is accepted and cleaned to
    // "066412345".
    TVSmsImportResult result;
    TVSmsImport::ImportRows(Table({"M", "T"}, {{QStringLiteral("abc123"), QStringLiteral("a")},
                                               {QStringLiteral("12'3;x"), QStringLiteral("b")},
                                               {QString(13005, u'7'), QStringLiteral("c")},
                                               {QStringLiteral("0664 / 123.45"), QStringLiteral("d")}}),
                            0, 1, {}, Db(), result);
    EXPECT_EQ(result.created, 1);
    ASSERT_EQ(result.skipped.size(), 3);
    EXPECT_EQ(result.skipped[0], (TVImportSkip{2, QStringLiteral("\"abc123\" is not a mobile number")}));
    EXPECT_EQ(result.skipped[1], (TVImportSkip{3, QStringLiteral("\"12'3;x\" is not a mobile number")}));
    // In the reason, a refused cell longer than 40 characters is cut to its first 40 followed by
    // "...", so the 13005-character cell does not flood the report.
    EXPECT_EQ(result.skipped[2],
              (TVImportSkip{4, u'"' + QString(40, u'7') + QStringLiteral("...\" is not a mobile number")}));
    EXPECT_EQ(Column(Db(), QStringLiteral("SELECT RECIPIENT FROM OUTBOXRECIPIENT")), QStringList{"066412345"});
    EXPECT_TRUE(TVSmsImport::ReportText(result).startsWith(
        QStringLiteral("1 SMS Outbox has been created.\n3 row(s) skipped:\nrow 2: \"abc123\" is not a mobile number")));
}

// Stop is requested before the call, so the import ends before its first row. It reports stopped
// and writes nothing.
TEST_P(SmsImportTest, StopEndsTheImportBetweenRows)
{
    TVProgressStatus status;
    status.RequestStop();
    TVSmsImportResult result;
    TVSmsImport::ImportRows(Table({"M", "T"}, {{QStringLiteral("0812345678"), QStringLiteral("Hi")}}), 0, 1, {}, Db(),
                            result, &status);
    EXPECT_TRUE(result.stopped);
    EXPECT_EQ(Count(QStringLiteral("OUTBOXMASTER")), 0);
}

QUELVO_DATABASE_SUITE(SmsImportTest);

// A plain TEST, not run per database, because the menu-text mapping touches no database.
TEST(SmsImportRules, CharEncodingComesFromTheMenuText)
{
    EXPECT_EQ(TVSmsImport::CharEncodingOf(QStringLiteral("GSM (7bit)")), 0);
    EXPECT_EQ(TVSmsImport::CharEncodingOf(QStringLiteral("AnsiString/Octet (8 bit)")), 1);
    EXPECT_EQ(TVSmsImport::CharEncodingOf(QStringLiteral("UCS2 (16 bit)")), 2);
    EXPECT_EQ(TVSmsImport::CharEncodingOf(QStringLiteral("Auto")), 3);
}

// Every test starts with the group G1, named "Friends", which options.groups refers to by name.
// The links read the name from column 0, the mobile number from column 1 and the city from column
// 2.
class ContactImportTest : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        // If the base setup skipped or failed, the fixture rows are not inserted.
        if (IsSkipped() || HasFatalFailure())
            return;
        Exec(QStringLiteral("INSERT INTO CONTACTGROUP (CONTACTGROUPID, CONTACTNAME) VALUES ('G1', 'Friends')"));
        m_links[TVContactField::ContactName] = 0;
        m_links[TVContactField::MobileNumber] = 1;
        m_links[TVContactField::City] = 2;
    }

    // Inserts a phonebook row directly, so the import sees that number as already known.
    void AddExisting(const QString &id, const QString &name, const QString &number)
    {
        Exec(QStringLiteral("INSERT INTO PHONEBOOK (CONTACTID, CONTACTNAME, MOBILENUMBER) VALUES (?, ?, ?)"),
             {id, name, number});
    }

    // Contact ids of all group memberships, sorted so they can be compared with a fixed list.
    QStringList Members() { return Column(Db(), "SELECT CONTACTID FROM CONTACTGROUPMEMBER ORDER BY CONTACTID"); }

    TVContactFieldLinks m_links;
};

// What becomes of a contact whose number is already in the phonebook.
struct DuplicateCase {
    // Label shown by SCOPED_TRACE when a case fails.
    const char *name;
    bool updateDuplicates;
    bool groupOnlyIfUpdated;
    const char *storedName; // the phonebook row's name afterwards
    // Whether C1 is a member of the group after the import.
    bool grouped;
    // The exact report text expected for the case.
    const char *report;
};

// Each case imports "Ann" with the number 0811111, which C1 "Old" already has. With
// updateDuplicates off, the name stays "Old". Turning groupOnlyIfUpdated on as well keeps the
// unchanged contact out of the group, and the report becomes "No contact were imported.".
TEST_P(ContactImportTest, AKnownNumberIsUpdatedGroupedOrLeftAsTheOptionsSay)
{
    const DuplicateCase cases[] = {
        {"BothOff", false, false, "Old", true,
         "1 contact(s) suscessfully add to selected Group.\n"},
        {"GroupOnlyIfUpdated", false, true, "Old", false, "No contact were imported."},
        {"Update", true, false, "Ann", true,
         "1 contact(s) suscessfully updated to Phonebook.\n1 contact(s) suscessfully add to selected Group.\n"},
        {"UpdateAndGroupOnlyIfUpdated", true, true, "Ann", true,
         "1 contact(s) suscessfully updated to Phonebook.\n1 contact(s) suscessfully add to selected Group.\n"},
    };
    // All cases run in one test, so each case clears the phonebook and the memberships first. The
    // group G1 from SetUp stays.
    for (const DuplicateCase &c : cases) {
        SCOPED_TRACE(c.name);
        Exec(QStringLiteral("DELETE FROM CONTACTGROUPMEMBER"));
        Exec(QStringLiteral("DELETE FROM PHONEBOOK"));
        AddExisting(QStringLiteral("C1"), QStringLiteral("Old"), QStringLiteral("0811111"));
        TVContactImportOptions options;
        options.updateDuplicates = c.updateDuplicates;
        options.groupOnlyIfUpdated = c.groupOnlyIfUpdated;
        options.groups = {QStringLiteral("Friends")};
        TVContactImportResult result;
        TVContactImport::Import(Table({"Name", "Mobile", "City"},
                                      {{QStringLiteral("Ann"), QStringLiteral("0811111"), QStringLiteral("Bandung")}}),
                                m_links, options, Db(), result);
        // A known number never adds a second phonebook row, whatever the options.
        EXPECT_EQ(Count(QStringLiteral("PHONEBOOK")), 1);
        EXPECT_EQ(Scalar(QStringLiteral("SELECT CONTACTNAME FROM PHONEBOOK WHERE CONTACTID = 'C1'")).toString(),
                  QString::fromUtf8(c.storedName));
        EXPECT_EQ(Members(), c.grouped ? QStringList{"C1"} : QStringList{});
        EXPECT_EQ(TVContactImport::ReportText(result), QString::fromUtf8(c.report));
    }
}

// C1 is already a member of G1, and "Gone" names no group. Data indexes 0, 1 and 5 are accepted.
// Index 1 matches C1 but is not updated, because updateDuplicates defaults off. Indexes 2, 3 and 4
// are skipped as rows 4, 5 and 6.
TEST_P(ContactImportTest, NewContactsAreAddedWithTheirLinkedFieldsAndJoinTheGroupsOnce)
{
    Exec(QStringLiteral("INSERT INTO CONTACTGROUPMEMBER (CONTACTGROUPID, CONTACTID) VALUES ('G1', 'C1')"));
    AddExisting(QStringLiteral("C1"), QStringLiteral("Old"), QStringLiteral("0811111"));
    TVContactImportOptions options;
    options.groups = {QStringLiteral("Friends"), QStringLiteral("Gone")};
    TVContactImportResult result;
    TVContactImport::Import(Table({"Name", "Mobile", "City"},
                                  {
                                      {QStringLiteral("Budi"), QStringLiteral("0822222"), QStringLiteral("Bandung")},
                                      {QStringLiteral("Old again"), QStringLiteral("0811111"), QVariant()},
                                      {QVariant(), QStringLiteral("0833333"), QVariant()},
                                      {QStringLiteral("No number"), QVariant(), QVariant()},
                                      {QStringLiteral("Typed"), QStringLiteral("08 44"), QVariant()},
                                      {QStringLiteral("Number cell"), 6285555LL, QVariant()},
                                  }),
                            m_links, options, Db(), result);
    EXPECT_EQ(result.added, 2);
    EXPECT_EQ(result.updated, 0);
    // grouped counts C1 even though its membership existed before. With Budi and "Number cell"
    // that makes 3, which equals the table's total, so no duplicate membership row was written.
    EXPECT_EQ(result.grouped, 3);
    EXPECT_EQ(Column(Db(), "SELECT CITY FROM PHONEBOOK WHERE MOBILENUMBER = '0822222'"), QStringList{"Bandung"});
    // An integer number cell is stored as its digits, 6285555 as "6285555".
    EXPECT_EQ(Column(Db(), "SELECT CONTACTNAME FROM PHONEBOOK WHERE MOBILENUMBER = '6285555'"),
              QStringList{"Number cell"});
    // The member already in the group stays a member once.
    EXPECT_EQ(Count(QStringLiteral("CONTACTGROUPMEMBER")), 3);
    EXPECT_EQ(Count(QStringLiteral("CONTACTGROUPMEMBER"), QStringLiteral("CONTACTID = 'C1'")), 1);
    // A named group that does not exist is listed here instead of failing the import.
    EXPECT_EQ(result.missingGroups, QStringList{"Gone"});
    // Here a space inside the number, as in "08 44", makes it no number, unlike the separators
    // accepted by the SMS import. The missing-group note follows a blank line and comes before the
    // skipped rows.
    EXPECT_EQ(TVContactImport::ReportText(result),
              QStringLiteral("2 new contact(s) suscessfully added to Phonebook.\n"
                             "3 contact(s) suscessfully add to selected Group.\n"
                             "\nThe group \"Gone\" no longer exists; nobody was added to it."
                             "\n3 row(s) skipped:\nrow 4: no contact name\nrow 5: no mobile number\n"
                             "row 6: \"08 44\" is not a mobile number"));
}

// The job opens its own connection from parameters parsed out of the fixture's connection string.
// The first job's stop is requested before Run, so it finishes without succeeding, reports stopped
// and adds nothing. The braces end the first job's lifetime before the second is built.
TEST_P(ContactImportTest, TheJobImportsOnAConnectionOfItsOwnAndStopsWhenAsked)
{
    const auto params = ParseDBConnectionString(ConnectionString()).params;
    // params is optional and empty when the connection string does not parse.
    ASSERT_TRUE(params.has_value());
    const TVSheetTable table = Table({"Name", "Mobile", "City"}, {{QStringLiteral("Ann"), QStringLiteral("0811"),
                                                                   QVariant()}});
    {
        TVImportContactsJob job;
        job.SetConnection(*params);
        job.SetSourceTable(table);
        job.SetLinks(m_links);
        job.GetStatus().RequestStop();
        job.Run();
        EXPECT_TRUE(job.GetStatus().GetFinished());
        EXPECT_FALSE(job.GetStatus().GetSucceeded());
        EXPECT_TRUE(job.GetResult().stopped);
        EXPECT_EQ(Count(QStringLiteral("PHONEBOOK")), 0);
    }
    TVImportContactsJob job;
    job.SetConnection(*params);
    job.SetSourceTable(table);
    job.SetLinks(m_links);
    job.Run();
    EXPECT_TRUE(job.GetStatus().GetSucceeded());
    EXPECT_TRUE(job.GetErrorText().isEmpty()) << job.GetErrorText().toStdString();
    EXPECT_EQ(job.GetResult().added, 1);
    EXPECT_EQ(Count(QStringLiteral("PHONEBOOK")), 1);
}

// The file is refused by its .xlsm extension alone, so the path need not exist. The job still ends
// finished, not succeeded, with the reason in its error text.
TEST_P(ContactImportTest, TheJobSaysWhyAFileCannotBeImported)
{
    TVImportContactsJob job;
    job.SetConnection(*ParseDBConnectionString(ConnectionString()).params);
    job.SetSourceFile(QStringLiteral("/tmp/list.xlsm"), 0);
    job.SetLinks(m_links);
    job.Run();
    EXPECT_TRUE(job.GetStatus().GetFinished());
    EXPECT_FALSE(job.GetStatus().GetSucceeded());
    EXPECT_EQ(job.GetErrorText(),
              QStringLiteral("Files of type .xlsm cannot be imported; only .xls and .xlsx workbooks can."));
}

QUELVO_DATABASE_SUITE(ContactImportTest);

// Every test gets sms_target with a text, an integer and a real column for the date, plus two
// found messages. Each message has a number, a text and a date in "yyyy-MM-dd HH:mm:ss" form under
// the headers MOBILENUMBER, SMSMESSAGE and SMSDATE.
class DatabaseExportTest : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        Exec(QStringLiteral("CREATE TABLE sms_target (num TEXT, body TEXT, sent_text TEXT, sent_int INTEGER, "
                            "sent_real REAL)"));
        m_rows.headers = {"MOBILENUMBER", "SMSMESSAGE", "SMSDATE"};
        m_rows.rows = {{QStringLiteral("0811"), QStringLiteral("Hi"), QStringLiteral("2024-02-29 13:45:10")},
                       {QStringLiteral("0822"), QStringLiteral("Yo"), QStringLiteral("2024-03-01 00:00:00")}};
    }

    // On PostgreSQL every schema's tables are listed, those of the tests
    // running beside this one too: the target is the one in this test's schema.
    QString Target() const { return Own(QStringLiteral("sms_target")); }
    // Looks for a listed table whose name contains table, ignoring case. Without an own schema
    // only unqualified names count. With one, names qualified by that schema or unqualified ones
    // count: for own schema "s2", "s2.sms_target" is taken and "s1.sms_target" passed over.
    // Returns an empty string when nothing matches, which callers assert against.
    QString Own(const QString &table) const
    {
        QSqlQuery schema(Db());
        // The schema is only asked for on PostgreSQL. If that query fails, own stays empty and
        // only unqualified names are accepted.
        const QString own =
            IsPostgreSQL() && schema.exec(QStringLiteral("SELECT current_schema()")) && schema.next()
                ? schema.value(0).toString()
                : QString();
        for (const QString &name : TVDatabaseTable::TableNames(Db()).filter(table, Qt::CaseInsensitive))
            if (own.isEmpty() ? !name.contains(u'.') : name.startsWith(own + u'.') || !name.contains(u'.'))
                return name;
        return QString();
    }

    // Exports the rows of m_rows, read one after the other.
    bool ExportRows(const TVSmsExportLinks &links, const QSqlDatabase &db, const QString &table,
                    TVSmsDatabaseExportResult &result, QString &error)
    {
        // The row source is rebuilt on each call, so every export starts again from the first row
        // of m_rows.
        TestRowSource rows(m_rows);
        return TVSmsDatabaseExport::Export(rows, links, db, table, result, error);
    }

    TestRowsModel m_rows;
};

// destination is keyed by source column (0 for MOBILENUMBER, 1 for SMSMESSAGE) plus DateLink for
// the date. The fields come back in table order: num, body, sent_text, sent_int, sent_real.
TEST_P(DatabaseExportTest, WritesTheLinkedValuesAndTheDateAsTheFieldTypeTakesIt)
{
    const QString table = Target();
    ASSERT_FALSE(table.isEmpty());
    const QStringList fields = TVDatabaseTable::FieldNames(Db(), table);
    ASSERT_EQ(fields.size(), 5);
    TVSmsExportLinks links;
    links.destination[0] = fields[0];
    links.destination[1] = fields[1];
    links.destination[TVSmsExportLinks::DateLink] = fields[2];
    TVSmsDatabaseExportResult result;
    QString error;
    ASSERT_TRUE(ExportRows(links, Db(), table, result, error)) << error.toStdString();
    EXPECT_EQ(result.written, 2);
    // A text field gets the default locale's short format. A midnight time is dropped, so
    // "2024-03-01 00:00:00" is written as the short date alone, while 13:45:10 keeps its time.
    const QLocale locale;
    EXPECT_EQ(Column(Db(), "SELECT sent_text FROM sms_target ORDER BY num"),
              (QStringList{locale.toString(QDateTime(QDate(2024, 2, 29), QTime(13, 45, 10)), QLocale::ShortFormat),
                           locale.toString(QDate(2024, 3, 1), QLocale::ShortFormat)}));
    EXPECT_EQ(Column(Db(), "SELECT body FROM sms_target ORDER BY num"), (QStringList{"Hi", "Yo"}));

    // Linked to an integer field the date is left unset; to a floating-point
    // field it is the day number.
    Exec(QStringLiteral("DELETE FROM sms_target"));
    // Clears every link so that only the number and the date are written in the next two exports.
    links = {};
    links.destination[0] = fields[0];
    links.destination[TVSmsExportLinks::DateLink] = fields[3];
    // result and error are reused from the first export, and only the table contents are checked
    // here.
    ASSERT_TRUE(ExportRows(links, Db(), table, result, error));
    EXPECT_EQ(Count(QStringLiteral("sms_target"), QStringLiteral("sent_int IS NULL")), 2);
    links.destination[TVSmsExportLinks::DateLink] = fields[4];
    Exec(QStringLiteral("DELETE FROM sms_target"));
    ASSERT_TRUE(ExportRows(links, Db(), table, result, error));
    // The real column holds the same value as TVUtil::DateTimeToDayNumber for 2024-03-01 at
    // midnight.
    EXPECT_DOUBLE_EQ(Scalar(QStringLiteral("SELECT sent_real FROM sms_target WHERE num = '0822'")).toDouble(),
                     TVUtil::DateTimeToDayNumber(QDateTime(QDate(2024, 3, 1), QTime(0, 0))));
}

// More rows than one transaction of the export takes, some of which the
// table refuses: the refused rows are named and every other row is
// written, on PostgreSQL too, where a failed statement would spoil the
// rest of its transaction.
TEST_P(DatabaseExportTest, ThousandsOfRowsAreWrittenPastTheRowsTheTableRefuses)
{
    // The NOT NULL on num makes the table refuse any row whose number is empty.
    Exec(QStringLiteral("CREATE TABLE sms_strict (num TEXT NOT NULL, body TEXT)"));
    m_rows.rows.clear();
    TVImportSkips refused;
    // Rows 400, 800 and 1200 get no number, so 1203 − 3 = 1200 rows are expected to be written.
    for (int i = 1; i <= 1203; ++i) {
        const bool bad = i % 400 == 0;
        m_rows.rows.append({bad ? QVariant() : QVariant(QStringLiteral("08%1").arg(i)), QStringLiteral("m%1").arg(i),
                            QStringLiteral("2024-03-01 00:00:00")});
        if (bad)
            refused.append(TVImportSkip{i, QString()});
    }
    const QString table = Own(QStringLiteral("sms_strict"));
    ASSERT_FALSE(table.isEmpty());
    const QStringList fields = TVDatabaseTable::FieldNames(Db(), table);
    TVSmsExportLinks links;
    links.destination[0] = fields[0];
    links.destination[1] = fields[1];
    TVSmsDatabaseExportResult result;
    QString error;
    ASSERT_TRUE(ExportRows(links, Db(), table, result, error)) << error.toStdString();
    EXPECT_EQ(result.written, 1200);
    ASSERT_EQ(result.failed.size(), refused.size());
    for (qsizetype i = 0; i < refused.size(); ++i)
        EXPECT_EQ(result.failed[i].row, refused[i].row);
    EXPECT_EQ(Count(QStringLiteral("sms_strict")), 1200);
    // Row 1200 is refused, but row 1203, written after the last refusal, is still there.
    EXPECT_EQ(Count(QStringLiteral("sms_strict"), QStringLiteral("body='m1200'")), 0);
    EXPECT_EQ(Count(QStringLiteral("sms_strict"), QStringLiteral("body='m1203'")), 1) << "the last rows are committed";
    EXPECT_TRUE(TVSmsDatabaseExport::ReportText(result).startsWith(QStringLiteral("1200 SMS exported.\n3 row(s)")))
        << TVSmsDatabaseExport::ReportText(result).toStdString();
}

// Each refused call must leave sms_target empty.
TEST_P(DatabaseExportTest, RefusesWhatCannotBeWritten)
{
    TVSmsExportLinks links;
    TVSmsDatabaseExportResult result;
    QString error;
    EXPECT_FALSE(ExportRows(links, Db(), Target(), result, error));
    // With no link set, nothing is written and this message is given.
    EXPECT_EQ(error, QStringLiteral("no field is linked"));
    links.destination[0] = QStringLiteral("nosuchfield");
    EXPECT_FALSE(ExportRows(links, Db(), Target(), result, error));
    EXPECT_EQ(error, QStringLiteral("the table \"%1\" has no field \"nosuchfield\"").arg(Target()));
    // A table name that is not a listed table is refused. Only the false result and the empty
    // target are checked, not the error text.
    EXPECT_FALSE(ExportRows(links, Db(), QStringLiteral("x; DROP TABLE PHONEBOOK"), result,
                                             error));
    EXPECT_EQ(Count(QStringLiteral("sms_target")), 0);
}

// Reading gives every field in table order and every row. A NULL cell comes back as an invalid
// QVariant.
TEST_P(DatabaseExportTest, ATableIsReadAsFieldsAndRows)
{
    Exec(QStringLiteral("INSERT INTO sms_target (num, body) VALUES ('0811', NULL)"));
    TVSheetTable table;
    QString error;
    ASSERT_TRUE(TVDatabaseTable::ReadTable(Db(), Target(), table, error)) << error.toStdString();
    ASSERT_EQ(table.fieldNames.size(), 5);
    // Compared in lower case because the stored case of field names differs between databases.
    EXPECT_EQ(table.fieldNames[0].toLower(), QStringLiteral("num"));
    ASSERT_EQ(table.rows.size(), 1);
    EXPECT_EQ(table.rows[0][0].toString(), QStringLiteral("0811"));
    EXPECT_FALSE(table.rows[0][1].isValid());
    EXPECT_FALSE(TVDatabaseTable::ReadTable(Db(), QStringLiteral("missing"), table, error));
    EXPECT_EQ(error, QStringLiteral("the database has no table \"missing\""));
}

QUELVO_DATABASE_SUITE(DatabaseExportTest);
