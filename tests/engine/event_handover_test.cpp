// The hand-over of stored messages to the event tasks, through the marks the
// engine writes with each INBOX row: whatever comes (a burst of any size, a
// stop, a failure between the tasks' work and the clearing of its marks, a
// message the tasks cannot take, the database gone for a while), every
// stored message reaches the tasks exactly once.

#include "engine/gateway/corvanea.h"
#include "engine/tasks/eventtaskthread.h"
#include "fast_engine_options.h"
#include "owntcpports.h"
#include "polling.h"
#include "store/db/db_claim.h"
#include "store/db/db_connection_string.h"
#include "store/refusing_trigger.h"
#include "tasks/task_fixture.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <chrono>

namespace {

using std::chrono::milliseconds;

class EventHandoverTest : public TaskDatabaseTest {
protected:
    void SetUp() override
    {
        TaskDatabaseTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // SEEN numbers what the task saw in the order it saw it.
        Exec(IsPostgreSQL()
                 ? QStringLiteral("CREATE TABLE SEEN (NO bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY, TXT text, "
                                  "NUMBER text)")
                 : QStringLiteral("CREATE TABLE SEEN (NO INTEGER PRIMARY KEY AUTOINCREMENT, TXT TEXT, NUMBER TEXT)"));
    }

    // The journey's task: every message's text and sender into SEEN.
    void StoreSeeingTask()
    {
        TVCompositeTask task;
        task.SetTaskName(QStringLiteral("Seeing"));
        task.SetTaskMode(tmEvent);
        task.SetTaskEnabled(true);
        task.SetKeywordFilterType(kfNone);
        task.SetEnableDBTask(true);
        task.SetDBTaskSQLScript(
            QStringLiteral("INSERT INTO SEEN (TXT, NUMBER) VALUES (<#INBOXMESSAGE>, <#INBOXMOBILENUMBER>)"));
        StoreTask(task);
    }

    // Answers every message to its sender.
    void StoreReplyTask()
    {
        TVCompositeTask task;
        task.SetTaskName(QStringLiteral("Reply"));
        task.SetTaskMode(tmEvent);
        task.SetTaskEnabled(true);
        task.SetKeywordFilterType(kfNone);
        task.SetEnableSMSTask(true);
        task.SetReplyToSender(true);
        task.SetSMSMessagePlainText(QStringLiteral("Thanks"));
        StoreTask(task);
    }

    // Texts "m0" ... from senders +4917100000 ...; their INBOXIDs in order.
    QStringList StoreBurst(int count, int first = 0)
    {
        QStringList ids;
        for (int i = first; i < first + count; ++i)
            ids << StoreForEventTasks(QStringLiteral("+49171%1").arg(i, 5, 10, QLatin1Char('0')),
                                      QStringLiteral("m%1").arg(i));
        return ids;
    }

    // "text number" of every SEEN row, in the order the task saw them.
    QStringList Seen() { return Texts(QStringLiteral("SELECT TXT || ' ' || NUMBER FROM SEEN ORDER BY NO")); }

    static QStringList Expected(int count, int first = 0)
    {
        QStringList expected;
        for (int i = first; i < first + count; ++i)
            expected << QStringLiteral("m%1 +49171%2").arg(i).arg(i, 5, 10, QLatin1Char('0'));
        return expected;
    }

    TVEventTaskThread::Options Options(int batch = 50) const
    {
        TVEventTaskThread::Options options;
        options.passPeriod = milliseconds(10);
        options.batchPause = milliseconds(1);
        options.reconnectPeriod = milliseconds(100);
        options.limits.batch = batch;
        options.limits.attempts = 3;
        return options;
    }

    std::unique_ptr<TVEventTaskThread> StartThread(const TVEventTaskThread::Options &options)
    {
        return std::make_unique<TVEventTaskThread>(Settings(), [this](int code, const QString &message) {
            QMutexLocker lock(&m_logLock);
            m_log << QStringLiteral("KOR-%1 %2").arg(code).arg(message);
        }, options);
    }

    QStringList Log(const QString &part = {})
    {
        QMutexLocker lock(&m_logLock);
        return part.isEmpty() ? m_log : m_log.filter(part);
    }
    std::string LogText() { return Log().join(QLatin1Char('\n')).toStdString(); }

