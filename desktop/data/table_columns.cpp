/*
 * Reads a table's columns by running a query that returns no rows and taking its record, once the
 * name is checked to be a plain identifier that may be put into the SQL text.
 */
#include "desktop/data/table_columns.h"

#include "store/db/db_statement.h"

#include <QRegularExpression>
#include <QSqlQuery>

bool IsPlainIdentifier(const QString &name)
{
    // Anchored at both ends, so the whole name must match: "orders" passes, "s.orders" and quoted
    // names fail.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return plain.match(name).hasMatch();
}

bool ReadTableColumns(const QSqlDatabase &db, const QString &table, QSqlRecord &columns, TVDBError &error)
{
    if (!IsPlainIdentifier(table)) {
        error = TVDBError::Make(TVDBErrorKind::Refused, QStringLiteral("\"%1\" is no table name").arg(table));
        return false;
    }
    QSqlQuery probe(db);
    // WHERE 1=0 gives the column set without fetching a row; the error kind from RunSQL is kept
    // and only its text gets context.
    if (!RunSQL(probe, {QStringLiteral("SELECT * FROM %1 WHERE 1=0").arg(table), {}}, error)) {
        error.text = QStringLiteral("cannot read the columns of %1: %2").arg(table, error.text);
        return false;
    }
    columns = probe.record();
    if (columns.isEmpty()) {
        error = TVDBError::Make(TVDBErrorKind::Statement, QStringLiteral("table %1 has no columns").arg(table));
        return false;
    }
    return true;
}

QString DeclaredColumnName(const QString &reported, TVDBDriver driver)
{
    // For example "name" becomes "NAME"; other drivers' names pass unchanged.
    return driver == TVDBDriver::PostgreSQL ? reported.toUpper() : reported;
}
