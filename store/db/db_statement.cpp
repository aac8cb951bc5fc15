#include "store/db/db_statement.h"

#include "store/db/db_connection.h"
#include "store/db/db_datetime.h"

#include <QDateTime>
#include <QSqlDriver>

namespace {

bool PrepareBindExec(QSqlQuery &query, const TVBoundSQL &sql, TVDBError &error, bool forwardOnly)
{
    const QSqlDriver *driver = query.driver();
    if (!driver || !driver->isOpen()) {
        error = TVDBError::Make(TVDBErrorKind::NoConnection, QStringLiteral("the database connection is not open"));
        return false;
    }
    const TVDBDriver kind = driver->dbmsType() == QSqlDriver::PostgreSQL ? TVDBDriver::PostgreSQL : TVDBDriver::SQLite;
    query.setForwardOnly(forwardOnly);
    if (!query.prepare(sql.text)) {
        error = TVDBError::From(query.lastError(), QStringLiteral("cannot prepare"));
        return false;
    }
    for (const QVariant &value : sql.values) {
        if (value.metaType().id() == QMetaType::QDateTime)
            query.addBindValue(TVDBDateTime::ToDb(kind, value.toDateTime()));
        else
            query.addBindValue(value);
    }
    if (!query.exec()) {
        error = TVDBError::From(query.lastError());
        return false;
    }
    return true;
}

} // namespace

bool RunSQL(QSqlQuery &query, const TVBoundSQL &sql, TVDBError &error)
{
    return PrepareBindExec(query, sql, error, true);
}

bool RunScrollableSQL(QSqlQuery &query, const TVBoundSQL &sql, TVDBError &error)
{
    return PrepareBindExec(query, sql, error, false);
}

bool ExecSQL(const QSqlDatabase &db, const TVBoundSQL &sql, TVDBError &error, int *affected)
{
    if (!db.isValid() || !db.isOpen()) {
        error = TVDBError::Make(TVDBErrorKind::NoConnection, QStringLiteral("the database connection is not open"));
        return false;
    }
    QSqlQuery query(db);
    if (!RunSQL(query, sql, error))
        return false;
    if (affected)
        *affected = query.numRowsAffected();
    return true;
}
