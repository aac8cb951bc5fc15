/*
 * Maps TVCompositeTask onto the TASK table and its member tables. Reading a row fills every field
 * and then loads the four filter lists and the recipients through the member adapters. Storing
 * writes the row, and the after-store hook deletes and re-inserts all member rows; deleting
 * removes the member rows first. Other methods update only the run-state columns, take a row lock,
 * snapshot the stored row for change detection, build a comparable list of editable values and
 * list enabled task ids. The event-task subclass reads only from a fixed SELECT.
 */
#include "tasks/db/dbitemlist_compositetask.h"

#include "store/db/db_transaction.h"
#include "tasks/composite_task.h"
#include "tasks/db/dbitemlist_taskmember.h"
#include "tasks/timer_task_properties.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <vector>

namespace {

// True for DBTASKUSESERVERDBCONNECTION and REPLYTOSENDER, which have always
// been stored as a boolean's -1; every reader takes any non-zero as true.
constexpr int kBooleanTrue = -1;

// Maps true to -1 and false to 0, for the two columns stored with the -1 convention.
int BooleanValue(bool value)
{
    return value ? kBooleanTrue : 0;
}

// The five member adapters of one read or write, on one connection.
struct TaskMembers {
    // Every adapter gets the same connection as this list, so member reads and writes go through
    // the task's own connection.
    explicit TaskMembers(const QSqlDatabase &db)
    {
        for (TVDBItemList *adapter : std::initializer_list<TVDBItemList *>{&senderBlack, &senderWhite, &deviceBlack,
                                                                          &deviceWhite, &recipients})
            adapter->SetConnection(db);
    }

    TVDBItemList_TaskMemberFilter_Contact_BlackList senderBlack;
    TVDBItemList_TaskMemberFilter_Contact_WhiteList senderWhite;
    TVDBItemList_TaskMemberFilter_Device_BlackList deviceBlack;
    TVDBItemList_TaskMemberFilter_Device_WhiteList deviceWhite;
    TVDBItemList_TaskMemberContact recipients;
};

} // namespace

TVDBItemList_CompositeTask::TVDBItemList_CompositeTask()
{
    // TASK is keyed by TASKID, and TASKNAME is given as the index field.
    SetTableName(QStringLiteral("TASK"));
    SetTableCommandType(TVCommandType::Table);
    SetKeyFieldName(QStringLiteral("TASKID"));
    SetIndexFieldNames(QStringLiteral("TASKNAME"));
    // The hooks tie member rows to the task row. After each store the member rows are replaced,
    // and before a delete they are removed, so no member row is left without its task.
    SetOnAfterStore([this](TVBase *item) { return ReplaceMembers(item); });
    SetOnBeforeDelete([this](TVBase *item) { return DeleteMembers(item); });
}

std::unique_ptr<TVBase> TVDBItemList_CompositeTask::NewItem() const
{
    return std::make_unique<TVCompositeTask>();
}

