/*
 * Drives the backup and restore job against a live database fixture and checks its files, what it
 * does to the tables and its progress status. MakeJob configures a job from Sections and a file in
 * the test's temporary directory, Run executes it on the test thread and Outcome copies what its
 * status and error text show; a few cases hand the job to TVProgressThread instead. TakeSnapshot
 * reduces every table of every backup section to sorted, driver-neutral text, so a restore is
 * judged by comparing snapshots taken before and after it. FillAllTables and ChangeAllTables give
 * the tables awkward values and then something to undo, and the cases cover round trips, file
 * layout, corrupt or hand-written files, stops, refusals, time-outs, time zones and a full disk.
 * The last test checks the arithmetic of the reading progress without a database.
 */
#include "desktop/data/backup/appbackupandrestore.h"
#include "desktop/data/backup/backup_catalogue.h"
#include "desktop/data/progress/progress_thread.h"

#include "store/db/db_datetime.h"
#include "store/db_fixture.h"
#include "store/refusing_trigger.h"
#include "store/statement_gate.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <ctime>

#include <sys/resource.h>

namespace {

// Which of the four backup sections a job takes; each flag goes to one setter in MakeJob, so an
// aggregate such as {false, true, true, false} lists them in the order SMS folders, phonebook,
// devices, tasks.
struct Sections {
    bool smsFolders = false;
    bool phonebook = false;
    bool devices = false;
    bool tasks = false;
};
// All four sections chosen; a backup with it reports an overall maximum of 6 steps, against 2 with
// none chosen, so each section adds one step to the job's own two.
constexpr Sections kAll{true, true, true, true};

// What a finished job leaves behind, copied out of its progress status and error text so that a
// case can still compare it once the job is destroyed.
struct JobOutcome {
    bool finished = false;
    bool succeeded = false;
    QString error;
    int overallMax = 0;
    int overallPosition = 0;
};

// Every column of every table, one text per row with the columns in name
// order, rows sorted: what a restore must bring back exactly.
using Snapshot = QMap<QString, QStringList>;

// Fixture for backup and restore jobs on the database of DatabaseTest; each test gets a temporary
// directory of its own for the backup files.
class BackupRestoreTest : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Without a usable temporary directory no backup file can be written, so the test stops
        // here.
        ASSERT_TRUE(m_files.isValid());
    }

    // Path of a file in the test's temporary directory; the file need not exist yet.
    QString File(const QString &name) const { return m_files.filePath(name); }

    // Builds a job without running it, so that a caller can still request a stop, set a title or
    // change the connection string; the job connects through the connection string, not through
    // the fixture's connection.
    std::unique_ptr<TVAppBackupAndRestore> MakeJob(BackupMode mode, const Sections &sections, const QString &file)
    {
        auto job = std::make_unique<TVAppBackupAndRestore>();
        job->SetSMSFolders(sections.smsFolders);
        job->SetPhonebook(sections.phonebook);
        job->SetGSMDevices(sections.devices);
        job->SetTasks(sections.tasks);
        job->SetConnectionString(ConnectionString());
        job->SetMode(mode);
        job->SetFileName(file);
        return job;
    }

    static JobOutcome Outcome(const TVAppBackupAndRestore &job)
    {
        const TVProgressStatus &status = job.GetStatus();
        return {status.GetFinished(), status.GetSucceeded(), job.GetErrorText(), status.GetOverallMax(),
                status.GetOverallPosition()};
    }

    // Runs the job here; it opens its own connection all the same.
    JobOutcome Run(BackupMode mode, const Sections &sections, const QString &file)
    {
        auto job = MakeJob(mode, sections, file);
        // Run() returns only once the job has finished, so the outcome read next is final.
        job->Run();
        return Outcome(*job);
    }

    static QByteArray ReadAll(const QString &path)
    {
        QFile file(path);
        // A missing or unreadable file yields a marker text rather than an empty array, so it
        // never compares equal to an expected empty or earlier content.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    static void WriteAll(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        // An assertion failing inside this void helper ends only the helper; the calling test goes
        // on unless it checks for a fatal failure.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    // Text of one column value that compares equal across drivers and across a backup and restore:
    // NULL gets its own marker, date-times go through the driver's conversion into the one storage
    // format, and doubles are printed with 17 significant digits, enough to tell any two different
    // doubles apart, so a fraction that drifts shows.
    QString Normalized(const QString &table, const QSqlField &field)
    {
        const QVariant value = field.value();
        if (value.isNull())
            return QStringLiteral("<NULL>");
        const TVDBDriver driver = IsPostgreSQL() ? TVDBDriver::PostgreSQL : TVDBDriver::SQLite;
        if (IsDateTimeColumn(table, field.name()))
            return TVDBDateTime::FromDb(driver, value).toString(TVDBDateTime::StorageFormat());
        if (value.typeId() == QMetaType::Double)
            return QString::number(value.toDouble(), 'g', 17);
        return value.toString();
    }

    // Reads every table of every backup section with SELECT *; a failed query is reported as a
    // test failure but leaves an empty row list, so the remaining tables are still read.
    Snapshot TakeSnapshot()
    {
        Snapshot snapshot;
        for (const TVBackupSectionInfo &section : BackupSections()) {
            for (const TVBackupTable &table : section.tables) {
                QSqlQuery query(Db());
                EXPECT_TRUE(query.exec(QStringLiteral("SELECT * FROM ") + table.table)) << table.table.toStdString();
                QStringList rows;
                while (query.next()) {
                    const QSqlRecord record = query.record();
                    QStringList columns;
                    for (int i = 0; i < record.count(); ++i)
                        columns << record.fieldName(i).toUpper() + u'=' + Normalized(table.table, record.field(i));
                    columns.sort();
                    rows << columns.join(QStringLiteral(" | "));
                }
                // Sorting the rows makes the snapshot independent of the order a table returns
                // them in, which a restore is free to change.
                rows.sort();
                snapshot.insert(table.table, rows);
            }
        }
        return snapshot;
    }

    // At least one row in every table: non-Latin text, text with line
    // breaks, tabs, quotes and backslashes, NULL columns, date-times with
    // milliseconds, fractions.
    void FillAllTables()
    {
        // Carriage return and line feed, a tab, both kinds of quote and backslashes, including a
        // literal backslash followed by n, which the file must keep apart from a line break.
        const QString awkward = QStringLiteral("Line 1\r\nLine 2\ttab \"quoted\" 'single' back\\slash \\n /slash");
        const QString foreign = QStringLiteral("Привет, 世界 — ñ ü Ω ☺");
        const QDateTime noon(QDate(2019, 5, 1), QTime(12, 0));
        // noon has no seconds at all; withMs carries milliseconds, so a round trip that rounds to
        // seconds changes the snapshot.
        const QDateTime withMs(QDate(2021, 11, 30), QTime(23, 59, 58, 789));

        // The first INBOX row fills most columns; the second one below sets only five, leaving the
        // rest NULL, so both written and omitted members of the file are covered.
        Exec("INSERT INTO INBOX (INBOXID, DEVICECODE, SMSSTATUS, SMSTYPE, RECEIVEDDATE, PDU, ANUMBER, SMSMESSAGE, "
             "SMSCTIMESTAMP, CHARENCODING) VALUES (?,?,?,?,?,?,?,?,?,?)",
             {"{I1}", "GSM1", 1, 0, noon, "07911326040000F0", "+6281234", foreign, withMs, 2});
        Exec("INSERT INTO INBOX (INBOXID, SMSTYPE, RECEIVEDDATE, ANUMBER, SMSMESSAGE) VALUES (?,?,?,?,?)",
             {"{I2}", 17, withMs, "0812", awkward});
        Exec("INSERT INTO OUTBOXMASTER (OUTBOXID, SUBJECT, SMSMESSAGE, CREATEDDATE, SMSTYPE, PRIORITY, DEVICECODE, "
             "LASTSENTDATE, SCHEDULEDSENT) VALUES (?,?,?,?,?,?,?,?,?)",
             {"{O1}", QStringLiteral("Θέμα"), awkward, withMs, 2, 5, "GSM1", noon, 0});
        Exec("INSERT INTO OUTBOXRECIPIENT (OUTBOXRECIPIENTID, OUTBOXID, COPY, RECIPIENT, RECIPIENTTYPE) "
             "VALUES (?,?,?,?,?)",
             {"{R1}", "{O1}", 2, "+6281234", 0});
        // A second recipient of the same outbox row; its RECIPIENT holds the key of the group
        // inserted further down, not a phone number.
        Exec("INSERT INTO OUTBOXRECIPIENT (OUTBOXRECIPIENTID, OUTBOXID, RECIPIENT, RECIPIENTTYPE) VALUES (?,?,?,?)",
             {"{R2}", "{O1}", "{G1}", 2});
        Exec("INSERT INTO OUTBOXLOG (OUTBOXRECIPIENTID, CONTACTID, SENT, RETRY, BNUMBER, CREATEDDATE, MODIFIEDDATE, "
             "DELIVERYREPORT, MESSAGEREF) VALUES (?,?,?,?,?,?,?,?,?)",
             {"{R1}", "", 1, 1, "+6281234", noon, withMs, 0, "17"});
        Exec("INSERT INTO PHONEBOOK (CONTACTID, CONTACTNAME, MOBILENUMBER, EMAIL, CITY, FIELD5) VALUES (?,?,?,?,?,?)",
             {"{C1}", foreign, "+6281234", "a@b.c", QStringLiteral("Zürich"), awkward});
        // {C2} has only a mobile number, so its CONTACTNAME is NULL from the start and the update
        // to NULL in ChangeAllTables alters only {C1}.
        Exec("INSERT INTO PHONEBOOK (CONTACTID, MOBILENUMBER) VALUES (?,?)", {"{C2}", "0812"});
        Exec("INSERT INTO CONTACTGROUP (CONTACTGROUPID, CONTACTNAME) VALUES (?,?)", {"{G1}", QStringLiteral("Группа")});
        Exec("INSERT INTO CONTACTGROUPMEMBER (CONTACTGROUPID, CONTACTID) VALUES (?,?)", {"{G1}", "{C1}"});
        Exec("INSERT INTO SMSSERVICE (DEVICECODE, PORTNAME, BAUDRATE, EXTRAINITIALIZATIONCOMMAND, "
             "PREDEFLISTPHONEBOOKMEMORYTYPE, MESSAGESIGNATURE) VALUES (?,?,?,?,?,?)",
             {"GSM1", "/dev/ttyUSB0", 115200, "AT+CMEE=1\r\nSMSPARAM=1", "{D1}", foreign});
        // INTERVAL 0.5 is the fraction the round trip test looks for in the file; the script text
        // mixes single and double quotes.
        Exec("INSERT INTO TASK (TASKID, TASKNAME, INTERVAL, NEXTEXECCYCLE, DBTASKSQLSCRIPT, TASKMODE, TASKENABLED) "
             "VALUES (?,?,?,?,?,?,?)",
             {"{T1}", QStringLiteral("Ночной отчёт"), 0.5, withMs, "UPDATE X SET A='b' WHERE C=\"d\"", 1, 1});
        Exec("INSERT INTO TASKRECIPIENTLIST (TASKRECIPIENTLISTID, TASKID, RECIPIENTTYPE, RECIPIENT) VALUES (?,?,?,?)",
             {"{TR1}", "{T1}", 1, "{C1}"});
        Exec("INSERT INTO TASKSENDERFILTER (TASKSENDERFILTERID, TASKID, SENDER, FILTERTYPE) VALUES (?,?,?,?)",
             {"{TS1}", "{T1}", "0812", 0});
        Exec("INSERT INTO TASKDEVICEFILTER (TASKDEVICEFILTERID, TASKID, DEVICECODE) VALUES (?,?,?)",
             {"{TD1}", "{T1}", "GSM1"});
        Exec("INSERT INTO TASKLOG (TASKLOGID, TASKNAME, TASKTIMESTAMP, EXECSQLSCRIPT) VALUES (?,?,?,?)",
             {"{TL1}", QStringLiteral("Ночной отчёт"), noon, awkward});
    }

    // Changes in every table, so that a restore has something to undo.
    void ChangeAllTables()
    {
        // The statements delete, update and insert across the tables filled above, so a restore
        // has to bring back deleted rows, remove added ones and undo updates before the snapshots
        // agree.
        Exec("DELETE FROM INBOX WHERE INBOXID='{I1}'");
        Exec("UPDATE OUTBOXMASTER SET SUBJECT='changed'");
        Exec("INSERT INTO OUTBOXRECIPIENT (OUTBOXRECIPIENTID, OUTBOXID, RECIPIENT) VALUES ('{R9}','{O1}','1')");
        Exec("DELETE FROM OUTBOXLOG");
        Exec("UPDATE PHONEBOOK SET CONTACTNAME=NULL");
        Exec("DELETE FROM CONTACTGROUPMEMBER");
        Exec("INSERT INTO CONTACTGROUP (CONTACTGROUPID, CONTACTNAME) VALUES ('{G9}','other')");
        Exec("UPDATE SMSSERVICE SET BAUDRATE=9600");
        Exec("DELETE FROM TASKRECIPIENTLIST");
        Exec("UPDATE TASK SET INTERVAL=2");
        Exec("DELETE FROM TASKLOG");
        Exec("INSERT INTO TASKDEVICEFILTER (TASKDEVICEFILTERID, TASKID, DEVICECODE) VALUES ('{TD9}','{T1}','GSM9')");
        Exec("DELETE FROM TASKSENDERFILTER");
    }

private:
    // Removed with its files when the fixture is destroyed, so each test starts with an empty
    // directory.
    QTemporaryDir m_files;
};