    // PostgreSQL: every session of this process but the test's own ends,
    // as when the server drops them.
    void TerminateOwnSessions()
    {
        const auto params = ParseDBConnectionString(ConnectionString()).params;
        ASSERT_TRUE(params.has_value());
        for (const int port : OwnTcpClientPorts(params->port > 0 ? params->port : 5432))
            Exec(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE client_port=? AND "
                                "pid<>pg_backend_pid()"),
                 {port});
    }

    static constexpr milliseconds kLimit{60000};
    QMutex m_logLock;
    QStringList m_log;
};

// Far more messages than a pass takes, stored before the thread starts and
// while it works: each reaches the task once, in the order they were stored.
TEST_P(EventHandoverTest, ABurstBeyondAnyBoundReachesTheTaskOnceEachInTheOrderStored)
{
    StoreSeeingTask();
    StoreBurst(1200);
    auto thread = StartThread(Options(50));
    StoreBurst(300, 1200);
    ASSERT_TRUE(PollUntil([&] { return Count(QStringLiteral("SEEN")) >= 1500 && Marked() == 0; }, kLimit))
        << Count(QStringLiteral("SEEN")) << " seen, " << Marked() << " waiting";
    thread.reset();
    EXPECT_EQ(Seen().join(QLatin1Char(' ')), Expected(1500).join(QLatin1Char(' ')));
    EXPECT_EQ(Count(QStringLiteral("TASKLOG")), 1500);
    EXPECT_TRUE(Log().isEmpty()) << LogText();
}

// The thread is stopped with most of the messages still waiting; a new one
// (the restarted daemon's) takes them up, and what the first did stays done.
TEST_P(EventHandoverTest, AStopWithWorkWaitingIsTakenUpByTheNextStart)
{
    StoreSeeingTask();
    StoreBurst(600);
    TVEventTaskThread::Options slow = Options(40);
    slow.passPeriod = milliseconds(500);
    slow.batchPause = milliseconds(500);
    auto first = StartThread(slow);
    ASSERT_TRUE(PollUntil([&] { return Count(QStringLiteral("SEEN")) >= 40; }, kLimit));
    first.reset();
    const int seen = Count(QStringLiteral("SEEN"));
    EXPECT_GT(Marked(), 0) << "stopped while behind";
    EXPECT_EQ(seen + Marked(), 600) << "nothing lost and nothing done twice at the stop";

    auto second = StartThread(Options(50));
    ASSERT_TRUE(PollUntil([&] { return Marked() == 0 && Count(QStringLiteral("SEEN")) >= 600; }, kLimit))
        << Count(QStringLiteral("SEEN")) << " seen, " << Marked() << " waiting";
    second.reset();
    EXPECT_EQ(Seen().join(QLatin1Char(' ')), Expected(600).join(QLatin1Char(' ')));
}

// The tasks did their work but the marks could not be cleared (as when the
// program is killed between the two): the work goes back with the failed
// transaction, however often it is tried, and nothing is given up for a
// failure that hits every message. Once the database takes the clearing
// again, every message is acted on exactly once.
TEST_P(EventHandoverTest, WorkWhoseMarksCannotBeClearedIsNeitherKeptNorSkipped)
{
    StoreSeeingTask();
    StoreBurst(30);
    InstallRefusal(Db(), IsPostgreSQL(), QStringLiteral("EVENTTASKQUEUE"), QStringLiteral("DELETE"));
    auto thread = StartThread(Options(10));
    // Past the point where a message that fails alone would be given up.
    ASSERT_TRUE(PollUntil([&] { return !Log(QStringLiteral("it waits, and is given up")).isEmpty(); }, kLimit))
        << LogText();
    ASSERT_TRUE(PollUntil([&] { return Log(QStringLiteral("Event tasks cannot act")).size() >= 1; }, kLimit));
    EXPECT_EQ(Count(QStringLiteral("SEEN")), 0);
    EXPECT_EQ(Count(QStringLiteral("TASKLOG")), 0);
    EXPECT_EQ(Marked(), 30);

    RemoveRefusal(Db(), IsPostgreSQL(), QStringLiteral("EVENTTASKQUEUE"), QStringLiteral("DELETE"));
    ASSERT_TRUE(PollUntil([&] { return Marked() == 0 && Count(QStringLiteral("SEEN")) >= 30; }, kLimit)) << LogText();
    thread.reset();
    EXPECT_EQ(Seen().join(QLatin1Char(' ')), Expected(30).join(QLatin1Char(' ')));
    EXPECT_EQ(Count(QStringLiteral("TASKLOG")), 30);
    EXPECT_TRUE(Log(QStringLiteral("gave up")).isEmpty()) << LogText();
    EXPECT_EQ(Log(QStringLiteral("Event tasks act on the received messages again")).size(), 1) << LogText();
    EXPECT_EQ(Log(QStringLiteral("Event tasks cannot act")).size(), 1) << "one line for a lasting cause: " << LogText();
}

