/*
 * Helpers over Qt's query classes: clearing a table whose name matches a plain identifier pattern,
 * rerunning a query's last statement with its bound values, and reading a field of the current row
 * by name.
 */
#include "store/db/db_util.h"

#include <QRegularExpression>
#include <QSqlRecord>

namespace {

bool IsPlainIdentifier(const QString &name)
{
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return identifier.match(name).hasMatch();
}

} // namespace

bool TVDBUtil::ClearTable(QSqlDatabase &connection, const QString &tableName)
{
    if (!connection.isOpen() || !IsPlainIdentifier(tableName))
        return false;
    QSqlQuery query(connection);
    return query.exec(QStringLiteral("DELETE FROM ") + tableName);
}

bool TVDBUtil::RequeryDataSet(QSqlQuery &query)
{
    const QString statement = query.lastQuery();
    if (statement.isEmpty())
        return false;
    const QVariantList bound = query.boundValues();
    const bool forwardOnly = query.isForwardOnly();
    // finish() releases the old result; the statement text, bound values and forward-only flag are
    // read before it so they can be restored.
    query.finish();
    query.setForwardOnly(forwardOnly);
    if (!query.prepare(statement))
        return false;
    for (qsizetype i = 0; i < bound.size(); ++i)
        query.bindValue(static_cast<int>(i), bound.at(i));
    if (!query.exec())
        return false;
    if (query.isSelect())
        query.first();
    return true;
}

QVariant TVDBUtil::GetFieldValue(const QSqlQuery &query, const QString &fieldName)
{
    // isValid is false before the first row and past the last, so no row is read then.
    if (!query.isActive() || !query.isValid())
        return {};
    const int index = query.record().indexOf(fieldName);
    if (index < 0)
        return {};
    return query.value(index);
}