// Fill, snapshot, back up, change, restore: the snapshot after the restore must equal the one
// taken before the backup.
TEST_P(BackupRestoreTest, RoundTripOfAllSections)
{
    FillAllTables();
    const Snapshot before = TakeSnapshot();
    const QString file = File(QStringLiteral("all.qvbk"));

    const JobOutcome backup = Run(BackupMode::Backup, kAll, file);
    ASSERT_TRUE(backup.succeeded) << backup.error.toStdString();
    EXPECT_TRUE(backup.finished);
    // Six steps for all four sections, and the finished backup leaves its position at that
    // maximum.
    EXPECT_EQ(backup.overallMax, 6);
    EXPECT_EQ(backup.overallPosition, 6);
    const QByteArray text = ReadAll(file);
    EXPECT_TRUE(text.startsWith("\xEF\xBB\xBF{\r\n\"smsfolder\":{\r\n\"inbox\":[\r\n"));
    EXPECT_TRUE(text.endsWith("\r\n}\r\n}\r\n"));
    // Date-times are written as text holding a day number with the time of day as its fraction:
    // the first INBOX row's noon gives the .5.
    EXPECT_TRUE(text.contains("\"RECEIVEDDATE\":\"43586.5\"")) << "date-times as day numbers";
    // Fractions stay bare JSON numbers, without quotes.
    EXPECT_TRUE(text.contains("\"INTERVAL\":0.5"));
    // No row set IMSI, so its NULLs leave no member in the file.
    EXPECT_FALSE(text.contains("\"IMSI\"")) << "NULL columns are left out";

    ChangeAllTables();
    // Guards the test itself: had ChangeAllTables changed nothing, the equality after the restore
    // would prove nothing.
    ASSERT_NE(TakeSnapshot(), before);

    const JobOutcome restore = Run(BackupMode::Restore, kAll, file);
    ASSERT_TRUE(restore.succeeded) << restore.error.toStdString();
    EXPECT_TRUE(restore.finished);
    EXPECT_EQ(restore.overallPosition, 6);
    EXPECT_EQ(TakeSnapshot(), before);
}

