// The runner as the engine's task threads drive it: timer tasks pass by
// pass in simulated time, event tasks over a batch of stored messages.

#include "task_fixture.h"

#include "core/manual_clock.h"
#include "core/scoped_time_zone.h"
#include "tasks/db/dbitemlist_tasklog.h"
#include "tasks/interval_task.h"
#include "tasks/task_log.h"

#include <QMutex>
#include <QMutexLocker>

#include <thread>

namespace {

// The fixed day every At() time falls on. Tests that need another day derive it from this one with
// addDays, so the schedule arithmetic stays relative to it.
const QDate kDay(2026, 3, 2);

// Builds a local date-time on kDay. The seconds default to zero, so At(10, 0) is exactly the cycle
// time HourlyTask is due at.
QDateTime At(int hour, int minute, int second = 0)
{
    return QDateTime(kDay, QTime(hour, minute, second));
}

// Drives TVIntervalTask_CompositeTask directly against the test database. Tasks are stored first,
// then a runner loads one by ID. m_clock stands in for time, so passes can be stepped through
// minutes or days without waiting.
class RunnerTest : public NoteTableTest {
protected:
    // An hourly task due at 10:00 with both parts on.
    std::unique_ptr<TVCompositeTask> HourlyTask(int mode = tmInterval)
    {
        auto task = std::make_unique<TVCompositeTask>();
        task->SetTaskName("Hourly");
        task->SetTaskMode(mode);
        task->SetTaskEnabled(true);
        // The interval is counted in days. 1/24 of a day is one hour, so after the 10:00 cycle the
        // next one is 11:00, as the first test reads back.
        task->SetInterval(1.0 / 24);
        // The tolerance is a percentage of the interval, as the one-shot test's comment reads it.
        // 20 % of an hour is 12 minutes, so a check at 12:30 for the 10:00 cycle is well past it.
        task->SetCycleTolerance(20);
        task->SetNextExecCycle(At(10, 0));
        task->SetEnableDBTask(true);
        // One SQL block, so the script splits into the single INSERT. Each run of the database
        // part adds one NOTE row, which is how the tests count those runs.
        task->SetDBTaskSQLScript("<#SQL>INSERT INTO NOTE VALUES ('tick', 1)</#SQL>");
        task->SetEnableSMSTask(true);
        task->SetSMSMessagePlainText("Report");
        // One mobile-number recipient gives the send part someone to address. With none, the send
        // part fails, as the send tests show.
        task->GetRecipients().Add(Recipient(rtMobileNumber, "+4917099"));
        return task;
    }

    // A runner set up as an interval-task thread sets it up.
    std::unique_ptr<TVIntervalTask_CompositeTask> StartRunner(const QString &taskId)
    {
        auto runner = std::make_unique<TVIntervalTask_CompositeTask>();
        // The clock and connection settings go in before Load, which reads the task by ID. Load's
        // result is dropped here, so the tests check GetSchedule().GetEnabled() or GetLastError()
        // to see whether loading worked.
        runner->SetClock(m_clock);
        runner->SetDBConnectionSettings(Settings());
        runner->SetID(taskId);
        runner->Load();
        return runner;
    }

    // Passes every 10 ms for span, as the thread polls; the passes that ran.
    int Poll(TVIntervalTask_CompositeTask &runner, std::chrono::milliseconds span, bool *finished = nullptr)
    {
        int runs = 0;
        // Time moves only through Advance after each pass. A 3 s span is therefore 300 passes 10
        // ms apart from the current clock time. A pass that reports finished breaks out before the
        // clock moves, as a thread would exit.
        for (auto t = std::chrono::milliseconds(0); t < span; t += std::chrono::milliseconds(10)) {
            const TVIntervalTaskPass pass = runner.RunPass();
            runs += pass.ran ? 1 : 0;
            if (pass.finished) {
                // The flag is only ever set, never cleared. Callers pass one initialised to false,
                // so it stays false unless a pass finished.
                if (finished)
                    *finished = true;
                break;
            }
            m_clock.Advance(std::chrono::milliseconds(10));
        }
        return runs;
    }

    // Loads every TASKLOG row and sorts by task timestamp, so tests can index the runs in time
    // order whatever order LoadAll yields.
    std::vector<std::unique_ptr<TVTaskLog>> Logs()
    {
        TVDBItemList_TaskLog logs;
        logs.SetConnection(Db());
        TVItemList all;
        logs.LoadAll(all);
        std::vector<std::unique_ptr<TVTaskLog>> rows;
        while (all.GetCount() > 0)
            rows.emplace_back(static_cast<TVTaskLog *>(all.Remove(0).release()));
        std::sort(rows.begin(), rows.end(),
                  [](const auto &a, const auto &b) { return a->GetTaskTimestamp() < b->GetTaskTimestamp(); });
        return rows;
    }

