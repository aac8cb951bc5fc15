/*
 * Carries out the message, contact, group and task changes of the main window's commands on a
 * database connection. Each public function wraps its row loop in InTransaction, which checks the
 * connection, opens a TVDBTransaction, runs the loop and commits, or rolls back at the first
 * failing step. The loops report the failing adapter's error through Fail and count changed rows
 * in the shared TVChangeResult, which InTransaction resets to zero whenever nothing was kept.
 * TVSmsCommandRules::ActionFor decides, row by row, whether a message goes to the inbox list or
 * the outbox list.
 */
#include "desktop/main/commands/record_changes.h"

#include "core/messages/contact.h"
#include "core/messages/gsms_inbox.h"
#include "core/messages/gsms_outbox_master.h"
#include "store/db/db_transaction.h"
#include "store/dbitemlist_contact.h"
#include "store/dbitemlist_contactgroup.h"
#include "store/inbox_adapter.h"
#include "store/outboxmaster_adapter.h"
#include "tasks/composite_task.h"
#include "tasks/db/dbitemlist_compositetask.h"
#include "tasks/db/dbitemlist_tasklog.h"

#include <functional>

namespace {

using TVSmsCommandRules::FolderAction;

// Runs work in one transaction; work returns false with the error filled
// when a step failed, and everything it did is rolled back.
TVChangeResult InTransaction(const QSqlDatabase &db, const std::function<bool(TVChangeResult &)> &work)
{
    TVChangeResult result;
    // A missing or closed connection fails before any transaction starts, with its own
    // NoConnection error rather than one from the transaction.
    if (!db.isValid() || !db.isOpen()) {
        result.ok = false;
        result.error = TVDBError::Make(TVDBErrorKind::NoConnection, QStringLiteral("no database connection"));
        return result;
    }
    TVDBTransaction transaction(db);
    // If the transaction could not begin, its own error is reported and work never runs.
    if (!transaction.IsActive()) {
        result.ok = false;
        result.error = transaction.GetError();
        return result;
    }
    // Rows counted before the failing step are rolled back with it, so changed goes back to zero;
    // work already set the error through Fail.
    if (!work(result)) {
        transaction.Rollback();
        result.ok = false;
        result.changed = 0;
        return result;
    }
    // Work succeeded but the commit failed, so nothing was kept; ok and changed are set here
    // because work left them at their success values. An empty key or row list commits an empty
    // transaction with changed 0.
    if (!transaction.Commit()) {
        result.ok = false;
        result.changed = 0;
        result.error = transaction.GetError();
    }
    return result;
}

// Lets a step store an adapter's error and leave the work lambda in one statement, as return
// Fail(result, ...).
bool Fail(TVChangeResult &result, const TVDBError &error)
{
    result.error = error;
    return false;
}

// Every selected row of a kind, deleted through its adapter by a model
// object that carries only the key.
template <class Adapter, class Item>
TVChangeResult DeleteByKeys(const QSqlDatabase &db, const QStringList &keys)
{
    return InTransaction(db, [&](TVChangeResult &result) {
        Adapter adapter;
        adapter.SetConnection(db);
        // The first key whose delete fails stops the loop: later keys are not tried, and
        // InTransaction rolls back the earlier deletes.
        for (const QString &key : keys) {
            Item item;
            item.SetID(key);
            if (!adapter.Delete(&item))
                return Fail(result, adapter.GetLastError());
            ++result.changed;
        }
        return true;
    });
}

} // namespace

namespace TVRecordChanges {

QList<TVSmsRowKey> PairRows(const QStringList &smsIds, const QStringList &smsTypes)
{
    QList<TVSmsRowKey> rows;
    // Pairs by position up to the shorter list. For example, ids a, b, c with types "0", "x" give
    // count 2, and "x" fails toInt, so only {a, 0} is returned.
    const qsizetype count = std::min(smsIds.size(), smsTypes.size());
    for (qsizetype i = 0; i < count; ++i) {
        bool ok = false;
        const int type = smsTypes.at(i).toInt(&ok);
        if (ok)
            rows.append({smsIds.at(i), type});
    }
    return rows;
}

TVChangeResult ApplyToMessages(const QSqlDatabase &db, TVSmsCommandRules::FolderCommand command,
                               const QList<TVSmsRowKey> &rows)
{
    return InTransaction(db, [&](TVChangeResult &result) {
        TVDBItemList_SMSInbox inbox;
        inbox.SetConnection(db);
        TVDBItemList_SMSOutboxMaster outbox;
        outbox.SetConnection(db);
        // Both lists got the same connection once above, so every row's change runs inside the one
        // transaction.
        for (const TVSmsRowKey &row : rows) {
            const FolderAction action = TVSmsCommandRules::ActionFor(command, row.smsType);
            bool done = true;
            // Records which list acted, so that a failure reports that list's last error.
            TVDBItemList *adapter = nullptr;
            switch (action.kind) {
            // Rows the command leaves alone skip the count below.
            case FolderAction::Kind::None:
                continue;
            case FolderAction::Kind::MoveInbox:
                adapter = &inbox;
                done = inbox.MoveToFolder(row.smsId, action.folder, 1);
                break;
            case FolderAction::Kind::DeleteInbox: {
                adapter = &inbox;
                TGSMSInbox message;
                message.SetID(row.smsId);
                done = inbox.Delete(&message);
                break;
            }
            case FolderAction::Kind::MoveOutbox:
                adapter = &outbox;
                done = outbox.MoveToFolder(row.smsId, action.folder, 1);
                break;
            case FolderAction::Kind::DeleteOutbox: {
                adapter = &outbox;
                TGSMSOutboxMaster message;
                message.SetID(row.smsId);
                done = outbox.Delete(&message);
                break;
            }
            }
            if (!done)
                return Fail(result, adapter->GetLastError());
            ++result.changed;
        }
        return true;
    });
}

TVChangeResult DeleteContacts(const QSqlDatabase &db, const QStringList &contactIds)
{
    return DeleteByKeys<TVDBItemList_Contact, TGContact>(db, contactIds);
}

TVChangeResult DeleteGroups(const QSqlDatabase &db, const QStringList &groupIds)
{
    return DeleteByKeys<TVDBItemList_ContactGroup, TGContactGroup>(db, groupIds);
}

TVChangeResult DeleteTask(const QSqlDatabase &db, const QString &taskId, const QString &taskName)
{
    return InTransaction(db, [&](TVChangeResult &result) {
        TVDBItemList_CompositeTask tasks;
        tasks.SetConnection(db);
        TVCompositeTask task;
        task.SetID(taskId);
        if (!tasks.Delete(&task))
            return Fail(result, tasks.GetLastError());
        // The log rows are removed in the same transaction, so a failure here also brings the task
        // back.
        TVDBItemList_TaskLog log;
        log.SetConnection(db);
        if (!log.DeleteByTaskName(taskName))
            return Fail(result, log.GetLastError());
        // One task per call, however many log rows were removed.
        result.changed = 1;
        return true;
    });
}

} // namespace TVRecordChanges
