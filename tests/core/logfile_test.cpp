/*
 * Tests the gateway's log records, the TVLogFile line format, and the paths that append records to
 * a log file. TVGSMObjectContainer::WriteLogFile takes a list of records, writes the lines of the
 * requested kind and removes what it has handled. Records it could not write stay queued in order.
 * TVLogEventQueue builds on this so one thread can add events while another drains them.
 * ScopedFileSizeLimit simulates a full disk, and TVLogFileAppender's folder and file modes are
 * checked under a permissive umask.
 */
#include "core/mailbox/gsmobjectcontainer.h"
#include "core/mailbox/logeventqueue.h"
#include "core/mailbox/logfile.h"
#include "core/mailbox/serverlog.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// A fixed stamp keeps every expected line constant; the hour 05 also checks zero padding.
const QDateTime kStamp(QDate(2026, 12, 12), QTime(5, 34, 16));

// SetEvent stamps the current time, so SetTimeStamp must come after it for the record to carry
// kStamp. The record is returned as a unique_ptr because the record list takes ownership on Add.
std::unique_ptr<TVGSMServerLogEvent> NewEvent(int code, const QString &message, const QString &source = "GSM1",
                                              const QString &port = "/dev/ttyUSB0")
{
    auto event = std::make_unique<TVGSMServerLogEvent>();
    event->SetEvent(source, code, message, port);
    event->SetTimeStamp(kStamp);
    return event;
}

// A file that cannot be opened reads as an empty array, so a missing file compares as empty.
QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// An ASSERT here returns from this helper only; the calling test carries on.
void WriteAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

TEST(LogRecords, KindsAndNoticeTable)
{
    EXPECT_EQ(TVGSMServerLogEvent().GetKind(), gokLogEvent);
    EXPECT_EQ(TVGSMServerLogATCommand().GetKind(), gokLogATCommand);
    // A database notice built with only a table has an empty source, code 0 and an already valid
    // stamp.
    TVGSMServerLogEventDB notice(dctStatusReports);
    EXPECT_EQ(notice.GetKind(), gokLogEventDB);
    EXPECT_EQ(notice.GetTable(), dctStatusReports);
    EXPECT_TRUE(notice.GetSource().isEmpty());
    EXPECT_EQ(notice.GetCode(), 0);
    EXPECT_TRUE(notice.GetTimeStamp().isValid());
}

TEST(LogRecords, SetEventStoresTheValuesAndStampsNow)
{
    TVGSMServerLogEvent event;
    // The old stamp is set first, so the bounds check below proves SetEvent overwrote it with the
    // current time.
    event.SetTimeStamp(QDateTime(QDate(2000, 1, 1), QTime(1, 0)));
    const QDateTime before = QDateTime::currentDateTime();
    event.SetEvent("GSM1", 404, "AT+CMGL=1", "/dev/ttyUSB0");
    EXPECT_EQ(event.GetSource(), "GSM1");
    EXPECT_EQ(event.GetCode(), 404);
    EXPECT_EQ(event.GetMessage(), "AT+CMGL=1");
    EXPECT_EQ(event.GetPortName(), "/dev/ttyUSB0");
    EXPECT_GE(event.GetTimeStamp(), before);
    EXPECT_LE(event.GetTimeStamp(), QDateTime::currentDateTime());
}

TEST(LogLineFormat, TimeStampDoesNotDependOnTheLocale)
{
    // Default-constructed, this captures the current default locale so it can be restored before
    // later tests run.
    const QLocale saved;
    for (const char *name : {"C", "de_DE", "ar_EG", "en_US"}) {
        SCOPED_TRACE(name);
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
        EXPECT_EQ(TVLogFile::FormatTimeStamp(kStamp), "2026-12-12 05:34:16");
        // Milliseconds are cut, not rounded: 17:00:05.999 prints as 17:00:05.
        EXPECT_EQ(TVLogFile::FormatTimeStamp(QDateTime(QDate(2026, 1, 2), QTime(17, 0, 5, 999))), "2026-01-02 17:00:05");
    }
    QLocale::setDefault(saved);
    // A stamp at exactly midnight prints the date alone, and an invalid stamp prints an empty
    // string.
    EXPECT_EQ(TVLogFile::FormatTimeStamp(QDateTime(QDate(2026, 3, 4), QTime(0, 0))), "2026-03-04");
    EXPECT_EQ(TVLogFile::FormatTimeStamp(QDateTime()), "");
}