bool TVDBItemList_CompositeTask::ReadItem(TVDBRow &row, TVBase *item)
{
    // ItemAs yields null for an item of another class, and the read then fails.
    auto *t = ItemAs<TVCompositeTask>(item);
    if (!t)
        return false;
    // The id is read first because LoadMembers queries the member tables by task.GetID(), and
    // SetID also hands the id to the five lists. Each read passes the task's current value as its
    // second argument.
    t->SetID(row.Text(GetKeyFieldName(), t->GetID()));
    t->SetCycleTolerance(row.Int(QStringLiteral("CYCLETOLERANCE"), t->GetCycleTolerance()));
    t->SetCycleToleranceMode(row.Int(QStringLiteral("CYCLETOLERANCEMODE"), t->GetCycleToleranceMode()));
    t->SetDBTaskCommandTimeout(row.Int(QStringLiteral("DBTASKCOMMANDTIMEOUT"), t->GetDBTaskCommandTimeout()));
    t->SetDBTaskConnectionString(row.Text(QStringLiteral("DBTASKCONNECTIONSTRING"), t->GetDBTaskConnectionString()));
    t->SetDBTaskConnectionTimeout(row.Int(QStringLiteral("DBTASKCONNECTIONTIMEOUT"), t->GetDBTaskConnectionTimeout()));
    t->SetDBTaskSQLScript(row.Text(QStringLiteral("DBTASKSQLSCRIPT"), t->GetDBTaskSQLScript()));
    t->SetDBTaskUseServerDBConnection(
        row.Flag(QStringLiteral("DBTASKUSESERVERDBCONNECTION"), t->GetDBTaskUseServerDBConnection()));
    t->SetEnableDBTask(row.Flag(QStringLiteral("ENABLEDBTASK"), t->GetEnableDBTask()));
    t->SetEnableSMSTask(row.Flag(QStringLiteral("ENABLESMSTASK"), t->GetEnableSMSTask()));
    t->SetInterval(row.Double(QStringLiteral("INTERVAL"), t->GetInterval()));
    t->SetIsLastExecMissed(row.Flag(QStringLiteral("ISLASTEXECMISSED"), t->GetIsLastExecMissed()));
    t->SetKeywordFilter(row.Text(QStringLiteral("KEYWORDFILTER"), t->GetKeywordFilter()));
    t->SetKeywordFilterType(row.Int(QStringLiteral("KEYWORDFILTERTYPE"), t->GetKeywordFilterType()));
    t->SetLastExec(row.DateTime(QStringLiteral("LASTEXEC"), t->GetLastExec()));
    t->SetLastExecCycle(row.DateTime(QStringLiteral("LASTEXECCYCLE"), t->GetLastExecCycle()));
    t->SetNextExecCycle(row.DateTime(QStringLiteral("NEXTEXECCYCLE"), t->GetNextExecCycle()));
    t->SetReplyToSender(row.Flag(QStringLiteral("REPLYTOSENDER"), t->GetReplyToSender()));
    t->SetSMSCommandTimeout(row.Int(QStringLiteral("SMSCOMMANDTIMEOUT"), t->GetSMSCommandTimeout()));
    t->SetSMSConnectionString(row.Text(QStringLiteral("SMSCONNECTIONSTRING"), t->GetSMSConnectionString()));
    t->SetSMSConnectionTimeout(row.Int(QStringLiteral("SMSCONNECTIONTIMEOUT"), t->GetSMSConnectionTimeout()));
    t->SetSMSDeviceCode(row.Text(QStringLiteral("SMSDEVICECODE"), t->GetSMSDeviceCode()));
    t->SetSMSDeviceReplyMode(row.Int(QStringLiteral("SMSDEVICEREPLYMODE"), t->GetSMSDeviceReplyMode()));
    t->SetSMSMessageTableFieldName(
        row.Text(QStringLiteral("SMSMESSAGETABLEFIELDNAME"), t->GetSMSMessageTableFieldName()));
    t->SetSMSMessagePlainText(row.Text(QStringLiteral("SMSMESSAGEPLAINTEXT"), t->GetSMSMessagePlainText()));
    t->SetSMSMessageSQLScript(row.Text(QStringLiteral("SMSMESSAGESQLSCRIPT"), t->GetSMSMessageSQLScript()));
    t->SetSMSMessageType(row.Int(QStringLiteral("SMSMESSAGETYPE"), t->GetSMSMessageType()));
    t->SetSMSProfileID(row.Text(QStringLiteral("SMSPROFILEID"), t->GetSMSProfileID()));
    // SetSMSSendCopy ignores values below 1, so a stored 0 leaves the count the task already had.
    t->SetSMSSendCopy(row.Int(QStringLiteral("SMSSENDCOPY"), t->GetSMSSendCopy()));
    t->SetSMSUseDefaultDBConnection(
        row.Flag(QStringLiteral("SMSUSEDEFAULTDBCONNECTION"), t->GetSMSUseDefaultDBConnection()));
    t->SetSMSUseDefaultProfile(row.Flag(QStringLiteral("SMSUSEDEFAULTPROFILE"), t->GetSMSUseDefaultProfile()));
    t->SetTaskEnabled(row.Flag(QStringLiteral("TASKENABLED"), t->GetTaskEnabled()));
    t->SetTaskMode(row.Int(QStringLiteral("TASKMODE"), t->GetTaskMode()));
    t->SetTaskName(row.Text(QStringLiteral("TASKNAME"), t->GetTaskName()));
    t->SetUseDeviceBlackList(row.Flag(QStringLiteral("USEDEVICEBLACKLIST"), t->GetUseDeviceBlackList()));
    t->SetUseDeviceWhiteList(row.Flag(QStringLiteral("USEDEVICEWHITELIST"), t->GetUseDeviceWhiteList()));
    t->SetUseSenderBlackList(row.Flag(QStringLiteral("USESENDERBLACKLIST"), t->GetUseSenderBlackList()));
    t->SetUseSenderWhiteList(row.Flag(QStringLiteral("USESENDERWHITELIST"), t->GetUseSenderWhiteList()));
    // The row state is checked once after all the columns, so a bad column fails the read before
    // any member query runs.
    if (!row.Ok())
        return false;
    return LoadMembers(*t);
}

