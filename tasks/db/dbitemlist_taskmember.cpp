/*
 * Implements the adapters for a task's member tables: its recipients, its sender filters and its
 * device filters. The base reads through LoadRows, which drains the query into records before
 * building any item, and deletes by TASKID. The filter subclass narrows deleting and loading to
 * its m_filterType, which the black and white list subclasses set. Recipients and sender filters
 * are read through a UNION text that joins names from PHONEBOOK and CONTACTGROUP, while deletes go
 * to the plain table set with SetDeleteTableName; device filters use TASKDEVICEFILTER directly.
 * Before each Insert, a stored entry gets a fresh id and its owning list's id.
 */
#include "tasks/db/dbitemlist_taskmember.h"

#include "core/messages/contact.h"
#include "core/messages/outbox_recipient.h"
#include "store/db/sqltext.h"
#include "tasks/task_member_lists.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <vector>

namespace {

const QString kTaskID = QStringLiteral("TASKID");
const QString kContactName = QStringLiteral("CONTACTNAME");
const QString kMobileNumber = QStringLiteral("MOBILENUMBER");
const QString kFilterType = QStringLiteral("FILTERTYPE");

} // namespace

// ---- TVDBItemList_TaskMember

TVDBItemList_TaskMember::TVDBItemList_TaskMember()
{
    SetCheckDuplicate(false);
}

bool TVDBItemList_TaskMember::LoadRows(const TVBoundSQL &sql, TVItemList &list)
{
    ClearError();
    if (!RequireConnection())
        return false;
    // The query runs on the adapter's own connection, the one the caller's transaction is open on.
    QSqlQuery query(GetConnection());
    if (!RunQuery(query, sql))
        return false;
    // Rows first, items after: the query must be finished before anything
    // else runs on the connection.
    std::vector<QSqlRecord> records;
    // QSqlQuery::next() returns false both at the real end of the rows and when reading breaks
    // off, so lastError() below tells the two apart.
    while (query.next())
        records.push_back(query.record());
    if (query.lastError().isValid()) {
        SetError(TVDBError::From(query.lastError(), QStringLiteral("reading the task's members broke off")));
        return false;
    }
    // Frees the result set before ReadRecord runs, meeting the rule in the comment above.
    query.finish();
    for (const QSqlRecord &record : records) {
        // NewItem is virtual, so each subclass decides which kind of item a record becomes.
        std::unique_ptr<TVBase> entry = NewItem();
        // Stops at the first record that cannot be read. With five rows and a failing third, the
        // list gains two items and the last two records are never read.
        if (!ReadRecord(record, entry.get()))
            return false;
        list.Add(std::move(entry));
    }
    return true;
}

bool TVDBItemList_TaskMember::DeleteByTask(const QString &taskId)
{
    ClearError();
    // For the contact adapters the table name holds a SELECT text, so the delete goes to the table
    // named with SetDeleteTableName.
    return ExecStatement(
        {QStringLiteral("DELETE FROM ") + GetDeleteTableName() + QStringLiteral(" WHERE TASKID=?"), {taskId}});
}

// ---- TVDBItemList_TaskMemberContact

TVDBItemList_TaskMemberContact::TVDBItemList_TaskMemberContact()
{
    SetKeyFieldName(QStringLiteral("TASKRECIPIENTLISTID"));
    SetDeleteTableName(QStringLiteral("TASKRECIPIENTLIST"));
    SetTableName(RecipientSQL());
    // Text command type: the table name set above is the joined SELECT, read as a query rather
    // than as a table.
    SetTableCommandType(TVCommandType::Text);
}