// One message whose work the database refuses every time: the messages
// around it go through once each, and it is given up with a line that
// names it, after a few tries, with nothing of its work kept.
TEST_P(EventHandoverTest, AMessageTheTasksCannotTakeIsGivenUpWithALineAndTheOthersGoOn)
{
    StoreReplyTask();
    const QStringList ids = StoreBurst(30);
    const QString poison = ids.at(12);
    InstallRefusal(Db(), IsPostgreSQL(), QStringLiteral("TASKLOG"), QStringLiteral("INSERT"),
                   QStringLiteral("NEW.INPUTINBOXID = '%1'").arg(poison));
    auto thread = StartThread(Options(8));
    ASSERT_TRUE(PollUntil([&] { return Marked() == 0; }, kLimit)) << LogText();
    thread.reset();

    EXPECT_EQ(Count(QStringLiteral("TASKLOG")), 29);
    EXPECT_EQ(Count(QStringLiteral("TASKLOG"), QStringLiteral("INPUTINBOXID=?"), {poison}), 0);
    EXPECT_EQ(Count(QStringLiteral("OUTBOXRECIPIENT")), 29);
    EXPECT_EQ(Count(QStringLiteral("OUTBOXRECIPIENT"), QStringLiteral("RECIPIENT='+4917100012'")), 0)
        << "nothing of the given-up message's work is kept";
    EXPECT_EQ(Count(QStringLiteral("(SELECT RECIPIENT FROM OUTBOXRECIPIENT GROUP BY RECIPIENT HAVING COUNT(*) > 1) D")), 0)
        << "no reply twice";
    const QStringList gaveUp = Log(QStringLiteral("gave up"));
    ASSERT_EQ(gaveUp.size(), 1) << LogText();
    EXPECT_TRUE(gaveUp.first().startsWith(QStringLiteral("KOR-205 "))) << LogText();
    EXPECT_TRUE(gaveUp.first().contains(poison)) << LogText();
    EXPECT_TRUE(gaveUp.first().contains(QStringLiteral("+4917100012"))) << LogText();
    EXPECT_TRUE(gaveUp.first().contains(QStringLiteral("refused by test"))) << LogText();
}

// A message whose work the database takes only once the next message's
// work is there (a cause that cleared while the next one went through
// looks the same): it is not given up; each message is acted on once.
TEST_P(EventHandoverTest, AMessageThatGoesThroughAfterTheNextOneIsNotGivenUp)
{
    StoreReplyTask();
    const QStringList ids = StoreBurst(30);
    const QString waiting = ids.at(12);
    const QString next = ids.at(13);
    if (IsPostgreSQL()) {
        Exec(QStringLiteral("CREATE FUNCTION refuse_before_next() RETURNS trigger AS $$ BEGIN "
                            "IF NEW.INPUTINBOXID = '%1' AND NOT EXISTS (SELECT 1 FROM TASKLOG WHERE INPUTINBOXID = '%2') "
                            "THEN RAISE EXCEPTION 'refused by test'; END IF; RETURN NEW; END $$ LANGUAGE plpgsql")
                 .arg(waiting, next));
        Exec(QStringLiteral("CREATE TRIGGER refuse_before_next BEFORE INSERT ON TASKLOG FOR EACH ROW "
                            "EXECUTE FUNCTION refuse_before_next()"));
    } else {
        Exec(QStringLiteral("CREATE TRIGGER refuse_before_next BEFORE INSERT ON TASKLOG WHEN NEW.INPUTINBOXID = '%1' "
                            "AND NOT EXISTS (SELECT 1 FROM TASKLOG WHERE INPUTINBOXID = '%2') "
                            "BEGIN SELECT RAISE(ABORT, 'refused by test'); END")
                 .arg(waiting, next));
    }
    auto thread = StartThread(Options(8));
    ASSERT_TRUE(PollUntil([&] { return Marked() == 0; }, kLimit)) << LogText();
    thread.reset();

    EXPECT_TRUE(Log(QStringLiteral("gave up")).isEmpty()) << LogText();
    EXPECT_EQ(Count(QStringLiteral("TASKLOG")), 30);
    EXPECT_EQ(Count(QStringLiteral("TASKLOG"), QStringLiteral("INPUTINBOXID=?"), {waiting}), 1);
    EXPECT_EQ(Count(QStringLiteral("OUTBOXRECIPIENT")), 30);
    EXPECT_EQ(Count(QStringLiteral("(SELECT RECIPIENT FROM OUTBOXRECIPIENT GROUP BY RECIPIENT HAVING COUNT(*) > 1) D")), 0)
        << "no reply twice";
}

