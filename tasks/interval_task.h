#pragma once

#include "core/messages/gsms_inbox.h"
#include "core/settings/dbconnectionsettings.h"
#include "core/time_stamp.h"
#include "store/db/db_error.h"
#include "tasks/composite_task.h"
#include "tasks/task_auto_reply.h"
#include "tasks/task.h"
#include "tasks/timer_task_properties.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QStringList>
#include <QVariantList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class TVDBItemList_CompositeTask;
class TVDBItemList_TaskLog;
class TVTaskLog;
class TVTask_ExecSQL;

// What one pass of an interval-task thread did.
struct TVIntervalTaskPass {
    bool due = false;      // a cycle point had come (and its run state was saved)
    bool missed = false;   // it came too late: not run, logged as missed
    bool ran = false;      // the task ran
    bool finished = false; // the thread has nothing more to do: end it
};

// Base of a runnable timer task: the gateway's database settings, the
// schedule and the finished flag that tells the driving thread to end.
// Every database step opens a connection of its own on the calling thread
// and closes it again, so a runner never touches another thread's
// connection. A runner belongs to one thread at a time.
class TVIntervalTask : public TVTask {
public:
    TVIntervalTask();
    ~TVIntervalTask() override;

    // Loads the task and fills the schedule; false (schedule off) when the
    // task cannot run.
    virtual bool Load() = 0;
    // Writes the schedule's run state into the TASK row. False, with the
    // finished flag set, when that could not be done.
    virtual bool SaveRunState();

    bool GetFinished() const { return m_finished; }
    void SetFinished(bool value) { m_finished = value; }
    TVTimerTaskProperties &GetSchedule() { return m_schedule; }
    const TVTimerTaskProperties &GetSchedule() const { return m_schedule; }
    const TVDBConnectionSettings &GetServerConnectionSettings() const { return m_serverConnectionSettings; }
    // Where "now" comes from for the schedule and the log rows; the system
    // clock unless a test sets another (which must outlive the runner).
    void SetClock(const TVClock &clock) { m_clock = &clock; }
    const TVClock &GetClock() const { return *m_clock; }
    // Why the last database step failed.
    const TVDBError &GetLastError() const { return m_lastError; }

protected:
    TVDBConnectionSettings &ServerConnectionSettings() { return m_serverConnectionSettings; }
    // Runs step with a TASK adapter on a connection of its own, opened with
    // the server settings. False, with the reason kept, when the database
    // could not be reached or step failed.
    bool WithTaskTable(const std::function<bool(TVDBItemList_CompositeTask &)> &step);
    void SetLastError(const TVDBError &error) { m_lastError = error; }

private:
    TVDBConnectionSettings m_serverConnectionSettings;
    TVTimerTaskProperties m_schedule;
    bool m_finished = false;
    const TVClock *m_clock = &TVClock::System();
    TVDBError m_lastError;
};

// The runner of stored tasks, driven by the engine's task threads.
//
// Interval-task thread, one per enabled timer task (TaskMode 1 or 2):
//     TVIntervalTask_CompositeTask runner;
//     runner.SetDBConnectionSettings(engineDatabase);
//     runner.SetID(taskId);
//     runner.Load();
//     while (!stopRequested && !runner.RunPass().finished)
//         sleep 10 ms;
//
// Event-task thread, for each batch of stored messages:
//     TVItemList_CompositeTask tasks;
//     TVDBItemList_CompositeEventTask adapter;  // on the thread's connection
//     adapter.LoadAll(tasks);
//     if (tasks.GetCount() > 0) {               // else the messages wait
//         TVIntervalTask_CompositeTask runner;
//         runner.SetDBConnectionSettings(engineDatabase);
//         runner.GetMessages().MoveFrom(batch);
//         runner.RunEventTasks(tasks);
//     }                                         // the runner frees the messages
class TVIntervalTask_CompositeTask : public TVIntervalTask {
public:
    TVIntervalTask_CompositeTask();
    ~TVIntervalTask_CompositeTask() override;

    // Copies the gateway's database settings; every step connects with them.
    void SetDBConnectionSettings(const TVDBConnectionSettings &settings);
    // The TASKID: the runner's, the schedule's and the current task's id.
    void SetID(const QString &taskId) override;

    // Loads the task of that id with its members and fills the schedule.
    // False, with the schedule switched off, when the row is gone or could
    // not be read whole, or when it is a timer task whose interval is not
    // above zero.
    bool Load() override;
    // Whether the TASK row still exists; false also when it cannot be told.
    bool TaskExists();
    // Runs the current task once: for a timer task its SQL part, then its
    // send part, and one TASKLOG row; for an event task every message of
    // the message list through the filters, the reply part and the SQL
    // part, with a TASKLOG row for each message an action ran on. Sets the
    // finished flag when the gateway's database could not be used.
    void Execute() override;

