/*
 * Reads another database's tables for an import through a QSqlDatabase the caller has already
 * opened. A table name is first matched against the names the database lists, then quoted by the
 * driver, and only then put into SQL. ReadRecords runs a forward-only SELECT and passes the header
 * and then each row to a sink's callbacks. ReadTable builds on it and collects the rows into a
 * whole sheet table, up to maxRows. CountRows gives the total that ReadRecords can use as
 * rowsExpected for its percent.
 */
#include "desktop/data/importexport/database_table.h"

#include "store/db/db_user_tables.h"

#include <QCoreApplication>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>

namespace {

QString tr(const char *text) { return QCoreApplication::translate("TVDatabaseTable", text); }

// The table's name as the database spells it, or empty for no such table:
// only a name the database listed ever reaches a statement.
QString KnownTable(const QSqlDatabase &db, const QString &table)
{
    const QStringList tables = db.tables(QSql::Tables);
    // The match is exact and case-sensitive, so "Orders" does not find "orders"; on a miss the
    // callers report that there is no such table.
    for (const QString &name : tables) {
        if (name == table)
            return name;
    }
    return QString();
}

// A listed table's name quoted as the driver quotes identifiers.
QString QuotedTable(const QSqlDatabase &db, const QString &known)
{
    return db.driver()->escapeIdentifier(known, QSqlDriver::TableName);
}

} // namespace

namespace TVDatabaseTable {

QStringList TableNames(const QSqlDatabase &db)
{
    // Sorted without regard to case, so "alpha", "Beta", "gamma" keep that order instead of "Beta"
    // coming first.
    QStringList names = UserTableNames(db);
    names.sort(Qt::CaseInsensitive);
    return names;
}

QStringList FieldNames(const QSqlDatabase &db, const QString &table)
{
    const QString known = KnownTable(db, table);
    if (known.isEmpty())
        return {};
    // The names come from the driver's description of the table, so no row is read for them.
    const QSqlRecord record = db.record(known);
    QStringList names;
    for (int i = 0; i < record.count(); ++i)
        names.append(record.fieldName(i));
    return names;
}

bool ReadRecords(const QSqlDatabase &db, const QString &table, const TVSheetRecordSink &sink, QString &error,
                 qint64 rowsExpected, qint64 limit)
{
    const QString known = KnownTable(db, table);
    if (known.isEmpty()) {
        error = tr("the database has no table \"%1\"").arg(table);
        return false;
    }
    QSqlQuery query(db);
    // One row at a time from the server: a table of millions is never held.
    query.setForwardOnly(true);
    bool run = false;
    // A negative limit (the default -1) reads the whole table; a limit of 0 or more is bound to
    // LIMIT as a parameter rather than written into the text.
    if (limit < 0) {
        run = query.exec(QStringLiteral("SELECT * FROM ") + QuotedTable(db, known));
    } else {
        run = query.prepare(QStringLiteral("SELECT * FROM ") + QuotedTable(db, known) + QStringLiteral(" LIMIT ?"));
        query.addBindValue(limit);
        run = run && query.exec();
    }
    if (!run) {
        error = tr("the table \"%1\" could not be read: %2").arg(known, query.lastError().text());
        return false;
    }
    // The names come from the query's own result, so they follow the column order of SELECT *; the
    // sink gets them before any row.
    const QSqlRecord record = query.record();
    QStringList fieldNames;
    for (int i = 0; i < record.count(); ++i)
        fieldNames.append(record.fieldName(i));
    if (sink.header)
        sink.header(fieldNames);
    int index = 0;
    while (query.next()) {
        QVariantList row;
        row.reserve(record.count());
        for (int i = 0; i < record.count(); ++i) {
            const QVariant value = query.value(i);
            // A NULL reaches the sink as an invalid QVariant, whatever type the driver attached to
            // it.
            row.append(value.isNull() ? QVariant() : value);
        }
        // The rows read before this one, against rowsExpected and capped at 100 in case the table
        // grew: index 250 of 1000 gives 25; with rowsExpected 0 it stays 0.
        const int percent = rowsExpected > 0 ? int(std::min<qint64>(100, qint64(index) * 100 / rowsExpected)) : 0;
        // A record callback that returns false ends the reading, and that is no failure. Because
        // of the short-circuit, index only counts up when a record callback exists.
        if (sink.record && !sink.record(index++, row, percent))
            return true;
    }
    // next() returns false both at the end and on a failure; lastError tells the two apart, so a
    // connection lost midway is reported instead of being taken as the end.
    if (query.lastError().isValid()) {
        error = tr("the table \"%1\" could not be read: %2").arg(known, query.lastError().text());
        return false;
    }
    return true;
}

std::optional<qint64> CountRows(const QSqlDatabase &db, const QString &table, QString &error)
{
    const QString known = KnownTable(db, table);
    if (known.isEmpty()) {
        error = tr("the database has no table \"%1\"").arg(table);
        return std::nullopt;
    }
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // A COUNT that runs but gives no row counts as a failure too.
    if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM ") + QuotedTable(db, known)) || !query.next()) {
        error = tr("the table \"%1\" could not be counted: %2").arg(known, query.lastError().text());
        return std::nullopt;
    }
    return query.value(0).toLongLong();
}

bool ReadTable(const QSqlDatabase &db, const QString &table, TVSheetTable &result, QString &error,
               qsizetype maxRows)
{
    result = {};
    bool tooMany = false;
    TVSheetRecordSink sink;
    sink.header = [&](const QStringList &fieldNames) { result.fieldNames = fieldNames; };
    sink.record = [&](int, QVariantList &values, int) {
        // The check comes before the append, so maxRows rows are kept and the next row sets
        // tooMany: with maxRows 2, rows 0 and 1 are taken and row 2 stops the reading.
        tooMany = result.rows.size() >= maxRows;
        if (!tooMany)
            result.rows.append(std::move(values));
        return !tooMany;
    };
    // ReadRecords returns true when the sink stopped it, so only tooMany tells that the table was
    // too big.
    const bool read = ReadRecords(db, table, sink, error);
    if (tooMany)
        error = tr("the table \"%1\" has more rows than an import takes (%2)").arg(KnownTable(db, table)).arg(maxRows);
    // On any failure the rows read so far are dropped, so a false never comes with half a table.
    if (!read || tooMany) {
        result = {};
        return false;
    }
    return true;
}

} // namespace TVDatabaseTable
