#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// The tables of a database and the fields of one, as the SQL editor lists
// them: sorted without regard to case, system tables left out. Read through
// the connection's driver (QSqlDatabase::tables and record). An empty list
// when the connection is not open or the driver cannot tell.
class TVDatabaseCatalog {
public:
    // Tables and views. On PostgreSQL only those of the schemas on the
    // connection's search path, named as a query on that connection names
    // them: without the schema for the first schema of the path.
    static QStringList TableNames(const QSqlDatabase &db);
    static QStringList FieldNames(const QSqlDatabase &db, const QString &table);
};
