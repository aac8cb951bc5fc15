/*
 * Maps TVTaskLog items to TASKLOG rows and back, and turns log column values into the texts the
 * log grids show. ReadItem and WriteItem handle the key, name, mode, timestamp and five flags for
 * every row, then the SQL columns and the inbox and outbox ids only behind the two enabled flags.
 * ReadItem tests the flags it has just read, so those reads must stay ahead of the gated ones.
 * DisplayText upper-cases the column name and hands the value to one of the text helpers; only the
 * timestamp helper needs the adapter, because it decodes the value with the connection's driver.
 */
#include "tasks/db/dbitemlist_tasklog.h"

#include "core/messages/sms_tag.h"
#include "store/db/db_datetime.h"
#include "tasks/task_log.h"
#include "tasks/task_types.h"

namespace {

// Column names shared by the read, write, grid and display code, so each name is spelled in one
// place.
const QString kEnabledSendSMS = QStringLiteral("ENABLEDEXECSENDSMS");
const QString kEnabledSQL = QStringLiteral("ENABLEDEXECSQLSCRIPT");
const QString kSQLExecuted = QStringLiteral("ISEXECSQLSCRIPTEXECUTED");
const QString kSendExecuted = QStringLiteral("ISEXECSENDSMSEXECUTED");
const QString kIntervalExecuted = QStringLiteral("ISTASKINTERVALEXECUTED");
const QString kTimestamp = QStringLiteral("TASKTIMESTAMP");
const QString kSQLStart = QStringLiteral("TASKEXECSQLSTARTDATETIME");
const QString kSQLFinish = QStringLiteral("TASKEXECSQLFINISHDATETIME");
const QString kSQLConnection = QStringLiteral("EXECSQLCONNECTIONSTRING");
const QString kSQLScript = QStringLiteral("EXECSQLSCRIPT");
const QString kInputInbox = QStringLiteral("INPUTINBOXID");
const QString kOutputOutbox = QStringLiteral("OUTPUTOUTBOXID");

} // namespace

TVDBItemList_TaskLog::TVDBItemList_TaskLog()
{
    SetTableName(QStringLiteral("TASKLOG"));
    // TASKLOG is read as a plain table, unlike the recipient and sender filter adapters, which
    // read through a SELECT text.
    SetTableCommandType(TVCommandType::Table);
    SetKeyFieldName(QStringLiteral("TASKLOGID"));
    SetIndexFieldNames(kTimestamp);
}

std::unique_ptr<TVBase> TVDBItemList_TaskLog::NewItem() const
{
    return std::make_unique<TVTaskLog>();
}

bool TVDBItemList_TaskLog::ReadItem(TVDBRow &row, TVBase *item)
{
    auto *log = ItemAs<TVTaskLog>(item);
    if (!log)
        return false;
    // Every accessor gets the item's current value next to the column name; the outcome of all the
    // reads is taken once, from row.Ok() at the end.
    log->SetTaskLogID(row.Text(GetKeyFieldName(), log->GetTaskLogID()));
    log->SetTaskName(row.Text(QStringLiteral("TASKNAME"), log->GetTaskName()));
    log->SetTaskMode(row.Int(QStringLiteral("TASKMODE"), log->GetTaskMode()));
    log->SetTaskTimestamp(row.DateTime(kTimestamp, log->GetTaskTimestamp()));
    log->SetEnabledExecSendSMS(row.Flag(kEnabledSendSMS, log->GetEnabledExecSendSMS()));
    log->SetEnabledExecSQLScript(row.Flag(kEnabledSQL, log->GetEnabledExecSQLScript()));
    log->SetIsExecSQLScriptExecuted(row.Flag(kSQLExecuted, log->GetIsExecSQLScriptExecuted()));
    log->SetIsExecSendSMSExecuted(row.Flag(kSendExecuted, log->GetIsExecSendSMSExecuted()));
    log->SetIsTaskIntervalExecuted(row.Flag(kIntervalExecuted, log->GetIsTaskIntervalExecuted()));
    // Tested on the flag read just above: when ENABLEDEXECSQLSCRIPT is 0, the four SQL fields keep
    // whatever the item held before the read.
    if (log->GetEnabledExecSQLScript()) {
        log->SetExecSQLStart(row.DateTime(kSQLStart, log->GetExecSQLStart()));
        log->SetExecSQLFinish(row.DateTime(kSQLFinish, log->GetExecSQLFinish()));
        log->SetExecSQLConnectionString(row.Text(kSQLConnection, log->GetExecSQLConnectionString()));
        log->SetExecSQLScript(row.Text(kSQLScript, log->GetExecSQLScript()));
    }
    if (log->GetEnabledExecSendSMS()) {
        log->SetInputInboxID(row.Text(kInputInbox, log->GetInputInboxID()));
        log->SetOutputOutboxID(row.Text(kOutputOutbox, log->GetOutputOutboxID()));
    }
    return row.Ok();
}

