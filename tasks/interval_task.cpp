/*
 * Runs one composite task, either on its timer or over received messages, and keeps its stored run
 * state in step with the task table. A timer pass checks now and then whether the stored
 * definition was edited or removed, claims a due cycle under a row lock, runs the SQL and SMS
 * actions and writes a TASKLOG row. Every task-table access opens a connection of its own through
 * WithTaskTable. For event work, RunEventTasks takes a list of tasks and one gateway connection:
 * each task in turn becomes the current one and runs over the shared messages on that connection,
 * and a row that cannot be written or a message that cannot be judged marks the batch broken so
 * the caller can roll it back. Action failures are collected without duplicates and handed over
 * once by TakeActionFailures.
 */
#include "tasks/interval_task.h"

#include "store/db/db_transaction.h"
#include "tasks/db/dbitemlist_compositetask.h"
#include "tasks/db/dbitemlist_tasklog.h"
#include "tasks/task_auto_reply.h"
#include "tasks/task_connection.h"
#include "tasks/task_exec_sql.h"
#include "tasks/task_log.h"
#include "tasks/task_send_sms.h"

// ---- TVIntervalTask

TVIntervalTask::TVIntervalTask() = default;

TVIntervalTask::~TVIntervalTask() = default;

// Opens a fresh connection for each call and runs step on a task table bound to it. A failed open
// stores the connection's error and step never runs. When step fails, m_lastError keeps what step
// itself set, unless the table holds an error, which then replaces it.
bool TVIntervalTask::WithTaskTable(const std::function<bool(TVDBItemList_CompositeTask &)> &step)
{
    TVDBConnection connection;
    if (!OpenTaskConnection(connection, m_serverConnectionSettings)) {
        m_lastError = connection.GetLastError();
        return false;
    }
    TVDBItemList_CompositeTask tasks;
    tasks.SetConnection(connection.Database());
    if (step(tasks))
        return true;
    if (tasks.GetLastError().IsError())
        m_lastError = tasks.GetLastError();
    return false;
}

// Writes the schedule's run state through its own connection; a failure also sets m_finished, so
// the task counts as finished rather than running on with a state the table does not hold.
bool TVIntervalTask::SaveRunState()
{
    if (WithTaskTable([this](TVDBItemList_CompositeTask &tasks) { return tasks.UpdateRunState(m_schedule); }))
        return true;
    m_finished = true;
    return false;
}

// ---- TVIntervalTask_CompositeTask

TVIntervalTask_CompositeTask::TVIntervalTask_CompositeTask() : m_task(std::make_unique<TVCompositeTask>()) {}

TVIntervalTask_CompositeTask::~TVIntervalTask_CompositeTask() = default;

void TVIntervalTask_CompositeTask::SetDBConnectionSettings(const TVDBConnectionSettings &settings)
{
    ServerConnectionSettings().Assign(settings);
}

void TVIntervalTask_CompositeTask::SetID(const QString &taskId)
{
    TVIntervalTask::SetID(taskId);
    GetSchedule().SetID(taskId);
    m_task->SetID(taskId);
}

void TVIntervalTask_CompositeTask::SetTask(std::unique_ptr<TVCompositeTask> task)
{
    // A null task is replaced by an empty definition: m_task is never null, and every method here
    // dereferences it without a check.
    m_task = task ? std::move(task) : std::make_unique<TVCompositeTask>();
}

std::unique_ptr<TVCompositeTask> TVIntervalTask_CompositeTask::TakeTask()
{
    // Hands the definition over and leaves an empty one behind, so m_task stays non-null.
    std::unique_ptr<TVCompositeTask> task = std::move(m_task);
    m_task = std::make_unique<TVCompositeTask>();
    return task;
}

