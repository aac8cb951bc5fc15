/*
 * Tests a background writer thread that takes server log events from any thread and appends their
 * formatted lines to a file in batches. Each batch falls due on a manual clock, with eleven
 * seconds between them in these tests. Password values in the lines are masked by TVLogSecrets.
 * Each line is echoed at once on the posting thread, while file writes happen on the writer's own
 * thread. A refused batch keeps its events queued and is reported once through writeFailed, and
 * writeResumed reports the first batch that goes through after that. Each test gets a temporary
 * folder and a manual clock, moves the clock forward and then polls for the result, because the
 * writer runs concurrently.
 */
#include "core/mailbox/serverlog.h"
#include "core/manual_clock.h"
#include "engine/log/logfilewriterthread.h"
#include "engine/log/logsecrets.h"
#include "polling.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

namespace {

using std::chrono::milliseconds;

// Builds an event with a fixed sender and the engine port. The line's text comes from the code and
// then " - message" when the message is not empty: code 201 with no message gives "Starting", and
// code 206 with "first" gives "Connecting to database - first".
std::unique_ptr<TVGSMServerLogEvent> Event(int code, const QString &message)
{
    auto event = std::make_unique<TVGSMServerLogEvent>();
    event->SetEvent(QStringLiteral("PC Vantrel"), code, message, kEngineLogPortName);
    return event;
}

// Returns an empty string when the file cannot be opened, so polls on a file that does not exist
// yet see zero lines instead of failing.
QString ReadText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

class LogFileWriter : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // Ties the writer's time to m_clock, so a batch falls due only when a test advances it. The 5
    // ms period makes the thread look at that clock often in real time, so polls end soon.
    TVLogFileWriterThread::Options FastOptions()
    {
        TVLogFileWriterThread::Options options;
        options.clock = &m_clock;
        options.checkPeriod = milliseconds(5);
        return options;
    }
    QString LogPath() const { return m_dir.filePath(QStringLiteral("quelvo_LOG.txt")); }
    // Counts newlines, so a last line without one is not counted; each line the writer adds ends
    // in '\n'.
    int LineCount() const { return int(ReadText(LogPath()).count(u'\n')); }

    QTemporaryDir m_dir;
    TVManualClock m_clock;
};

TEST_F(LogFileWriter, AppendsToWhatTheFileHoldsInBatchesAboutEveryElevenSeconds)
{
    {
        // The file already holds a line before the writer starts, so the test can check that the
        // writer appends instead of truncating.
        QFile file(LogPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("an older line\n");
    }
    TVLogFileWriterThread writer(LogPath(), FastOptions());
    // The first turn writes at once, before or after the events below come:
    // either way they are on file once eleven seconds have passed.
    ASSERT_TRUE(PollUntil([&] { return writer.isRunning(); }));
    writer.AddLogObject(Event(201, QString()));
    writer.AddLogObject(Event(206, QStringLiteral("first")));
    writer.AddLogObject(Event(207, QStringLiteral("second")));

    m_clock.Advance(std::chrono::seconds(11));
    // Four lines are the one older line plus the three events; an empty queue as well shows that
    // nothing is still held.
    ASSERT_TRUE(PollUntil([&] { return writer.GetPendingCount() == 0 && LineCount() == 4; }));
    const QStringList lines = ReadText(LogPath()).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], QStringLiteral("an older line"));
    // The line is checked with contains because it begins with a timestamp that varies; the fields
    // after it are separated by " ; ".
    EXPECT_TRUE(lines[1].contains(QStringLiteral(" ; KOR-201 ; PC Vantrel ; Service Thread ; Corvane Starting")))
        << lines[1].toStdString();
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral("KOR-206 ; PC Vantrel ; Service Thread ; Corvane Connecting to "
                                                 "database - first")))
        << lines[2].toStdString();
    EXPECT_TRUE(lines[3].endsWith(QStringLiteral("Corvane Connected to database - second")));

    // Later events wait for the next batch; again the older lines stay.
    writer.AddLogObject(Event(202, QString()));
    // A second advance of eleven seconds brings the next batch, giving five lines in all.
    m_clock.Advance(std::chrono::seconds(11));
    ASSERT_TRUE(PollUntil([&] { return LineCount() == 5; }));
    EXPECT_TRUE(ReadText(LogPath()).startsWith(QStringLiteral("an older line\n")));
}