// The exact bytes of a small backup: CRLF after each line, members in a fixed order, numbers bare,
// text quoted with inner quotes escaped, empty tables as [] on one line, phonebook before
// gsmdevices. The same text is expected from both databases.
TEST_P(BackupRestoreTest, FileLayoutIsTheSameOnEveryDatabase)
{
    Exec("INSERT INTO PHONEBOOK (CONTACTID, CONTACTNAME, MOBILENUMBER) VALUES (?,?,?)",
         {"{C1}", QStringLiteral("Zoë \"Z\""), "+62812"});
    Exec("INSERT INTO SMSSERVICE (DEVICECODE, BAUDRATE) VALUES (?,?)", {"GSM1", 115200});
    const QString file = File(QStringLiteral("layout.qvbk"));

    // Phonebook and devices only; the two sections not chosen do not appear in the root object at
    // all.
    const JobOutcome backup = Run(BackupMode::Backup, {false, true, true, false}, file);
    ASSERT_TRUE(backup.succeeded) << backup.error.toStdString();
    EXPECT_EQ(ReadAll(file).toStdString(),
              QStringLiteral("\uFEFF{\r\n"
                             "\"phonebook\":{\r\n"
                             "\"contact\":[\r\n"
                             "{\r\n"
                             "\"CONTACTID\":\"{C1}\",\r\n"
                             "\"CONTACTNAME\":\"Zoë \\\"Z\\\"\",\r\n"
                             "\"MOBILENUMBER\":\"+62812\"\r\n"
                             "}\r\n"
                             "],\r\n"
                             "\"contactgroup\":[],\r\n"
                             "\"contactgroupmember\":[]\r\n"
                             "},\r\n"
                             "\"gsmdevices\":[\r\n"
                             "{\r\n"
                             "\"DEVICECODE\":\"GSM1\",\r\n"
                             "\"BAUDRATE\":115200\r\n"
                             "}\r\n"
                             "]\r\n"
                             "}\r\n")
                  .toUtf8()
                  .toStdString());
}

TEST_P(BackupRestoreTest, NoSectionChosenWritesAnEmptyObject)
{
    const QString file = File(QStringLiteral("empty.qvbk"));
    // {} chooses no section; only the job's own two steps remain, and the file holds the leading
    // bytes and an empty root object.
    const JobOutcome backup = Run(BackupMode::Backup, {}, file);
    EXPECT_TRUE(backup.succeeded) << backup.error.toStdString();
    EXPECT_EQ(backup.overallMax, 2);
    EXPECT_EQ(ReadAll(file), QByteArray("\xEF\xBB\xBF{}\r\n"));
}

TEST_P(BackupRestoreTest, CancelledFileDialogEndsAtOnceWithoutMessage)
{
    for (const BackupMode mode : {BackupMode::Backup, BackupMode::Restore}) {
        // An empty file name, as a cancelled file dialog leaves, must end the job as finished and
        // unsuccessful with an empty error text, in both modes.
        const JobOutcome outcome = Run(mode, kAll, QString());
        EXPECT_TRUE(outcome.finished);
        EXPECT_FALSE(outcome.succeeded);
        EXPECT_TRUE(outcome.error.isEmpty());
    }
}

