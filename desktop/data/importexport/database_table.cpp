#include "desktop/data/importexport/database_table.h"

#include "store/db/db_user_tables.h"

#include <QCoreApplication>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

QString tr(const char *text) { return QCoreApplication::translate("TVDatabaseTable", text); }

// The table's name as the database spells it, or empty for no such table:
// only a name the database listed ever reaches a statement.
QString KnownTable(const QSqlDatabase &db, const QString &table)
{
    const QStringList tables = db.tables(QSql::Tables);
    for (const QString &name : tables) {
        if (name == table)
            return name;
    }
    return QString();
}

} // namespace

namespace TVDatabaseTable {

QStringList TableNames(const QSqlDatabase &db)
{
    QStringList names = UserTableNames(db);
    names.sort(Qt::CaseInsensitive);
    return names;
}

QStringList FieldNames(const QSqlDatabase &db, const QString &table)
{
    const QString known = KnownTable(db, table);
    if (known.isEmpty())
        return {};
    const QSqlRecord record = db.record(known);
    QStringList names;
    for (int i = 0; i < record.count(); ++i)
        names.append(record.fieldName(i));
    return names;
}

bool ReadTable(const QSqlDatabase &db, const QString &table, TVSheetTable &result, QString &error,
               qsizetype maxRows)
{
    result = {};
    const QString known = KnownTable(db, table);
    if (known.isEmpty()) {
        error = tr("the database has no table \"%1\"").arg(table);
        return false;
    }
    const QString name = db.driver()->escapeIdentifier(known, QSqlDriver::TableName);
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT * FROM ") + name)) {
        error = tr("the table \"%1\" could not be read: %2").arg(known, query.lastError().text());
        return false;
    }
    const QSqlRecord record = query.record();
    for (int i = 0; i < record.count(); ++i)
        result.fieldNames.append(record.fieldName(i));
    while (query.next()) {
        if (result.rows.size() >= maxRows) {
            result = {};
            error = tr("the table \"%1\" has more rows than an import takes (%2)").arg(known).arg(maxRows);
            return false;
        }
        QVariantList row;
        row.reserve(record.count());
        for (int i = 0; i < record.count(); ++i) {
            const QVariant value = query.value(i);
            row.append(value.isNull() ? QVariant() : value);
        }
        result.rows.append(row);
    }
    if (query.lastError().isValid()) {
        result = {};
        error = tr("the table \"%1\" could not be read: %2").arg(known, query.lastError().text());
        return false;
    }
    return true;
}

} // namespace TVDatabaseTable