TEST_F(LogFileWriter, ABatchThatTookLongDoesNotPushTheNextOneBack)
{
    // The log folder is missing at first; the refused write takes eleven
    // seconds (a hung network share) before the folder comes back.
    const QString folder = m_dir.filePath(QStringLiteral("share"));
    const QString path = folder + QStringLiteral("/log.txt");
    TVLogFileWriterThread::Options options = FastOptions();
    std::atomic<int> refusals{0};
    // Runs on the writer thread at the refused write. Advancing the clock there makes the write
    // look eleven seconds long, and creating the folder lets the next attempt succeed. The counter
    // is atomic because the test thread reads it.
    options.writeFailed = [&](const QString &) {
        m_clock.Advance(std::chrono::seconds(11));
        QDir().mkpath(folder);
        ++refusals;
    };
    TVLogFileWriterThread writer(path, options);
    writer.AddLogObject(Event(201, QString()));
    m_clock.Advance(std::chrono::seconds(11));
    ASSERT_TRUE(PollUntil([&] { return refusals.load() == 1; }));
    // Eleven seconds have passed since that batch was due: the next one
    // comes without the clock moving again.
    EXPECT_TRUE(PollUntil([&] { return ReadText(path).contains(QStringLiteral("KOR-201")); }))
        << "pending: " << writer.GetPendingCount();
}

TEST_F(LogFileWriter, WritesWhatIsQueuedWhenItStops)
{
    // Held by unique_ptr so the writer can be destroyed before the file is read.
    auto writer = std::make_unique<TVLogFileWriterThread>(LogPath(), FastOptions());
    ASSERT_TRUE(PollUntil([&] { return writer->isRunning(); }));
    // Well inside the period: only the stop can bring these to the file.
    writer->AddLogObject(Event(203, QString()));
    writer->AddLogObject(Event(204, QString()));
    writer->Terminate();
    writer.reset();
    const QString text = ReadText(LogPath());
    EXPECT_TRUE(text.contains(QStringLiteral("KOR-203 ; PC Vantrel ; Service Thread ; Corvane Stopping\n")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("KOR-204 ; PC Vantrel ; Service Thread ; Corvane Stopped\n")));
    EXPECT_LT(text.indexOf(QStringLiteral("KOR-203")), text.indexOf(QStringLiteral("KOR-204")));
}