bool TVDBItemList_TaskLog::WriteItem(TVDBRow &row, TVBase *item)
{
    auto *log = ItemAs<TVTaskLog>(item);
    if (!log)
        return false;
    row.SetText(GetKeyFieldName(), log->GetTaskLogID());
    row.SetText(QStringLiteral("TASKNAME"), log->GetTaskName());
    row.SetInt(QStringLiteral("TASKMODE"), log->GetTaskMode());
    row.SetDateTime(kTimestamp, log->GetTaskTimestamp());
    row.SetFlag(kEnabledSendSMS, log->GetEnabledExecSendSMS());
    row.SetFlag(kEnabledSQL, log->GetEnabledExecSQLScript());
    row.SetFlag(kSQLExecuted, log->GetIsExecSQLScriptExecuted());
    row.SetFlag(kSendExecuted, log->GetIsExecSendSMSExecuted());
    row.SetFlag(kIntervalExecuted, log->GetIsTaskIntervalExecuted());
    // Gated on the same two flags as ReadItem, so a row written here reads back with the same
    // fields set.
    if (log->GetEnabledExecSQLScript()) {
        row.SetDateTime(kSQLStart, log->GetExecSQLStart());
        row.SetDateTime(kSQLFinish, log->GetExecSQLFinish());
        row.SetText(kSQLConnection, log->GetExecSQLConnectionString());
        row.SetText(kSQLScript, log->GetExecSQLScript());
    }
    if (log->GetEnabledExecSendSMS()) {
        row.SetText(kInputInbox, log->GetInputInboxID());
        row.SetText(kOutputOutbox, log->GetOutputOutboxID());
    }
    return true;
}

bool TVDBItemList_TaskLog::DeleteByTaskName(const QString &taskName)
{
    ClearError();
    // The name is bound as a parameter, not pasted into the statement text.
    return ExecStatement({QStringLiteral("DELETE FROM TASKLOG WHERE TASKNAME=?"), {taskName}});
}

void TVDBItemList_TaskLog::SetEventGridColumns(TVGridColumns &grid)
{
    // Cleared first, so a grid set up twice gets the columns once.
    grid.clear();
    grid.append({kTimestamp, QStringLiteral("Executed On"), 120});
    grid.append({kEnabledSendSMS, QStringLiteral("Send SMS"), 100});
    grid.append({kSendExecuted, QStringLiteral("SMS Output Result"), 110});
    grid.append({kEnabledSQL, QStringLiteral("SQL Script"), 100});
    grid.append({kSQLExecuted, QStringLiteral("SQL Script Executed"), 110});
}

void TVDBItemList_TaskLog::SetTimerGridColumns(TVGridColumns &grid)
{
    grid.clear();
    // The timer grid adds ISTASKINTERVALEXECUTED right after the timestamp; the event grid has no
    // such column.
    grid.append({kTimestamp, QStringLiteral("Executed On"), 120});
    grid.append({kIntervalExecuted, QStringLiteral("Task Executed"), 80});
    grid.append({kEnabledSendSMS, QStringLiteral("Send SMS"), 70});
    grid.append({kSendExecuted, QStringLiteral("SMS Output Result"), 110});
    grid.append({kEnabledSQL, QStringLiteral("SQL Script"), 100});
    grid.append({kSQLExecuted, QStringLiteral("SQL Script Executed"), 110});
}

std::optional<QString> TVDBItemList_TaskLog::DisplayText(const QString &column, const QVariant &value) const
{
    // Checked before the column name: a NULL would otherwise become 0 through toInt() and show as
    // No or Disabled instead of empty.
    if (value.isNull())
        return std::nullopt;
    // The name constants are upper case, so a column reported as taskmode still matches TASKMODE.
    const QString name = column.toUpper();
    if (name == QLatin1String("TASKMODE"))
        return TaskModeText(value);
    if (name == kSQLExecuted || name == kSendExecuted)
        return YesNoText(value);
    if (name == kEnabledSendSMS || name == kEnabledSQL)
        return EnabledText(value);
    if (name == kIntervalExecuted)
        return IntervalExecutedText(value);
    if (name == kTimestamp)
        return TimestampText(value);
    return std::nullopt;
}

QString TVDBItemList_TaskLog::TaskModeText(const QVariant &value)
{
    // Qualified with :: so the call reaches the global function of that name rather than recursing
    // into this static member.
    return ::TaskModeText(value.toInt());
}

QString TVDBItemList_TaskLog::YesNoText(const QVariant &value)
{
    // Any non-zero value counts as Yes: 2 gives Yes, while 0 and a value toInt() cannot convert
    // give No.
    return value.toInt() != 0 ? QStringLiteral("Yes") : QStringLiteral("No");
}

QString TVDBItemList_TaskLog::EnabledText(const QVariant &value)
{
    return value.toInt() != 0 ? QStringLiteral("Enabled") : QStringLiteral("Disabled");
}

QString TVDBItemList_TaskLog::IntervalExecutedText(const QVariant &value)
{
    return value.toInt() != 0 ? QStringLiteral("Yes") : QStringLiteral("No (Timeout)");
}

QString TVDBItemList_TaskLog::TimestampText(const QVariant &value) const
{
    // FromDb takes the driver to turn the stored value into a date-time, which is then formatted
    // the way message timestamps are.
    return TVSMSTag::DateTimeText(TVDBDateTime::FromDb(Driver(), value));
}
