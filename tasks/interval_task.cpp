#include "tasks/interval_task.h"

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
    m_task = task ? std::move(task) : std::make_unique<TVCompositeTask>();
}

std::unique_ptr<TVCompositeTask> TVIntervalTask_CompositeTask::TakeTask()
{
    std::unique_ptr<TVCompositeTask> task = std::move(m_task);
    m_task = std::make_unique<TVCompositeTask>();
    return task;
}

bool TVIntervalTask_CompositeTask::Load()
{
    TVTimerTaskProperties &schedule = GetSchedule();
    schedule.SetEnabled(false);
    // A fresh definition: a load appends to the member lists.
    auto task = std::make_unique<TVCompositeTask>();
    task->SetID(m_task->GetID());
    if (!WithTaskTable([&](TVDBItemList_CompositeTask &tasks) { return tasks.Load(task.get()); }))
        return false;
    task->GetServerConnectionSettings().Assign(GetServerConnectionSettings());
    m_task = std::move(task);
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

TVIntervalTaskPass TVIntervalTask_CompositeTask::RunPass()
{
    TVIntervalTaskPass pass;
    const QDateTime passTime = GetClock().WallNow();
    TVTimerTaskProperties &schedule = GetSchedule();
    const bool inTime = schedule.CheckDue(pass.due, pass.missed, GetClock());
    if (pass.due && !SaveRunState()) {
        pass.finished = true;
        return pass;
    }
    bool exists = true;
    if (inTime) {
        exists = TaskExists();
        if (exists) {
            Execute();
            pass.ran = true;
        }
    }
    if (pass.missed)
        LogMissedCycle(passTime);
    pass.finished = !schedule.GetEnabled() || GetFinished() || !exists;
    return pass;
}

bool TVIntervalTask_CompositeTask::LogMissedCycle(const QDateTime &passTime)
{
    TVDBConnection connection;
    if (!OpenTaskConnection(connection, m_task->GetServerConnectionSettings())) {
        SetLastError(connection.GetLastError());
        return false;
    }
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
    log.SetTaskName(m_task->GetTaskName());
    log.SetTaskMode(m_task->GetTaskMode());
    log.SetEnabledExecSendSMS(m_task->GetEnableSMSTask());
    log.SetEnabledExecSQLScript(m_task->GetEnableDBTask());
}

void TVIntervalTask_CompositeTask::Execute()
{
    TVDBConnection connection;
    if (!OpenTaskConnection(connection, m_task->GetServerConnectionSettings())) {
        SetLastError(connection.GetLastError());
        SetFinished(true);
        return;
    }
    TVDBItemList_TaskLog logs;
    logs.SetConnection(connection.Database());
    const int mode = m_task->GetTaskMode();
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

void TVIntervalTask_CompositeTask::RecordAbortedRun(TVTaskLog &log)
{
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
    const bool filled = (!m_task->GetEnableDBTask() || m_task->CopyToExecSQL(sql)) &&
                        (!m_task->GetEnableSMSTask() || m_task->CopyToSendSMS(send));
    if (!filled) {
        RecordAbortedRun(log);
    } else {
        if (m_task->GetEnableDBTask())
            RunSQLPart(sql, log);
        if (m_task->GetEnableSMSTask()) {
            send.Execute();
            if (!send.GetOutboxID().isEmpty()) {
                log.SetIsExecSendSMSExecuted(true);
                log.SetOutputOutboxID(send.GetOutboxID());
            } else if (send.GetLastError().IsError()) {
                SetLastError(send.GetLastError());
            }
            SetFinished(send.GetFailed());
        }
    }
    if (!logs.Insert(&log))
        SetLastError(logs.GetLastError());
}

void TVIntervalTask_CompositeTask::RunMessageTrigger(TVDBItemList_TaskLog &logs)
{
    for (int i = 0; i < m_messages.GetCount(); ++i) {
        TGSMSInbox *message = m_messages.GetItem(i);
        if (!message)
            continue;
        TVTaskLog log(GetClock());
        FillLogHeader(log);
        log.SetInputInboxID(message->GetID());

        TVTask_AutoReply reply;
        TVTask_ExecSQL_EventInboxLoaded sql;
        if (!m_task->CopyToAutoReply(reply) || (m_task->GetEnableDBTask() && !m_task->CopyToExecSQL(sql))) {
            RecordAbortedRun(log);
            if (!logs.Insert(&log))
                SetLastError(logs.GetLastError());
            continue;
        }
        TVMessageRefs toReply;
        TVMessageRefs toSQL;
        if (!reply.Filter(logs.GetConnection(), {message}, &toReply, &toSQL))
            SetLastError(reply.GetLastError());

        bool acted = false;
        if (m_task->GetEnableSMSTask() && !toReply.isEmpty()) {
            acted = true;
            reply.Execute(logs.GetConnection());
            QStringList outboxIDs;
            reply.TakeOutboxIDs(outboxIDs);
            if (!outboxIDs.isEmpty()) {
                log.SetOutputOutboxID(outboxIDs.first());
                log.SetIsExecSendSMSExecuted(true);
            } else if (reply.GetLastError().IsError()) {
                SetLastError(reply.GetLastError());
            }
            SetFinished(reply.GetFailed());
        }
        if (m_task->GetEnableDBTask() && !toSQL.isEmpty()) {
            acted = true;
            sql.SetMessages(toSQL);
            RunSQLPart(sql, log);
        }
        // A row for every message an action ran on, whatever its outcome.
        if (acted && !logs.Insert(&log))
            SetLastError(logs.GetLastError());
    }
}

void TVIntervalTask_CompositeTask::RunEventTasks(TVItemList_CompositeTask &tasks)
{
    while (tasks.GetCount() > 0) {
        std::unique_ptr<TVCompositeTask> task = tasks.Remove(0);
        if (!task)
            continue;
        task->GetServerConnectionSettings().Assign(GetServerConnectionSettings());
        m_task = std::move(task);
        Execute();
        m_task = std::make_unique<TVCompositeTask>();
    }
}
