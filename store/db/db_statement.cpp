#include "store/db/db_statement.h"

#include "store/db/db_connection.h"
#include "store/db/db_datetime.h"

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

bool PrepareBindExec(QSqlQuery &query, const TVBoundSQL &sql, TVDBError &error, bool forwardOnly)
{
    if (!IsOpen(query, error))
        return false;
    query.setForwardOnly(forwardOnly);
    if (!query.prepare(sql.text)) {
        error = TVDBError::From(query.lastError(), QStringLiteral("cannot prepare"));
        return false;
    }
    return ExecPrepared(query, sql.values, error);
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
        query.bindValue(i, value.metaType().id() == QMetaType::QDateTime ? TVDBDateTime::ToDb(kind, value.toDateTime())
                                                                         : value);
    }
    if (!query.exec()) {
        error = TVDBError::From(query.lastError());
        return false;
    }
    return true;
}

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
