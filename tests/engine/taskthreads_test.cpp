/*
 * Tests the event task thread, the interval task thread and the TVTaskThreads manager against the
 * database fixture. Tasks are stored whose SQL part writes into NOTE, so the tests see which tasks
 * ran and for what. Interval threads read time from a manual clock that the test advances, and log
 * lines come from task threads, so they go into a list behind a mutex. The threads run on their
 * own, so each test waits for their effects with PollUntil instead of sleeping fixed times.
 */
#include "core/event_codes.h"
#include "core/manual_clock.h"
#include "engine/tasks/eventtaskthread.h"
#include "engine/tasks/intervaltaskthread.h"
#include "engine/tasks/taskthreads.h"
#include "failing_clock.h"
#include "polling.h"
#include "tasks/task_fixture.h"

#include <gtest/gtest.h>

#include <QMutex>
#include <QMutexLocker>

#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace {

using std::chrono::milliseconds;

class TaskThreadsTest : public NoteTableTest {
protected:
    // An event task whose SQL part notes every message it sees.
    void StoreNotingEventTask(const QString &name, const QString &script, int mode = tmEvent)
    {
        // Only the database part is enabled and kfNone is set as the keyword filter. The SQL notes
        // are what the tests count.
        TVCompositeTask task;
        task.SetTaskName(name);
        task.SetTaskMode(mode);
        task.SetTaskEnabled(true);
        task.SetKeywordFilterType(kfNone);
        task.SetEnableDBTask(true);
        task.SetDBTaskSQLScript(script);
        StoreTask(task);
    }

    // A timer task due at the manual clock's now (or later), noting each run.
    QString StoreTimerTask(const QString &name, int mode, bool enabled = true, int dueInSeconds = 0)
    {
        TVCompositeTask task;
        task.SetTaskName(name);
        task.SetTaskMode(mode);
        task.SetTaskEnabled(enabled);
        // Interval 1.0 with cycle tolerance 10. The interval test advances the clock 24 hours
        // between runs.
        task.SetInterval(1.0);
        task.SetCycleTolerance(10);
        // With dueInSeconds 0 the task is due as soon as its thread looks; 3600 keeps it waiting
        // for the whole test.
        task.SetNextExecCycle(m_clock.WallNow().addSecs(dueInSeconds));
        task.SetEnableDBTask(true);
        // The note is the task's name, so Notes() shows which timer task ran.
        task.SetDBTaskSQLScript(QStringLiteral("<#SQL>INSERT INTO NOTE VALUES ('%1', 1)</#SQL>").arg(name));
        StoreTask(task);
        // The ID is what thread constructors and the TASKID queries take.
        return task.GetID();
    }

    void PostReceived(const QString &sender, const QString &text) { StoreForEventTasks(sender, text); }

    // The log lines of the threads (code 205), in order.
    TVEngineLog LogSink()
    {
        // Called from the task threads, so each append is locked. The "KOR-<code>" prefix lets
        // tests filter lines such as "KOR-205 Event tasks cannot act".
        return [this](int code, const QString &message) {
            QMutexLocker lock(&m_logLock);
            m_log << QStringLiteral("KOR-%1 %2").arg(code).arg(message);
        };
    }
    QStringList Log()
    {
        // Returns a copy taken under the lock, so callers may filter it while threads keep
        // logging.
        QMutexLocker lock(&m_logLock);
        return m_log;
    }

    TVEventTaskThread::Options FastEventOptions() const
    {
        TVEventTaskThread::Options options;
        // Short periods keep each pass and each reconnect attempt within the tests' polling.
        options.passPeriod = milliseconds(10);
        options.reconnectPeriod = milliseconds(100);
        return options;
    }

    TVIntervalTaskThread::Options FastIntervalOptions()
    {
        TVIntervalTaskThread::Options options;
        // Interval threads take the fixture's manual clock, so Advance makes tasks due without
        // real waiting.
        options.clock = &m_clock;
        return options;
    }

    // A fixed start time makes every due time computed from WallNow() the same on each run.
    TVManualClock m_clock{QDateTime(QDate(2026, 3, 2), QTime(10, 0))};
    QMutex m_logLock;
    QStringList m_log;
};