bool TVDBItemList_CompositeTask::LoadMembers(TVCompositeTask &task)
{
    // Loads the four filter lists by filter type and then the recipients, all by the task id. The
    // first failing adapter's error becomes this list's error and stops the load. Lists loaded
    // before the failure stay filled.
    TaskMembers members(GetConnection());
    const QString &id = task.GetID();
    const std::pair<TVDBItemList_TaskMemberFilter *, TVItemList *> filters[] = {
        {&members.senderBlack, &task.GetSenderBlackList()},
        {&members.senderWhite, &task.GetSenderWhiteList()},
        {&members.deviceBlack, &task.GetDeviceBlackList()},
        {&members.deviceWhite, &task.GetDeviceWhiteList()},
    };
    for (const auto &[adapter, list] : filters) {
        if (!adapter->LoadByFilterType(id, *list)) {
            SetError(adapter->GetLastError());
            return false;
        }
    }
    if (!members.recipients.LoadByTask(id, task.GetRecipients())) {
        SetError(members.recipients.GetLastError());
        return false;
    }
    return true;
}

bool TVDBItemList_CompositeTask::WriteItem(TVDBRow &row, TVBase *item)
{
    auto *t = ItemAs<TVCompositeTask>(item);
    if (!t)
        return false;
    // Writes every TASK column from the task. The two -1 columns go through BooleanValue as
    // integers, while the other flags use SetFlag.
    row.SetText(GetKeyFieldName(), t->GetID());
    row.SetInt(QStringLiteral("CYCLETOLERANCE"), t->GetCycleTolerance());
    row.SetInt(QStringLiteral("CYCLETOLERANCEMODE"), t->GetCycleToleranceMode());
    row.SetInt(QStringLiteral("DBTASKCOMMANDTIMEOUT"), t->GetDBTaskCommandTimeout());
    row.SetText(QStringLiteral("DBTASKCONNECTIONSTRING"), t->GetDBTaskConnectionString());
    row.SetInt(QStringLiteral("DBTASKCONNECTIONTIMEOUT"), t->GetDBTaskConnectionTimeout());
    row.SetText(QStringLiteral("DBTASKSQLSCRIPT"), t->GetDBTaskSQLScript());
    row.SetInt(QStringLiteral("DBTASKUSESERVERDBCONNECTION"), BooleanValue(t->GetDBTaskUseServerDBConnection()));
    row.SetFlag(QStringLiteral("ENABLEDBTASK"), t->GetEnableDBTask());
    row.SetFlag(QStringLiteral("ENABLESMSTASK"), t->GetEnableSMSTask());
    row.Set(QStringLiteral("INTERVAL"), t->GetInterval());
    row.SetFlag(QStringLiteral("ISLASTEXECMISSED"), t->GetIsLastExecMissed());
    row.SetText(QStringLiteral("KEYWORDFILTER"), t->GetKeywordFilter());
    row.SetInt(QStringLiteral("KEYWORDFILTERTYPE"), t->GetKeywordFilterType());
    row.SetDateTime(QStringLiteral("LASTEXEC"), t->GetLastExec());
    row.SetDateTime(QStringLiteral("LASTEXECCYCLE"), t->GetLastExecCycle());
    row.SetDateTime(QStringLiteral("NEXTEXECCYCLE"), t->GetNextExecCycle());
    row.SetInt(QStringLiteral("REPLYTOSENDER"), BooleanValue(t->GetReplyToSender()));
    row.SetInt(QStringLiteral("SMSCOMMANDTIMEOUT"), t->GetSMSCommandTimeout());
    row.SetText(QStringLiteral("SMSCONNECTIONSTRING"), t->GetSMSConnectionString());
    row.SetInt(QStringLiteral("SMSCONNECTIONTIMEOUT"), t->GetSMSConnectionTimeout());
    row.SetText(QStringLiteral("SMSDEVICECODE"), t->GetSMSDeviceCode());
    row.SetInt(QStringLiteral("SMSDEVICEREPLYMODE"), t->GetSMSDeviceReplyMode());
    row.SetText(QStringLiteral("SMSMESSAGETABLEFIELDNAME"), t->GetSMSMessageTableFieldName());
    row.SetText(QStringLiteral("SMSMESSAGEPLAINTEXT"), t->GetSMSMessagePlainText());
    row.SetText(QStringLiteral("SMSMESSAGESQLSCRIPT"), t->GetSMSMessageSQLScript());
    row.SetInt(QStringLiteral("SMSMESSAGETYPE"), t->GetSMSMessageType());
    row.SetText(QStringLiteral("SMSPROFILEID"), t->GetSMSProfileID());
    row.SetInt(QStringLiteral("SMSSENDCOPY"), t->GetSMSSendCopy());
    row.SetFlag(QStringLiteral("SMSUSEDEFAULTDBCONNECTION"), t->GetSMSUseDefaultDBConnection());
    row.SetFlag(QStringLiteral("SMSUSEDEFAULTPROFILE"), t->GetSMSUseDefaultProfile());
    row.SetFlag(QStringLiteral("TASKENABLED"), t->GetTaskEnabled());
    row.SetInt(QStringLiteral("TASKMODE"), t->GetTaskMode());
    row.SetText(QStringLiteral("TASKNAME"), t->GetTaskName());
    row.SetFlag(QStringLiteral("USEDEVICEBLACKLIST"), t->GetUseDeviceBlackList());
    row.SetFlag(QStringLiteral("USEDEVICEWHITELIST"), t->GetUseDeviceWhiteList());
    // USERECIPIENTLIST is always written as true, matching GetUseRecipientList, which always
    // returns true.
    row.SetFlag(QStringLiteral("USERECIPIENTLIST"), true);
    row.SetFlag(QStringLiteral("USESENDERBLACKLIST"), t->GetUseSenderBlackList());
    row.SetFlag(QStringLiteral("USESENDERWHITELIST"), t->GetUseSenderWhiteList());
    return true;
}

