/*
 * Blocks and unblocks mobile numbers through TVromStore instances built fresh for each step, all
 * on the one connection given at construction. Block and Unblock each clear m_lastError, then hand
 * a lambda to InOneTransaction, which commits only when the lambda reports Done; inside it,
 * CountRows counts SMSBLOCKED rows and Retype moves INBOX rows between folders. BlockAll and
 * UnblockAll call them number by number and sort each number into done, skipped or failed.
 */
#include "desktop/dialogs/blocked/blocked_numbers.h"

#include "core/base.h"
#include "desktop/data/folder_codes.h"
#include "desktop/data/rom/romstore.h"
#include "store/db/db_transaction.h"

#include <QSet>

#include <functional>

namespace {

const QString kBlockedTable = QStringLiteral("SMSBLOCKED");
const QString kBlockedKey = QStringLiteral("SMSBLOCKEDID");
const QString kNumber = QStringLiteral("MOBILENUMBER");
const QString kInboxTable = QStringLiteral("INBOX");
const QString kInboxKey = QStringLiteral("INBOXID");
const QString kSender = QStringLiteral("ANUMBER");
const QString kFolder = QStringLiteral("SMSTYPE");

// Every store in this file is set up here before its filter is set: table mode on the given table,
// with key as the row's identifying field.
void SetUpStore(TVromStore &store, const QSqlDatabase &db, const QString &table, const QString &key)
{
    store.GetModel().SetKeyField(key);
    store.GetProxy().SetTableName(table);
    store.GetProxy().SetMode(TVromProxy::TableMode);
    store.GetProxy().SetConnection(db);
}

bool IsBlank(const QVariant &number)
{
    return !number.isValid() || number.isNull() || number.toString().trimmed().isEmpty();
}

} // namespace

TVBlockedNumbers::TVBlockedNumbers(const QSqlDatabase &db) : m_db(db) {}

// Lines are trimmed before the repeat check, so the lines "5", " 5 ", "" and "6" give ["5", "6"],
// in the order first seen; a carriage return from Windows line ends is trimmed off too.
QStringList TVBlockedNumbers::NumbersFromText(const QString &text)
{
    QStringList numbers;
    QSet<QString> seen;
    for (const QString &line : text.split(u'\n')) {
        const QString number = line.trimmed();
        if (number.isEmpty() || seen.contains(number))
            continue;
        seen.insert(number);
        numbers << number;
    }
    return numbers;
}

bool TVBlockedNumbers::Fail(const TVDBError &error)
{
    m_lastError = error;
    return false;
}

// Counts through a throwaway store filtered on MOBILENUMBER; the -1 lets callers tell a failed
// load from a number with no rows.
int TVBlockedNumbers::CountRows(const QString &number)
{
    TVromStore store;
    SetUpStore(store, m_db, kBlockedTable, kBlockedKey);
    store.GetFilterRecord().SetValue(kNumber, number);
    if (!store.Load()) {
        Fail(store.GetProxy().GetLastError());
        return -1;
    }
    return store.GetRecords().GetCount();
}

// moved is taken from the load, before the write, so it is already set when ApplyUpdates then
// fails; InOneTransaction passes it on only after a commit.
bool TVBlockedNumbers::Retype(const QString &number, int from, int to, int &moved)
{
    TVromStore inbox;
    SetUpStore(inbox, m_db, kInboxTable, kInboxKey);
    inbox.GetFilterRecord().SetValue(kSender, number);
    inbox.GetFilterRecord().SetValue(kFolder, from);
    if (!inbox.Load())
        return Fail(inbox.GetProxy().GetLastError());
    moved = inbox.GetRecords().GetCount();
    TVromRecordObject values;
    values.SetValue(kFolder, to);
    inbox.SetValuesWhere(TVromRecordObject(), values);
    if (!inbox.ApplyUpdates())
        return Fail(inbox.GetProxy().GetLastError());
    return true;
}

TVBlockedNumbers::Result TVBlockedNumbers::FailWith(const TVDBError &error)
{
    m_lastError = error;
    return Result::Failed;
}

TVBlockedNumbers::Result TVBlockedNumbers::InOneTransaction(const std::function<Result(int &)> &work,
                                                            int *messagesMoved)
{
    // A closed or invalid connection fails with NoConnection before any transaction is begun, and
    // work is not run.
    if (!m_db.isValid() || !m_db.isOpen())
        return FailWith(
            TVDBError::Make(TVDBErrorKind::NoConnection, QStringLiteral("the database connection is not open")));
    // Any return before the commit rolls back what work wrote.
    TVDBTransaction scope(m_db);
    if (!scope.IsActive())
        return FailWith(scope.GetError());
    int moved = 0;
    const Result result = work(moved);
    // Skipped returns here too, so a skip never commits and messagesMoved keeps the zero its
    // caller set.
    if (result != Result::Done)
        return result;
    if (!scope.Commit())
        return FailWith(scope.GetError());
    if (messagesMoved)
        *messagesMoved = moved;
    return Result::Done;
}