bool TVIntervalTask_CompositeTask::Load()
{
    TVTimerTaskProperties &schedule = GetSchedule();
    // Switched off first, so a load that fails on the reads or on the interval check leaves the
    // timer off; only CopyToSchedule at the end gives the schedule the loaded settings.
    schedule.SetEnabled(false);
    // Stamped before the reads, so RunPass does not check the stored version again until a whole
    // check period after this load.
    m_lastEditCheck = TVTimeStamp::Now(GetClock());
    // A fresh definition: a load appends to the member lists.
    auto task = std::make_unique<TVCompositeTask>();
    task->SetID(m_task->GetID());
    std::optional<QVariantList> version;
    // The version first: an edit saved between the two reads then shows as
    // a change at the next check, never as the version of an older read.
    if (!WithTaskTable([&](TVDBItemList_CompositeTask &tasks) {
            // Both reads share one connection; when either fails, m_task and m_storedVersion keep
            // the previous definition.
            return tasks.ReadStoredVersion(task->GetID(), version) && tasks.Load(task.get());
        }))
        return false;
    m_storedVersion = std::move(version);
    // The loaded task runs its actions against the same server database this runner was given.
    task->GetServerConnectionSettings().Assign(GetServerConnectionSettings());
    m_task = std::move(task);
    // The definition is kept, but the schedule stays disabled, so a timer task without a positive
    // interval never comes due.
    if (IsTimerTaskMode(m_task->GetTaskMode()) && !m_task->HasRunnableInterval()) {
        SetLastError(TVDBError::Make(TVDBErrorKind::Refused,
                                     QStringLiteral("the interval of a timer task must be above zero")));
        return false;
    }
    m_task->CopyToSchedule(schedule);
    return true;
}

bool TVIntervalTask_CompositeTask::TaskExists()
{
    return WithTaskTable(
        [this](TVDBItemList_CompositeTask &tasks) { return tasks.RecordExists(m_task->GetID()); });
}

TVIntervalTask_CompositeTask::StoredTask TVIntervalTask_CompositeTask::CheckStoredTask()
{
    std::optional<QVariantList> version;
    if (!WithTaskTable([&](TVDBItemList_CompositeTask &tasks) {
            return tasks.ReadStoredVersion(m_task->GetID(), version);
        }))
        return StoredTask::Unknown; // looked at again at the next check
    if (!version)
        return StoredTask::Gone;
    // m_storedVersion is set by Load and by a committed ClaimCycle, so this runner's own run-state
    // writes never count as an edit.
    return version == m_storedVersion ? StoredTask::Same : StoredTask::Edited;
}

// Claims the due cycle by writing the run state only while the stored version still matches the
// loaded one, all in one transaction under the task's row lock.
TVIntervalTask_CompositeTask::Claim TVIntervalTask_CompositeTask::ClaimCycle()
{
    Claim claim = Claim::Failed;
    std::optional<QVariantList> written;
    const QString id = m_task->GetID();
    const bool done = WithTaskTable([&](TVDBItemList_CompositeTask &tasks) {
        TVDBTransaction transaction(tasks.GetConnection());
        if (!transaction.IsActive()) {
            SetLastError(transaction.GetError());
            return false;
        }
        // The lock comes before the read: an editor's save then waits for
        // this write instead of landing between the read and it.
        const std::optional<bool> exists = tasks.LockTask(id);
        // No value means the lock could not be taken; the table's error reaches m_lastError
        // through WithTaskTable.
        if (!exists)
            return false;
        if (!*exists) {
            claim = Claim::Gone;
            // Returning true without Commit writes nothing; RunPass then ends the task.
            return true;
        }
        std::optional<QVariantList> stored;
        if (!tasks.ReadStoredVersion(id, stored))
            return false;
        if (stored != m_storedVersion) {
            claim = Claim::Edited; // rolled back: nothing written
            return true;
        }
        // The version is read again after the write so m_storedVersion can follow this runner's
        // own change; without it the next CheckStoredTask would see an edit and reload.
        if (!tasks.UpdateRunState(GetSchedule()) || !tasks.ReadStoredVersion(id, written))
            return false;
        if (!transaction.Commit()) {
            SetLastError(transaction.GetError());
            return false;
        }
        claim = Claim::Claimed;
        return true;
    });
    if (!done)
        return Claim::Failed;
    // Only a committed claim moves the known version; for Edited and Gone it stays as it was, and
    // RunPass reloads or finishes.
    if (claim == Claim::Claimed)
        m_storedVersion = std::move(written);
    return claim;
}