TEST_P(TaskThreadsTest, EveryEventTaskSeesTheWholeBatchEvenAfterOneFails)
{
    // This script targets a table that does not exist, so its SQL fails for every message.
    StoreNotingEventTask(QStringLiteral("A broken"), QStringLiteral("<#SQL>INSERT INTO NOWHERE VALUES (1)</#SQL>"));
    StoreNotingEventTask(QStringLiteral("B notes"), QStringLiteral("<#SQL>INSERT INTO NOTE VALUES ('B <#INBOXMESSAGE>', 1)</#SQL>"));
    StoreNotingEventTask(QStringLiteral("C notes once"),
                         QStringLiteral("<#SQL>INSERT INTO NOTE VALUES ('C <#INBOXMESSAGE>', 2)</#SQL>"), tmEventExecuteOnce);
    // Enabled, but with neither part on: not an event task.
    TVCompositeTask idle;
    // Enabled, but with no SQL part set, so it must neither run nor stop the others.
    idle.SetTaskName(QStringLiteral("D idle"));
    idle.SetTaskMode(tmEvent);
    idle.SetTaskEnabled(true);
    StoreTask(idle);
    for (const char *text : {"one", "two", "three"})
        PostReceived(QStringLiteral("+4917011"), QString::fromLatin1(text));

    // The thread starts only after the three messages are stored, so it takes them as one batch.
    TVEventTaskThread thread(Settings(), LogSink(), FastEventOptions());
    const QString brokenLine = QStringLiteral("Event task \"A broken\": the SQL action failed");
    // The line follows the batch's commit, which clears the marks.
    ASSERT_TRUE(PollUntil([&] {
        // All three must hold at once. Six notes alone could show before the commit that clears
        // the marks and logs the line.
        return Count(QStringLiteral("NOTE")) == 6 && Marked() == 0 && !Log().filter(brokenLine).isEmpty();
    })) << Log().join('\n').toStdString();
    // The expected notes are listed alphabetically, not in posting order. C, though run-once,
    // notes all three messages of the batch.
    EXPECT_EQ(Notes(), (QStringList{"B one", "B three", "B two", "C one", "C three", "C two"}));
    // The broken task's script failed for each message: one line says so.
    EXPECT_EQ(Log().filter(brokenLine).size(), 1)
        << Log().join('\n').toStdString();
}

// Five messages come while no event task is enabled; then an auto reply is
// added. It answers what comes from then on, not the five.
TEST_P(TaskThreadsTest, MessagesReceivedWhileNoEventTaskIsEnabledAreNotActedOnLater)
{
    // The thread is running before any event task exists, so each message arrives while no task is
    // enabled.
    TVEventTaskThread thread(Settings(), LogSink(), FastEventOptions());
    for (int i = 1; i <= 5; ++i)
        PostReceived(QStringLiteral("+491701%1").arg(i), QStringLiteral("early %1").arg(i));
    // Checked right after posting, before any task is stored.
    EXPECT_EQ(Marked(), 0) << "nothing is kept for a task enabled later";
    StoreNotingEventTask(QStringLiteral("Late"), QStringLiteral("<#SQL>INSERT INTO NOTE VALUES ('<#INBOXMESSAGE>', 1)</#SQL>"));
    PostReceived(QStringLiteral("+4917020"), QStringLiteral("after"));
    // Only the message posted after the task was stored may be noted.
    ASSERT_TRUE(PollUntil([&] { return Count(QStringLiteral("NOTE")) >= 1; }));
    EXPECT_EQ(Notes(), QStringList{"after"});
    EXPECT_EQ(Count(QStringLiteral("INBOX")), 6) << "stored all the same";
}

// A task table that cannot be read is not an empty one: the messages wait.
TEST_P(TaskThreadsTest, MessagesWaitWhileTheTasksCannotBeRead)
{
    StoreNotingEventTask(QStringLiteral("Notes"), QStringLiteral("<#SQL>INSERT INTO NOTE VALUES ('<#INBOXMESSAGE>', 1)</#SQL>"));
    // With this table renamed, reading the tasks fails, and the test checks that the thread treats
    // this as an error, not as no tasks.
    Exec(QStringLiteral("ALTER TABLE TASKSENDERFILTER RENAME TO TASKSENDERFILTER_GONE"));
    TVEventTaskThread thread(Settings(), LogSink(), FastEventOptions());
    PostReceived(QStringLiteral("+4917011"), QStringLiteral("kept"));
    ASSERT_TRUE(PollUntil([&] { return !Log().filter(QStringLiteral("KOR-205 Event tasks cannot act")).isEmpty(); }))
        << Log().join('\n').toStdString();
    // The message stays marked and nothing is noted while the tasks cannot be read.
    EXPECT_EQ(Marked(), 1);
    EXPECT_EQ(Count(QStringLiteral("NOTE")), 0);
    // Restoring the table lets the waiting message be handled on a later pass without being posted
    // again.
    Exec(QStringLiteral("ALTER TABLE TASKSENDERFILTER_GONE RENAME TO TASKSENDERFILTER"));
    ASSERT_TRUE(PollUntil([&] { return Count(QStringLiteral("NOTE")) == 1; }));
    EXPECT_EQ(Notes(), QStringList{"kept"});
    EXPECT_TRUE(PollUntil([&] { return !Log().filter(QStringLiteral("KOR-205 Event tasks act on the received messages again")).isEmpty(); }))
        << Log().join('\n').toStdString();
    // The marks clear once the message has been handled.
    EXPECT_EQ(Marked(), 0);
}