    // One pass of the interval-task thread, every 10 ms. Every edit-check
    // period the stored task is compared with the one loaded; an edited task
    // is loaded again, so an edit takes effect at its next cycle (a deleted
    // one finishes). Then the due test; a due cycle is claimed before
    // anything runs: in one transaction that holds the row, its run state is
    // written unless the stored task changed since it was read, in which
    // case the edit wins and the cycle is judged again by the edited
    // schedule. A cycle that cannot be recorded is not run, so a restarted
    // thread never runs it twice. Then the task runs when it is in time; a
    // missed cycle gets its TASKLOG row.
    TVIntervalTaskPass RunPass();
    // How often RunPass looks for an edit of the stored task (on the
    // clock's monotonic time).
    void SetEditCheckPeriod(std::chrono::milliseconds period) { m_editCheckPeriod = period; }
    // Writes the TASKLOG row of a cycle that came too late; false when it
    // could not be written.
    bool LogMissedCycle(const QDateTime &passTime);

    // Runs every task of the list, in list order, over the message list:
    // takes each task out of the list, runs it and frees it. The list ends
    // empty.
    void RunEventTasks(TVItemList_CompositeTask &tasks);
    // The same on db, an open connection of the calling thread to the
    // gateway's database, inside the caller's transaction: the TASKLOG rows,
    // the replies and the SQL parts that run on the gateway's database are
    // written there (each script in a savepoint, so one that fails takes
    // back only its own statements), and commit or roll back with the
    // caller's work. An SQL part on a database of its own runs on one
    // connection per task and commits on its own. False, with the reason in
    // GetLastError, when something the batch must hold could not be written
    // (a TASKLOG row) or a message could not be judged (a lookup of the
    // filters failed): the caller then rolls the whole batch back.
    bool RunEventTasks(TVItemList_CompositeTask &tasks, const QSqlDatabase &db);
    // What the actions of the event runs since the last call could not do:
    // one text per task and kind of failure, in the order they came.
    QStringList TakeActionFailures();
    // For long messages the auto-reply part judges: whether a part was
    // stored after the message (TVTask_AutoReply::SetStoredAfter).
    void SetStoredAfter(TVTask_AutoReply::StoredAfter storedAfter) { m_storedAfter = std::move(storedAfter); }

    // The current task: the loaded one, or the one an event batch runs.
    TVCompositeTask &GetTask() { return *m_task; }
    const TVCompositeTask &GetTask() const { return *m_task; }
    void SetTask(std::unique_ptr<TVCompositeTask> task);
    // Hands the current task out and leaves an empty one in its place.
    std::unique_ptr<TVCompositeTask> TakeTask();
    // The received messages an event run works on; owned by the runner.
    TVItemList_SMSInbox &GetMessages() { return m_messages; }

private:
    enum class StoredTask { Same, Edited, Gone, Unknown };
    enum class Claim { Claimed, Edited, Gone, Failed };

    // Compares the stored task with the version loaded.
    StoredTask CheckStoredTask();
    // Records the due cycle's run state, unless the stored task changed.
    Claim ClaimCycle();
    void RunTimerTrigger(TVDBItemList_TaskLog &logs);
    void RunMessageTrigger(TVDBItemList_TaskLog &logs);
    // Runs a filled SQL action and records it in log.
    void RunSQLPart(TVTask_ExecSQL &action, TVTaskLog &log);
    void FillLogHeader(TVTaskLog &log) const;
    void RecordAbortedRun(TVTaskLog &log);
    // One text for the log of the event runs, once.
    void NoteActionFailure(const QString &text);

    std::unique_ptr<TVCompositeTask> m_task;
    TVItemList_SMSInbox m_messages;
    // The stored row and member rows the task and its schedule stand for:
    // as loaded, or as this runner last wrote them.
    std::optional<QVariantList> m_storedVersion;
    std::chrono::milliseconds m_editCheckPeriod{2000};
    TVTimeStamp m_lastEditCheck;
    // While RunEventTasks works on the caller's connection: that connection,
    // and whether the batch can no longer be committed.
    QSqlDatabase m_batchDb;
    bool m_batchBroken = false;
    QStringList m_actionFailures;
    TVTask_AutoReply::StoredAfter m_storedAfter;
};