struct LineCase {
    const char *name;
    int code;
    const char *message;
    const char *expected;
};

// A row is shown by its name.
void PrintTo(const LineCase &row, std::ostream *os) { *os << row.name; }

class LogLineFormat : public testing::TestWithParam<LineCase> {};

// A line reads: stamp ; KOR-code ; source ; port ; the code's text, then " - " and the message
// when the message is not empty.
TEST_P(LogLineFormat, Line)
{
    const auto event = NewEvent(GetParam().code, QString::fromLatin1(GetParam().message));
    EXPECT_EQ(TVLogFile::FormatLine(*event).toStdString(), std::string(GetParam().expected));
}

// Worked rows: a trailing line end is trimmed, but "\r\n" still counts as a message, so the dash
// stays with nothing after it. Inner breaks become " | ", and the tab after a break goes too. Code
// 4300 has no text, which leaves a double space before " - OK". Code -5 prints as KOR--5.
INSTANTIATE_TEST_SUITE_P(
    Cases, LogLineFormat,
    testing::Values(
        LineCase{"NoMessage", 404, "",
                 "2026-12-12 05:34:16 ; KOR-404 ; GSM1 ; /dev/ttyUSB0 ; Device Disconnected device not responding"},
        LineCase{"WithMessage", 404, "AT+CMGL=1",
                 "2026-12-12 05:34:16 ; KOR-404 ; GSM1 ; /dev/ttyUSB0 ; Device Disconnected device not responding - AT+CMGL=1"},
        LineCase{"TrailingLineEndTrimmed", 404, "text\r\n",
                 "2026-12-12 05:34:16 ; KOR-404 ; GSM1 ; /dev/ttyUSB0 ; Device Disconnected device not responding - text"},
        LineCase{"LineEndOnlyStillAddsTheDash", 404, "\r\n",
                 "2026-12-12 05:34:16 ; KOR-404 ; GSM1 ; /dev/ttyUSB0 ; Device Disconnected device not responding - "},
        // One event is one line: a driver's error of several lines is joined.
        LineCase{"InnerLineBreakJoined", 404, "first\r\nsecond",
                 "2026-12-12 05:34:16 ; KOR-404 ; GSM1 ; /dev/ttyUSB0 ; Device Disconnected device not responding - first | second"},
        LineCase{"DriverErrorOfThreeLinesIsOneLine", 2001,
                 "connection to server failed: Connection refused\n\tIs the server running on that host?\nQPSQL: Unable to connect",
                 "2026-12-12 05:34:16 ; KOR-2001 ; GSM1 ; /dev/ttyUSB0 ; Failed Connecting Database - connection to server "
                 "failed: Connection refused | Is the server running on that host? | QPSQL: Unable to connect"},
        LineCase{"LeadingCarriageReturnThenLineFeed", 404, "\r\nx\r\n",
                 "2026-12-12 05:34:16 ; KOR-404 ; GSM1 ; /dev/ttyUSB0 ; Device Disconnected device not responding - x"},
        LineCase{"CodeWithoutText", 4300, "", "2026-12-12 05:34:16 ; KOR-4300 ; GSM1 ; /dev/ttyUSB0 ; "},
        LineCase{"CodeWithoutTextAndMessage", 4300, "OK", "2026-12-12 05:34:16 ; KOR-4300 ; GSM1 ; /dev/ttyUSB0 ;  - OK"},
        LineCase{"NegativeCode", -5, "", "2026-12-12 05:34:16 ; KOR--5 ; GSM1 ; /dev/ttyUSB0 ; "}),
    [](const testing::TestParamInfo<LineCase> &info) { return std::string(info.param.name); });

TEST(LogLineFormat, EngineEventNamesTheServiceThread)
{
    // kEngineLogPortName prints as "Service Thread" in place of a device path.
    const auto event = NewEvent(201, "", "PC Vantrel", kEngineLogPortName);
    EXPECT_EQ(TVLogFile::FormatLine(*event), "2026-12-12 05:34:16 ; KOR-201 ; PC Vantrel ; Service Thread ; Corvane Starting");
}

