#include "store/db/search_index_schema.h"

#include "store/db/db_connection.h"
#include "store/db/db_statement.h"

#include <QSqlQuery>

namespace {

QString TriggerName(const QString &table, const char *event)
{
    // TriggerName("INBOX", "DELETE") gives "TR_INBOX_SEARCH_DELETE".
    return QStringLiteral("TR_%1_SEARCH_%2").arg(table, QLatin1String(event));
}

// The first column of the first row as a number; 0 when the query fails.
qlonglong FirstNumber(const QSqlDatabase &db, const TVBoundSQL &sql)
{
    QSqlQuery query(db);
    TVDBError error;
    // A failed query and a missing row both give 0, the same as a real 0. Callers compare with 1
    // or a count, so an error reads as "not present".
    if (!RunSQL(query, sql, error) || !query.next())
        return 0;
    return query.value(0).toLongLong();
}

// On PostgreSQL: whether an index of that name is on the search path.
bool HasPostgreSQLIndex(const QSqlDatabase &db, const QString &name)
{
    // to_regclass gives NULL for an unknown name instead of raising an error, so the CASE always
    // yields 0 or 1.
    return FirstNumber(db, {QStringLiteral("SELECT CASE WHEN to_regclass(?) IS NULL THEN 0 ELSE 1 END"), {name}}) == 1;
}

bool HasSQLiteObjects(const QSqlDatabase &db, const QStringList &names)
{
    QStringList marks;
    QVariantList values;
    for (const QString &name : names) {
        marks << QStringLiteral("?");
        values << name;
    }
    // Each name gets one placeholder, so four names give "name IN (?,?,?,?)". The count must equal
    // names.size(), so one missing object is enough to fail.
    return FirstNumber(db, {QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name IN (%1)").arg(marks.join(u',')),
                            values}) == names.size();
}

QStringList SQLiteObjects(const QString &table)
{
    // These are the four objects IsPresent requires on SQLite: the FTS5 table and its three
    // triggers.
    return {TVSearchIndexSchema::SQLiteSearchTable(table), TriggerName(table, "INSERT"), TriggerName(table, "DELETE"),
            TriggerName(table, "UPDATE")};
}

const QStringList kCountIndexes = {QStringLiteral("IX_INBOX_COUNT"), QStringLiteral("IX_OUTBOXMASTER_COUNT")};

// A folder index: its name, table, date column and key.
struct FolderIndex {
    const char *name;
    const char *table;
    const char *date;
    const char *key;
};
// Each entry's name is both the one HasFolderIndex looks up and the one FolderIndexStatements
// creates.
constexpr FolderIndex kFolderIndexes[] = {{"IX_INBOX_FOLDER", "INBOX", "SMSCTIMESTAMP", "INBOXID"},
                                          {"IX_OUTBOXMASTER_FOLDER", "OUTBOXMASTER", "CREATEDDATE", "OUTBOXID"}};

// The folder index's columns: SMSTYPE, the date newest first, the key,
// and on SQLite the message text (a search tests it there). PostgreSQL
// keeps the text out: an index row there holds no more than about 2,700
// bytes, less than a long message may have.
QString FolderIndexColumns(TVDBDriver driver, const FolderIndex &index)
{
    // For INBOX on PostgreSQL this gives "SMSTYPE, SMSCTIMESTAMP DESC, INBOXID"; SQLite then
    // appends ", SMSMESSAGE".
    QString columns = QStringLiteral("SMSTYPE, %1 DESC, %2").arg(QLatin1String(index.date), QLatin1String(index.key));
    if (driver == TVDBDriver::SQLite)
        columns += QStringLiteral(", SMSMESSAGE");
    return columns;
}

// Whether the folder index is there with its columns in order.
bool HasFolderIndex(const QSqlDatabase &db, const FolderIndex &index)
{
    const QString name = QLatin1String(index.name);
    const TVDBDriver driver = DBDriverOf(db);
    QSqlQuery query(db);
    TVDBError error;
    if (driver == TVDBDriver::PostgreSQL) {
        // A missing index makes to_regclass NULL, and the NULL definition that follows matches no
        // column list.
        if (!RunSQL(query, {QStringLiteral("SELECT pg_get_indexdef(to_regclass(?))"), {name}}, error) || !query.next())
            return false;
        // The parenthesised list must appear whole, so an index whose columns are reordered or
        // extended fails. The compare ignores case because PostgreSQL prints unquoted names in
        // lower case.
        return query.value(0).toString().contains(u'(' + FolderIndexColumns(driver, index) + u')', Qt::CaseInsensitive);
    }
    // key=1 keeps only the declared key columns and leaves out the rowid SQLite adds; seqno keeps
    // their declared order.
    if (!RunSQL(query, {QStringLiteral("SELECT name, \"desc\" FROM pragma_index_xinfo(?) WHERE key=1 ORDER BY seqno"),
                        {name}},
                error))
        return false;
    QStringList columns;
    while (query.next())
        columns << query.value(0).toString().toUpper() + (query.value(1).toInt() ? QStringLiteral(" DESC") : QString());
    return columns.join(QStringLiteral(", ")) == FolderIndexColumns(driver, index);
}

} // namespace

const QStringList &TVSearchIndexSchema::Tables()
{
    static const QStringList tables = {QStringLiteral("INBOX"), QStringLiteral("OUTBOXMASTER")};
    return tables;
}

QString TVSearchIndexSchema::SQLiteSearchTable(const QString &table)
{
    return table + QStringLiteral("_SEARCH");
}

QString TVSearchIndexSchema::PostgreSQLIndex(const QString &table)
{
    return QStringLiteral("IX_%1_SMSMESSAGE_TRGM").arg(table);
}

