#include "store/db/sqlite_handle.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <atomic>

#include <sqlite3.h>

namespace {

enum class Library { Unknown, Ours, Other };
std::atomic<Library> g_library{Library::Unknown};

// Qt's driver must use this very SQLite build (Debian's Qt uses the system
// library): a handle of another copy of SQLite is not ours to pass to ours.
// One driver plugin serves the whole process, so one look is enough.
bool SameLibrary(const QSqlDatabase &db, QString *why)
{
    Library library = g_library.load();
    QString found;
    if (library == Library::Unknown) {
        QSqlQuery query(db);
        if (!query.exec(QStringLiteral("SELECT sqlite_source_id()")) || !query.next()) {
            if (why)
                *why = query.lastError().text();
            return false;
        }
        found = query.value(0).toString();
        library = found == QString::fromLatin1(sqlite3_sourceid()) ? Library::Ours : Library::Other;
        g_library.store(library);
    }
    if (library == Library::Other && why)
        *why = QStringLiteral("Qt's SQLite (%1) is not the system's (%2)")
                   .arg(found.isEmpty() ? QStringLiteral("another build") : found.left(40),
                        QString::fromLatin1(sqlite3_sourceid()).left(40));
    return library == Library::Ours;
}

} // namespace

sqlite3 *TVSQLiteHandle::Of(const QSqlDatabase &db, QString *why)
{
    const QVariant handle = db.isOpen() && db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0) {
        if (why)
            *why = QStringLiteral("not an open SQLite connection");
        return nullptr;
    }
    sqlite3 *connection = *static_cast<sqlite3 *const *>(handle.data());
    if (!connection || !SameLibrary(db, why))
        return nullptr;
    return connection;
}

std::optional<bool> TVSQLiteHandle::InTransaction(const QSqlDatabase &db)
{
    sqlite3 *connection = Of(db);
    if (!connection)
        return std::nullopt;
    return sqlite3_get_autocommit(connection) == 0;
}

bool TVSQLiteHandle::IsBusy(const TVDBError &error)
{
    bool number = false;
    const int code = error.nativeCode.toInt(&number);
    return number && (code & 0xFF) == SQLITE_BUSY;
}

int TVSQLiteHandle::ResetStaleReaders(const QSqlDatabase &db)
{
    sqlite3 *connection = Of(db);
    // Inside a transaction the snapshot is the transaction's: only its
    // rollback gives a fresh one.
    if (!connection || sqlite3_get_autocommit(connection) == 0)
        return 0;
    int reset = 0;
    for (sqlite3_stmt *statement = sqlite3_next_stmt(connection, nullptr); statement;
         statement = sqlite3_next_stmt(connection, statement)) {
        if (!sqlite3_stmt_busy(statement))
            continue;
        qWarning("Connection %s: a statement left part way through its rows kept an old snapshot; reset: %s",
                 qPrintable(db.connectionName()), sqlite3_sql(statement));
        sqlite3_reset(statement);
        ++reset;
    }
    return reset;
}