// Caps the size of files this process writes, standing in for a full disk:
// write() takes what fits and then fails. SIGXFSZ is ignored meanwhile so
// the failure comes back as an error instead of ending the process.
class ScopedFileSizeLimit {
public:
    // The old limit and handler are saved before anything changes so the destructor can restore
    // both. Only the soft limit is lowered. m_active records whether setrlimit took effect so the
    // test can assert on it.
    explicit ScopedFileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        m_savedHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit capped = m_saved;
        capped.rlim_cur = bytes;
        m_active = setrlimit(RLIMIT_FSIZE, &capped) == 0;
    }
    ~ScopedFileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_savedHandler);
    }
    bool IsActive() const { return m_active; }

private:
    rlimit m_saved{};
    void (*m_savedHandler)(int) = SIG_DFL;
    bool m_active = false;
};

// Each test gets a fresh temporary folder, removed with the fixture, and m_path names a file not
// yet there.
class LogFileWrite : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath("QUELVO258_LOG.txt");
    }
    QTemporaryDir m_dir;
    QString m_path;
};

TEST_F(LogFileWrite, AppendsAfterTheExistingBytesWithoutRewritingThem)
{
    // A line in another encoding must survive untouched: the writer never
    // reads and re-encodes what is there.
    const QByteArray existing("old line\r\ncaf\xE9 ; latin-1\r\n");  // CR LF lines of an older build stay
    // The existing bytes hold a Latin-1 0xE9 and CR LF ends; they must come back byte for byte.
    // New lines end in LF alone.
    WriteAll(m_path, existing);

    TVItemList_GSMObject records;
    records.Add(NewEvent(404, "AT+CMGL=1"));
    records.Add(NewEvent(4300, ""));
    EXPECT_TRUE(TVGSMObjectContainer::WriteLogFile(records, gokLogEvent, m_path));
    // Written records are removed from the list, so it ends empty.
    EXPECT_EQ(records.GetCount(), 0);

    EXPECT_EQ(ReadAll(m_path),
              existing
                  + "2026-12-12 05:34:16 ; KOR-404 ; GSM1 ; /dev/ttyUSB0 ; Device Disconnected device not responding - "
                    "AT+CMGL=1\n"
                    "2026-12-12 05:34:16 ; KOR-4300 ; GSM1 ; /dev/ttyUSB0 ; \n");
}

TEST_F(LogFileWrite, CreatesAMissingFileAndWritesTextAsUtf8)
{
    TVItemList_GSMObject records;
    records.Add(NewEvent(4300, QString::fromUtf8("Ελλάδα €")));
    EXPECT_TRUE(TVGSMObjectContainer::WriteLogFile(records, gokLogEvent, m_path));
    EXPECT_EQ(ReadAll(m_path), QString::fromUtf8("2026-12-12 05:34:16 ; KOR-4300 ; GSM1 ; /dev/ttyUSB0 ;  - Ελλάδα €\n").toUtf8());
}

// A file whose last byte is not a line end gets a '\n' first, so the new line does not run into
// the old one.
TEST_F(LogFileWrite, LastLineWithoutItsEndGetsOneFirst)
{
    WriteAll(m_path, "edited by hand");
    TVItemList_GSMObject records;
    records.Add(NewEvent(4300, ""));
    EXPECT_TRUE(TVGSMObjectContainer::WriteLogFile(records, gokLogEvent, m_path));
    EXPECT_EQ(ReadAll(m_path), QByteArray("edited by hand\n2026-12-12 05:34:16 ; KOR-4300 ; GSM1 ; /dev/ttyUSB0 ; \n"));
}

// A file opening with the FF FE byte-order mark gets its new lines as 16-bit units too, with no
// second mark added.
TEST_F(LogFileWrite, Utf16FileStaysUtf16)
{
    QByteArray existing("\xFF\xFE", 2);
    const QString oldLine = QStringLiteral("old\r\n");
    existing.append(reinterpret_cast<const char *>(oldLine.utf16()), oldLine.size() * 2);
    WriteAll(m_path, existing);

    TVItemList_GSMObject records;
    records.Add(NewEvent(4300, "x"));
    EXPECT_TRUE(TVGSMObjectContainer::WriteLogFile(records, gokLogEvent, m_path));
    const QString line = QStringLiteral("2026-12-12 05:34:16 ; KOR-4300 ; GSM1 ; /dev/ttyUSB0 ;  - x\n");
    EXPECT_EQ(ReadAll(m_path), existing + QByteArray(reinterpret_cast<const char *>(line.utf16()), line.size() * 2));
}