bool TVSearchIndexSchema::IsPresent(const QSqlDatabase &db, const QString &table)
{
    if (DBDriverOf(db) == TVDBDriver::PostgreSQL)
        return HasPostgreSQLIndex(db, PostgreSQLIndex(table));
    return HasSQLiteObjects(db, SQLiteObjects(table));
}

QStringList TVSearchIndexSchema::CreateStatements(TVDBDriver driver, const QString &table)
{
    // IF NOT EXISTS makes a rerun harmless, but it also keeps an index of that name that has other
    // columns.
    if (driver == TVDBDriver::PostgreSQL) {
        return {
            // A trusted extension: the database's owner may create it.
            QStringLiteral("CREATE EXTENSION IF NOT EXISTS pg_trgm"),
            // Its operator class is found in whatever schema it was created
            // in, for the rest of this transaction.
            QStringLiteral("SELECT set_config('search_path', current_setting('search_path') || ',' || "
                           "(SELECT quote_ident(n.nspname) FROM pg_extension e JOIN pg_namespace n "
                           "ON n.oid = e.extnamespace WHERE e.extname = 'pg_trgm'), true)"),
            QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 USING gin (SMSMESSAGE gin_trgm_ops)")
                .arg(PostgreSQLIndex(table), table),
        };
    }
    const QString search = SQLiteSearchTable(table);
    // For INBOX this is "INSERT OR REPLACE INTO INBOX_SEARCH(rowid, SMSMESSAGE) VALUES (new.rowid,
    // new.SMSMESSAGE);". OR REPLACE overwrites an entry already under that rowid.
    const QString file = QStringLiteral("INSERT OR REPLACE INTO %1(rowid, SMSMESSAGE) VALUES (new.rowid, new.SMSMESSAGE);")
                             .arg(search);
    const QString unfile = QStringLiteral("DELETE FROM %1 WHERE rowid = old.rowid;").arg(search);
    // The UPDATE trigger removes the old entry, then files the new one; its WHEN clause skips
    // updates that change neither the text nor the rowid. The final INSERT copies the stored rows
    // into a table that was just recreated empty, so no entry is doubled.
    return {
        // A part left from an interrupted attempt is made anew.
        QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(TriggerName(table, "INSERT")),
        QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(TriggerName(table, "DELETE")),
        QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(TriggerName(table, "UPDATE")),
        QStringLiteral("DROP TABLE IF EXISTS %1").arg(search),
        QStringLiteral("CREATE VIRTUAL TABLE %1 USING fts5(SMSMESSAGE, tokenize='trigram')").arg(search),
        QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON %2 BEGIN %3 END").arg(TriggerName(table, "INSERT"), table, file),
        QStringLiteral("CREATE TRIGGER %1 AFTER DELETE ON %2 BEGIN %3 END").arg(TriggerName(table, "DELETE"), table, unfile),
        QStringLiteral("CREATE TRIGGER %1 AFTER UPDATE ON %2 WHEN new.SMSMESSAGE IS NOT old.SMSMESSAGE OR "
                       "new.rowid <> old.rowid BEGIN %3 %4 END")
            .arg(TriggerName(table, "UPDATE"), table, unfile, file),
        QStringLiteral("INSERT INTO %1(rowid, SMSMESSAGE) SELECT rowid, SMSMESSAGE FROM %2").arg(search, table),
    };
}

QStringList TVSearchIndexSchema::DropStatements(TVDBDriver driver, const QString &table)
{
    if (driver == TVDBDriver::PostgreSQL)
        return {QStringLiteral("DROP INDEX IF EXISTS %1").arg(PostgreSQLIndex(table))};
    // The triggers go before their table, as in CreateStatements.
    return {
        QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(TriggerName(table, "INSERT")),
        QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(TriggerName(table, "DELETE")),
        QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(TriggerName(table, "UPDATE")),
        QStringLiteral("DROP TABLE IF EXISTS %1").arg(SQLiteSearchTable(table)),
    };
}

bool TVSearchIndexSchema::CountIndexesPresent(const QSqlDatabase &db)
{
    // Two lookups are needed because to_regclass takes one name at a time.
    if (DBDriverOf(db) == TVDBDriver::PostgreSQL)
        return HasPostgreSQLIndex(db, kCountIndexes.at(0)) && HasPostgreSQLIndex(db, kCountIndexes.at(1));
    return HasSQLiteObjects(db, kCountIndexes);
}

QStringList TVSearchIndexSchema::CountIndexStatements()
{
    // Partial on the key, as the views count: a row without one is no
    // row of a view.
    return {
        QStringLiteral("CREATE INDEX IF NOT EXISTS IX_INBOX_COUNT ON INBOX (SMSTYPE, SMSSTATUS) WHERE INBOXID IS NOT NULL"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS IX_OUTBOXMASTER_COUNT ON OUTBOXMASTER (SMSTYPE, SMSSTATUS) "
                       "WHERE OUTBOXID IS NOT NULL"),
    };
}

bool TVSearchIndexSchema::FolderIndexesPresent(const QSqlDatabase &db)
{
    // Stops at the first folder index that is missing or has other columns.
    for (const FolderIndex &index : kFolderIndexes) {
        if (!HasFolderIndex(db, index))
            return false;
    }
    return true;
}

QStringList TVSearchIndexSchema::FolderIndexStatements(TVDBDriver driver)
{
    QStringList statements;
    for (const FolderIndex &index : kFolderIndexes) {
        // The index is dropped, then created with a plain CREATE, so an older index of that name
        // without the key column is replaced rather than kept.
        statements << QStringLiteral("DROP INDEX IF EXISTS %1").arg(QLatin1String(index.name))
                   << QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
                          .arg(QLatin1String(index.name), QLatin1String(index.table), FolderIndexColumns(driver, index));
    }
    return statements;
}
