#pragma once

#include <QSqlDatabase>
#include <QStringList>

// The tables of a database that a user may pick (to query, to import from,
// to export to): those of the driver's list without the ones the database
// keeps for itself. On SQLite these are the "sqlite_" tables and the shadow
// tables behind a virtual table (a full-text index's _config, _content,
// _data, _docsize and _idx), which hold the index's own rows and are written
// by it alone. Other databases list only their users' tables already.
// Used on the connection's thread; an empty list when it is not open.
QStringList UserTableNames(const QSqlDatabase &db, QSql::TableType type = QSql::Tables);
