#pragma once

#include "store/db/db_error.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// The column names of a task's message query, for the field-name list of
// the task's send properties. The query is the user's text and may run on
// a database of its own, so listing its columns must never change data:
// only a single SELECT is accepted (TVSingleSelect), it is asked for no
// rows, and it runs inside a transaction that is always rolled back, so
// not even a function with side effects called by the query keeps them.
// Runs on the thread that owns the connection.
class TVQueryColumns {
public:
    // The columns in the query's order. False, with error set, when the text
    // is not a single SELECT (kind Refused, the reason in its text), the
    // connection is not open, or the database refused the query.
    static bool List(const QSqlDatabase &db, const QString &sql, QStringList &columns, TVDBError &error);
};
