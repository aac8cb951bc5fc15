#include "desktop/dialogs/sql/query_columns.h"

#include "desktop/dialogs/sql/single_select.h"
#include "store/db/db_statement.h"
#include "store/db/db_transaction.h"

#include <QSqlQuery>
#include <QSqlRecord>

bool TVQueryColumns::List(const QSqlDatabase &db, const QString &sql, QStringList &columns, TVDBError &error)
{
    columns.clear();
    error = {};
    QString statement;
    QString reason;
    if (!TVSingleSelect::Check(sql, statement, reason)) {
        error = TVDBError::Make(TVDBErrorKind::Refused, reason);
        return false;
    }
    if (!db.isValid() || !db.isOpen()) {
        error = TVDBError::Make(TVDBErrorKind::NoConnection, QStringLiteral("the database connection is not open"));
        return false;
    }

    // Declared before the transaction: on PostgreSQL a failed statement must
    // outlive the rollback. The line breaks keep a trailing "--" comment of
    // the user's text from swallowing the wrapper.
    QSqlQuery query(db);
    query.setForwardOnly(true);
    TVDBTransaction scope(db);
    if (!scope.IsActive()) {
        error = scope.GetError();
        return false;
    }
    const bool ran = RunSQL(query, {QStringLiteral("SELECT * FROM (\n") + statement + QStringLiteral("\n) Q WHERE 1=0"), {}},
                            error);
    if (ran) {
        const QSqlRecord record = query.record();
        for (int i = 0; i < record.count(); ++i)
            columns << record.fieldName(i);
    }
    query.finish();
    scope.Rollback();
    return ran;
}
