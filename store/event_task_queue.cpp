/*
 * Implements the EVENTTASKQUEUE operations as static functions over a connection the caller passes
 * in, each one reporting a failure through a TVDBError. Mark and Clear write inside a
 * TVDBTransaction and roll it back when a statement fails. Peek, Count and MarkedAfter only read.
 * A reader can page through the queue by passing the last QUEUENO it saw as `after`, and then hand
 * the same marks to Clear.
 */
#include "store/event_task_queue.h"

#include "store/db/db_statement.h"
#include "store/db/db_transaction.h"

#include <QSqlQuery>

bool TVEventTaskQueue::Mark(const QSqlDatabase &db, const QString &inboxId, bool *marked, TVDBError &error)
{
    // Declared before the savepoint, so that a failed statement is freed
    // only after it was rolled back (PostgreSQL frees nothing inside an
    // aborted transaction).
    QSqlQuery query(db);
    TVDBTransaction savepoint(db);
    if (!savepoint.IsActive()) {
        error = savepoint.GetError();
        return false;
    }
    // The same test as the event-task adapter's. The cast gives PostgreSQL
    // the type of a value it cannot infer from a select list.
    if (!RunSQL(query,
                {QStringLiteral("INSERT INTO EVENTTASKQUEUE (INBOXID) SELECT CAST(? AS TEXT) WHERE EXISTS (SELECT 1 "
                                "FROM TASK WHERE TASKENABLED=1 AND (ENABLEDBTASK=1 OR ENABLESMSTASK=1) AND "
                                "(TASKMODE=3 OR TASKMODE=4))"),
                 {inboxId}},
                error)) {
        // Undone here, so nothing of the failed insert is left when the caller goes on.
        savepoint.Rollback();
        return false;
    }
    // No rows are affected when the EXISTS test finds no enabled event task. In that case marked
    // is false, yet the call still succeeds.
    if (marked)
        *marked = query.numRowsAffected() > 0;
    if (!savepoint.Commit()) {
        error = savepoint.GetError();
        return false;
    }
    return true;
}

bool TVEventTaskQueue::Peek(const QSqlDatabase &db, int limit, std::vector<TVEventTaskMark> &marks,
                            TVDBError &error, qint64 after)
{
    QSqlQuery query(db);
    // qMax turns a limit of zero or less into 1, so one row is still asked for. For example, after
    // 40 with limit 0 returns only the mark with the next QUEUENO above 40.
    if (!RunSQL(query,
                {QStringLiteral("SELECT QUEUENO, INBOXID FROM EVENTTASKQUEUE WHERE QUEUENO>? ORDER BY QUEUENO LIMIT ?"),
                 {after, qMax(1, limit)}},
                error))
        return false;
    // Marks are appended, so anything already in the vector stays ahead of them.
    while (query.next())
        marks.push_back({query.value(0).toLongLong(), query.value(1).toString()});
    // A loop that stopped on an error rather than at the end is reported, instead of a short batch
    // passing as complete.
    if (query.lastError().isValid()) {
        error = TVDBError::From(query.lastError(), QStringLiteral("reading the event-task queue broke off"));
        return false;
    }
    return true;
}

bool TVEventTaskQueue::Clear(const QSqlDatabase &db, const std::vector<TVEventTaskMark> &marks, TVDBError &error)
{
    // An empty batch opens no savepoint and writes nothing.
    if (marks.empty())
        return true;
    // One prepared statement for the batch, run once per mark; declared
    // before the savepoint, so that it outlives a rollback.
    QSqlQuery query(db);
    TVDBTransaction savepoint(db);
    if (!savepoint.IsActive()) {
        error = savepoint.GetError();
        return false;
    }
    query.setForwardOnly(true);
    if (!query.prepare(QStringLiteral("DELETE FROM EVENTTASKQUEUE WHERE QUEUENO=?"))) {
        error = TVDBError::From(query.lastError(), QStringLiteral("cannot prepare"));
        savepoint.Rollback();
        return false;
    }
    // A failed delete rolls back the deletes before it, so the batch is never left half cleared.
    for (const TVEventTaskMark &mark : marks) {
        if (!ExecPrepared(query, {mark.number}, error)) {
            savepoint.Rollback();
            return false;
        }
    }
    if (!savepoint.Commit()) {
        error = savepoint.GetError();
        return false;
    }
    return true;
}

std::optional<int> TVEventTaskQueue::Count(const QSqlDatabase &db, TVDBError &error)
{
    QSqlQuery query(db);
    if (!RunSQL(query, {QStringLiteral("SELECT COUNT(*) FROM EVENTTASKQUEUE"), {}}, error))
        return std::nullopt;
    // COUNT(*) always gives one row, so finding no row means the read failed.
    if (!query.next()) {
        error = TVDBError::From(query.lastError(), QStringLiteral("counting the event-task queue"));
        return std::nullopt;
    }
    return query.value(0).toInt();
}

std::optional<bool> TVEventTaskQueue::MarkedAfter(const QSqlDatabase &db, const QString &later,
                                                  const QString &earlier, TVDBError &error)
{
    QSqlQuery query(db);
    if (!RunSQL(query,
                {QStringLiteral("SELECT 1 FROM EVENTTASKQUEUE l, EVENTTASKQUEUE e WHERE l.INBOXID=? AND e.INBOXID=? "
                                "AND l.QUEUENO>e.QUEUENO"),
                 {later, earlier}},
                error))
        return std::nullopt;
    // One matching pair is enough. When either message has no mark, the join is empty and the
    // answer is false, not an error.
    const bool found = query.next();
    if (!found && query.lastError().isValid()) {
        error = TVDBError::From(query.lastError(), QStringLiteral("reading the event-task queue"));
        return std::nullopt;
    }
    return found;
}
