#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

// Data-set helpers of the table code. Each catches its own failures and
// reports them by its result only. A connection and its queries belong to the
// thread that opened the connection.
class TVDBUtil {
public:
    // Runs "DELETE FROM <table>" on the connection; true when it ran. The
    // name comes from code, never from input: anything that is not a plain
    // SQL identifier is refused (false) rather than spliced into the text.
    static bool ClearTable(QSqlDatabase &connection, const QString &tableName);

    // Runs the query's statement again with the same bound values, keeping
    // the forward-only setting; true on success. The query is left on its
    // first row when it has one, as a freshly opened data set is.
    static bool RequeryDataSet(QSqlQuery &query);

    // The field's value in the current row: SQL NULL gives a null QVariant of
    // the column's type (isNull() true, isValid() true). A query that is not
    // active, not on a row, or has no such field gives an invalid QVariant.
    static QVariant GetFieldValue(const QSqlQuery &query, const QString &fieldName);
};
