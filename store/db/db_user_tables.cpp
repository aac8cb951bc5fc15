#include "store/db/db_user_tables.h"

#include "store/db/db_connection.h"

#include <QSet>
#include <QSqlQuery>

namespace {

// SQLite names its shadow tables in "PRAGMA table_list" (3.37 and later).
QSet<QString> SQLiteShadowTables(const QSqlDatabase &db)
{
    QSet<QString> shadows;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("PRAGMA table_list")))
        return shadows;
    while (query.next()) {
        if (query.value(QStringLiteral("type")).toString() == QLatin1String("shadow"))
            shadows.insert(query.value(QStringLiteral("name")).toString());
    }
    return shadows;
}

} // namespace

QStringList UserTableNames(const QSqlDatabase &db, QSql::TableType type)
{
    if (!db.isValid() || !db.isOpen())
        return {};
    QStringList tables = db.tables(type);
    if (DBDriverOf(db) != TVDBDriver::SQLite)
        return tables;
    const QSet<QString> shadows = SQLiteShadowTables(db);
    tables.removeIf([&](const QString &name) {
        return shadows.contains(name) || name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive);
    });
    return tables;
}
