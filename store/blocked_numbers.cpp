/*
 * Blocks and unblocks mobile numbers in batches, running each batch as a single transaction over
 * an SQL connection. BlockAll and UnblockAll first work out which numbers and rows apply, then
 * InOneTransaction runs their statements, with InChunks and InsertRows splitting the values so
 * that no statement binds more than kChunkValues placeholders. Every statement is a step:
 * BeginSteps sets an expected total, and Step reports progress and can stop the batch, which rolls
 * back everything it wrote. m_lastError, m_stopped and the step counters are shared state that
 * each batch resets, and Block and Unblock are one-item batches folded into a Result.
 */
#include "store/blocked_numbers.h"

#include "core/base.h"
#include "core/messages/folder_codes.h"
#include "store/db/db_statement.h"
#include "store/db/db_transaction.h"

#include <QHash>
#include <QSet>
#include <QSqlError>

#include <algorithm>

namespace {

// Values bound in one statement: well below the fewest placeholders an
// SQLite build takes (999), so a batch of any size runs in few statements.
constexpr int kChunkValues = 400;
// Rows inserted by one statement: two values a row, a new key and the number.
constexpr int kInsertRows = kChunkValues / 2;

bool IsBlank(const QString &number)
{
    // Only the test trims, so a number with spaces around it is kept and matched with those
    // spaces.
    return number.trimmed().isEmpty();
}

// Statements a list of count values takes, at most per values each.
int Chunks(qsizetype count, int per = kChunkValues)
{
    // Ceiling division: 401 values at 400 per statement take 2 statements, and 0 values take 0.
    return static_cast<int>((count + per - 1) / per);
}

QString Placeholders(qsizetype count)
{
    // A count of 3 gives "?,?,?" for an IN list.
    return QStringList(count, QStringLiteral("?")).join(u',');
}

} // namespace

TVBlockedNumbers::TVBlockedNumbers(const QSqlDatabase &db) : m_db(db) {}

