#pragma once

#include "desktop/data/json/json_value.h"
#include "store/db/db_connection_string.h"
#include "store/db/db_error.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <memory>

class TVProgressStatus;

// Moves whole tables between the database and the JSON tree of a backup.
// Table names come from the backup catalogue; column names from the
// database itself; every value is bound.

// One row as a row object: a member per column that is not NULL, in the
// table's column order. Date-time columns become strings holding the day
// number. PostgreSQL reports the names folded to lower case; they are
// written in upper case as the schema declares them, so a file reads the
// same whichever database wrote it.
std::unique_ptr<TVJSONValue> RowToJSONObject(const QSqlRecord &record, const QString &table, TVDBDriver driver);

// Every row of the table, in the order the database returns them, as an
// array of row objects; status (when given) gets the share of rows done as
// its step percent. Null, with the reason in error, when the table cannot
// be opened or read to its end: a backup must not pass a table it could
// not read off as an empty one.
std::unique_ptr<TVJSONValue> TableToJSONArray(const QSqlDatabase &db, const QString &table, TVProgressStatus *status,
                                              TVDBError &error);

// Adds member (the table's array) to the section object; false as above.
bool TableToJSONMember(TVJSONValue &section, const QString &member, const QSqlDatabase &db, const QString &table,
                       TVProgressStatus *status, TVDBError &error);

// Writes the row objects of a backup array into one table. Members match
// columns without regard to case (PostgreSQL folds names); members that
// match no column are ignored, columns without a member take their
// default, a NULL member counts as absent. A row object that matches no
// column is skipped. Values are converted to the column's kind: day
// numbers back to date-times, number texts to numbers, "." as decimal
// separator whatever the locale.
class TVTableRestorer {
public:
    TVTableRestorer(const QSqlDatabase &db, const QString &table);
    TVTableRestorer(const TVTableRestorer &) = delete;
    TVTableRestorer &operator=(const TVTableRestorer &) = delete;
    ~TVTableRestorer();

    // Reads the table's columns; false (error set) when it has none.
    bool Open(TVDBError &error);
    // Converts every row without writing: false (error set, naming the row
    // and column) when an item is no row object or a value does not suit
    // its column.
    bool Check(const TVJSONValue &array, TVDBError &error);
    // Inserts every row; false at the first that fails. The caller holds
    // the transaction that takes the rows back then.
    bool Fill(const TVJSONValue &array, TVDBError &error);
    int GetSkippedRows() const { return m_skipped; }

private:
    enum class ColumnKind { Text, Integer, Real, Boolean, DateTime, Other };
    struct Column {
        QString name;
        ColumnKind kind;
    };

    // The columns and values of one row object; false (error set) when a
    // value does not suit its column. No columns: nothing to write.
    bool Convert(const TVJSONValue &row, int rowNumber, QStringList &columns, QVariantList &values, TVDBError &error) const;
    bool ConvertValue(const TVJSONValue &value, const Column &column, QVariant &out, QString &why) const;
    bool Walk(const TVJSONValue &array, bool write, TVDBError &error);
    bool Insert(const QStringList &columns, const QVariantList &values, int rowNumber, TVDBError &error);

    QSqlDatabase m_db;
    QString m_table;
    TVDBDriver m_driver = TVDBDriver::SQLite;
    QList<Column> m_columns;
    QHash<QString, int> m_columnByUpperName;
    // One prepared INSERT per set of columns.
    QHash<QString, std::shared_ptr<QSqlQuery>> m_inserts;
    int m_skipped = 0;
};