// The database is away for a while (the queue cannot be read; on
// PostgreSQL the thread's session is also cut): the messages wait, and are
// acted on once each when it is back.
TEST_P(EventHandoverTest, MessagesStoredBeforeAnOutageAreActedOnOnceAfterIt)
{
    StoreSeeingTask();
    StoreBurst(50);
    Exec(QStringLiteral("ALTER TABLE EVENTTASKQUEUE RENAME TO EVENTTASKQUEUE_AWAY"));
    auto thread = StartThread(Options(20));
    ASSERT_TRUE(PollUntil([&] { return !Log(QStringLiteral("Event tasks cannot act")).isEmpty(); }, kLimit))
        << LogText();
    if (IsPostgreSQL())
        TerminateOwnSessions();
    EXPECT_EQ(Count(QStringLiteral("SEEN")), 0);
    Exec(QStringLiteral("ALTER TABLE EVENTTASKQUEUE_AWAY RENAME TO EVENTTASKQUEUE"));
    ASSERT_TRUE(PollUntil([&] { return Marked() == 0 && Count(QStringLiteral("SEEN")) >= 50; }, kLimit)) << LogText();
    StoreBurst(10, 50);
    ASSERT_TRUE(PollUntil([&] { return Marked() == 0 && Count(QStringLiteral("SEEN")) >= 60; }, kLimit)) << LogText();
    thread.reset();
    EXPECT_EQ(Seen().join(QLatin1Char(' ')), Expected(60).join(QLatin1Char(' ')));
    EXPECT_EQ(Log(QStringLiteral("Event tasks act on the received messages again")).size(), 1) << LogText();
}

// An engine refused the database because another engine holds it is a
// second engine: its event tasks act on none of the first one's received
// messages, and take them up only once the database is this engine's.
TEST_P(EventHandoverTest, TheEventTasksOfAnEngineRefusedTheDatabaseWaitUntilItIsItsOwn)
{
    StoreSeeingTask();
    StoreBurst(3);
    TVDBClaim other;
    TVDBError error;
    ASSERT_TRUE(other.Take(Db(), QStringLiteral("the other engine"), error)) << error.text.toStdString();

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString logFile = folder.filePath(QStringLiteral("engine.log"));
    auto settings = std::make_unique<TVProgramSettings_Vantrel20>();
    settings->GetServerSettings().GetDBConnectionSettings().SetConnectionString(ConnectionString());
    settings->GetServerSettings().SetLogFileName(logFile);
    const auto engineLog = [&] {
        QFile file(logFile);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    TVGSMObjectContainer owner;
    auto engine = std::make_unique<TVCorvaneA>(&owner, std::move(settings), FastEngineOptions());
    const QString refusal = QStringLiteral("in use by another engine (the other engine");
    ASSERT_TRUE(PollUntil([&] { return engineLog().contains(refusal); }, kLimit)) << engineLog().toStdString();
    EXPECT_EQ(Count(QStringLiteral("SEEN")), 0) << "the refused engine's event tasks acted";
    EXPECT_EQ(Marked(), 3);

    other.Release();
    ASSERT_TRUE(PollUntil([&] { return Marked() == 0 && Count(QStringLiteral("SEEN")) >= 3; }, kLimit))
        << engineLog().toStdString();
    engine.reset();
    EXPECT_EQ(Seen(), Expected(3));
}

QUELVO_DATABASE_SUITE(EventHandoverTest);

}  // namespace