QStringList TVBlockedNumbers::NumbersFromText(const QString &text)
{
    QStringList numbers;
    QSet<QString> seen;
    for (const QString &line : text.split(u'\n')) {
        // Trimmed here, unlike in BlockAll, so typed numbers lose the blanks around them before
        // matching.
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
    // Always returns false, so a failure path can end with return Fail(...).
    m_lastError = error;
    return false;
}

void TVBlockedNumbers::BeginSteps(int total)
{
    // m_stopped is cleared too, so a batch stopped earlier does not mark this one.
    m_stepsDone = 0;
    m_stepsTotal = total;
    m_stopped = false;
}

bool TVBlockedNumbers::Step()
{
    ++m_stepsDone;
    // The total passed is never below done, so the callback never sees 5 of 4 when the estimate
    // was low; with no callback the batch always goes on.
    if (!m_progress || m_progress(m_stepsDone, std::max(m_stepsTotal, m_stepsDone)))
        return true;
    // m_stopped lets the batch tell a stop by the callback apart from a database failure.
    m_stopped = true;
    return Fail(TVDBError::Make(TVDBErrorKind::Refused, QStringLiteral("stopped")));
}

bool TVBlockedNumbers::InChunks(const QString &text, const QStringList &values,
                                const std::function<void(QSqlQuery &)> &take, int *changed)
{
    // Each pass takes up to kChunkValues values; 900 values run as 400, 400 and 100.
    for (qsizetype first = 0; first < values.size(); first += kChunkValues) {
        const QStringList chunk = values.mid(first, kChunkValues);
        // The %1 in the text becomes one placeholder per value of this chunk, and the values bind
        // in the same order.
        TVBoundSQL sql{text.arg(Placeholders(chunk.size())), {}};
        for (const QString &value : chunk)
            sql.values << value;
        QSqlQuery query(m_db);
        if (!RunSQL(query, sql, m_lastError))
            return false;
        if (take) {
            // The rows are read to the end before the error check, because a step that fails
            // midway shows only in lastError.
            while (query.next())
                take(query);
            if (query.lastError().isValid())
                return Fail(TVDBError::From(query.lastError(), QStringLiteral("reading the blocked numbers broke off")));
        }
        if (changed)
            *changed += std::max(0, query.numRowsAffected());
        // The step is counted only after its statement succeeded; a stop still rolls that
        // statement back with the rest.
        if (!Step())
            return false;
    }
    return true;
}

bool TVBlockedNumbers::InsertRows(const QStringList &numbers)
{
    // Two values per row keep each INSERT within kChunkValues bound values; 450 numbers run as
    // 200, 200 and 50 rows.
    for (qsizetype first = 0; first < numbers.size(); first += kInsertRows) {
        const QStringList chunk = numbers.mid(first, kInsertRows);
        TVBoundSQL sql{QStringLiteral("INSERT INTO SMSBLOCKED (SMSBLOCKEDID, MOBILENUMBER) VALUES ") +
                           QStringList(chunk.size(), QStringLiteral("(?,?)")).join(u','),
                       {}};
        for (const QString &number : chunk)
            sql.values << TVBase::NewGuidText() << number;
        // ExecSQL fills m_lastError itself, and Step runs only after a successful insert.
        if (!ExecSQL(m_db, sql, m_lastError) || !Step())
            return false;
    }
    return true;
}

bool TVBlockedNumbers::InOneTransaction(const std::function<bool()> &work)
{
    // Checked before any transaction is opened, so a closed connection is reported as
    // NoConnection.
    if (!m_db.isValid() || !m_db.isOpen())
        return Fail(
            TVDBError::Make(TVDBErrorKind::NoConnection, QStringLiteral("the database connection is not open")));
    // Any return before the commit rolls back what work wrote.
    TVDBTransaction scope(m_db);
    if (!scope.IsActive())
        return Fail(scope.GetError());
    // work has already set m_lastError; returning here leaves the rollback to scope.
    if (!work())
        return false;
    if (!scope.Commit())
        return Fail(scope.GetError());
    return true;
}

TVBlockedNumbers::Outcome TVBlockedNumbers::BlockAll(const QStringList &numbers)
{
    m_lastError = {};
    Outcome outcome;
    QStringList candidates;
    QSet<QString> seen;
    // Repeats are found by their exact text, so "123" and " 123" are separate candidates.
    for (const QString &number : numbers) {
        if (!IsBlank(number) && !seen.contains(number)) {
            seen.insert(number);
            candidates << number;
        }
    }
    QSet<QString> blocked;
    int moved = 0;
    QStringList added;
    // The first estimate assumes every candidate is new: 500 candidates give 2*2 for the SELECT
    // and UPDATE passes plus 3 inserts, so 7 steps.
    BeginSteps(Chunks(candidates.size()) * 2 + Chunks(candidates.size(), kInsertRows));
    // An empty list opens no transaction, so written is true, and every given number, all blank,
    // ends in skipped below.
    const bool written = candidates.isEmpty() || InOneTransaction([&] {
        if (!InChunks(QStringLiteral("SELECT MOBILENUMBER FROM SMSBLOCKED WHERE MOBILENUMBER IN (%1)"), candidates,
                      [&](QSqlQuery &row) { blocked.insert(row.value(0).toString()); }))
            return false;
        for (const QString &number : candidates) {
            if (!blocked.contains(number))
                added << number;
        }
        // Now exact: 500 candidates with 100 already blocked give 2 SELECT passes, 2 inserts of
        // 200 and 1 UPDATE, so 5 steps.
        m_stepsTotal = Chunks(candidates.size()) + Chunks(added.size(), kInsertRows) + Chunks(added.size());
        // "+SMSTYPE": the number's own few rows are found through the index
        // on ANUMBER. Without statistics SQLite would walk the whole inbox
        // through the folder index for every statement.
        return InsertRows(added) &&
               InChunks(QStringLiteral("UPDATE INBOX SET SMSTYPE=%1 WHERE +SMSTYPE=%2 AND ANUMBER IN (%3)")
                            .arg(int(fcBlockedSender))
                            .arg(int(fcInbox))
                            .arg(QStringLiteral("%1")),
                        added, {}, &moved);
    });
    // Only a stop by the callback counts as stopped; those numbers then land in neither done nor
    // failed.
    outcome.stopped = !written && m_stopped;
    // Told in the order given: blanks, repeats and numbers blocked before
    // are passed over.
    QSet<QString> told;
    // Walks the caller's list rather than candidates, so each entry lands in exactly one list, in
    // order.
    for (const QString &number : numbers) {
        if (IsBlank(number) || told.contains(number) || blocked.contains(number)) {
            outcome.skipped << number;
            continue;
        }
        told.insert(number);
        // On failure every told number carries the same error, the one that ended the transaction.
        if (written)
            outcome.done << number;
        else if (!outcome.stopped)
            outcome.failed.append({number, m_lastError});
    }
    // Stays 0 when nothing was committed, since the UPDATE counts were rolled back.
    if (written)
        outcome.messagesMoved = moved;
    return outcome;
}

TVBlockedNumbers::Outcome TVBlockedNumbers::UnblockAll(const QList<Entry> &entries)
{
    m_lastError = {};
    Outcome outcome;
    QStringList ids;
    // An entry without an id cannot match a row and ends as skipped.
    for (const Entry &entry : entries) {
        if (!entry.id.isEmpty())
            ids << entry.id;
    }
    // With no id to look up, no transaction is opened.
    if (ids.isEmpty()) {
        for (const Entry &entry : entries)
            outcome.skipped << entry.number;
        return outcome;
    }
    // The numbers as stored, not as a grid showed them a while ago.
    QHash<QString, QString> stored;
    int moved = 0;
    // Estimated as three statements per id chunk (SELECT, DELETE, UPDATE) and refined once the
    // stored rows are known.
    BeginSteps(Chunks(ids.size()) * 3);
    const bool written = InOneTransaction([&] {
        if (!InChunks(QStringLiteral("SELECT SMSBLOCKEDID, MOBILENUMBER FROM SMSBLOCKED WHERE SMSBLOCKEDID IN (%1)"), ids,
                      [&](QSqlQuery &row) { stored.insert(row.value(0).toString(), row.value(1).toString()); }))
            return false;
        // No row left for any id: the empty transaction commits, and every entry ends as skipped.
        if (stored.isEmpty())
            return true;
        QStringList numbers;
        QSet<QString> listed;
        // Keeps distinct non-blank stored numbers, so two rows of one number give one UPDATE
        // value.
        for (const QString &number : std::as_const(stored)) {
            if (!IsBlank(number) && !listed.contains(number)) {
                listed.insert(number);
                numbers << number;
            }
        }
        // For 450 ids of which 300 still exist, holding 250 numbers: 2 + 1 + 1 = 4 steps.
        m_stepsTotal = Chunks(ids.size()) + Chunks(stored.size()) + Chunks(numbers.size());
        // The same number blocked twice keeps its messages aside until its
        // last row goes.
        return InChunks(QStringLiteral("DELETE FROM SMSBLOCKED WHERE SMSBLOCKEDID IN (%1)"), stored.keys(), {}) &&
               InChunks(QStringLiteral("UPDATE INBOX SET SMSTYPE=%1 WHERE +SMSTYPE=%2 AND ANUMBER IN (%3) AND NOT EXISTS "
                                       "(SELECT 1 FROM SMSBLOCKED WHERE SMSBLOCKED.MOBILENUMBER=INBOX.ANUMBER)")
                            .arg(int(fcInbox))
                            .arg(int(fcBlockedSender))
                            .arg(QStringLiteral("%1")),
                        numbers, {}, &moved);
    });
    outcome.stopped = !written && m_stopped;
    // Only ids found and deleted count as done; after a failure every entry with an id fails,
    // unless the batch was stopped; all the rest are skipped.
    for (const Entry &entry : entries) {
        if (written && stored.contains(entry.id))
            outcome.done << entry.number;
        else if (!written && !entry.id.isEmpty()) {
            if (!outcome.stopped)
                outcome.failed.append({entry.number, m_lastError});
        } else {
            outcome.skipped << entry.number;
        }
    }
    if (written)
        outcome.messagesMoved = moved;
    return outcome;
}

TVBlockedNumbers::Result TVBlockedNumbers::ResultOf(const Outcome &outcome, int *messagesMoved)
{
    // Written even for a failed batch, whose count is then 0.
    if (messagesMoved)
        *messagesMoved = outcome.messagesMoved;
    if (outcome.HasFailures())
        return Result::Failed;
    // With one item, Done means it was written and Skipped means it was passed over.
    return outcome.done.isEmpty() ? Result::Skipped : Result::Done;
}

TVBlockedNumbers::Result TVBlockedNumbers::Block(const QString &number, int *messagesMoved)
{
    return ResultOf(BlockAll({number}), messagesMoved);
}

TVBlockedNumbers::Result TVBlockedNumbers::Unblock(const Entry &entry, int *messagesMoved)
{
    return ResultOf(UnblockAll({entry}), messagesMoved);
}
