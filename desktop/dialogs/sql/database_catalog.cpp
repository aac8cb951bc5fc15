#include "desktop/dialogs/sql/database_catalog.h"

#include "store/db/db_connection.h"
#include "store/db/db_user_tables.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>

namespace {

void SortTexts(QStringList &list)
{
    std::sort(list.begin(), list.end(), [](const QString &a, const QString &b) {
        const int folded = a.compare(b, Qt::CaseInsensitive);
        return folded != 0 ? folded < 0 : a < b;
    });
    list.removeDuplicates();
}

// The schemas of the search path, first one first (PostgreSQL).
QStringList SearchPath(const QSqlDatabase &db)
{
    QStringList schemas;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (query.exec(QStringLiteral("SELECT unnest(current_schemas(false))"))) {
        while (query.next())
            schemas << query.value(0).toString();
    }
    return schemas;
}

// The driver names a table of the schema "public" bare and any other as
// "schema.table", over every schema of the database; another session's
// scratch schema is no table of this one.
QStringList TablesOnSearchPath(const QStringList &tables, const QStringList &schemas)
{
    QStringList visible;
    for (const QString &name : tables) {
        const qsizetype dot = name.indexOf(u'.');
        const QString schema = dot < 0 ? QStringLiteral("public") : name.left(dot);
        const QString table = dot < 0 ? name : name.mid(dot + 1);
        const qsizetype place = schemas.indexOf(schema);
        if (place < 0)
            continue;
        visible << (place == 0 ? table : schema + u'.' + table);
    }
    return visible;
}

} // namespace

QStringList TVDatabaseCatalog::TableNames(const QSqlDatabase &db)
{
    if (!db.isValid() || !db.isOpen())
        return {};
    QStringList tables = UserTableNames(db, QSql::Tables) + db.tables(QSql::Views);
    if (DBDriverOf(db) == TVDBDriver::PostgreSQL)
        tables = TablesOnSearchPath(tables, SearchPath(db));
    SortTexts(tables);
    return tables;
}

QStringList TVDatabaseCatalog::FieldNames(const QSqlDatabase &db, const QString &table)
{
    if (!db.isValid() || !db.isOpen() || table.isEmpty())
        return {};
    const QSqlRecord record = db.record(table);
    QStringList fields;
    for (int i = 0; i < record.count(); ++i)
        fields << record.fieldName(i);
    SortTexts(fields);
    return fields;
}