bool TVDBItemList_CompositeTask::Validate(TVBase *item)
{
    auto *t = ItemAs<TVCompositeTask>(item);
    if (!t)
        return false;
    // A timer-mode task is refused unless HasRunnableInterval passes, so an interval of 0, a
    // negative one or NaN never gets stored.
    if (IsTimerTaskMode(t->GetTaskMode()) && !t->HasRunnableInterval()) {
        SetError(TVDBErrorKind::Refused, QStringLiteral("the interval of a timer task must be above zero"));
        return false;
    }
    const std::optional<bool> taken = NameTaken(*t);
    // An empty optional means the name query failed, and NameTaken has already set the error.
    if (!taken)
        return false;
    if (*taken) {
        SetError(TVDBErrorKind::Refused, QStringLiteral("another task is named \"%1\"").arg(t->GetTaskName()));
        return false;
    }
    return true;
}

std::optional<bool> TVDBItemList_CompositeTask::NameTaken(const TVCompositeTask &task)
{
    // Compared here rather than in SQL: the databases fold case for ASCII
    // only, a task name may be in any script.
    QSqlQuery query(GetConnection());
    // Excluding the task's own id means that saving a task under its unchanged name is not a
    // clash.
    if (!RunQuery(query, {QStringLiteral("SELECT TASKNAME FROM TASK WHERE TASKID<>?"), {task.GetID()}}))
        return std::nullopt;
    // Both sides are case-folded, so "Alarm" and "ALARM" both become "alarm" and count as taken.
    // The first equal name returns true.
    const QString name = task.GetTaskName().toCaseFolded();
    while (query.next()) {
        if (query.value(0).toString().toCaseFolded() == name)
            return true;
    }
    // query.next() returns false both at the end and on an error. Only lastError tells the two
    // apart, so a broken read is not taken for "name free".
    if (query.lastError().isValid()) {
        SetError(TVDBError::From(query.lastError(), QStringLiteral("reading the task names broke off")));
        return std::nullopt;
    }
    return false;
}