TEST_F(LogFileWrite, NothingToWriteLeavesTheFileAlone)
{
    TVItemList_GSMObject records;
    // An empty list reports success and creates no file.
    EXPECT_TRUE(TVGSMObjectContainer::WriteLogFile(records, gokLogEvent, m_path));
    EXPECT_FALSE(QFile::exists(m_path));

    // Another kind asked for: every record is freed, no line is written.
    records.Add(NewEvent(404, "x"));
    records.Add(std::make_unique<TVGSMServerLogATCommand>());
    // Records of another kind and objects that are not log records are freed without a line. The
    // call still reports success, and the file is never created.
    EXPECT_TRUE(TVGSMObjectContainer::WriteLogFile(records, gokLogATCommand, m_path));
    EXPECT_EQ(records.GetCount(), 0);
    EXPECT_FALSE(QFile::exists(m_path));

    // Objects that are not log records have no line: freed, file untouched.
    records.Add(std::make_unique<TVGSMObject>());
    EXPECT_TRUE(TVGSMObjectContainer::WriteLogFile(records, gokLogEvent, m_path));
    EXPECT_EQ(records.GetCount(), 0);
    EXPECT_FALSE(QFile::exists(m_path));
}

TEST_F(LogFileWrite, EventsStayQueuedWhileTheFileCannotBeWritten)
{
    const QString path = m_dir.filePath("not-yet/log.txt");
    TVItemList_GSMObject records;
    records.Add(NewEvent(404, "first"));
    records.Add(std::make_unique<TVGSMObject>()); // no line: freed anyway
    records.Add(NewEvent(404, "second"));
    // The missing parent folder makes the write fail. Both events stay in their order, while the
    // plain TVGSMObject is dropped.
    EXPECT_FALSE(TVGSMObjectContainer::WriteLogFile(records, gokLogEvent, path));
    ASSERT_EQ(records.GetCount(), 2);
    EXPECT_EQ(static_cast<TVGSMServerLog *>(records.GetItem(0))->GetMessage(), "first");
    EXPECT_EQ(static_cast<TVGSMServerLog *>(records.GetItem(1))->GetMessage(), "second");

    ASSERT_TRUE(QDir(m_dir.path()).mkdir("not-yet"));
    // Once the folder exists, the same list writes both lines in order, each ending in LF with no
    // CR.
    EXPECT_TRUE(TVGSMObjectContainer::WriteLogFile(records, gokLogEvent, path));
    EXPECT_EQ(records.GetCount(), 0);
    const QByteArray written = ReadAll(path);
    EXPECT_LT(written.indexOf("first"), written.indexOf("second"));
    EXPECT_EQ(written.count("\n"), 2);
    EXPECT_FALSE(written.contains('\r'));
}

TEST_F(LogFileWrite, LineCutShortByAFullDiskIsTakenBackAndWrittenWholeLater)
{
    const QByteArray existing("old line\r\n");
    WriteAll(m_path, existing);
    TVItemList_GSMObject records;
    records.Add(NewEvent(404, QString(200, u'x')));
    {
        // Only 20 bytes beyond the old content fit, far less than a line carrying 200 x's. The
        // write fails, the file must be cut back to its old size, and the record stays queued. The
        // scope ends the cap before the checks and the second write.
        ScopedFileSizeLimit limit(static_cast<rlim_t>(existing.size() + 20));
        ASSERT_TRUE(limit.IsActive());
        QString error;
        EXPECT_FALSE(TVGSMObjectContainer::WriteLogFile(records, gokLogEvent, m_path, &error));
        EXPECT_FALSE(error.isEmpty()) << "the failure carries the system's reason";
    }
    EXPECT_EQ(ReadAll(m_path), existing) << "a fragment of the line stayed in the file";
    ASSERT_EQ(records.GetCount(), 1);

    EXPECT_TRUE(TVGSMObjectContainer::WriteLogFile(records, gokLogEvent, m_path));
    const QByteArray written = ReadAll(m_path);
    EXPECT_TRUE(written.startsWith(existing));
    // After the retry there is the old line's end plus one whole new line, so two '\n' in all, and
    // the event appears once.
    EXPECT_EQ(written.count("\n"), 2);
    EXPECT_EQ(written.count("KOR-404"), 1);
}