TVBlockedNumbers::Result TVBlockedNumbers::Block(const QString &number, int *messagesMoved)
{
    m_lastError = {};
    if (messagesMoved)
        *messagesMoved = 0;
    if (IsBlank(number))
        return Result::Skipped;
    return InOneTransaction(
        [&](int &moved) {
            // Above zero the number is already blocked (Skipped), -1 is a failed count (Failed);
            // only at zero are its fcInbox messages moved to fcBlockedSender and the new row
            // written, both undone together if the insert fails.
            const int rows = CountRows(number);
            if (rows != 0)
                return rows < 0 ? Result::Failed : Result::Skipped;
            if (!Retype(number, fcInbox, fcBlockedSender, moved))
                return Result::Failed;

            TVromStore blocked;
            SetUpStore(blocked, m_db, kBlockedTable, kBlockedKey);
            blocked.GetFilterRecord().SetValue(kNumber, number);
            auto row = std::make_unique<TVromRecordObject>();
            row->SetValue(kBlockedKey, TVBase::NewGuidText());
            row->SetValue(kNumber, number);
            row->SetState(rsNew);
            blocked.AddRecord(std::move(row));
            if (!blocked.ApplyUpdates())
                return FailWith(blocked.GetProxy().GetLastError());
            return Result::Done;
        },
        messagesMoved);
}

TVBlockedNumbers::Result TVBlockedNumbers::Unblock(const Entry &entry, int *messagesMoved)
{
    m_lastError = {};
    if (messagesMoved)
        *messagesMoved = 0;
    if (entry.id.isEmpty())
        return Result::Skipped;
    return InOneTransaction(
        [&](int &moved) {
            TVromStore blocked;
            SetUpStore(blocked, m_db, kBlockedTable, kBlockedKey);
            // The row is found by its key, not its number, so an entry already deleted elsewhere
            // is Skipped while another row with the same number stays.
            blocked.GetFilterRecord().SetValue(kBlockedKey, entry.id);
            if (!blocked.Load())
                return FailWith(blocked.GetProxy().GetLastError());
            if (blocked.GetRecords().GetCount() == 0)
                return Result::Skipped;
            TVromRecordObject *row = blocked.GetRecord(0);
            // The number as stored, not as a grid showed it a while ago.
            const QVariant number = row->GetValue(kNumber);
            row->SetState(rsDeleted);
            if (!blocked.ApplyUpdates())
                return FailWith(blocked.GetProxy().GetLastError());
            if (IsBlank(number))
                return Result::Done;
            // The same number blocked twice keeps its messages aside until
            // its last row goes.
            const int rows = CountRows(number.toString());
            if (rows < 0)
                return Result::Failed;
            if (rows == 0 && !Retype(number.toString(), fcBlockedSender, fcInbox, moved))
                return Result::Failed;
            return Result::Done;
        },
        messagesMoved);
}

// Each number has its own transaction, so numbers done before a failure stay committed;
// m_lastError is read right after the failing call, before the next Block clears it. A number
// listed twice is Skipped the second time.
TVBlockedNumbers::Outcome TVBlockedNumbers::BlockAll(const QStringList &numbers)
{
    Outcome outcome;
    for (const QString &number : numbers) {
        int moved = 0;
        switch (Block(number, &moved)) {
        case Result::Done:
            outcome.done << number;
            outcome.messagesMoved += moved;
            break;
        case Result::Skipped:
            outcome.skipped << number;
            break;
        case Result::Failed:
            outcome.failed.append({number, m_lastError});
            break;
        }
    }
    return outcome;
}

// Outcome lists carry entry.number, the text the entry held, though Unblock moves messages by the
// number stored in the row.
TVBlockedNumbers::Outcome TVBlockedNumbers::UnblockAll(const QList<Entry> &entries)
{
    Outcome outcome;
    for (const Entry &entry : entries) {
        int moved = 0;
        switch (Unblock(entry, &moved)) {
        case Result::Done:
            outcome.done << entry.number;
            outcome.messagesMoved += moved;
            break;
        case Result::Skipped:
            outcome.skipped << entry.number;
            break;
        case Result::Failed:
            outcome.failed.append({entry.number, m_lastError});
            break;
        }
    }
    return outcome;
}
