#pragma once

#include "desktop/data/spreadsheet/spreadsheet_reader.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// The tables of another database as an import reads them and an export
// writes them: names from the driver, identifiers quoted by the driver, and
// every value bound.
namespace TVDatabaseTable {

// The user tables, sorted (system tables left out).
QStringList TableNames(const QSqlDatabase &db);
// The table's field names in table order; empty when it has none or is
// not a table of db.
QStringList FieldNames(const QSqlDatabase &db, const QString &table);
// Every row of the table (at most maxRows) as a sheet table: its field
// names and values. False, with error, when it could not be read.
bool ReadTable(const QSqlDatabase &db, const QString &table, TVSheetTable &result, QString &error,
               qsizetype maxRows = TVSpreadsheetReader::MaxCellSlots);

} // namespace TVDatabaseTable