TVIntervalTaskPass TVIntervalTask_CompositeTask::RunPass()
{
    TVIntervalTaskPass pass;
    // Taken once at the start: a missed cycle is logged with this time, not with the time the row
    // is written after the actions.
    const QDateTime passTime = GetClock().WallNow();
    TVTimerTaskProperties &schedule = GetSchedule();
    // The stored definition is checked at most once per m_editCheckPeriod, and on a pass before
    // any check was stamped; Load stamps it too.
    if (m_lastEditCheck.IsNever() || m_lastEditCheck.ElapsedUntilNow(GetClock()) >= m_editCheckPeriod) {
        m_lastEditCheck = TVTimeStamp::Now(GetClock());
        switch (CheckStoredTask()) {
        case StoredTask::Gone:
            pass.finished = true;
            return pass;
        case StoredTask::Edited:
            Load(); // a task that no longer loads leaves its timer off
            break;
        case StoredTask::Same:
        case StoredTask::Unknown:
            break;
        }
    }

    // CheckDue fills due and missed and says whether to run now; a due cycle must be claimed
    // first, so a cycle judged from a stale definition never runs.
    const bool inTime = schedule.CheckDue(pass.due, pass.missed, GetClock());
    if (pass.due) {
        switch (ClaimCycle()) {
        case Claim::Claimed:
            break;
        case Claim::Edited:
            // The edited task replaces the cycle judged from the old one;
            // the next pass judges its schedule.
            pass.due = false;
            pass.missed = false;
            Load();
            pass.finished = !schedule.GetEnabled();
            return pass;
        case Claim::Gone:
            pass.due = false;
            pass.missed = false;
            pass.finished = true;
            return pass;
        case Claim::Failed:
            // The run state could not be checked or written: the task stops rather than run a
            // cycle it could not claim.
            SetFinished(true);
            pass.finished = true;
            return pass;
        }
    }
    if (inTime) {
        Execute();
        pass.ran = true;
    }
    // A missed cycle gets a row of its own, written after any run of this pass.
    if (pass.missed)
        LogMissedCycle(passTime);
    // A pass ends the task when its schedule is off (a reload that failed switches it off) or when
    // an action or a failed claim set the finished flag.
    pass.finished = !schedule.GetEnabled() || GetFinished();
    return pass;
}

bool TVIntervalTask_CompositeTask::LogMissedCycle(const QDateTime &passTime)
{
    TVDBConnection connection;
    if (!OpenTaskConnection(connection, m_task->GetServerConnectionSettings())) {
        SetLastError(connection.GetLastError());
        return false;
    }
    // Only the header, the pass time and the script are set here; none of the executed flags is.
    TVTaskLog log(GetClock());
    FillLogHeader(log);
    log.SetTaskTimestamp(passTime);
    log.SetExecSQLScript(m_task->GetDBTaskSQLScript());
    TVDBItemList_TaskLog logs;
    logs.SetConnection(connection.Database());
    if (!logs.Insert(&log)) {
        SetLastError(logs.GetLastError());
        return false;
    }
    return true;
}

void TVIntervalTask_CompositeTask::FillLogHeader(TVTaskLog &log) const
{
    // The columns every row of this task carries, whatever its trigger.
    log.SetTaskName(m_task->GetTaskName());
    log.SetTaskMode(m_task->GetTaskMode());
    log.SetEnabledExecSendSMS(m_task->GetEnableSMSTask());
    log.SetEnabledExecSQLScript(m_task->GetEnableDBTask());
}