QString TVDBItemList_TaskMemberContact::RecipientSQL()
{
    // The same text for every adapter: built once.
    static const QString text = [] {
        TVSQLText sql;
        // RECIPIENTTYPE 0 rows have no joined record, so NULLs fill CONTACTNAME and MOBILENUMBER;
        // UNION needs the same seven columns in every SELECT.
        sql.Add(QStringLiteral(
            "SELECT TASKRECIPIENTLIST.TASKRECIPIENTLISTID,TASKRECIPIENTLIST.TASKID,TASKRECIPIENTLIST.RECIPIENTTYPE,"
            "TASKRECIPIENTLIST.RECIPIENT,TASKRECIPIENTLIST.COPY,NULL AS CONTACTNAME,NULL AS MOBILENUMBER FROM "
            "TASKRECIPIENTLIST WHERE RECIPIENTTYPE=0"));
        // UNION drops rows equal in all seven columns, but each row carries its own
        // TASKRECIPIENTLISTID, the key.
        sql.Add(QStringLiteral("UNION"));
        // For type 1, RECIPIENT holds a PHONEBOOK CONTACTID; for type 2 (below), a CONTACTGROUPID.
        sql.Add(QStringLiteral(
            "SELECT TASKRECIPIENTLIST.TASKRECIPIENTLISTID,TASKRECIPIENTLIST.TASKID,TASKRECIPIENTLIST.RECIPIENTTYPE,"
            "TASKRECIPIENTLIST.RECIPIENT,TASKRECIPIENTLIST.COPY,PHONEBOOK.CONTACTNAME,PHONEBOOK.MOBILENUMBER FROM "
            "TASKRECIPIENTLIST INNER JOIN PHONEBOOK ON PHONEBOOK.CONTACTID=TASKRECIPIENTLIST.RECIPIENT WHERE "
            "RECIPIENTTYPE=1"));
        sql.Add(QStringLiteral("UNION"));
        sql.Add(QStringLiteral(
            "SELECT TASKRECIPIENTLIST.TASKRECIPIENTLISTID,TASKRECIPIENTLIST.TASKID,TASKRECIPIENTLIST.RECIPIENTTYPE,"
            "TASKRECIPIENTLIST.RECIPIENT,TASKRECIPIENTLIST.COPY,CONTACTGROUP.CONTACTNAME,CONTACTGROUP.MOBILENUMBER FROM "
            "TASKRECIPIENTLIST INNER JOIN CONTACTGROUP ON CONTACTGROUP.CONTACTGROUPID=TASKRECIPIENTLIST.RECIPIENT WHERE "
            "RECIPIENTTYPE=2"));
        return sql.Text();
    }();
    return text;
}

std::unique_ptr<TVBase> TVDBItemList_TaskMemberContact::NewItem() const
{
    return std::make_unique<TGOutboxRecipient>();
}

TVBoundSQL TVDBItemList_TaskMemberContact::GetFilterText(const TVBase *item) const
{
    // The filter item is the task, so its own id is bound to TASKID.
    return {QStringLiteral("TASKID=?"), {item ? item->GetID() : QString()}};
}

bool TVDBItemList_TaskMemberContact::ReadItem(TVDBRow &row, TVBase *item)
{
    auto *r = ItemAs<TGOutboxRecipient>(item);
    if (!r)
        return false;
    r->SetID(row.Text(GetKeyFieldName(), r->GetID()));
    // The recipient's outbox id field carries the TASKID in this table.
    r->SetOutboxID(row.Text(kTaskID, r->GetOutboxID()));
    r->SetRecipient(row.Text(QStringLiteral("RECIPIENT"), r->GetRecipient()));
    r->SetRecipientType(row.Int(QStringLiteral("RECIPIENTTYPE"), r->GetRecipientType()));
    r->SetCopy(row.Int(QStringLiteral("COPY"), r->GetCopy()));
    TGContact &display = r->GetContact();
    // A contact takes both name and number from the join, and a group takes only its name. A type
    // 0 row leaves the display contact untouched, since its joined columns are NULL.
    if (r->GetRecipientType() == rtContact) {
        display.SetContactName(row.Text(kContactName, display.GetContactName()));
        display.SetMobileNumber(row.Text(kMobileNumber, display.GetMobileNumber()));
    } else if (r->GetRecipientType() == rtContactGroup) {
        display.SetContactName(row.Text(kContactName, display.GetContactName()));
    }
    return row.Ok();
}

bool TVDBItemList_TaskMemberContact::WriteItem(TVDBRow &row, TVBase *item)
{
    auto *r = ItemAs<TGOutboxRecipient>(item);
    if (!r)
        return false;
    // Only the five stored columns are written; CONTACTNAME and MOBILENUMBER come from the join
    // and never reach the table.
    row.SetText(GetKeyFieldName(), r->GetID());
    row.SetText(kTaskID, r->GetOutboxID());
    row.SetInt(QStringLiteral("RECIPIENTTYPE"), r->GetRecipientType());
    row.SetText(QStringLiteral("RECIPIENT"), r->GetRecipient());
    row.SetInt(QStringLiteral("COPY"), r->GetCopy());
    return true;
}

bool TVDBItemList_TaskMemberContact::LoadByTask(const QString &taskId, TVItemList_OutboxRecipient &list)
{
    return LoadRows(SelectAllWhere(QStringLiteral("TASKID=?"), {taskId}), list);
}