// A restore from any of the files below must fail with an error text and leave the database equal
// to the snapshot taken after ChangeAllTables.
TEST_P(BackupRestoreTest, CorruptFileChangesNothing)
{
    FillAllTables();
    const QString good = File(QStringLiteral("good.qvbk"));
    ASSERT_TRUE(Run(BackupMode::Backup, kAll, good).succeeded);
    const QByteArray goodText = ReadAll(good);
    ChangeAllTables();
    const Snapshot before = TakeSnapshot();

    // The first case keeps the good file up to 16 bytes past the start of its first SMSMESSAGE
    // member: name, colon and opening quote take 14, so two characters of the text remain and the
    // string never closes. In the last two cases readable sections come before the fault, so
    // anything they wrote must be taken back.
    const struct {
        const char *name;
        QByteArray text;
    } cases[] = {
        {"cut off inside a message text", goodText.left(goodText.indexOf("\"SMSMESSAGE\":\"") + 16)},
        {"empty file", ""},
        {"not JSON", "SQLite format 3\0\x01\x02"},
        {"an array at the root", "[{\"phonebook\":{}}]"},
        {"section of the wrong type", "{\"phonebook\":[]}"},
        {"devices not an array", "{\"gsmdevices\":{\"GSM1\":{}}}"},
        {"table not an array", "{\"smstask\":{\"task\":{\"TASKID\":\"x\"}}}"},
        {"row that is not an object", "{\"gsmdevices\":[{\"DEVICECODE\":\"A\"},1]}"},
        {"date-time that is no date", "{\"smsfolder\":{\"inbox\":[{\"INBOXID\":\"x\",\"RECEIVEDDATE\":\"yesterday\"}]}}"},
        {"good section before a bad one",
         "{\"smsfolder\":{\"inbox\":[{\"INBOXID\":\"x\"}]},\"phonebook\":{\"contactgroup\":[{\"CONTACTGROUPID\":"
         "\"g\",\"CONTACTNAME\":\"n\"}]},\"smstask\":{\"task\":[{\"TASKID\":\"t\",\"TASKMODE\":\"daily\"}]}}"},
        {"rows the database refuses (duplicate key)",
         "{\"smsfolder\":{\"inbox\":[{\"INBOXID\":\"x\"}]},\"phonebook\":{\"contact\":[{\"CONTACTID\":\"a\"},"
         "{\"CONTACTID\":\"a\"}]}}"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // One file name serves every case; WriteAll truncates it before each.
        const QString file = File(QStringLiteral("corrupt.qvbk"));
        WriteAll(file, c.text);
        const JobOutcome restore = Run(BackupMode::Restore, kAll, file);
        EXPECT_TRUE(restore.finished);
        EXPECT_FALSE(restore.succeeded);
        EXPECT_FALSE(restore.error.isEmpty());
        // Compared with the snapshot taken before the loop, so a case that changed anything also
        // fails every later case.
        EXPECT_EQ(TakeSnapshot(), before);
    }
}

// A backup longer than the pieces the restore reads it in (MiB ones):
// every row comes back as it was; the same file with a fault far into its
// rows, after thousands of rows went into the tables, changes nothing.
TEST_P(BackupRestoreTest, LongFileRestoresEveryRowAndAFaultDeepInItChangesNothing)
{
    FillAllTables();
    constexpr int kRows = 5500;
    const QString text = QStringLiteral("Grüße aus Zürich, \"zitiert\" \\ und weiter ").repeated(6);
    // One recursive statement inserts the rows: row i gets the key L followed by i, the number +49
    // followed by i and the long text with i appended.
    Exec(QStringLiteral("WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM c WHERE i < %1) "
                        "INSERT INTO INBOX (INBOXID, SMSTYPE, ANUMBER, SMSMESSAGE) SELECT 'L' || i, 0, '+49' || i, ? || i "
                        "FROM c")
             .arg(kRows),
         {text});
    const QString file = File(QStringLiteral("long.qvbk"));
    ASSERT_TRUE(Run(BackupMode::Backup, kAll, file).succeeded);
    const QByteArray bytes = ReadAll(file);
    // 2 << 20 is 2 MiB: the file must span more than two of the reader's MiB pieces, so the fault
    // below lies beyond the first piece.
    ASSERT_GT(bytes.size(), 2 << 20) << "more than two pieces of the reader";
    const Snapshot backedUp = TakeSnapshot();
    ChangeAllTables();
    // Deletes L1, L10 to L19, L100 to L199 and L1000 to L1999, that is 1 + 10 + 100 + 1000 = 1111
    // rows, which a restore must bring back.
    Exec("DELETE FROM INBOX WHERE INBOXID LIKE 'L1%'");
    const Snapshot changed = TakeSnapshot();

    // A stray character where a row's member belongs, three quarters in.
    QByteArray faulty = bytes;
    // Searches from three quarters of the file for the comma before a SMSMESSAGE member; putting x
    // in its place leaves a row that no longer parses, after thousands of rows were read.
    const qsizetype at = faulty.indexOf(",\r\n\"SMSMESSAGE\"", faulty.size() * 3 / 4);
    ASSERT_GT(at, 0);
    faulty[at] = 'x';
    const QString bad = File(QStringLiteral("faulty.qvbk"));
    WriteAll(bad, faulty);
    const JobOutcome refused = Run(BackupMode::Restore, kAll, bad);
    EXPECT_TRUE(refused.finished);
    EXPECT_FALSE(refused.succeeded);
    EXPECT_FALSE(refused.error.isEmpty());
    // The refused restore must have changed nothing, not even the rows read before the fault.
    EXPECT_EQ(TakeSnapshot(), changed);

    const JobOutcome restore = Run(BackupMode::Restore, kAll, file);
    ASSERT_TRUE(restore.succeeded) << restore.error.toStdString();
    EXPECT_EQ(TakeSnapshot(), backedUp);
    // All 5500 rows are back, the 1111 deleted ones included.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM INBOX WHERE INBOXID LIKE 'L%'")).toInt(), kRows);
}

// The progress window of a restore follows the file: a restore that ends at
// a fault three quarters into a file of several pieces leaves its bar and
// its text there, not at its first step.
TEST_P(BackupRestoreTest, TheRestoresProgressFollowsTheBytesOfTheFile)
{
    FillAllTables();
    // 6000 rows with forty repetitions of the text make a file above 6 MiB, checked below, so the
    // fault lies many reader pieces in.
    constexpr int kRows = 6000;
    const QString text = QStringLiteral("Grüße aus Zürich, und weiter ").repeated(40);
    Exec(QStringLiteral("WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM c WHERE i < %1) "
                        "INSERT INTO INBOX (INBOXID, SMSTYPE, ANUMBER, SMSMESSAGE) SELECT 'L' || i, 0, '+49' || i, ? || i "
                        "FROM c")
             .arg(kRows),
         {text});
    const QString file = File(QStringLiteral("long.qvbk"));
    ASSERT_TRUE(Run(BackupMode::Backup, kAll, file).succeeded);
    QByteArray bytes = ReadAll(file);
    ASSERT_GT(bytes.size(), 6 << 20) << "more than six pieces of the reader";
    const qsizetype at = bytes.indexOf(",\r\n\"SMSMESSAGE\"", bytes.size() * 3 / 4);
    ASSERT_GT(at, 0);
    bytes[at] = 'x';
    const QString faulty = File(QStringLiteral("faulty.qvbk"));
    WriteAll(faulty, bytes);

    // Run on this thread, so the status is read after the job has ended and nothing else writes to
    // it.
    auto job = MakeJob(BackupMode::Restore, kAll, faulty);
    job->Run();
    const TVProgressStatus &status = job->GetStatus();
    ASSERT_TRUE(status.GetFinished());
    ASSERT_FALSE(status.GetSucceeded());
    const int max = status.GetOverallMax();
    // The position stopped past step 1, where reading starts, and short of the last step.
    EXPECT_GT(status.GetOverallPosition(), 1) << status.GetOverallText().toStdString();
    EXPECT_LT(status.GetOverallPosition(), max);
    const int percent = status.GetOverallPercent();
    // With max 6: 100/6 is 16 for the first step and (100*4/6)/2 is 33, half the four reading
    // steps, so the percent must exceed 49; the upper bound 100*5/6+1 is 84, short of the last
    // step.
    EXPECT_GT(percent, 100 / max + (100 * (max - 2) / max) / 2) << "past half of the reading";
    EXPECT_LT(percent, 100 * (max - 1) / max + 1);
    const QString step = status.GetStepText();
    // The step text names the section being restored and how much of the file was read, in the
    // form ReadingText builds.
    EXPECT_TRUE(step.startsWith(QStringLiteral("Restore SMS Folder - "))) << step.toStdString();
    EXPECT_TRUE(step.contains(QStringLiteral("% of the backup file read ("))) << step.toStdString();
    EXPECT_TRUE(step.contains(QStringLiteral("MiB)"))) << step.toStdString();
}

TEST_P(BackupRestoreTest, DatabaseRefusalInTheLastSectionTakesBackTheEarlierOnes)
{
    FillAllTables();
    const QString file = File(QStringLiteral("all.qvbk"));
    ASSERT_TRUE(Run(BackupMode::Backup, kAll, file).succeeded);
    ChangeAllTables();
    const Snapshot before = TakeSnapshot();
    // The refusal installed here rejects inserts into TASKLOG, a table of the tasks section, so
    // the restore fails only after the earlier sections were written.
    InstallRefusal(Db(), IsPostgreSQL(), QStringLiteral("TASKLOG"), QStringLiteral("INSERT"));

    const JobOutcome restore = Run(BackupMode::Restore, kAll, file);
    EXPECT_FALSE(restore.succeeded);
    // The error carries the database's own refusal text and the name of the section it happened
    // in.
    EXPECT_TRUE(restore.error.contains(QStringLiteral("refused by test"))) << restore.error.toStdString();
    EXPECT_TRUE(restore.error.contains(QStringLiteral("SMS tasks"))) << restore.error.toStdString();
    EXPECT_EQ(TakeSnapshot(), before);

    RemoveRefusal(Db(), IsPostgreSQL(), QStringLiteral("TASKLOG"), QStringLiteral("INSERT"));
    // With the refusal removed, a new job restoring the same file must succeed.
    EXPECT_TRUE(Run(BackupMode::Restore, kAll, file).succeeded) << "the connection is usable after the rollback";
}

TEST_P(BackupRestoreTest, UnreadableTableFailsTheBackupAndKeepsTheOldFile)
{
    FillAllTables();
    const QString file = File(QStringLiteral("old.qvbk"));
    WriteAll(file, "previous backup");
    // Without TASKLOG the backup cannot read the tasks section; it must fail naming the table and
    // leave the earlier file unchanged byte for byte.
    Exec("DROP TABLE TASKLOG");

    const JobOutcome backup = Run(BackupMode::Backup, kAll, file);
    EXPECT_TRUE(backup.finished);
    EXPECT_FALSE(backup.succeeded);
    EXPECT_TRUE(backup.error.contains(QStringLiteral("TASKLOG"))) << backup.error.toStdString();
    EXPECT_EQ(ReadAll(file), QByteArray("previous backup"));
}

// A file holding only the phonebook, restored with all sections chosen, must replace PHONEBOOK,
// CONTACTGROUP and CONTACTGROUPMEMBER alone; every other table stays as ChangeAllTables left it.
TEST_P(BackupRestoreTest, RestoreTouchesOnlySectionsThatAreChosenAndInTheFile)
{
    FillAllTables();
    const QString file = File(QStringLiteral("phonebook.qvbk"));
    ASSERT_TRUE(Run(BackupMode::Backup, {false, true, false, false}, file).succeeded);
    ChangeAllTables();
    const Snapshot changed = TakeSnapshot();
    // Emptying PHONEBOOK after the snapshot makes sure its table differs from the snapshot once
    // restored.
    Exec("DELETE FROM PHONEBOOK");

    ASSERT_TRUE(Run(BackupMode::Restore, kAll, file).succeeded);
    const Snapshot after = TakeSnapshot();
    for (const QString &table : changed.keys()) {
        if (table == QStringLiteral("PHONEBOOK") || table == QStringLiteral("CONTACTGROUP") ||
            table == QStringLiteral("CONTACTGROUPMEMBER"))
            EXPECT_NE(after.value(table), changed.value(table)) << table.toStdString();
        else
            EXPECT_EQ(after.value(table), changed.value(table)) << table.toStdString();
    }
    // Two contacts, one group and one member: the rows FillAllTables gave them.
    EXPECT_EQ(Count(QStringLiteral("PHONEBOOK")), 2);
    EXPECT_EQ(Count(QStringLiteral("CONTACTGROUP")), 1);
    EXPECT_EQ(Count(QStringLiteral("CONTACTGROUPMEMBER")), 1);

    // Chosen but not in the file, or in the file but not chosen: untouched.
    Exec("DELETE FROM PHONEBOOK");
    // Phonebook not chosen, the other three chosen but absent from the file: the emptied PHONEBOOK
    // stays empty.
    ASSERT_TRUE(Run(BackupMode::Restore, {true, false, true, true}, file).succeeded);
    EXPECT_EQ(Count(QStringLiteral("PHONEBOOK")), 0);
}

TEST_P(BackupRestoreTest, RowsAreMatchedByColumnNameWhateverItsCase)
{
    const QString file = File(QStringLiteral("hand.qvbk"));
    // A hand-written file: member names of any case match columns, unknown members are ignored, a
    // row with no known member is not written, JSON true, null and numeric text are converted, and
    // SCHEDULE takes a day number as well as a date-time text.
    WriteAll(file, "{\"smsfolder\":{\"outboxmaster\":["
                   "{\"outboxid\":\"{O1}\",\"SmsMessage\":\"lower-case names\",\"SCHEDULE\":\"43586.25\","
                   "\"FLASHSMS\":true,\"PRIORITY\":null,\"NOSUCHCOLUMN\":1},"
                   "{\"NOSUCHCOLUMN\":\"a row with nothing to write\"},"
                   "{\"OUTBOXID\":\"{O2}\",\"SCHEDULE\":\"2020-02-29 10:11:12.013\",\"MAXRETRY\":\"7\"}"
                   "],\"outboxlog\":[]}}");

    ASSERT_TRUE(Run(BackupMode::Restore, {true, false, false, false}, file).succeeded);
    // Two rows, not three: the row holding only NOSUCHCOLUMN was not written.
    EXPECT_EQ(Count(QStringLiteral("OUTBOXMASTER")), 2);
    EXPECT_EQ(Scalar("SELECT SMSMESSAGE FROM OUTBOXMASTER WHERE OUTBOXID='{O1}'").toString(),
              QStringLiteral("lower-case names"));
    EXPECT_EQ(Scalar("SELECT FLASHSMS FROM OUTBOXMASTER WHERE OUTBOXID='{O1}'").toInt(), 1);
    // null in the file leaves PRIORITY to its column default, expected to be 0.
    EXPECT_EQ(Scalar("SELECT PRIORITY FROM OUTBOXMASTER WHERE OUTBOXID='{O1}'").toInt(), 0) << "the column default";
    EXPECT_EQ(Scalar("SELECT MAXRETRY FROM OUTBOXMASTER WHERE OUTBOXID='{O2}'").toInt(), 7);
    const TVDBDriver driver = IsPostgreSQL() ? TVDBDriver::PostgreSQL : TVDBDriver::SQLite;
    // 43586.25 is the round trip's day number of noon less a quarter of a day, so it reads back as
    // 06:00.
    EXPECT_EQ(TVDBDateTime::FromDb(driver, Scalar("SELECT SCHEDULE FROM OUTBOXMASTER WHERE OUTBOXID='{O1}'")),
              QDateTime(QDate(2019, 5, 1), QTime(6, 0)));
    EXPECT_EQ(TVDBDateTime::FromDb(driver, Scalar("SELECT SCHEDULE FROM OUTBOXMASTER WHERE OUTBOXID='{O2}'")),
              QDateTime(QDate(2020, 2, 29), QTime(10, 11, 12, 13)));
}

// A stop requested before Run() must end both jobs as finished and unsuccessful: the backup
// creates no file and the restore changes no row.
TEST_P(BackupRestoreTest, StopBeforeTheFirstStepWritesAndChangesNothing)
{
    FillAllTables();
    const QString good = File(QStringLiteral("good.qvbk"));
    ASSERT_TRUE(Run(BackupMode::Backup, kAll, good).succeeded);
    ChangeAllTables();
    const Snapshot before = TakeSnapshot();

    auto backup = MakeJob(BackupMode::Backup, kAll, File(QStringLiteral("stopped.qvbk")));
    backup->GetStatus().RequestStop();
    backup->Run();
    EXPECT_TRUE(backup->GetStatus().GetFinished());
    EXPECT_FALSE(backup->GetStatus().GetSucceeded());
    EXPECT_FALSE(QFile::exists(File(QStringLiteral("stopped.qvbk"))));

    auto restore = MakeJob(BackupMode::Restore, kAll, good);
    restore->GetStatus().RequestStop();
    restore->Run();
    EXPECT_TRUE(restore->GetStatus().GetFinished());
    EXPECT_FALSE(restore->GetStatus().GetSucceeded());
    EXPECT_EQ(TakeSnapshot(), before);
}

TEST_P(BackupRestoreTest, RunsOnTheProgressThreadWithAConnectionOfItsOwn)
{
    FillAllTables();
    const QString file = File(QStringLiteral("threaded.qvbk"));
    auto job = MakeJob(BackupMode::Backup, kAll, file);
    job->GetStatus().SetTitle(QStringLiteral("Backup Progress"));
    // TVProgressThread takes ownership of the job and runs it on its own thread; the test polls
    // the shared status for up to 60 seconds instead of joining.
    TVProgressThread thread(std::move(job));
    QDeadlineTimer deadline(std::chrono::seconds(60));
    while (!thread.GetStatus().GetFinished() && !deadline.hasExpired())
        QThread::msleep(10);
    ASSERT_TRUE(thread.GetStatus().GetFinished());
    // GetJob() hands back the job as its base type; the cast recovers the backup job to read its
    // error text.
    EXPECT_TRUE(thread.GetStatus().GetSucceeded())
        << static_cast<TVAppBackupAndRestore &>(thread.GetJob()).GetErrorText().toStdString();
    EXPECT_EQ(thread.GetStatus().GetOverallPosition(), thread.GetStatus().GetOverallMax());
    EXPECT_TRUE(ReadAll(file).startsWith("\xEF\xBB\xBF{\r\n\"smsfolder\":{"));
}

// The command time-out bounds the window's queries; one statement of a
// restore onto a big database (emptying the inbox, building its search
// index) takes longer. Here emptying the inbox outlasts a one-second
// command time-out.
TEST_P(BackupRestoreTest, RestoreWhoseStatementsOutlastTheCommandTimeoutSucceeds)
{
    if (!IsPostgreSQL())
        GTEST_SKIP() << "SQLite has no statement time-out";
    FillAllTables();
    const Snapshot backedUp = TakeSnapshot();
    const QString file = File(QStringLiteral("slow.qvbk"));
    ASSERT_TRUE(Run(BackupMode::Backup, kAll, file).succeeded);
    ChangeAllTables();
    // A statement-level trigger sleeping 1.5 seconds makes each DELETE on INBOX outlast the
    // one-second CommandTimeout given to the job below, yet the restore must succeed.
    for (const char *sql :
         {"CREATE FUNCTION slow_inbox_delete() RETURNS trigger AS $$ BEGIN PERFORM pg_sleep(1.5); RETURN NULL; END $$ "
          "LANGUAGE plpgsql",
          "CREATE TRIGGER slow_inbox_delete BEFORE DELETE ON INBOX FOR EACH STATEMENT EXECUTE FUNCTION "
          "slow_inbox_delete()"}) {
        QSqlQuery query(Db()); // unprepared: PostgreSQL cannot prepare DDL
        ASSERT_TRUE(query.exec(QString::fromLatin1(sql))) << query.lastError().text().toStdString();
    }

    auto job = MakeJob(BackupMode::Restore, kAll, file);
    // CommandTimeout=1 is appended to the fixture's connection string for this job alone.
    job->SetConnectionString(ConnectionString() + QStringLiteral(";CommandTimeout=1"));
    job->Run();
    ASSERT_TRUE(job->GetStatus().GetSucceeded()) << job->GetErrorText().toStdString();
    EXPECT_EQ(TakeSnapshot(), backedUp);
}

// The process's local time zone for a while: QDateTime's local time and a
// new database session (which takes the host's zone) follow TZ.
class ScopedTimeZone {
public:
    // Remembers whether TZ was set, and its value, before replacing it; tzset() makes the C
    // library read TZ again, so local time follows the new zone at once.
    explicit ScopedTimeZone(const char *zone) : m_had(qEnvironmentVariableIsSet("TZ")), m_old(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    // Not copyable, so exactly one object restores TZ.
    ScopedTimeZone(const ScopedTimeZone &) = delete;
    ScopedTimeZone &operator=(const ScopedTimeZone &) = delete;
    ~ScopedTimeZone()
    {
        // Restores the earlier state as it was: set again with its old value, or unset.
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    bool m_had;
    QByteArray m_old;
};

// Values written by hand (as README invites) that a backup must still get
// back: what the file can hold comes back exactly; what it cannot is
// written as NULL and listed, and the restore takes the file whole.
TEST_P(BackupRestoreTest, HandWrittenValuesRestoreOrAreListed)
{
    // 02:30 on 29 March 2026 does not exist on Berlin's clocks.
    const ScopedTimeZone berlin("Europe/Berlin");
    // Where a value is tried: Both on either database, SQLiteOnly or PostgreSQLOnly on that one
    // alone.
    enum Where { Both, SQLiteOnly, PostgreSQLOnly };
    struct Value {
        const char *name;
        Where where;
        const char *table;
        const char *key;    // column = value that names the row
        const char *column;
        const char *stored; // SQL literal
        const char *after;  // the column's text after the restore (time stamps on PostgreSQL to the
                            // microsecond); nullptr: NULL
        bool listed;
    };
    // Only values the file cannot hold are listed; they come back NULL or, for number columns,
    // with the value in after. Times in the Berlin spring gap and at or before day zero must come
    // back exactly and unlisted.
    const Value values[] = {
        {"ScheduleEmpty", SQLiteOnly, "OUTBOXMASTER", "OUTBOXID='O1'", "SCHEDULE", "''", nullptr, true},
        {"ScheduleZero", SQLiteOnly, "OUTBOXMASTER", "OUTBOXID='O2'", "SCHEDULE", "'0'", nullptr, true},
        {"ScheduleInAnotherFormat", SQLiteOnly, "OUTBOXMASTER", "OUTBOXID='O3'", "SCHEDULE", "'05.01.2026 10:00'",
         nullptr, true},
        {"StatusThatIsNoNumber", SQLiteOnly, "OUTBOXMASTER", "OUTBOXID='O4'", "SMSSTATUS", "'x'", "0", true},
        {"PriorityWithAFraction", SQLiteOnly, "OUTBOXMASTER", "OUTBOXID='O5'", "PRIORITY", "1.5", "0", true},
        {"RetriesBeyondAnInteger", SQLiteOnly, "OUTBOXMASTER", "OUTBOXID='O6'", "MAXRETRY", "1099511627776", "3", true},
        {"MicrosecondsSQLiteDoesNotKeep", SQLiteOnly, "INBOX", "INBOXID='I3'", "SMSCTIMESTAMP",
         "'2026-01-05 10:00:00.123456'", "2026-01-05 10:00:00.123", true},
        {"TimeInTheSpringGap", SQLiteOnly, "INBOX", "INBOXID='I1'", "SMSCTIMESTAMP", "'2026-03-29 02:30:00.250'",
         "2026-03-29 02:30:00.250", false},
        {"TimeInTheSpringGapToTheMicrosecond", PostgreSQLOnly, "INBOX", "INBOXID='I2'", "SMSCTIMESTAMP",
         "'2026-03-29 02:30:00.123456'", "2026-03-29 02:30:00.123456", false},
        {"DayZero", SQLiteOnly, "TASK", "TASKID='T1'", "LASTEXEC", "'1899-12-30 00:00:00.000'",
         "1899-12-30 00:00:00.000", false},
        {"DayZeroToo", PostgreSQLOnly, "TASK", "TASKID='T1'", "LASTEXEC", "'1899-12-30 00:00:00'",
         "1899-12-30 00:00:00.000000", false},
        {"BeforeDayZero", SQLiteOnly, "TASK", "TASKID='T2'", "NEXTEXECCYCLE", "'1899-12-29 06:00:00.000'",
         "1899-12-29 06:00:00.000", false},
        {"BeforeDayZeroToo", PostgreSQLOnly, "TASK", "TASKID='T2'", "NEXTEXECCYCLE", "'1899-12-29 06:00:00'",
         "1899-12-29 06:00:00.000000", false},
    };
    const auto applies = [&](const Value &v) {
        // Both always applies; otherwise the case applies when its PostgreSQLOnly flag matches the
        // database, so SQLiteOnly runs exactly when it is not PostgreSQL.
        return v.where == Both || (v.where == PostgreSQLOnly) == IsPostgreSQL();
    };
    // The text of a column as stored.
    const auto textOf = [&](const Value &v) {
        const bool dateTime = IsDateTimeColumn(QString::fromLatin1(v.table), QString::fromLatin1(v.column));
        // On PostgreSQL a date-time column is read through to_char to the microsecond, so it
        // compares as text with after; other columns, and every column on SQLite, are read as
        // stored.
        const QString expression = IsPostgreSQL() && dateTime
                                       ? QStringLiteral("to_char(%1, 'YYYY-MM-DD HH24:MI:SS.US')").arg(v.column)
                                       : QString::fromLatin1(v.column);
        return Scalar(QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(expression, v.table, v.key));
    };
    QStringList listed;
    for (const Value &v : values) {
        if (!applies(v))
            continue;
        const QString table = QString::fromLatin1(v.table);
        // For OUTBOXID='O1' the key column is OUTBOXID and, with its quotes removed, the key value
        // O1.
        const QString keyColumn = QString::fromLatin1(v.key).section(u'=', 0, 0);
        const QString keyValue = QString::fromLatin1(v.key).section(u'=', 1).remove(u'\'');
        // Inserts a row of just the key and the value, the literal pasted into the SQL so the
        // database holds exactly the hand-written text, e.g. INSERT INTO OUTBOXMASTER (OUTBOXID,
        // SCHEDULE) VALUES ('O1', '').
        Exec(QStringLiteral("INSERT INTO %1 (%2, %3) VALUES ('%4', %5)")
                 .arg(table, keyColumn, QString::fromLatin1(v.column), keyValue, QString::fromLatin1(v.stored)));
        if (v.listed)
            listed << QStringLiteral("%1 %2=%3: %4").arg(table, keyColumn, keyValue, QString::fromLatin1(v.column));
    }
    const QString file = File(QStringLiteral("odd.qvbk"));
    auto backup = MakeJob(BackupMode::Backup, kAll, file);
    backup->Run();
    ASSERT_TRUE(backup->GetStatus().GetSucceeded()) << backup->GetErrorText().toStdString();
    // The summary must count exactly as many entries as the listed values for this database, and
    // contain each of their lines.
    EXPECT_EQ(backup->GetSummaryCount(), listed.size()) << backup->GetSummaryText().toStdString();
    for (const QString &line : listed)
        EXPECT_TRUE(backup->GetSummaryText().contains(line)) << line.toStdString() << " in "
                                                             << backup->GetSummaryText().toStdString();

    // Changing the tables first makes the restore really write the values back.
    ChangeAllTables();
    const JobOutcome restore = Run(BackupMode::Restore, kAll, file);
    ASSERT_TRUE(restore.succeeded) << restore.error.toStdString();
    for (const Value &v : values) {
        if (!applies(v))
            continue;
        SCOPED_TRACE(v.name);
        const QVariant after = textOf(v);
        // A null after expects NULL; otherwise the column's text must match it.
        if (!v.after)
            EXPECT_TRUE(after.isNull()) << after.toString().toStdString();
        else
            EXPECT_EQ(after.toString(), QString::fromLatin1(v.after));
    }
}

// MAXRETRY in row 2 of a hand-written file: whole numbers, bare, as text, with a zero fraction or
// with an exponent, are taken; a fraction or a value beyond the integer range, such as 3000000000
// above 2147483647, refuses the whole restore, naming row and column.
TEST_P(BackupRestoreTest, IntegerColumnsTakeOnlyWholeNumbersInRange)
{
    const struct {
        const char *name;
        const char *value; // as the file holds it
        int stored;        // MAXRETRY after the restore, when taken
        const char *refusal; // the error names the row and column; nullptr: taken
    } cases[] = {
        {"WholeNumber", "7", 7, nullptr},
        {"NumberText", "\"7\"", 7, nullptr},
        {"WholeWithZeroFraction", "7.0", 7, nullptr},
        {"Exponent", "7e0", 7, nullptr},
        {"Fraction", "1.5", 0, "OUTBOXMASTER, row 2: column MAXRETRY holds 1.5, not a whole number"},
        {"FractionAsText", "\"2.25\"", 0, "OUTBOXMASTER, row 2: column MAXRETRY holds 2.25, not a whole number"},
        {"BeyondAnInteger", "3000000000", 0, "OUTBOXMASTER, row 2: column MAXRETRY holds 3000000000, out of range"},
        {"FarBeyond", "1e30", 0, "OUTBOXMASTER, row 2: column MAXRETRY holds 1e30, out of range"},
    };
    const QString file = File(QStringLiteral("numbers.qvbk"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Exec("DELETE FROM OUTBOXMASTER");
        // A row from before each case; finding it still there after a refused restore shows that
        // nothing was changed.
        Exec("INSERT INTO OUTBOXMASTER (OUTBOXID, MAXRETRY) VALUES ('{OLD}', 9)");
        // The first row holds only a key, so the value under test sits in row 2, as the expected
        // errors number it.
        WriteAll(file, QByteArray("{\"smsfolder\":{\"outboxmaster\":[{\"OUTBOXID\":\"{O0}\"},{\"OUTBOXID\":\"{O1}\",\"MAXRETRY\":") +
                           c.value + "}]}}");
        const JobOutcome restore = Run(BackupMode::Restore, {true, false, false, false}, file);
        if (!c.refusal) {
            ASSERT_TRUE(restore.succeeded) << restore.error.toStdString();
            EXPECT_EQ(Scalar("SELECT MAXRETRY FROM OUTBOXMASTER WHERE OUTBOXID='{O1}'").toInt(), c.stored);
            continue;
        }
        EXPECT_FALSE(restore.succeeded);
        EXPECT_TRUE(restore.error.contains(QString::fromLatin1(c.refusal))) << restore.error.toStdString();
        EXPECT_TRUE(restore.error.contains(QStringLiteral("nothing was changed"))) << restore.error.toStdString();
        EXPECT_EQ(Count(QStringLiteral("OUTBOXMASTER"), QStringLiteral("OUTBOXID='{OLD}'")), 1);
    }
}

// A stop while the restore waits for a table another connection holds: on
// PostgreSQL inside its first section (the old rules kept that section and
// skipped the rest), on SQLite, whose writer takes the whole file, before
// it. Either way nothing changes, and the job says so.
TEST_P(BackupRestoreTest, StopDuringARestoreTakesEverythingBack)
{
    FillAllTables();
    const QString file = File(QStringLiteral("all.qvbk"));
    ASSERT_TRUE(Run(BackupMode::Backup, kAll, file).succeeded);
    ChangeAllTables();
    const Snapshot before = TakeSnapshot();

    // Hold the tables so that the restore waits inside its first section.
    const SQLiteStatementWatch begins("BEGIN IMMEDIATE");
    // On SQLite BEGIN IMMEDIATE takes the write lock of the whole database file; on PostgreSQL the
    // test's transaction locks INBOX exclusively, so the restore blocks on its first INBOX
    // statement.
    Exec(IsPostgreSQL() ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE"));
    if (IsPostgreSQL())
        Exec(QStringLiteral("LOCK TABLE INBOX IN ACCESS EXCLUSIVE MODE"));
    auto job = MakeJob(BackupMode::Restore, kAll, file);
    job->GetStatus().SetTitle(QStringLiteral("Restore Progress"));
    TVProgressThread thread(std::move(job));
    // Where the restore blocks: in its SMS folder step on PostgreSQL, in the step loading the file
    // on SQLite, where its transaction begins before any section.
    const QString waitsAt = IsPostgreSQL() ? QStringLiteral("Restore SMS Folder")
                                           : QStringLiteral("Loading JSON String from file");
    QDeadlineTimer started(std::chrono::seconds(60));
    // The step's name, then how much of the file was read.
    while (!thread.GetStatus().GetStepText().startsWith(waitsAt) && !started.hasExpired())
        QThread::msleep(5);
    ASSERT_TRUE(thread.GetStatus().GetStepText().startsWith(waitsAt)) << thread.GetStatus().GetStepText().toStdString();
    if (IsPostgreSQL()) {
        // The server shows the restore's session waiting for the table.
        QDeadlineTimer blocked(std::chrono::seconds(60));
        // pg_locks lists a lock on inbox that is requested but not granted while the restore's
        // session waits.
        while (Scalar(QStringLiteral("SELECT COUNT(*) FROM pg_locks WHERE NOT granted AND relation = 'inbox'::regclass"))
                       .toInt() == 0 &&
               !blocked.hasExpired())
            QThread::msleep(10);
        ASSERT_FALSE(blocked.hasExpired()) << "the restore never waited for the held table";
    } else {
        // The restore's transaction began: it waits for the test's.
        QDeadlineTimer blocked(std::chrono::seconds(60));
        while (begins.Started() == 0 && !blocked.hasExpired())
            QThread::msleep(10);
        ASSERT_GT(begins.Started(), 0) << "the restore never waited for the held file";
    }
    // The stop is requested before ROLLBACK releases the tables, so the restore is still waiting
    // when told to stop and must take back whatever it wrote.
    thread.GetStatus().RequestStop();
    Exec(QStringLiteral("ROLLBACK"));

    QDeadlineTimer deadline(std::chrono::seconds(60));
    while (!thread.GetStatus().GetFinished() && !deadline.hasExpired())
        QThread::msleep(10);
    ASSERT_TRUE(thread.GetStatus().GetFinished());
    EXPECT_FALSE(thread.GetStatus().GetSucceeded());
    const QString error = static_cast<TVAppBackupAndRestore &>(thread.GetJob()).GetErrorText();
    EXPECT_TRUE(error.contains(QStringLiteral("nothing was changed"))) << error.toStdString();
    EXPECT_EQ(TakeSnapshot(), before);
}

TEST_P(BackupRestoreTest, FullDiskEndsTheBackupWithItsReason)
{
    FillAllTables();
    // 300 rows of 400 characters add about 120,000 characters to the backup, well beyond the 64
    // KiB limit set below.
    for (int i = 0; i < 300; ++i)
        Exec("INSERT INTO INBOX (INBOXID, SMSMESSAGE) VALUES (?, ?)",
             {QStringLiteral("{F%1}").arg(i), QString(400, u'x')});
    const QString file = File(QStringLiteral("old.qvbk"));
    WriteAll(file, "previous backup");

    // Files of this process may grow to 64 KiB, no further: a disk that is
    // full as far as this backup goes.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // With SIGXFSZ ignored, a write past the limit fails with an error the job can report instead
    // of the signal ending the process.
    const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const JobOutcome backup = Run(BackupMode::Backup, kAll, file);
    // Limit and handler are restored before any expectation, so the rest of the run is not limited
    // whatever the outcome.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);

    EXPECT_TRUE(backup.finished);
    EXPECT_FALSE(backup.succeeded);
    EXPECT_TRUE(backup.error.startsWith(TVAppBackupAndRestore::WriteErrorText)) << backup.error.toStdString();
    // More than four characters past WriteErrorText: the reason given by the system follows it.
    EXPECT_GT(backup.error.size(), TVAppBackupAndRestore::WriteErrorText.size() + 4) << "with the reason";
    EXPECT_EQ(ReadAll(file), QByteArray("previous backup"));
}

QUELVO_DATABASE_SUITE(BackupRestoreTest);

// ProgressOfReading gives the step and the percent within it: reading spans max − 2 steps from
// step 1, so 300 of 1000 with max 6 is 1 + 4 × 0.3 = 2.2, step 2 at 20%. With max 3, 250 gives
// 1.25; with max 2 it stays at step 1. More than total counts as all, an empty file as nothing
// read, and sizes of hundreds of MiB must not overflow.
TEST(RestoreProgress, TheReadingRunsFromTheFirstStepToTheOneBeforeTheLast)
{
    const struct Case {
        const char *name;
        qint64 reached;
        qint64 total;
        int max;
        TVAppBackupAndRestore::ReadProgress progress;
    } cases[] = {
        {"nothing read", 0, 1000, 6, {1, 0}},
        {"a quarter of four sections", 250, 1000, 6, {2, 0}},
        {"half", 500, 1000, 6, {3, 0}},
        {"inside a step", 300, 1000, 6, {2, 20}},
        {"all", 1000, 1000, 6, {5, 0}},
        {"past the end", 1500, 1000, 6, {5, 0}},
        {"one section", 250, 1000, 3, {1, 25}},
        {"an empty file", 0, 0, 6, {1, 0}},
        {"no section", 500, 1000, 2, {1, 0}},
        {"eight hundred megabytes", 400LL << 20, 800LL << 20, 6, {3, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TVAppBackupAndRestore::ProgressOfReading(c.reached, c.total, c.max), c.progress);
    }
    // 256 << 10 is 262144 bytes, 256 KiB, a quarter of 1 << 20; both sizes are shown with one
    // decimal.
    EXPECT_EQ(TVAppBackupAndRestore::ReadingText(QStringLiteral("Restore Phonebook"), 256 << 10, 1 << 20),
              QStringLiteral("Restore Phonebook - 25% of the backup file read (256.0 KiB of 1.0 MiB)"));
}

} // namespace
