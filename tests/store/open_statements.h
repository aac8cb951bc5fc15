#pragma once

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>

#include <sqlite3.h>

// Statements of an SQLite connection that are part way through their rows
// (each keeps the connection's read snapshot); 0 for other databases.
inline int StatementsPartWay(const QSqlDatabase &db)
{
    const QVariant handle = db.isOpen() ? db.driver()->handle() : QVariant();
    if (qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return 0;
    sqlite3 *connection = *static_cast<sqlite3 *const *>(handle.data());
    int busy = 0;
    for (sqlite3_stmt *statement = sqlite3_next_stmt(connection, nullptr); statement;
         statement = sqlite3_next_stmt(connection, statement))
        busy += sqlite3_stmt_busy(statement) ? 1 : 0;
    return busy;
}
