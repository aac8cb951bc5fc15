#include "store/db/db_statement.h"

#include "core/unicode_text.h"
#include "store/db/db_connection.h"
#include "store/db/db_datetime.h"
#include "store/db/sqlite_handle.h"

#include <QDateTime>
#include <QSqlDriver>

namespace {

bool IsOpen(const QSqlQuery &query, TVDBError &error)
{
    const QSqlDriver *driver = query.driver();
    if (driver && driver->isOpen())
        return true;
    error = TVDBError::Make(TVDBErrorKind::NoConnection, QStringLiteral("the database connection is not open"));
    return false;
}

} // namespace

bool ExecPrepared(QSqlQuery &query, const QVariantList &values, TVDBError &error)
{
    if (!IsOpen(query, error))
        return false;
    const TVDBDriver kind =
        query.driver()->dbmsType() == QSqlDriver::PostgreSQL ? TVDBDriver::PostgreSQL : TVDBDriver::SQLite;
    for (int i = 0; i < values.size(); ++i) {
        const QVariant &value = values.at(i);
        const int type = value.metaType().id();
        if (type == QMetaType::QDateTime) {
            query.bindValue(i, TVDBDateTime::ToDb(kind, value.toDateTime()));
        } else if (type == QMetaType::QString && UnicodeText::HasLoneSurrogate(value.toString())) {
            // SQLite would store half a surrogate pair as bytes that are no
            // UTF-8; every text column gets the replacement character instead.
            query.bindValue(i, UnicodeText::WithLoneSurrogatesReplaced(value.toString()));
        } else {
            query.bindValue(i, value);
        }
    }
    if (!query.exec()) {
        error = TVDBError::From(query.lastError());
        return false;
    }
    return true;
}

bool RunSQL(QSqlQuery &query, const TVBoundSQL &sql, TVDBError &error)
{
    if (!IsOpen(query, error))
        return false;
    query.setForwardOnly(true);
    if (!query.prepare(sql.text)) {
        error = TVDBError::From(query.lastError(), QStringLiteral("cannot prepare"));
        return false;
    }
    return ExecPrepared(query, sql.values, error);
}


bool ExecSQL(const QSqlDatabase &db, const TVBoundSQL &sql, TVDBError &error, int *affected)
{
    if (!db.isValid() || !db.isOpen()) {
        error = TVDBError::Make(TVDBErrorKind::NoConnection, QStringLiteral("the database connection is not open"));
        return false;
    }
    QSqlQuery query(db);
    if (!RunSQL(query, sql, error)) {
        // A write outside a transaction refused at once: a statement of
        // this connection left part way through its rows holds an older
        // snapshot than what others wrote since. Once more on a fresh one.
        if (!TVSQLiteHandle::IsBusy(error) || TVSQLiteHandle::ResetStaleReaders(db) == 0)
            return false;
        error = {};
        if (!ExecPrepared(query, sql.values, error))
            return false;
    }
    if (affected)
        *affected = query.numRowsAffected();
    return true;
}