TEST_P(TaskThreadsTest, AScheduledTaskRunsOnceAndItsThreadFinishes)
{
    // Due now, so the thread runs it at once, then sets TASKENABLED to 0 and ends.
    const QString id = StoreTimerTask(QStringLiteral("Once"), tmScheduled);
    TVIntervalTaskThread thread(id, Settings(), FastIntervalOptions());
    ASSERT_TRUE(PollUntil([&] { return thread.IsFinished(); }));
    EXPECT_EQ(Notes(), QStringList{"Once"});
    EXPECT_EQ(Scalar(QStringLiteral("SELECT TASKENABLED FROM TASK WHERE TASKID=?"), {id}).toInt(), 0);
    EXPECT_EQ(thread.GetTaskKey(), id);
}

TEST_P(TaskThreadsTest, AnIntervalTaskRunsOnItsScheduleAndADeletedOneFinishes)
{
    const QString id = StoreTimerTask(QStringLiteral("Daily"), tmInterval);
    // The first run happens at once because the task is due at the clock's start.
    TVIntervalTaskThread thread(id, Settings(), FastIntervalOptions());
    ASSERT_TRUE(PollUntil([&] { return Count(QStringLiteral("NOTE")) == 1; }));
    // One 24-hour step makes exactly one more run due.
    m_clock.Advance(std::chrono::hours(24));
    ASSERT_TRUE(PollUntil([&] { return Count(QStringLiteral("NOTE")) == 2; }));
    EXPECT_FALSE(thread.IsFinished());

    // Deleted, then made due again: the thread finds no task, ends, and runs nothing more.
    Exec(QStringLiteral("DELETE FROM TASK WHERE TASKID=?"), {id});
    m_clock.Advance(std::chrono::hours(24));
    ASSERT_TRUE(PollUntil([&] { return thread.IsFinished(); }));
    EXPECT_EQ(Count(QStringLiteral("NOTE")), 2);
}

// A timer task whose thread breaks off every time (here its clock cannot
// be read) is started again at every synchronisation: the engine's log has
// one line for it, and one more when a due run goes through.
TEST_P(TaskThreadsTest, ATimerTaskThatBreaksOffEveryTimeIsLoggedOnceAndOnceMoreWhenItRuns)
{
    const QString id = StoreTimerTask(QStringLiteral("Daily"), tmInterval);
    // Wraps the manual clock. While failing is set, every read fails and counts in failures.
    TVFailingClock clock(m_clock);
    TVTaskThreads::Options options;
    options.eventTasks = FastEventOptions();
    options.intervalTasks.clock = &clock;
    std::mutex linesLock;
    std::vector<std::pair<EventCode, QString>> lines;
    const auto linesSeen = [&] {
        std::lock_guard lock(linesLock);
        return lines;
    };
    // Lines are stored as code and text under their own mutex, since the sink is called from task
    // threads.
    TVTaskThreads threads(Settings(), options, [&](EventCode code, const QString &message) {
        std::lock_guard lock(linesLock);
        lines.emplace_back(code, message);
    });
    // Each synchronisation replaces the thread that broke off.
    ASSERT_TRUE(PollUntil([&] {
        EXPECT_TRUE(threads.SynchroniseIntervalTasks(Db()));
        return clock.failures.load() >= 5;
    }));
    ASSERT_EQ(linesSeen().size(), 1u);
    EXPECT_EQ(linesSeen()[0].first, kEventTaskThreadFailed);
    EXPECT_EQ(linesSeen()[0].second.toStdString(),
              QStringLiteral("Timer task %1 broke off, its thread is started again at the next synchronisation: "
                             "the clock cannot be read")
                  .arg(id)
                  .toStdString());

    // Once the clock works, the task, which was due from the start, runs on the next restarted
    // thread.
    clock.failing = false;
    ASSERT_TRUE(PollUntil([&] {
        EXPECT_TRUE(threads.SynchroniseIntervalTasks(Db()));
        return linesSeen().size() >= 2;
    }));
    EXPECT_EQ(Count(QStringLiteral("NOTE")), 1) << "it ran";
    const auto all = linesSeen();
    ASSERT_EQ(all.size(), 2u);
    // The line that the task runs again carries the same event code as the failure line.
    EXPECT_EQ(all[1].first, kEventTaskThreadFailed);
    EXPECT_TRUE(all[1].second.startsWith(QStringLiteral("Timer task %1 runs through again (after ").arg(id)))
        << all[1].second.toStdString();
    threads.StopIntervalTasks();
}