bool TVDBItemList_CompositeTask::ReplaceMembers(TVBase *item)
{
    auto *t = ItemAs<TVCompositeTask>(item);
    // Delete-then-insert leaves exactly the in-memory lists in the member tables. Re-saving a task
    // does not duplicate its member rows.
    if (!t || !DeleteMembers(item))
        return false;
    TaskMembers members(GetConnection());
    const std::pair<TVDBItemList_TaskMemberFilter *, TVItemList_TaskMemberFilter *> filters[] = {
        {&members.senderBlack, &t->GetSenderBlackList()},
        {&members.senderWhite, &t->GetSenderWhiteList()},
        {&members.deviceBlack, &t->GetDeviceBlackList()},
        {&members.deviceWhite, &t->GetDeviceWhiteList()},
    };
    for (const auto &[adapter, list] : filters) {
        // Each filter adapter inserts its list's entries. The recipients are stored last through
        // their own adapter.
        if (!adapter->InsertEntries(*list)) {
            SetError(adapter->GetLastError());
            return false;
        }
    }
    if (!members.recipients.StoreRecipients(t->GetRecipients())) {
        SetError(members.recipients.GetLastError());
        return false;
    }
    return true;
}

bool TVDBItemList_CompositeTask::DeleteMembers(TVBase *item)
{
    // Deletes the task's rows from all five member adapters by the item's id and stops at the
    // first failure. Both the before-delete hook and ReplaceMembers call it.
    TaskMembers members(GetConnection());
    for (TVDBItemList_TaskMember *adapter : std::initializer_list<TVDBItemList_TaskMember *>{
             &members.senderBlack, &members.senderWhite, &members.deviceBlack, &members.deviceWhite,
             &members.recipients}) {
        if (!adapter->DeleteByTask(item->GetID())) {
            SetError(adapter->GetLastError());
            return false;
        }
    }
    return true;
}

bool TVDBItemList_CompositeTask::LoadAll(TVItemList &list)
{
    ClearError();
    // Order: clear the error, require a connection, then build the ORDER BY clause, any of which
    // can fail before a query runs.
    if (!RequireConnection())
        return false;
    const std::optional<QString> order = OrderByClause();
    if (!order)
        return false;
    TVBoundSQL sql = SelectAllFromSource();
    sql.text += *order;
    QSqlQuery query(GetConnection());
    if (!RunQuery(query, sql))
        return false;
    // The rows first: reading a task queries its member tables.
    std::vector<QSqlRecord> records;
    while (query.next())
        records.push_back(query.record());
    if (query.lastError().isValid()) {
        SetError(TVDBError::From(query.lastError(), QStringLiteral("reading the tasks broke off")));
        return false;
    }
    // finish() releases the task result set before ReadRecord starts querying the member tables on
    // the same connection.
    query.finish();
    bool whole = true;
    TVDBError firstError;
    // Reading goes on past a failed record, and only the first error is kept. For example, with
    // three rows where the second fails, the list gets two tasks and the call returns false with
    // the second row's error.
    for (const QSqlRecord &record : records) {
        std::unique_ptr<TVBase> task = NewItem();
        if (ReadRecord(record, task.get())) {
            list.Add(std::move(task));
        } else if (whole) {
            whole = false;
            firstError = GetLastError();
        }
    }
    if (!whole) {
        SetError(firstError);
        return false;
    }
    // An empty table is reported as NotFound and returns false, not as a successful empty load.
    if (records.empty()) {
        SetError(TVDBErrorKind::NotFound, QStringLiteral("no task was read"));
        return false;
    }
    return true;
}