TEST_F(LogFileWrite, QueueKeepsUnwrittenEventsAheadOfNewerOnes)
{
    const QString path = m_dir.filePath("later/log.txt");
    TVLogEventQueue queue;
    queue.AddLogObject(NewEvent(404, "one"));
    // A failed write keeps the event in the queue.
    EXPECT_FALSE(queue.WriteTo(path));
    EXPECT_EQ(queue.GetCount(), 1);

    TVItemList_GSMObject more;
    more.Add(NewEvent(404, "two"));
    // AddLogObjects moves the records out of the given list, and they queue behind the unwritten
    // "one".
    queue.AddLogObjects(more);
    EXPECT_EQ(more.GetCount(), 0);

    ASSERT_TRUE(QDir(m_dir.path()).mkdir("later"));
    EXPECT_TRUE(queue.WriteTo(path));
    EXPECT_EQ(queue.GetCount(), 0);
    const QByteArray written = ReadAll(path);
    ASSERT_GE(written.indexOf("one"), 0);
    EXPECT_LT(written.indexOf("one"), written.indexOf("two"));
}

// The engine adds events while the writer thread drains the queue into the
// file: every event ends up in the file exactly once, in the order added.
TEST_F(LogFileWrite, QueueFilledWhileTheWriterWrites)
{
    constexpr int kEvents = 2000;
    TVLogEventQueue queue;
    std::atomic<bool> done{false};
    // The writer drains in a loop until done is set, then once more. Events added just before the
    // flag flips would otherwise stay in the queue.
    std::thread writer([&] {
        while (!done.load())
            queue.WriteTo(m_path);
        queue.WriteTo(m_path);
    });
    for (int i = 0; i < kEvents; ++i)
        queue.AddLogObject(NewEvent(4300, QString::number(i)));
    done = true;
    writer.join();

    const QList<QByteArray> lines = ReadAll(m_path).split('\n');
    // After 2000 lines each ending in '\n', split leaves an empty final part, giving 2001 parts.
    ASSERT_EQ(lines.size(), kEvents + 1); // the last split part is empty
    for (int i = 0; i < kEvents; ++i)
        ASSERT_TRUE(lines[i].endsWith(" - " + QByteArray::number(i))) << lines[i].toStdString();
}

// The log holds numbers and message texts: what the gateway makes for it is
// its owner's and group's only, whatever the umask lets others have; what
// was there before keeps its modes.
TEST(LogFileAccess, MadeFoldersAndFilesAreForOwnerAndGroupOnly)
{
    // Under umask 022, plain creation would give 0755 folders and 0644 files. Getting 0750 and
    // 0640 shows the appender sets the modes itself. The old umask is restored at the end.
    const mode_t umaskBefore = ::umask(022);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString own = dir.filePath(QStringLiteral("own"));
    ASSERT_TRUE(QDir().mkdir(own));
    ASSERT_EQ(::chmod(QFile::encodeName(own).constData(), 0755), 0);
    const QString folder = own + QStringLiteral("/var/log/quelvo");
    QString reason;
    // Each missing level, var, log and quelvo, is created under the existing own folder.
    EXPECT_TRUE(TVLogFileAppender::MakeFolder(folder, &reason)) << reason.toStdString();
    const QString file = folder + QStringLiteral("/quelvo.log");
    {
        TVLogFileAppender appender(file);
        ASSERT_TRUE(appender.Open()) << appender.GetErrorText().toStdString();
        EXPECT_TRUE(appender.AppendLine(QStringLiteral("a line")));
    }
    // Returns the permission bits, special bits included, or -1 when stat fails.
    const auto mode = [](const QString &path) {
        struct stat info {};
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
    };
    EXPECT_EQ(mode(own), 0755) << "there before: left as it was";
    EXPECT_EQ(mode(own + QStringLiteral("/var")), 0750);
    EXPECT_EQ(mode(own + QStringLiteral("/var/log")), 0750);
    EXPECT_EQ(mode(folder), 0750);
    EXPECT_EQ(mode(file), 0640);

    // An existing file keeps its mode; a second call finds the folder there.
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0644), 0);
    {
        TVLogFileAppender appender(file);
        ASSERT_TRUE(appender.Open());
    }
    EXPECT_EQ(mode(file), 0644);
    EXPECT_TRUE(TVLogFileAppender::MakeFolder(folder));

    // A file in the way is named.
    EXPECT_FALSE(TVLogFileAppender::MakeFolder(file + QStringLiteral("/sub"), &reason));
    EXPECT_EQ(reason, file + QStringLiteral(" is no folder"));
    ::umask(umaskBefore);
}

} // namespace