void TVIntervalTask_CompositeTask::Execute()
{
    TVDBConnection connection;
    // Inside RunEventTasks the batch connection is used, so everything written joins the caller's
    // transaction; otherwise a connection of its own is opened, and connection, declared first,
    // keeps it for the whole call.
    QSqlDatabase db = m_batchDb;
    if (!db.isValid()) {
        if (!OpenTaskConnection(connection, m_task->GetServerConnectionSettings())) {
            SetLastError(connection.GetLastError());
            // Without a database no action can run or be logged, so the task stops.
            SetFinished(true);
            return;
        }
        db = connection.Database();
    }
    TVDBItemList_TaskLog logs;
    logs.SetConnection(db);
    const int mode = m_task->GetTaskMode();
    // Timer modes run one cycle; tmEvent runs only with at least one action enabled,
    // tmEventExecuteOnce runs in any case, and any other mode does nothing.
    if (IsTimerTaskMode(mode))
        RunTimerTrigger(logs);
    else if ((mode == tmEvent && (m_task->GetEnableDBTask() || m_task->GetEnableSMSTask())) ||
             mode == tmEventExecuteOnce)
        RunMessageTrigger(logs);
}

void TVIntervalTask_CompositeTask::RunSQLPart(TVTask_ExecSQL &action, TVTaskLog &log)
{
    log.SetExecSQLStart(GetClock().WallNow());
    action.Execute();
    log.SetExecSQLFinish(GetClock().WallNow());
    log.SetExecSQLScript(m_task->GetDBTaskSQLScript());
    log.SetExecSQLConnectionString(action.GetMaskedConnectionString());
    // A script that rolled back did not execute.
    log.SetIsExecSQLScriptExecuted(action.GetExecuted());
    if (!action.GetExecuted() && action.GetLastError().IsError())
        SetLastError(action.GetLastError());
    SetFinished(action.GetFailed());
}

void TVIntervalTask_CompositeTask::NoteActionFailure(const QString &text)
{
    // Kept once per text, so a task failing the same way on every message of a batch reports one
    // line.
    if (!m_actionFailures.contains(text))
        m_actionFailures << text;
}

QStringList TVIntervalTask_CompositeTask::TakeActionFailures()
{
    // Returns and clears the list, so each batch hands over only its own failures.
    QStringList failures = m_actionFailures;
    m_actionFailures.clear();
    return failures;
}

void TVIntervalTask_CompositeTask::RecordAbortedRun(TVTaskLog &log)
{
    // Marks the row as a cycle that did not run; the caller still writes the row.
    SetLastError(TVDBError::Make(TVDBErrorKind::Item, QStringLiteral("the task's actions could not be filled")));
    log.SetIsTaskIntervalExecuted(false);
}

void TVIntervalTask_CompositeTask::RunTimerTrigger(TVDBItemList_TaskLog &logs)
{
    TVTaskLog log(GetClock());
    FillLogHeader(log);
    log.SetIsTaskIntervalExecuted(true);
    // Both actions are filled before either runs: a half-filled action
    // never runs, and then neither does the rest of the cycle.
    TVTask_ExecSQL sql;
    TVTask_SendSMS send;
    // A disabled action makes its half true without filling it: with SQL off and SMS on, only send
    // is filled.
    const bool filled = (!m_task->GetEnableDBTask() || m_task->CopyToExecSQL(sql)) &&
                        (!m_task->GetEnableSMSTask() || m_task->CopyToSendSMS(send));
    if (!filled) {
        RecordAbortedRun(log);
    } else {
        if (m_task->GetEnableDBTask())
            RunSQLPart(sql, log);
        if (m_task->GetEnableSMSTask()) {
            send.Execute();
            // An Outbox ID means the message was stored for sending; without one the row stays
            // unexecuted and any error is kept.
            if (!send.GetOutboxID().isEmpty()) {
                log.SetIsExecSendSMSExecuted(true);
                log.SetOutputOutboxID(send.GetOutboxID());
            } else if (send.GetLastError().IsError()) {
                SetLastError(send.GetLastError());
            }
            SetFinished(send.GetFailed());
        }
    }
    // Written whether the actions ran or not; a failed insert only sets the error, as a timer run
    // has no batch to break.
    if (!logs.Insert(&log))
        SetLastError(logs.GetLastError());
}