TEST_F(LogFileWriter, KeepsEventsAFileCannotTakeAndFreesThemAtTheEnd)
{
    // The folder is never created, so every write to this path fails.
    const QString path = m_dir.filePath(QStringLiteral("missing-folder/log.txt"));
    auto writer = std::make_unique<TVLogFileWriterThread>(path, FastOptions());
    writer->AddLogObject(Event(201, QString()));
    m_clock.Advance(std::chrono::seconds(11));
    // Either outcome is accepted: the thread has ended, or it still holds the refused event as
    // pending.
    ASSERT_TRUE(PollUntil([&] { return !writer->isRunning() || writer->GetPendingCount() == 1; }));
    // The refused event is still owned by the writer when it is destroyed.
    writer.reset(); // AddressSanitizer checks that nothing leaks
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(LogFileWriter, SaysOnceThatTheFileRefusesItsBatches)
{
    // /dev/full opens for appending and fails every write with ENOSPC, as a
    // full disk does.
    std::mutex lock;
    QStringList reports;
    TVLogFileWriterThread::Options options = FastOptions();
    options.writeFailed = [&](const QString &error) {
        std::lock_guard guard(lock);
        reports << error;
    };
    const auto reportCount = [&] {
        std::lock_guard guard(lock);
        return reports.size();
    };
    {
        TVLogFileWriterThread writer(QStringLiteral("/dev/full"), options);
        // Every batch is refused, so the held events pile up and the pending count reaches batch +
        // 1, while the report count must stay at one.
        for (int batch = 0; batch < 3; ++batch) {
            writer.AddLogObject(Event(201, QString::number(batch)));
            m_clock.Advance(std::chrono::seconds(11));
            // A fatal failure here leaves the test at once, and the writer is destroyed at the end
            // of its block.
            ASSERT_TRUE(PollUntil([&] { return reportCount() >= 1 && writer.GetPendingCount() == batch + 1; }));
        }
    }
    ASSERT_EQ(reportCount(), 1) << reports.join(u'|').toStdString();
    // The reported text comes from the failed write and must name the lack of space.
    EXPECT_TRUE(reports[0].contains(QStringLiteral("space"), Qt::CaseInsensitive)) << reports[0].toStdString();
}

// Whoever owns the writer may have found the file unusable before the
// writer started (its folder missing); the folder can appear before the
// first batch. The writer says that a batch went through the first time one
// does, whether it saw a refusal before or not, and then again only after a
// refusal.
TEST_F(LogFileWriter, SaysThatTheFileTakesLinesAtTheFirstBatchThatGoesThroughAndAfterARefusal)
{
    const QString folder = m_dir.filePath(QStringLiteral("later"));
    const QString path = folder + QStringLiteral("/log.txt");
    std::mutex lock;
    QStringList heard;
    TVLogFileWriterThread::Options options = FastOptions();
    options.writeFailed = [&](const QString &) {
        std::lock_guard guard(lock);
        heard << QStringLiteral("refused");
    };
    // Called on the writer thread when a batch goes through, so it appends under the same lock as
    // writeFailed.
    options.writeResumed = [&] {
        std::lock_guard guard(lock);
        heard << QStringLiteral("takes");
    };
    // Returns a copy taken under the lock, so the test thread never reads the list while a
    // callback changes it.
    const auto heardSoFar = [&] {
        std::lock_guard guard(lock);
        return heard;
    };
    // The folder is there before the first batch; its events wait for it.
    ASSERT_TRUE(QDir().mkpath(folder));
    TVLogFileWriterThread writer(path, options);
    writer.AddLogObject(Event(201, QStringLiteral("first")));
    m_clock.Advance(std::chrono::seconds(11));
    // The first batch succeeds with no refusal before it, and must still be reported once as
    // "takes".
    ASSERT_TRUE(PollUntil([&] { return !heardSoFar().isEmpty() && writer.GetPendingCount() == 0; }));
    EXPECT_EQ(heardSoFar(), QStringList{QStringLiteral("takes")}) << "the first batch that goes through";

    writer.AddLogObject(Event(201, QStringLiteral("second")));
    m_clock.Advance(std::chrono::seconds(11));
    // Two lines on file show that the second batch went through without a new report.
    ASSERT_TRUE(PollUntil([&] { return ReadText(path).count(u'\n') == 2; }));
    EXPECT_EQ(heardSoFar(), QStringList{QStringLiteral("takes")}) << "said once";

    // The folder goes and comes back: one refusal, one more "takes".
    ASSERT_TRUE(QDir(folder).removeRecursively());
    writer.AddLogObject(Event(201, QStringLiteral("third")));
    m_clock.Advance(std::chrono::seconds(11));
    // At least two entries means the refusal has been heard after the first "takes".
    ASSERT_TRUE(PollUntil([&] { return heardSoFar().size() >= 2; }));
    // With the folder back, the next batch writes the held "third" event and reports "takes"
    // again.
    ASSERT_TRUE(QDir().mkpath(folder));
    m_clock.Advance(std::chrono::seconds(11));
    ASSERT_TRUE(PollUntil([&] { return heardSoFar().size() >= 3 && writer.GetPendingCount() == 0; }));
    EXPECT_EQ(heardSoFar(), (QStringList{QStringLiteral("takes"), QStringLiteral("refused"), QStringLiteral("takes")}));
    EXPECT_TRUE(ReadText(path).contains(QStringLiteral("third"))) << ReadText(path).toStdString();
}

TEST_F(LogFileWriter, MasksPasswordsOfConnectionStringsAndKeepsTheEventTime)
{
    auto writer = std::make_unique<TVLogFileWriterThread>(LogPath(), FastOptions());
    auto event = Event(206, QStringLiteral("Connection Strings: Driver=QPSQL;Host=db;User=quelvo;Password=s3cr3t;"
                                           "Database=quelvo"));
    // Sets a fixed event time, so the expected line can hold an exact year-month-day
    // hours:minutes:seconds stamp instead of the time of writing.
    event->SetTimeStamp(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)));
    writer->AddLogObject(std::move(event));
    // Destroying the writer writes the event without any clock advance.
    writer.reset();
    const QString text = ReadText(LogPath());
    EXPECT_FALSE(text.contains(QStringLiteral("s3cr3t"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("2026-03-04 05:06:07 ; KOR-206 ; PC Vantrel ; Service Thread ; Corvane "
                                             "Connecting to database - Connection Strings: "
                                             "Driver=QPSQL;Host=db;User=quelvo;Password=****;Database=quelvo")))
        << text.toStdString();
}

