#pragma once

#include "store/db/db_error.h"

#include <QSqlDatabase>
#include <QString>

#include <optional>
#include <vector>

// One received message that waits for the event tasks: its place in the
// order the messages were stored (QUEUENO) and its INBOXID.
struct TVEventTaskMark {
    qint64 number = 0;
    QString inboxId;

    bool operator==(const TVEventTaskMark &) const = default;
};

// EVENTTASKQUEUE: the received messages the event tasks have yet to act on.
// The engine writes a message's mark in the transaction that stores the
// INBOX row, and only while an enabled event task exists (the statement
// itself asks the TASK table, so the answer belongs to that transaction); the
// event-task thread clears the marks of a batch in the transaction that holds
// what the tasks wrote for it. So a stop, a reload or a kill of the program
// neither skips a stored message nor acts on it twice, and a restart takes up
// what was left.
//
// Every function runs on the connection's thread. Those that write are one
// unit each: a transaction of their own, or a savepoint of the caller's.
class TVEventTaskQueue {
public:
    static QString TableName() { return QStringLiteral("EVENTTASKQUEUE"); }

    // Marks the message for the event tasks when at least one event task is
    // enabled (TASKENABLED 1, TASKMODE 3 or 4, its SQL or reply part on);
    // otherwise writes nothing. marked says which. False, with the reason,
    // when the statement failed.
    static bool Mark(const QSqlDatabase &db, const QString &inboxId, bool *marked, TVDBError &error);

    // Up to limit marks in the order they were written, the first after
    // `after` (0: from the start).
    static bool Peek(const QSqlDatabase &db, int limit, std::vector<TVEventTaskMark> &marks, TVDBError &error,
                     qint64 after = 0);
    // Removes exactly these marks, all or none.
    static bool Clear(const QSqlDatabase &db, const std::vector<TVEventTaskMark> &marks, TVDBError &error);
    // How many marks wait; nothing when the table cannot be read.
    static std::optional<int> Count(const QSqlDatabase &db, TVDBError &error);
    // Whether message `later` was marked after message `earlier`: true only
    // when both wait and later's mark came after earlier's.
    static std::optional<bool> MarkedAfter(const QSqlDatabase &db, const QString &later, const QString &earlier,
                                           TVDBError &error);
};