bool TVDBItemList_TaskMemberContact::StoreRecipients(TVItemList_OutboxRecipient &list)
{
    for (int i = 0; i < list.GetCount(); ++i) {
        TGOutboxRecipient *r = list.GetItem(i);
        if (!r) {
            SetError(TVDBErrorKind::Item, QStringLiteral("a recipient of the task is missing"));
            return false;
        }
        // The list's id is the task id, stamped on each recipient before the insert.
        r->SetOutboxID(list.GetID());
        // A fresh key on every store, so a task's member keys change with each save; the recipient
        // in memory keeps the new key.
        r->NewID();
        if (!Insert(r))
            return false;
    }
    return true;
}

// ---- TVDBItemList_TaskMemberFilter

bool TVDBItemList_TaskMemberFilter::DeleteByTask(const QString &taskId)
{
    ClearError();
    // The filter type is bound too, so deleting a task's black list leaves its white list rows in
    // the same table.
    return ExecStatement({QStringLiteral("DELETE FROM ") + GetDeleteTableName() +
                              QStringLiteral(" WHERE TASKID=? AND FILTERTYPE=?"),
                          {taskId, m_filterType}});
}

bool TVDBItemList_TaskMemberFilter::InsertEntries(TVItemList_TaskMemberFilter &list)
{
    for (int i = 0; i < list.GetCount(); ++i) {
        // A null entry and an entry of another type both fail the cast and are reported as
        // missing.
        auto *entry = dynamic_cast<TVTaskMemberFilter *>(list.GetItem(i));
        if (!entry) {
            SetError(TVDBErrorKind::Item, QStringLiteral("a filter entry of the task is missing"));
            return false;
        }
        entry->NewID();
        entry->SetTaskID(list.GetID());
        // The stored FILTERTYPE comes from the list, while DeleteByTask and LoadByFilterType use
        // the adapter's own m_filterType.
        entry->SetFilterType(list.GetFilterType());
        if (!Insert(entry))
            return false;
    }
    return true;
}

bool TVDBItemList_TaskMemberFilter::LoadByFilterType(const QString &taskId, TVItemList &list)
{
    return LoadRows(SelectAllWhere(QStringLiteral("TASKID=? AND FILTERTYPE=?"), {taskId, m_filterType}), list);
}

// ---- TVDBItemList_TaskMemberFilter_Contact

TVDBItemList_TaskMemberFilter_Contact::TVDBItemList_TaskMemberFilter_Contact()
{
    SetKeyFieldName(QStringLiteral("TASKSENDERFILTERID"));
    SetDeleteTableName(QStringLiteral("TASKSENDERFILTER"));
    // Same arrangement as the recipients: reads go through the joined SELECT, and deletes go to
    // TASKSENDERFILTER.
    SetTableName(SenderFilterSQL());
    SetTableCommandType(TVCommandType::Text);
}

QString TVDBItemList_TaskMemberFilter_Contact::SenderFilterSQL()
{
    // The same text for every adapter: built once.
    static const QString text = [] {
        TVSQLText sql;
        // For SENDERTYPE 0, SENDER doubles as MOBILENUMBER. Type 1 takes both name and number from
        // PHONEBOOK, and type 2 takes the group name with a NULL number.
        sql.Add(QStringLiteral(
            "SELECT TASKSENDERFILTER.TASKSENDERFILTERID, TASKSENDERFILTER.TASKID, TASKSENDERFILTER.SENDERTYPE, "
            "TASKSENDERFILTER.SENDER, TASKSENDERFILTER.FILTERTYPE, NULL AS CONTACTNAME,TASKSENDERFILTER.SENDER AS "
            "MOBILENUMBER FROM TASKSENDERFILTER WHERE TASKSENDERFILTER.SENDERTYPE=0"));
        sql.Add(QStringLiteral("UNION"));
        sql.Add(QStringLiteral(
            "SELECT TASKSENDERFILTER.TASKSENDERFILTERID, TASKSENDERFILTER.TASKID, TASKSENDERFILTER.SENDERTYPE, "
            "TASKSENDERFILTER.SENDER, TASKSENDERFILTER.FILTERTYPE,PHONEBOOK.CONTACTNAME,PHONEBOOK.MOBILENUMBER FROM "
            "TASKSENDERFILTER INNER JOIN PHONEBOOK ON TASKSENDERFILTER.SENDER=PHONEBOOK.CONTACTID WHERE "
            "TASKSENDERFILTER.SENDERTYPE=1"));
        sql.Add(QStringLiteral("UNION"));
        sql.Add(QStringLiteral(
            "SELECT TASKSENDERFILTER.TASKSENDERFILTERID, TASKSENDERFILTER.TASKID, TASKSENDERFILTER.SENDERTYPE, "
            "TASKSENDERFILTER.SENDER, TASKSENDERFILTER.FILTERTYPE,CONTACTGROUP.CONTACTNAME,NULL AS MOBILENUMBER FROM "
            "TASKSENDERFILTER INNER JOIN CONTACTGROUP ON TASKSENDERFILTER.SENDER=CONTACTGROUP.CONTACTGROUPID WHERE "
            "TASKSENDERFILTER.SENDERTYPE=2"));
        return sql.Text();
    }();
    return text;
}