bool TVDBItemList_CompositeTask::UpdateRunState(const TVTimerTaskProperties &schedule)
{
    ClearError();
    // Only what the schedule itself changes: the mode, the interval and the
    // rest of the row are the editor's, and a run-state write must never
    // put back values read before an edit. TASKENABLED is written only to
    // switch a finished one-shot task off.
    TVBoundSQL sql{QStringLiteral("UPDATE TASK SET ISLASTEXECMISSED=?,LASTEXECCYCLE=?,LASTEXEC=?,NEXTEXECCYCLE=?"),
                   {schedule.GetIsLastExecMissed() ? 1 : 0, schedule.GetLastExecCycle(), schedule.GetLastExec(),
                    schedule.GetNextExecCycle()}};
    // A disabled schedule adds ",TASKENABLED=0" before the WHERE clause. An enabled one never
    // writes TASKENABLED, so a task switched off meanwhile stays off.
    if (!schedule.GetEnabled())
        sql.text += QStringLiteral(",TASKENABLED=0");
    sql.text += QStringLiteral(" WHERE TASKID=?");
    // The id is appended last because its "?" comes last. With the extra clause there are still
    // five values, since ",TASKENABLED=0" has no parameter.
    sql.values << schedule.GetID();
    return ExecStatement(sql);
}

std::optional<bool> TVDBItemList_CompositeTask::LockTask(const QString &taskId)
{
    ClearError();
    if (!RequireConnection())
        return std::nullopt;
    // A write that changes nothing takes the row's write lock (on SQLite
    // the database's) in both databases alike, and tells whether the row
    // is there.
    int affected = -1;
    // affected starts at -1, so a count that is never filled in reads as "no row". Returns true
    // when a row matched, false when none did, and nullopt on an error.
    if (!ExecStatement({QStringLiteral("UPDATE TASK SET TASKMODE=TASKMODE WHERE TASKID=?"), {taskId}}, &affected))
        return std::nullopt;
    return affected > 0;
}

bool TVDBItemList_CompositeTask::ReadStoredVersion(const QString &taskId, std::optional<QVariantList> &version)
{
    ClearError();
    // The version is reset first, so an error or a missing task never leaves an old snapshot
    // behind.
    version.reset();
    if (!RequireConnection())
        return false;
    // The row and its member rows exactly as stored. The editor gives
    // member rows new ids at every save, so a changed recipient or filter
    // list shows even when the TASK row reads the same.
    static const QString kStatements[] = {
        QStringLiteral("SELECT * FROM TASK WHERE TASKID=?"),
        QStringLiteral("SELECT * FROM TASKRECIPIENTLIST WHERE TASKID=? ORDER BY TASKRECIPIENTLISTID"),
        QStringLiteral("SELECT * FROM TASKSENDERFILTER WHERE TASKID=? ORDER BY TASKSENDERFILTERID"),
        QStringLiteral("SELECT * FROM TASKDEVICEFILTER WHERE TASKID=? ORDER BY TASKDEVICEFILTERID"),
    };
    QVariantList values;
    bool found = false;
    // Each table adds all column values of its rows, then its row count. For example, a task row,
    // two recipients and no filters give the task values, 1, the ten values of two 5-column rows,
    // 2, 0, 0.
    for (const QString &statement : kStatements) {
        QSqlQuery query(GetConnection());
        if (!RunQuery(query, {statement, {taskId}}))
            return false;
        int rows = 0;
        while (query.next()) {
            ++rows;
            const QSqlRecord record = query.record();
            for (int i = 0; i < record.count(); ++i)
                values << record.value(i);
        }
        if (query.lastError().isValid()) {
            SetError(TVDBError::From(query.lastError(), QStringLiteral("reading the stored task broke off")));
            return false;
        }
        // Rows of one table end where the next table's count begins.
        values << rows;
        // The address test picks the TASK statement because the loop binds a reference to each
        // array element. Only the TASK row decides whether the task exists.
        if (&statement == &kStatements[0])
            found = rows > 0;
    }
    // A missing task still returns true, with version left empty. False means only that a query
    // failed.
    if (found)
        version = std::move(values);
    return true;
}