void TVIntervalTask_CompositeTask::RunMessageTrigger(TVDBItemList_TaskLog &logs)
{
    const bool inBatch = m_batchDb.isValid();
    const QString name = m_task->GetTaskName();
    // Every row the batch must hold: a row that cannot be written breaks
    // the batch, which the caller then rolls back whole.
    const auto insertLog = [&](TVTaskLog &log) {
        if (logs.Insert(&log))
            return true;
        SetLastError(logs.GetLastError());
        if (inBatch)
            m_batchBroken = true;
        // Outside a batch a row that cannot be written is noted and the loop goes on; in a batch
        // false stops every later message.
        return !inBatch;
    };
    // An SQL part on a database of its own, in a batch: one connection for
    // all the messages, opened at the first that needs it.
    TVDBConnection ownDatabase;
    std::optional<TVDBError> ownDatabaseFailure;

    // The whole batch is handed to each reply through SetBatch, while each Filter call judges only
    // the current message.
    TVMessageRefs batch;
    for (int i = 0; i < m_messages.GetCount(); ++i)
        batch << m_messages.GetItem(i);
    for (int i = 0; i < m_messages.GetCount(); ++i) {
        TGSMSInbox *message = m_messages.GetItem(i);
        if (!message)
            continue;
        TVTaskLog log(GetClock());
        FillLogHeader(log);
        log.SetInputInboxID(message->GetID());

        TVTask_AutoReply reply;
        TVTask_ExecSQL_EventInboxLoaded sql;
        // The reply is filled even with SMS off, because its Filter also picks the messages for
        // the SQL part; a definition that cannot be filled gets an aborted row and the next
        // message is tried.
        if (!m_task->CopyToAutoReply(reply) || (m_task->GetEnableDBTask() && !m_task->CopyToExecSQL(sql))) {
            RecordAbortedRun(log);
            NoteActionFailure(QStringLiteral("Event task \"%1\": %2").arg(name, GetLastError().text));
            if (!insertLog(log))
                return;
            continue;
        }
        // m_storedAfter, set by the caller, reaches each reply before it filters.
        if (m_storedAfter)
            reply.SetStoredAfter(m_storedAfter);
        TVMessageRefs toReply;
        TVMessageRefs toSQL;
        reply.SetBatch(batch);
        if (!reply.Filter(logs.GetConnection(), {message}, &toReply, &toSQL)) {
            SetLastError(reply.GetLastError());
            // A message that could not be judged is not passed over: the
            // batch is tried again.
            if (inBatch) {
                m_batchBroken = true;
                return;
            }
        }

        bool acted = false;
        // acted decides whether a row is written: a message neither action takes leaves no row.
        if (m_task->GetEnableSMSTask() && !toReply.isEmpty()) {
            acted = true;
            reply.Execute(logs.GetConnection());
            QStringList outboxIDs;
            reply.TakeOutboxIDs(outboxIDs);
            if (!outboxIDs.isEmpty()) {
                // Only the first Outbox ID fits the row.
                log.SetOutputOutboxID(outboxIDs.first());
                log.SetIsExecSendSMSExecuted(true);
            } else if (reply.GetLastError().IsError()) {
                SetLastError(reply.GetLastError());
                NoteActionFailure(QStringLiteral("Event task \"%1\": the reply to a received message was not stored: %2")
                                      .arg(name, reply.GetLastError().text));
            }
            SetFinished(reply.GetFailed());
        }
        if (m_task->GetEnableDBTask() && !toSQL.isEmpty()) {
            acted = true;
            sql.SetMessages(toSQL);
            bool run = true;
            if (inBatch) {
                // An SQL part aimed at the gateway itself, by its flag or by the same connection
                // string, runs on the batch connection, so its writes commit or roll back with the
                // batch.
                const bool onGateway = sql.GetUseServerDBConnection() ||
                                       sql.GetOwnConnectionSettings().GetConnectionString() ==
                                           sql.GetServerConnectionSettings().GetConnectionString();
                if (onGateway) {
                    sql.SetConnection(m_batchDb);
                } else if (!ownDatabaseFailure && !ownDatabase.IsOpen() &&
                           !OpenTaskConnection(ownDatabase, sql.GetOwnConnectionSettings())) {
                    // A connection opened here is shared by the later messages of this task and is
                    // not part of the batch transaction; a failed open is kept so it is reported,
                    // not retried.
                    ownDatabaseFailure = ownDatabase.GetLastError();
                }
                if (!onGateway && ownDatabaseFailure) {
                    // Not tried again for every message of the batch.
                    run = false;
                    // The row records an SQL part that did not execute, with start and finish both
                    // stamped now.
                    log.SetExecSQLStart(GetClock().WallNow());
                    log.SetExecSQLFinish(GetClock().WallNow());
                    log.SetExecSQLScript(m_task->GetDBTaskSQLScript());
                    log.SetExecSQLConnectionString(sql.GetMaskedConnectionString());
                    log.SetIsExecSQLScriptExecuted(false);
                    SetLastError(*ownDatabaseFailure);
                    NoteActionFailure(QStringLiteral("Event task \"%1\": the SQL action did not run: %2")
                                          .arg(name, ownDatabaseFailure->text));
                } else if (!onGateway) {
                    sql.SetConnection(ownDatabase.Database());
                }
            }
            // Outside a batch sql is given no connection here; RunSQLPart runs it as it stands.
            if (run) {
                RunSQLPart(sql, log);
                if (!sql.GetExecuted() && sql.GetLastError().IsError())
                    NoteActionFailure(QStringLiteral("Event task \"%1\": the SQL action failed: %2")
                                          .arg(name, sql.GetLastError().text));
            }
        }
        // A row for every message an action ran on, whatever its outcome.
        if (acted && !insertLog(log))
            return;
    }
}