    // One batch of stored messages through the enabled event tasks, as the
    // event-task thread runs it.
    void RunEventBatch(std::vector<std::unique_ptr<TGSMSInbox>> messages)
    {
        TVDBItemList_CompositeEventTask events;
        events.SetConnection(Db());
        TVItemList_CompositeTask tasks;
        // An ASSERT in a void helper returns only from the helper. The load error text is printed
        // so a failed load is visible.
        ASSERT_TRUE(events.LoadAll(tasks)) << events.GetLastError().text.toStdString();
        TVIntervalTask_CompositeTask runner;
        runner.SetClock(m_clock);
        runner.SetDBConnectionSettings(Settings());
        TVItemList_SMSInbox batch;
        for (auto &message : messages)
            batch.Add(std::move(message));
        // The whole batch moves into the runner's own message list before RunEventTasks, so every
        // task sees every message of the batch in one call.
        runner.GetMessages().MoveFrom(batch);
        // RunEventTasks empties the task list, as the event-batch test observes with a count of
        // zero.
        runner.RunEventTasks(tasks);
    }

    // Starts one second before HourlyTask's 10:00 cycle, so a poll of a few seconds crosses
    // exactly one due time.
    TVManualClock m_clock{At(9, 59, 59)};
};

TEST_P(RunnerTest, AnHourlyTaskRunsOnceAtItsTimeAndLogsTheRun)
{
    auto task = HourlyTask();
    StoreTask(*task);
    auto runner = StartRunner(task->GetID());
    // A failed Load shows as a disabled schedule; the runner's last error text explains why.
    ASSERT_TRUE(runner->GetSchedule().GetEnabled()) << runner->GetLastError().text.toStdString();

    // From 09:59:59 to 10:00:02: one run, at 10:00:00.
    EXPECT_EQ(Poll(*runner, std::chrono::seconds(3)), 1);
    // One NOTE row from the script and one outbox message from the send part mean both parts ran
    // once, not once per pass after 10:00.
    EXPECT_EQ(Count("NOTE"), 1);
    EXPECT_EQ(Count("OUTBOXMASTER"), 1);
    EXPECT_EQ(Scalar("SELECT NEXTEXECCYCLE FROM TASK").isNull(), false);
    auto stored = std::make_unique<TVCompositeTask>();
    stored->SetID(task->GetID());
    TVDBItemList_CompositeTask tasks;
    tasks.SetConnection(Db());
    ASSERT_TRUE(tasks.Load(stored.get()));
    // The next cycle is the run cycle plus one interval: 10:00 + 1/24 day = 11:00. The last cycle
    // is the due time itself.
    EXPECT_EQ(stored->GetNextExecCycle(), At(11, 0));
    EXPECT_EQ(stored->GetLastExecCycle(), At(10, 0));
    EXPECT_FALSE(stored->GetIsLastExecMissed());

    const auto logs = Logs();
    ASSERT_EQ(logs.size(), 1u);
    const TVTaskLog &log = *logs[0];
    EXPECT_EQ(log.GetTaskName(), "Hourly");
    EXPECT_EQ(log.GetTaskMode(), tmInterval);
    EXPECT_EQ(log.GetTaskTimestamp(), At(10, 0));
    EXPECT_TRUE(log.GetIsTaskIntervalExecuted());
    EXPECT_TRUE(log.GetIsExecSQLScriptExecuted());
    EXPECT_TRUE(log.GetIsExecSendSMSExecuted());
    // The log row links to the outbox message the send part stored, so a run can be traced to what
    // it sent.
    EXPECT_EQ(log.GetOutputOutboxID(), Scalar("SELECT OUTBOXID FROM OUTBOXMASTER").toString());
    EXPECT_EQ(log.GetExecSQLStart(), At(10, 0));
    EXPECT_EQ(log.GetExecSQLScript(), task->GetDBTaskSQLScript());
    // The task uses the server connection, so the log records the fixture's own connection string.
    EXPECT_EQ(log.GetExecSQLConnectionString(), ConnectionString());
}

TEST_P(RunnerTest, AfterAPauseTheMissedCycleIsLoggedOnceAndTheScheduleMovesOn)
{
    auto task = HourlyTask();
    StoreTask(*task);
    // The wall clock jumps to 12:30 before loading. That is two and a half hours past the 10:00
    // cycle and far beyond its 12-minute tolerance, so the cycle counts as missed instead of run.
    m_clock.SetWallTime(At(12, 30));
    auto runner = StartRunner(task->GetID());
    EXPECT_EQ(Poll(*runner, std::chrono::seconds(2)), 0);
    EXPECT_EQ(Count("NOTE"), 0);
    EXPECT_EQ(Count("OUTBOXMASTER"), 0);
    EXPECT_EQ(Scalar("SELECT ISLASTEXECMISSED FROM TASK").toInt(), 1);

    const auto logs = Logs();
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_FALSE(logs[0]->GetIsTaskIntervalExecuted());
    EXPECT_FALSE(logs[0]->GetIsExecSQLScriptExecuted());
    // The missed row still records that the script part was enabled. Its start time stays invalid
    // because the script never began.
    EXPECT_TRUE(logs[0]->GetEnabledExecSQLScript());
    EXPECT_EQ(logs[0]->GetExecSQLStart(), QDateTime());
    // The missed row is stamped with the time the miss was noticed, 12:30, not with the 10:00
    // cycle.
    EXPECT_EQ(logs[0]->GetTaskTimestamp(), At(12, 30));
    EXPECT_EQ(logs[0]->GetExecSQLScript(), task->GetDBTaskSQLScript());
    TVDBItemList_TaskLog display;
    display.SetConnection(Db());
    // DisplayText renders row 0's interval flag; for a missed cycle it reads as a timeout.
    EXPECT_EQ(display.DisplayText("ISTASKINTERVALEXECUTED", 0), "No (Timeout)");

    // The next cycle, 13:00, runs.
    m_clock.SetWallTime(At(13, 0, 1));
    // 13:00:01 is one second past 13:00, the first hourly cycle after 12:30. One run here shows
    // the miss moved the schedule on to 13:00 rather than back to 11:00.
    EXPECT_EQ(Poll(*runner, std::chrono::seconds(1)), 1);
    // One row for the missed cycle plus one for this run; the miss is not logged again.
    EXPECT_EQ(Count("TASKLOG"), 2);
}

TEST_P(RunnerTest, AScheduledTaskRunsOnceAndSwitchesItselfOff)
{
    // The same hourly task in scheduled mode, which runs once.
    auto task = HourlyTask(tmScheduled);
    StoreTask(*task);
    auto runner = StartRunner(task->GetID());
    bool finished = false;
    // Some pass after the run reports finished, ending Poll before the 5 s are up; the span is
    // only an upper bound.
    EXPECT_EQ(Poll(*runner, std::chrono::seconds(5), &finished), 1);
    EXPECT_TRUE(finished);
    // The run switches the stored task off, so it no longer appears among the enabled scheduled
    // tasks.
    EXPECT_EQ(Scalar("SELECT TASKENABLED FROM TASK").toInt(), 0);
    QStringList ids;
    TVDBItemList_CompositeTask tasks;
    tasks.SetConnection(Db());
    ASSERT_TRUE(tasks.GetEnabledTaskIDs(ids, tmScheduled));
    EXPECT_TRUE(ids.isEmpty());
}

TEST_P(RunnerTest, ADeletedTaskDoesNotRunAndEndsItsThread)
{
    auto task = HourlyTask();
    StoreTask(*task);
    auto runner = StartRunner(task->GetID());
    TVDBItemList_CompositeTask tasks;
    tasks.SetConnection(Db());
    // The runner loaded its copy before this delete. Zero runs and a finished pass show it notices
    // the row is gone before the 10:00 cycle would run it.
    ASSERT_TRUE(tasks.Delete(task.get()));
    bool finished = false;
    EXPECT_EQ(Poll(*runner, std::chrono::seconds(3), &finished), 0);
    EXPECT_TRUE(finished);
    // The delete left no TASK row, and the runner wrote no note, outbox message or log row.
    EXPECT_EQ(Count("NOTE") + Count("OUTBOXMASTER") + Count("TASKLOG") + Count("TASK"), 0);
}

TEST_P(RunnerTest, ARolledBackScriptIsLoggedAsFailedAndThePasswordIsMasked)
{
    auto task = HourlyTask();
    // Only the script part is on, so only its effects are counted.
    task->SetEnableSMSTask(false);
    // The first block is valid and the second names a table that does not exist. NOTE staying
    // empty shows the first statement was rolled back together with the failing one.
    task->SetDBTaskSQLScript("<#SQL>INSERT INTO NOTE VALUES ('a', 1)</#SQL><#SQL>INSERT INTO NOWHERE VALUES (1)</#SQL>");
    task->SetDBTaskUseServerDBConnection(false);
    // The task's own connection string, with a password appended, so the logged copy can be
    // checked for masking.
    task->SetDBTaskConnectionString(ConnectionString() + ";Password=s3cret");
    StoreTask(*task);
    auto runner = StartRunner(task->GetID());
    EXPECT_EQ(Poll(*runner, std::chrono::seconds(2)), 1);
    EXPECT_EQ(Count("NOTE"), 0);
    const auto logs = Logs();
    ASSERT_EQ(logs.size(), 1u);
    // The cycle counts as executed though its script failed. The script flag is false, yet both
    // start and finish times are set.
    EXPECT_TRUE(logs[0]->GetIsTaskIntervalExecuted());
    EXPECT_FALSE(logs[0]->GetIsExecSQLScriptExecuted());
    EXPECT_TRUE(logs[0]->GetExecSQLStart().isValid());
    EXPECT_TRUE(logs[0]->GetExecSQLFinish().isValid());
    EXPECT_FALSE(logs[0]->GetExecSQLConnectionString().contains("s3cret"));
    EXPECT_TRUE(logs[0]->GetExecSQLConnectionString().contains("Password=****"));
    // Checked in the table itself as well, so the stored column, not only the loaded object, lacks
    // the password.
    EXPECT_EQ(Count("TASKLOG", "EXECSQLCONNECTIONSTRING LIKE ?", {"%s3cret%"}), 0);
    EXPECT_FALSE(runner->GetFinished()) << "a failing statement is no reason to stop the task";
}

TEST_P(RunnerTest, ABrokenMemberListStopsTheTask)
{
    auto task = HourlyTask();
    StoreTask(*task);
    // Renaming the recipient table leaves the task row readable but its recipient list not.
    Exec("ALTER TABLE TASKRECIPIENTLIST RENAME TO TASKRECIPIENTLIST_GONE");
    auto runner = StartRunner(task->GetID());
    // Load leaves the schedule disabled with an error set, and the following passes end the thread
    // without running anything.
    EXPECT_FALSE(runner->GetSchedule().GetEnabled());
    EXPECT_TRUE(runner->GetLastError().IsError());
    bool finished = false;
    EXPECT_EQ(Poll(*runner, std::chrono::seconds(3), &finished), 0);
    EXPECT_TRUE(finished);
    EXPECT_EQ(Count("NOTE") + Count("OUTBOXMASTER"), 0);
}

TEST_P(RunnerTest, AnActionThatCannotBeFilledWholeDoesNotRun)
{
    auto task = HourlyTask();
    StoreTask(*task);
    auto runner = StartRunner(task->GetID());
    // A null recipient is added to the runner's in-memory copy after Load. The stored task is
    // intact, but the action cannot be built whole.
    runner->GetTask().GetRecipients().Add(nullptr);
    // The pass counts as ran, yet no part executes and the log flags stay false: when one part
    // cannot be filled, neither runs.
    EXPECT_EQ(Poll(*runner, std::chrono::seconds(2)), 1);
    EXPECT_EQ(Count("NOTE") + Count("OUTBOXMASTER"), 0) << "neither part runs";
    const auto logs = Logs();
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_FALSE(logs[0]->GetIsTaskIntervalExecuted());
    EXPECT_FALSE(logs[0]->GetIsExecSQLScriptExecuted());
    EXPECT_FALSE(logs[0]->GetIsExecSendSMSExecuted());
}

TEST_P(RunnerTest, AnUnreachableDatabaseEndsTheThread)
{
    auto runner = std::make_unique<TVIntervalTask_CompositeTask>();
    TVDBConnectionSettings nowhere;
    // The directory in this path does not exist, so opening the database fails and Load reports
    // NoConnection.
    nowhere.SetConnectionString("Driver=QSQLITE;Database=/nonexistent/quelvo.db");
    runner->SetDBConnectionSettings(nowhere);
    runner->SetID("{T}");
    EXPECT_FALSE(runner->Load());
    EXPECT_EQ(runner->GetLastError().kind, TVDBErrorKind::NoConnection);
    // A runner whose Load failed reports finished at its first pass, so its thread ends.
    EXPECT_TRUE(runner->RunPass().finished);
    EXPECT_FALSE(runner->TaskExists());
}

TEST_P(RunnerTest, AnEventBatchRunsEveryTaskOverEveryMessage)
{
    auto keyword = std::make_unique<TVCompositeTask>();
    keyword->SetTaskName("b keyword");
    keyword->SetTaskEnabled(true);
    keyword->SetEnableSMSTask(true);
    keyword->SetEnableDBTask(true);
    // Only the keyword is set, not its type. Of the three messages only "join me" matches, one log
    // row, so this filter ignores letter case.
    keyword->SetKeywordFilter("JOIN");
    keyword->SetReplyToSender(true);
    keyword->SetSMSMessagePlainText("Welcome");
    // The tag takes the sender's number, so the keyword task's NOTE row holds the number, not the
    // text.
    keyword->SetDBTaskSQLScript("INSERT INTO NOTE VALUES (<#INBOXMOBILENUMBER>, 2)");
    StoreTask(*keyword);
    auto all = std::make_unique<TVCompositeTask>();
    all->SetTaskName("a everything");
    // Execute-once mode with no keyword filter: it acts on all three messages, one log row each.
    all->SetTaskMode(tmEventExecuteOnce);
    all->SetTaskEnabled(true);
    all->SetEnableDBTask(true);
    all->SetKeywordFilterType(kfNone);
    // The tag puts each message's text in NOTE.
    all->SetDBTaskSQLScript("INSERT INTO NOTE VALUES (<#INBOXMESSAGE>, 1)");
    StoreTask(*all);

    TVItemList_SMSInbox batch;
    batch.Add(StoreReceived("+4917011", "hello"));
    batch.Add(StoreReceived("+4917022", "join me"));
    batch.Add(StoreReceived("+4917033", "bye"));
    // The second message's ID, checked below against the keyword task's log row.
    const QString second = batch.GetItem(1)->GetID();

    // What the event-task thread does with a batch.
    TVDBItemList_CompositeEventTask events;
    events.SetConnection(Db());
    TVItemList_CompositeTask tasks;
    ASSERT_TRUE(events.LoadAll(tasks));
    // Both stored event tasks load, whatever their mode.
    ASSERT_EQ(tasks.GetCount(), 2);
    TVIntervalTask_CompositeTask runner;
    runner.SetClock(m_clock);
    runner.SetDBConnectionSettings(Settings());
    runner.GetMessages().MoveFrom(batch);
    runner.RunEventTasks(tasks);
    EXPECT_EQ(tasks.GetCount(), 0);

    // Three texts from the catch-all task plus the number from the keyword task's script.
    EXPECT_EQ(Notes(), (QStringList{"bye", "hello", "join me", "+4917022"}));

    // The keyword task acted on the second message only: one row for it.
    EXPECT_EQ(Count("TASKLOG", "TASKNAME=?", {"b keyword"}), 1);
    EXPECT_EQ(Count("TASKLOG", "TASKNAME=?", {"a everything"}), 3);
    EXPECT_EQ(Scalar("SELECT INPUTINBOXID FROM TASKLOG WHERE TASKNAME='b keyword'").toString(), second);
    const QString outboxId = Scalar("SELECT OUTPUTOUTBOXID FROM TASKLOG WHERE TASKNAME='b keyword'").toString();
    // The reply goes to the sender alone. In RecipientRows' form that is type 0 (a mobile number),
    // the sender's number and 1.
    EXPECT_EQ(RecipientRows(outboxId), QStringList{"0|+4917022|1"});
    EXPECT_EQ(Scalar("SELECT ISEXECSENDSMSEXECUTED FROM TASKLOG WHERE TASKNAME='b keyword'").toInt(), 1);
    EXPECT_EQ(Scalar("SELECT ISEXECSQLSCRIPTEXECUTED FROM TASKLOG WHERE TASKNAME='b keyword'").toInt(), 1);
    // Without its send part the task's rows leave the triggering message out.
    EXPECT_EQ(Count("TASKLOG", "TASKNAME='a everything' AND INPUTINBOXID IS NULL"), 3);
}

TEST_P(RunnerTest, AOneShotTaskCheckedDaysLateIsMissedAndSwitchedOff)
{
    // Due 2 March 10:00 once a day's interval allows 10 %; the gateway was
    // off until 4 March 10:05.
    auto task = HourlyTask(tmScheduled);
    // A one-day interval with 10 % tolerance, about 2.4 hours.
    task->SetInterval(1.0);
    task->SetCycleTolerance(10);
    StoreTask(*task);
    // Two days and five minutes past the due time, far beyond the tolerance.
    m_clock.SetWallTime(QDateTime(kDay.addDays(2), QTime(10, 5)));
    auto runner = StartRunner(task->GetID());
    bool finished = false;
    // No run, yet the one-shot task finishes. It is switched off, marked missed and logged once as
    // not executed.
    EXPECT_EQ(Poll(*runner, std::chrono::seconds(1), &finished), 0);
    EXPECT_TRUE(finished);
    EXPECT_EQ(Count("NOTE") + Count("OUTBOXMASTER"), 0);
    EXPECT_EQ(Scalar("SELECT TASKENABLED FROM TASK").toInt(), 0);
    EXPECT_EQ(Scalar("SELECT ISLASTEXECMISSED FROM TASK").toInt(), 1);
    const auto logs = Logs();
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_FALSE(logs[0]->GetIsTaskIntervalExecuted());
}

// The stored state carries the time of day: a runner started afresh every
// day (a restarted gateway) keeps 02:30 after the spring change.
TEST_P(RunnerTest, ADailyTaskKeepsItsTimeAfterTheSpringChange)
{
    // Sets the local zone, so on the spring-change night the hour holding 02:30 does not exist.
    ScopedTimeZone zone("Europe/Berlin");
    auto task = HourlyTask();
    task->SetInterval(1.0);
    task->SetCycleTolerance(10);
    task->SetEnableDBTask(false);
    // The next and last cycles are stored at 02:30, so each fresh runner takes its schedule from
    // the stored state, not from its start time.
    task->SetNextExecCycle(QDateTime(QDate(2026, 3, 28), QTime(2, 30)));
    task->SetLastExecCycle(QDateTime(QDate(2026, 3, 27), QTime(2, 30)));
    StoreTask(*task);
    QStringList runs;
    // A fresh runner each day from midnight, so nothing carries over in memory between days.
    for (const QDate day : {QDate(2026, 3, 28), QDate(2026, 3, 29), QDate(2026, 3, 30), QDate(2026, 3, 31)}) {
        SCOPED_TRACE(day.toString(Qt::ISODate).toStdString());
        const QDateTime midnight(day, QTime(0, 0));
        m_clock.SetWallTime(midnight);
        auto runner = StartRunner(task->GetID());
        // Minute by minute through the night, in real time.
        for (QDateTime now = midnight; now < midnight.addSecs(6 * 3600); now = now.addSecs(60)) {
            m_clock.SetWallTime(now);
            // One pass a minute over six hours; a run is recorded with the minute it happened in.
            if (runner->RunPass().ran)
                runs << now.toString("MM-dd HH:mm");
        }
    }
    // On the change night 02:30 is skipped and the run comes at 03:30. Later days return to 02:30
    // instead of keeping the shifted hour.
    EXPECT_EQ(runs, (QStringList{"03-28 02:30", "03-29 03:30", "03-30 02:30", "03-31 02:30"}));
    // After the fourth run the next cycle is 02:30 the following day.
    EXPECT_EQ(LoadStoredTask(task->GetID())->GetNextExecCycle(), QDateTime(QDate(2026, 4, 1), QTime(2, 30)));
    // Four outbox messages, one per run; the database part is off.
    EXPECT_EQ(Count("OUTBOXMASTER"), 4);
}

TEST_P(RunnerTest, AKeywordReplyAnswersALongMessageOnceWhateverOrderItsPartsCameIn)
{
    auto task = std::make_unique<TVCompositeTask>();
    task->SetTaskName("Greeting");
    task->SetTaskEnabled(true);
    task->SetEnableSMSTask(true);
    task->SetKeywordFilterType(kfBeginWith);
    task->SetKeywordFilter("hello");
    task->SetReplyToSender(true);
    // The reply text is the received text, so the reply shows whether the parts were joined in
    // order.
    task->SetSMSMessageType(mtReceivedText);
    StoreTask(*task);

    struct Order {
        const char *name;
        // Each inner vector is one batch run through the event tasks, holding 1-based part numbers
        // in delivery order.
        std::vector<std::vector<int>> batches;
        // All parts read from the modem at one time (one listing), or one
        // second apart.
        bool oneTime;
    };
    // The same three parts are delivered one per batch in several orders, several in one batch, or
    // read at one instant.
    const Order orders[] = {
        {"1, 2, 3, one a batch", {{1}, {2}, {3}}, false},
        {"1, 3, 2, one a batch", {{1}, {3}, {2}}, false},
        {"3, 2, 1, one a batch", {{3}, {2}, {1}}, false},
        {"2, 3, 1, one a batch", {{2}, {3}, {1}}, false},
        {"1 and 3 in one batch, then 2", {{1, 3}, {2}}, false},
        {"1, 3, 2 in one batch read at one time", {{1, 3, 2}}, true},
        {"3, then 2 and 1 in one batch", {{3}, {2, 1}}, false},
        {"1 and 3 read at one time, 2 at the same time in the next batch", {{1, 3}, {2}}, true},
    };
    const QString texts[] = {"Hello ", "long ", "world"};
    // Bumped per order, so each order gets its own concatenation reference and sender, and parts
    // of different orders never join.
    int ref = 0x40;
    int logs = 0;
    for (const Order &order : orders) {
        SCOPED_TRACE(order.name);
        ++ref;
        const QString sender = QStringLiteral("+4917%1").arg(ref);
        QDateTime readAt = QDateTime::currentDateTime();
        for (const std::vector<int> &parts : order.batches) {
            std::vector<std::unique_ptr<TGSMSInbox>> batch;
            for (int part : parts) {
                // Unless oneTime, each part is read one second after the previous one; with
                // oneTime every part shares one read time.
                if (!order.oneTime)
                    readAt = readAt.addSecs(1);
                // ConcatHeader gives reference, total count 3 and part number; texts[part - 1]
                // maps the 1-based part to its text.
                batch.push_back(StoreReceived(sender, texts[part - 1], "GSM1",
                                              TaskTesting::ConcatHeader(ref, 3, part), readAt));
            }
            RunEventBatch(std::move(batch));
        }
        // Exactly one reply per sender however the parts arrived: the task answers once the
        // message is whole, not per part.
        ASSERT_EQ(Count("OUTBOXRECIPIENT", "RECIPIENT=?", {sender}), 1);
        EXPECT_EQ(Scalar("SELECT M.SMSMESSAGE FROM OUTBOXMASTER M JOIN OUTBOXRECIPIENT R ON R.OUTBOXID=M.OUTBOXID "
                         "WHERE R.RECIPIENT=?",
                         {sender})
                      .toString(),
                  "Hello long world");
        // One more log row per order, so each long message is logged once.
        EXPECT_EQ(Count("TASKLOG"), ++logs);
    }
}

// The task editor saves a running timer task: its next cycle is moved, its
// text changed and a recipient added. The thread takes the edit at its next
// cycle, whether it noticed the edit on its own or only when the old cycle
// came, and its run-state write leaves the edit in place.
TEST_P(RunnerTest, AnEditOfARunningTimerTaskTakesEffectAtItsNextCycle)
{
    const struct {
        const char *name;
        bool moveNextCycle;
        // A 2 s period lets the thread reread the task within the 3 s step below; 24 hours means
        // it sees the edit only when a cycle comes.
        std::chrono::milliseconds editCheckPeriod;
    } cases[] = {
        {"new text, noticed by the thread", false, std::chrono::seconds(2)},
        {"new text, noticed when the cycle comes", false, std::chrono::hours(24)},
        {"moved cycle, noticed by the thread", true, std::chrono::seconds(2)},
        {"moved cycle, noticed when the old cycle comes", true, std::chrono::hours(24)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        for (const char *table : {"TASKLOG", "OUTBOXRECIPIENT", "OUTBOXMASTER", "NOTE", "TASKRECIPIENTLIST", "TASK"})
            Exec(QStringLiteral("DELETE FROM ") + table);
        // Reset because the previous case moved the clock to 11:30.
        m_clock.SetWallTime(At(9, 59, 59));
        auto task = HourlyTask();
        task->SetEnableDBTask(false);
        StoreTask(*task);
        auto runner = StartRunner(task->GetID());
        runner->SetEditCheckPeriod(c.editCheckPeriod);
        // The 10:00 cycle runs with the unedited text and single recipient.
        ASSERT_EQ(Poll(*runner, std::chrono::seconds(2)), 1) << "the 10:00 cycle";

        auto edited = LoadStoredTask(task->GetID());
        edited->SetSMSMessagePlainText("Report v2");
        edited->GetRecipients().Add(Recipient(rtMobileNumber, "+4917088"));
        if (c.moveNextCycle)
            edited->SetNextExecCycle(At(11, 30));
        StoreTask(*edited, true);
        // One pass 3 s later: past a 2 s check period, well short of a 24-hour one.
        m_clock.Advance(std::chrono::seconds(3));
        runner->RunPass();

        m_clock.SetWallTime(At(11, 0));
        const int atEleven = Poll(*runner, std::chrono::seconds(1));
        m_clock.SetWallTime(At(11, 30));
        const int atHalfPast = Poll(*runner, std::chrono::seconds(1));
        // With the cycle moved to 11:30, nothing runs at 11:00 and the run comes at 11:30;
        // otherwise the reverse.
        EXPECT_EQ(atEleven, c.moveNextCycle ? 0 : 1);
        EXPECT_EQ(atHalfPast, c.moveNextCycle ? 1 : 0);
        EXPECT_EQ(Texts("SELECT SMSMESSAGE FROM OUTBOXMASTER ORDER BY CREATEDDATE, SMSMESSAGE"), (QStringList{"Report", "Report v2"}));
        const QString last = Scalar("SELECT OUTBOXID FROM OUTBOXMASTER WHERE SMSMESSAGE='Report v2'").toString();
        // The edited run goes to both recipients, the added one and the original.
        EXPECT_EQ(RecipientRows(last), (QStringList{"0|+4917088|1", "0|+4917099|1"}));

        auto after = LoadStoredTask(task->GetID());
        EXPECT_EQ(after->GetSMSMessagePlainText(), "Report v2");
        EXPECT_EQ(after->GetRecipients().GetCount(), 2);
        // The next cycle is one interval after whichever cycle ran: 11:00 gives 12:00, 11:30 gives
        // 12:30.
        EXPECT_EQ(after->GetNextExecCycle(), c.moveNextCycle ? At(12, 30) : At(12, 0));
        // The runner's run-state write keeps the mode and enabled flag as the editor left them.
        EXPECT_EQ(after->GetTaskMode(), tmInterval);
        EXPECT_TRUE(after->GetTaskEnabled());
    }
}

// Collects Qt's warnings while a test runs.
class WarningTrap {
public:
    // Keeps the previous handler so the destructor can restore it. The state is static, so only
    // one trap should be live at a time.
    WarningTrap() { s_previous = qInstallMessageHandler(&WarningTrap::Handle); }
    ~WarningTrap() { qInstallMessageHandler(s_previous); }

    // Returns a copy taken under the lock. s_messages is never cleared, so it holds everything
    // collected since the process began.
    static QStringList Taken()
    {
        QMutexLocker lock(&s_lock);
        return s_messages;
    }

private:
    static void Handle(QtMsgType type, const QMessageLogContext &, const QString &text)
    {
        // Debug output is dropped; every other message type, info included, is collected.
        if (type == QtDebugMsg)
            return;
        // Locked because runner threads call the handler concurrently.
        QMutexLocker lock(&s_lock);
        s_messages << text;
    }

    static inline QMutex s_lock;
    static inline QStringList s_messages;
    static inline QtMessageHandler s_previous = nullptr;
};

TEST_P(RunnerTest, RunnersOnTwoThreadsUseOnlyConnectionsOfTheirOwn)
{
    auto first = HourlyTask();
    auto second = HourlyTask();
    second->SetTaskName("Other");
    StoreTask(*first);
    StoreTask(*second);
    // Connection names before the runs, compared afterwards to show no connection outlives its
    // thread.
    const QStringList before = QSqlDatabase::connectionNames();
    WarningTrap trap;
    int runs[2] = {0, 0};
    bool loaded[2] = {false, false};
    // Each thread builds its own runner and loads its own task, so any connection it opens belongs
    // to that thread.
    const auto drive = [&](int index, const QString &taskId) {
        TVIntervalTask_CompositeTask runner;
        runner.SetClock(m_clock); // the clock is safe to read from any thread
        runner.SetDBConnectionSettings(Settings());
        runner.SetID(taskId);
        loaded[index] = runner.Load();
        // Fifty passes with the clock fixed at 10:00:01: only the first due pass runs, later ones
        // see the cycle already done.
        for (int pass = 0; pass < 50; ++pass)
            runs[index] += runner.RunPass().ran ? 1 : 0;
    };
    // One second past both tasks' 10:00 cycle, so each is due from the first pass.
    m_clock.SetWallTime(At(10, 0, 1));
    std::thread a(drive, 0, first->GetID());
    std::thread b(drive, 1, second->GetID());
    // Both joins come before runs and loaded are read. Each thread writes only its own index.
    a.join();
    b.join();
    EXPECT_TRUE(loaded[0] && loaded[1]);
    EXPECT_EQ(runs[0], 1);
    EXPECT_EQ(runs[1], 1);
    EXPECT_EQ(Count("OUTBOXMASTER"), 2);
    EXPECT_EQ(Count("TASKLOG"), 2);
    EXPECT_EQ(QSqlDatabase::connectionNames(), before) << "every connection a run opened is gone";
    // The test thread's connection is still open, so the runners never closed it from their
    // threads.
    EXPECT_TRUE(TaskDatabaseTest::Db().isOpen()) << "the test thread's connection was never touched";
    EXPECT_TRUE(WarningTrap::Taken().isEmpty()) << WarningTrap::Taken().join('\n').toStdString();
}

QUELVO_DATABASE_SUITE(RunnerTest);

} // namespace
