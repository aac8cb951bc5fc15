#pragma once

#include "desktop/data/backup/backup_catalogue.h"
#include "desktop/data/backup/backup_values.h"
#include "desktop/data/json/json_value.h"
#include "store/db/db_connection_string.h"
#include "store/db/db_error.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <memory>

class TVBackupSummary;
class TVBackupWriter;
class TVProgressStatus;

// Moves whole tables between the database and a backup file, a row at a
// time. Table names come from the backup catalogue; column names from the
// database itself; every value is bound.

// Writes every row of the table, in the order the database returns them,
// as the array of row objects the file holds: a member per column that is
// not NULL, in the table's column order, named in upper case as the schema
// declares it (PostgreSQL reports names folded), each in the form restore
// takes back (ColumnToFileValue); what cannot be written as stored goes
// into summary. status (when given) gets the share of rows done; its stop
// request ends the writing. False, with the reason in error, when the table
// cannot be read to its end (a backup must not pass a table it could not
// read off as an empty one), the file cannot be written, or a stop was
// requested.
bool WriteTableRows(TVBackupWriter &writer, const QSqlDatabase &db, const TVBackupTable &table, TVProgressStatus *status,
                    TVBackupSummary &summary, TVDBError &error);

// Writes the row objects of a backup into one table. Members match columns
// without regard to case (PostgreSQL folds names); members that match no
// column are ignored, columns without a member take their default, a NULL
// member counts as absent. A row object that matches no column is skipped.
// Values pass FileValueToColumn for their column.
class TVTableRestorer {
public:
    TVTableRestorer(const QSqlDatabase &db, const QString &table);
    TVTableRestorer(const TVTableRestorer &) = delete;
    TVTableRestorer &operator=(const TVTableRestorer &) = delete;
    ~TVTableRestorer();

    // Reads the table's columns; false (error set) when it has none.
    bool Open(TVDBError &error);
    // Inserts one row object (rowNumber counts from 1 in the table's
    // array); false (error set, naming the row and the column) when it is
    // no row object, a value does not suit its column, or the database
    // refuses the row. The caller holds the transaction that takes the rows
    // back then.
    bool Restore(const TVJSONValue &row, int rowNumber, TVDBError &error);
    int GetSkippedRows() const { return m_skipped; }

private:
    // The columns and values of one row object; false (error set) when a
    // value does not suit its column. No columns: nothing to write.
    bool Convert(const TVJSONValue &row, int rowNumber, QStringList &columns, QVariantList &values, TVDBError &error) const;
    bool Insert(const QStringList &columns, const QVariantList &values, int rowNumber, TVDBError &error);

    QSqlDatabase m_db;
    QString m_table;
    TVDBDriver m_driver = TVDBDriver::SQLite;
    QList<TVBackupColumn> m_columns;
    QHash<QString, int> m_columnByUpperName;
    // One prepared INSERT per set of columns.
    QHash<QString, std::shared_ptr<QSqlQuery>> m_inserts;
    int m_skipped = 0;
};