QVariantList TVDBItemList_CompositeTask::EditableValues(TVCompositeTask &task)
{
    QVariantList values;
    // Each item's written columns become column/value pairs. The key column and TASKID are
    // skipped, since member ids change at every save. An item that fails WriteItem adds a single
    // null.
    const auto take = [&values](TVDBItemList &adapter, TVBase *item) {
        TVDBRow row;
        if (!adapter.WriteItem(row, item)) {
            values << QVariant();
            return;
        }
        for (const auto &[column, value] : row.Written()) {
            if (column.compare(adapter.GetKeyFieldName(), Qt::CaseInsensitive) == 0 ||
                column.compare(QLatin1String("TASKID"), Qt::CaseInsensitive) == 0)
                continue;
            values << column << value;
        }
    };
    // The task row comes first, then each of the five lists as its count followed by its items.
    // Equal lists with new ids therefore give equal values.
    take(*this, &task);
    TaskMembers members(GetConnection());
    const std::pair<TVDBItemList *, TVItemList *> lists[] = {
        {&members.senderBlack, &task.GetSenderBlackList()}, {&members.senderWhite, &task.GetSenderWhiteList()},
        {&members.deviceBlack, &task.GetDeviceBlackList()}, {&members.deviceWhite, &task.GetDeviceWhiteList()},
        {&members.recipients, &task.GetRecipients()},
    };
    for (const auto &[adapter, list] : lists) {
        values << list->GetCount();
        for (int i = 0; i < list->GetCount(); ++i)
            take(*adapter, list->GetItem(i));
    }
    return values;
}

bool TVDBItemList_CompositeTask::GetEnabledTaskIDs(QStringList &ids, int mode)
{
    ClearError();
    if (!RequireConnection())
        return false;
    QSqlQuery query(GetConnection());
    // ids is appended to, not cleared, and the ids come sorted by TASKNAME for the given mode.
    if (!RunQuery(query, {QStringLiteral("SELECT TASKID FROM TASK WHERE TASKMODE=? AND TASKENABLED=1 ORDER BY TASKNAME"),
                          {mode}}))
        return false;
    while (query.next()) {
        // Rows with a null TASKID are skipped, so no empty string is appended.
        if (!query.isNull(0))
            ids << query.value(0).toString();
    }
    if (query.lastError().isValid()) {
        SetError(TVDBError::From(query.lastError(), QStringLiteral("reading the task ids broke off")));
        return false;
    }
    return true;
}

void TVDBItemList_CompositeTask::SetGridColumns(TVGridColumns &grid)
{
    // The grid is cleared and gets two columns, 350 and 160 wide.
    grid.clear();
    grid.append({QStringLiteral("TASKNAME"), QStringLiteral("Task Name"), 350});
    grid.append({QStringLiteral("TASKENABLED"), QStringLiteral("Status"), 160});
}

QString TVDBItemList_CompositeTask::TaskEnabledText(const QVariant &value)
{
    // A null shows as an empty string. 1 shows as "Enabled", and any other number, including -1,
    // shows as "Disabled".
    if (value.isNull())
        return {};
    return value.toInt() == 1 ? QStringLiteral("Enabled") : QStringLiteral("Disabled");
}

std::optional<QString> TVDBItemList_CompositeTask::DisplayText(const QString &column, const QVariant &value)
{
    // Only TASKENABLED is formatted, matched case-insensitively through toUpper, and only when the
    // value has an integer type.
    if (column.toUpper() != QLatin1String("TASKENABLED"))
        return std::nullopt;
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return TaskEnabledText(value);
    default:
        return std::nullopt; // a column of another type shows as it is
    }
}

TVDBItemList_CompositeEventTask::TVDBItemList_CompositeEventTask()
{
    // The table name holds a whole SELECT and is marked as a Text command. This list sees only
    // enabled tasks that have the SQL or SMS part switched on and have TASKMODE 3 or 4.
    SetTableName(QStringLiteral("SELECT * FROM TASK WHERE TASKENABLED=1 AND (ENABLEDBTASK=1 OR ENABLESMSTASK=1) AND "
                                "(TASKMODE=3 OR TASKMODE=4)"));
    SetTableCommandType(TVCommandType::Text);
}
