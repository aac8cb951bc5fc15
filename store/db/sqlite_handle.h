#pragma once

#include "store/db/db_error.h"

#include <QSqlDatabase>
#include <QString>

#include <optional>

struct sqlite3;

// What Qt's SQLite driver does not tell: the connection's own handle, and
// through it whether a transaction is open and which statements are still
// part way through their rows.
//
// In WAL mode a connection outside a transaction keeps the read snapshot of
// its oldest statement that has not finished. Once another connection (the
// engine, another program) has written, a write on this connection is
// refused at once with SQLITE_BUSY_SNAPSHOT, "database is locked": waiting
// for the busy time-out does not help, only a fresh snapshot does. Readers
// of this program finish their statements; ResetStaleReaders is the
// write's way out when one did not.
namespace TVSQLiteHandle {

// The sqlite3 handle of an open QSQLITE connection; null for any other, and
// when Qt's SQLite library is not the one the program is linked with (the
// handle is not ours to use then). why, when given, says why it is null.
sqlite3 *Of(const QSqlDatabase &db, QString *why = nullptr);

// Whether a transaction is open on an SQLite connection; nullopt when the
// handle cannot be had (another database, another SQLite library).
std::optional<bool> InTransaction(const QSqlDatabase &db);

// SQLite's "database is locked" (SQLITE_BUSY with any extended code).
bool IsBusy(const TVDBError &error);

// Outside a transaction: resets every statement of the connection that is
// part way through its rows, so that its next statement starts on the
// database as it is now. Returns how many were reset; 0 for another
// database, inside a transaction, or when none was. A reader whose
// statement is reset starts again from its first row, so this is only for
// a write about to fail; each reset is logged with its SQL.
int ResetStaleReaders(const QSqlDatabase &db);

} // namespace TVSQLiteHandle
