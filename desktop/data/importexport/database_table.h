#pragma once

#include "desktop/data/spreadsheet/spreadsheet_reader.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>

// The tables of another database as an import reads them and an export
// writes them: names from the driver, identifiers quoted by the driver, and
// every value bound.
namespace TVDatabaseTable {

// The user tables, sorted (system tables left out).
QStringList TableNames(const QSqlDatabase &db);
// The table's field names in table order; empty when it has none or is
// not a table of db.
QStringList FieldNames(const QSqlDatabase &db, const QString &table);
// The table's rows one at a time, in the database's order, holding no more
// than one: sink's header gets the field names, its record each row (a NULL
// is an invalid value) with how far the reading got against rowsExpected
// (0: not known) and may stop the reading, which is no failure. A limit of
// 0 or more asks the database for no more rows than that. False, with error,
// when the table could not be read to its end.
bool ReadRecords(const QSqlDatabase &db, const QString &table, const TVSheetRecordSink &sink, QString &error,
                 qint64 rowsExpected = 0, qint64 limit = -1);
// How many rows the table holds; nullopt, with error, when it cannot be
// counted.
std::optional<qint64> CountRows(const QSqlDatabase &db, const QString &table, QString &error);
// Every row of the table (at most maxRows) as a sheet table: its field
// names and values. False, with error, when it could not be read.
bool ReadTable(const QSqlDatabase &db, const QString &table, TVSheetTable &result, QString &error,
               qsizetype maxRows = TVSpreadsheetReader::MaxCellSlots);

} // namespace TVDatabaseTable
