#pragma once

#include "store/db/db_connection_string.h"
#include "store/db/db_error.h"

#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>

// The columns of a table, in table order, with the types the driver reports.
// Asked of a query rather than of the driver's catalogue, so the table name
// is resolved (and case-folded) as in every other statement. The name must
// be a plain SQL identifier; anything else is refused, not run.
bool ReadTableColumns(const QSqlDatabase &db, const QString &table, QSqlRecord &columns, TVDBError &error);

// A column name as the schema declares it: PostgreSQL reports unquoted
// names folded to lower case, the schema writes them in upper case.
QString DeclaredColumnName(const QString &reported, TVDBDriver driver);

// Whether the text is a plain SQL identifier (letters, digits, "_", not
// starting with a digit).
bool IsPlainIdentifier(const QString &name);