bool TVIntervalTask_CompositeTask::RunEventTasks(TVItemList_CompositeTask &tasks, const QSqlDatabase &db)
{
    // Clears the batch connection and flag on every way out, exceptions included, so a later
    // Execute outside a batch opens its own connection instead of reusing the caller's.
    struct BatchScope {
        TVIntervalTask_CompositeTask &runner;
        ~BatchScope()
        {
            runner.m_batchDb = QSqlDatabase();
            runner.m_batchBroken = false;
        }
    } scope{*this};
    m_batchDb = db;
    m_batchBroken = false;
    // Cleared so that the error read after this call comes from this batch.
    SetLastError({});
    RunEventTasks(tasks);
    // False only when a row or a filter failure broke the batch; failed actions alone leave it
    // true and reach the caller through TakeActionFailures.
    return !m_batchBroken;
}

void TVIntervalTask_CompositeTask::RunEventTasks(TVItemList_CompositeTask &tasks)
{
    // Tasks are taken from the front, so the caller's list ends empty, or holding the tasks not
    // reached once the batch broke.
    while (tasks.GetCount() > 0 && !m_batchBroken) {
        std::unique_ptr<TVCompositeTask> task = tasks.Remove(0);
        if (!task)
            continue;
        // Every task works on this runner's server settings, whatever it was loaded with.
        task->GetServerConnectionSettings().Assign(GetServerConnectionSettings());
        m_task = std::move(task);
        // Each task runs over the same m_messages, in list order.
        Execute();
        // An empty definition takes its place, keeping m_task non-null between tasks.
        m_task = std::make_unique<TVCompositeTask>();
    }
}