TEST_P(TaskThreadsTest, SynchronisationFollowsTheEnabledTimerTasks)
{
    // Not due for an hour: their threads only wait.
    const QString daily = StoreTimerTask(QStringLiteral("Daily"), tmInterval, true, 3600);
    const QString off = StoreTimerTask(QStringLiteral("Off"), tmInterval, false, 3600);
    StoreNotingEventTask(QStringLiteral("Event"), QStringLiteral("<#SQL>SELECT 1</#SQL>"));
    TVTaskThreads::Options options;
    options.eventTasks = FastEventOptions();
    options.intervalTasks = FastIntervalOptions();
    TVTaskThreads threads(Settings(), options, LogSink());
    // The event side runs from construction. Synchronisation below concerns only timer tasks.
    EXPECT_TRUE(threads.RunsEventTasks());

    ASSERT_TRUE(threads.SynchroniseIntervalTasks(Db()));
    // Only the enabled timer task gets a thread: the disabled one and the event task do not.
    EXPECT_EQ(threads.GetRunningTaskIds(), QStringList{daily});

    // Run once: it runs, switches itself off, and its finished thread goes.
    const QString once = StoreTimerTask(QStringLiteral("Once"), tmScheduled);
    ASSERT_TRUE(threads.SynchroniseIntervalTasks(Db()));
    // Listed in the order daily, once.
    EXPECT_EQ(threads.GetRunningTaskIds(), (QStringList{daily, once}));
    // Both conditions are awaited because the task disables itself only after it runs.
    ASSERT_TRUE(PollUntil([&] {
        return Notes().contains(QStringLiteral("Once")) &&
               Scalar(QStringLiteral("SELECT TASKENABLED FROM TASK WHERE TASKID=?"), {once}).toInt() == 0;
    }));
    // Switched on again before the synchronisation: the finished thread is
    // replaced by a new one in the same synchronisation.
    Exec(QStringLiteral("UPDATE TASK SET TASKENABLED=1 WHERE TASKID=?"), {once});
    // The old thread has finished but the task is enabled again, so this one synchronisation
    // starts a new thread for the same ID.
    ASSERT_TRUE(threads.SynchroniseIntervalTasks(Db()));
    EXPECT_EQ(threads.GetRunningTaskIds(), (QStringList{daily, once}));
    // Disabling the task removes its thread at the next synchronisation.
    Exec(QStringLiteral("UPDATE TASK SET TASKENABLED=0 WHERE TASKID=?"), {once});
    ASSERT_TRUE(threads.SynchroniseIntervalTasks(Db()));
    EXPECT_EQ(threads.GetRunningTaskIds(), QStringList{daily});

    // A disabled task loses its thread and a newly enabled one gains one, both in the same
    // synchronisation.
    Exec(QStringLiteral("UPDATE TASK SET TASKENABLED=0 WHERE TASKID=?"), {daily});
    Exec(QStringLiteral("UPDATE TASK SET TASKENABLED=1 WHERE TASKID=?"), {off});
    ASSERT_TRUE(threads.SynchroniseIntervalTasks(Db()));
    EXPECT_EQ(threads.GetRunningTaskIds(), QStringList{off});

    // Stopping the timer threads leaves no running IDs. The event thread is stopped separately.
    threads.StopIntervalTasks();
    EXPECT_TRUE(threads.GetRunningTaskIds().isEmpty());
    threads.StopEventTasks();
    EXPECT_FALSE(threads.RunsEventTasks());
}

// The TEST_P cases above run only when this macro instantiates the suite.
QUELVO_DATABASE_SUITE(TaskThreadsTest);

}  // namespace