std::unique_ptr<TVBase> TVDBItemList_TaskMemberFilter_Contact::NewItem() const
{
    return std::make_unique<TVTaskMemberContactFilter>();
}

bool TVDBItemList_TaskMemberFilter_Contact::ReadItem(TVDBRow &row, TVBase *item)
{
    auto *entry = ItemAs<TVTaskMemberContactFilter>(item);
    if (!entry)
        return false;
    entry->SetID(row.Text(GetKeyFieldName(), entry->GetID()));
    entry->SetTaskID(row.Text(kTaskID, entry->GetTaskID()));
    TVTaskMemberContact &member = entry->GetContactEntry();
    // SENDER and SENDERTYPE go into the member entry first, since the type test below reads the
    // member type.
    member.SetMemberValue(row.Text(QStringLiteral("SENDER"), member.GetMemberValue()));
    member.SetMemberType(row.Int(QStringLiteral("SENDERTYPE"), member.GetMemberType()));
    entry->SetFilterType(row.Int(kFilterType, entry->GetFilterType()));
    TGSIMContact &display = member.GetDisplayContact();
    // Read for every type: type 0 gets SENDER itself, type 1 the phonebook number, type 2 NULL.
    display.SetMobileNumber(row.Text(kMobileNumber, display.GetMobileNumber()));
    if (member.GetMemberType() == rtContact || member.GetMemberType() == rtContactGroup)
        display.SetContactName(row.Text(kContactName, display.GetContactName()));
    return row.Ok();
}

bool TVDBItemList_TaskMemberFilter_Contact::WriteItem(TVDBRow &row, TVBase *item)
{
    auto *entry = ItemAs<TVTaskMemberContactFilter>(item);
    if (!entry)
        return false;
    row.SetText(GetKeyFieldName(), entry->GetID());
    row.SetText(kTaskID, entry->GetTaskID());
    // Type and value come from the nested contact entry, not from fields of the filter entry
    // itself.
    row.SetInt(QStringLiteral("SENDERTYPE"), entry->GetContactEntry().GetMemberType());
    row.SetText(QStringLiteral("SENDER"), entry->GetContactEntry().GetMemberValue());
    row.SetInt(kFilterType, entry->GetFilterType());
    return true;
}

// ---- TVDBItemList_TaskMemberFilter_Device

TVDBItemList_TaskMemberFilter_Device::TVDBItemList_TaskMemberFilter_Device()
{
    SetKeyFieldName(QStringLiteral("TASKDEVICEFILTERID"));
    // Device filters have no joined columns, so TASKDEVICEFILTER is read as a plain table.
    SetTableName(QStringLiteral("TASKDEVICEFILTER"));
    SetTableCommandType(TVCommandType::Table);
}

std::unique_ptr<TVBase> TVDBItemList_TaskMemberFilter_Device::NewItem() const
{
    return std::make_unique<TVTaskMemberDeviceFilter>();
}

bool TVDBItemList_TaskMemberFilter_Device::ReadItem(TVDBRow &row, TVBase *item)
{
    auto *entry = ItemAs<TVTaskMemberDeviceFilter>(item);
    if (!entry)
        return false;
    entry->SetID(row.Text(GetKeyFieldName(), entry->GetID()));
    entry->SetFilterType(row.Int(kFilterType, entry->GetFilterType()));
    entry->SetDeviceCode(row.Text(QStringLiteral("DEVICECODE"), entry->GetDeviceCode()));
    entry->SetTaskID(row.Text(kTaskID, entry->GetTaskID()));
    return row.Ok();
}

bool TVDBItemList_TaskMemberFilter_Device::WriteItem(TVDBRow &row, TVBase *item)
{
    auto *entry = ItemAs<TVTaskMemberDeviceFilter>(item);
    if (!entry)
        return false;
    row.SetText(GetKeyFieldName(), entry->GetID());
    row.SetInt(kFilterType, entry->GetFilterType());
    row.SetText(QStringLiteral("DEVICECODE"), entry->GetDeviceCode());
    row.SetText(kTaskID, entry->GetTaskID());
    return true;
}