// Keys are password, pwd and passwd in any case, with blanks allowed around '='. A value ends at
// ';' or at the line end, and a quoted value may hold ';' and doubled quotes. With no ';', as in
// the libpq case, everything up to the line end is masked, so "host=db" is dropped too. "mypwd" is
// not a key because the key must start a word.
TEST(LogSecrets, MasksEverySecretValueInFreeText)
{
    struct Case {
        const char *name;
        QString text;
        QString expected;
    } cases[] = {
        {"no secret", "Device Connected", "Device Connected"},
        {"plain", "Password=abc;Host=x", "Password=****;Host=x"},
        {"any case, blanks", "x: pwd = abc ; Host=x", "x: pwd = ****; Host=x"},
        {"passwd at the end", "User=u;PassWd=abc", "User=u;PassWd=****"},
        {"quoted with a separator", "Password=\"a;b\"\"c\";Host=x", "Password=****;Host=x"},
        {"two strings", "old Password=a;new Password=b", "old Password=****;new Password=****"},
        {"libpq style", "password=abc host=db", "password=****"},
        {"up to the line end", "Password=abc\nnext line", "Password=****\nnext line"},
        {"a word ending in pwd is no key", "mypwd=abc", "mypwd=abc"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Compared as std::string so that gtest prints both texts on a failure.
        EXPECT_EQ(TVLogSecrets::Masked(c.text).toStdString(), c.expected.toStdString());
    }
}

TEST_F(LogFileWriter, EchoesEveryEventLineAsItIsQueuedWithPasswordsMasked)
{
    QStringList echoed;
    std::mutex lock;
    TVLogFileWriterThread::Options options = FastOptions();
    // Receives each formatted line. It is locked because the lines are read under the same mutex
    // further down.
    options.echo = [&](const QString &line) {
        std::lock_guard guard(lock);
        echoed << line;
    };
    TVLogFileWriterThread writer(LogPath(), options);
    writer.AddLogObject(Event(206, QStringLiteral("Driver=QPSQL;Password=s3cret")));
    writer.AddLogObject(Event(202, QString()));
    {
        std::lock_guard guard(lock);
        ASSERT_EQ(echoed.size(), 2);  // on the posting thread, before the call returned
        EXPECT_TRUE(echoed[0].contains(QStringLiteral("KOR-206"))) << echoed[0].toStdString();
        // The echoed line is already masked, just like the line written to the file.
        EXPECT_FALSE(echoed[0].contains(QStringLiteral("s3cret")));
        EXPECT_TRUE(echoed[1].contains(QStringLiteral("KOR-202 ; PC Vantrel ; Service Thread ; Corvane Started")));
    }
}

} // namespace
