#pragma once

#include "core/base.h"
#include "core/itemlist.h"
#include "store/browse_model.h"
#include "store/db/connection_users.h"
#include "store/db/db_error.h"
#include "store/db/db_row.h"
#include "store/db/db_statement.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

// How an adapter's table name (or custom SQL) is to be taken: a table, or a
// complete SELECT text.
enum class TVCommandType : int { Text = 1, Table = 2 };

// One column of a grid bound to an adapter's browse data set; the adapters'
// SetGridColumns fill these and the desktop's grids apply them.
struct TVGridColumn {
    QString fieldName;
    QString title;
    int width = 64;

    bool operator==(const TVGridColumn &) const = default;
};
using TVGridColumns = QList<TVGridColumn>;

// Row-limit syntax of the database, found by TVDBItemList::DetectSQLDialect.
enum class SQLDialect : int { None = 0, Top = 1, Limit = 2, RowNum = 3 };

// Base of every table adapter: binds one connection (not owned) to one table
// or SELECT text, a key column and order columns, and one model class whose
// id text is the row key. Subclasses set those in their constructor and
// supply NewItem, ReadItem and WriteItem; some add queries of their own.
//
// Every value reaches the database as a bound parameter. An operation catches
// its failures and reports them by its result; GetLastError then says what
// went wrong (the driver's text and code included). A multi-statement change
// (a store with its after-store hook, a delete with its before-delete hook)
// runs as one TVDBTransaction: nested in the caller's transaction when it
// holds one.
//
// An adapter is used by one thread, with a connection that thread opened.
// Query results stream: on PostgreSQL, running a second statement on the
// connection while walking a result discards the rest of it (the driver's
// single-row mode), so take the rows in first when a reader queries again.
class TVDBItemList {
public:
    using ItemHook = std::function<void(TVBase *)>;
    // Part of the store or delete: false fails (and rolls back) the operation.
    using ItemStep = std::function<bool(TVBase *)>;
    using AdapterHook = std::function<void(TVDBItemList *)>;
    using BeforeOpenHook = std::function<void(TVDBItemList *, QString &)>;

    TVDBItemList();
    TVDBItemList(const TVDBItemList &) = delete;
    TVDBItemList &operator=(const TVDBItemList &) = delete;
    virtual ~TVDBItemList();

    // Stores a new row: refused when the duplicate query finds a row or
    // Validate refuses; then the written row and OnAfterStore, as one unit.
    virtual bool Insert(TVBase *item);
    // Runs OnBeforeDelete and the delete statement as one unit; true when
    // both ran (also when no row carried the key). OnAfterDelete follows
    // only when a row went.
    virtual bool Delete(TVBase *item);
    // Rewrites the one row that carries the item's key (table adapters only).
    virtual bool Update(TVBase *item);
    // Reads the first row that carries the item's key into the item.
    virtual bool Load(TVBase *item);
    // Appends every row as a new item. False when nothing was read or a
    // statement failed (items read before a failure stay in the list).
    virtual bool LoadAll(TVItemList &list);

    // Condition (without WHERE) for LoadItems with a filter; base: none.
    virtual TVBoundSQL GetFilterText(const TVBase *item) const;
    virtual bool Validate(TVBase *item);
    virtual std::unique_ptr<TVBase> NewItem() const = 0;
    virtual TVBoundSQL GetDuplicateSQL(const TVBase *item) const;
    virtual TVBoundSQL GetDeleteSQL(const TVBase *item) const;
    virtual bool ReadItem(TVDBRow &row, TVBase *item) = 0;
    virtual bool WriteItem(TVDBRow &row, TVBase *item) = 0;
    // Another row with the same name as the item; only the profile adapter
    // defines it, the base gives an empty statement.
    virtual TVBoundSQL GetUniqueNameSQL(const TVBase *item) const;

    void SetConnection(const QSqlDatabase &db);
    QSqlDatabase GetConnection() const;
    bool IsConnected() const;

    // A table name, or a SELECT text without placeholders.
    void SetTableName(const QString &name)
    {
        m_tableName = name;
        m_tableValues.clear();
    }
    const QString &GetTableName() const { return m_tableName; }
    // A SELECT text (table command type Text) with the values of its
    // placeholders; every statement run on the source binds them.
    void SetTableSQL(const TVBoundSQL &sql)
    {
        m_tableName = sql.text;
        m_tableValues = sql.values;
    }
    TVBoundSQL GetTableSQL() const { return {m_tableName, m_tableValues}; }
    void SetTableCommandType(TVCommandType type) { m_tableCommandType = type; }
    TVCommandType GetTableCommandType() const { return m_tableCommandType; }
    void SetSQL(const QString &sql) { m_sql = sql; }
    const QString &GetSQL() const { return m_sql; }
    void SetSQLCommandType(TVCommandType type) { m_sqlCommandType = type; }
    TVCommandType GetSQLCommandType() const { return m_sqlCommandType; }
    void SetDeleteTableName(const QString &name) { m_deleteTableName = name; }
    // The table name for a table adapter, otherwise the delete table name.
    QString GetDeleteTableName() const;
    void SetKeyFieldName(const QString &name) { m_keyFieldName = name; }
    const QString &GetKeyFieldName() const { return m_keyFieldName; }
    // Comma (or semicolon) separated order columns, each optionally followed
    // by ASC or DESC. A grid passes what the user clicked, so every name is
    // checked against the source's own columns before it reaches SQL: an
    // unknown one makes the browse open (and GetKeys) fail, refused.
    void SetIndexFieldNames(const QString &names) { m_indexFieldNames = names; }
    const QString &GetIndexFieldNames() const { return m_indexFieldNames; }
    // What kind of list an adapter is (3 folder view, 8 inbox, 12 search
    // view, 22 queue view); 0 for the other table adapters.
    void SetListKind(int kind) { m_listKind = kind; }
    int GetListKind() const { return m_listKind; }
    void SetSQLDialect(SQLDialect dialect) { m_sqlDialect = dialect; }
    SQLDialect GetSQLDialect() const { return m_sqlDialect; }
    void SetCheckDuplicate(bool on) { m_checkDuplicate = on; }
    bool GetCheckDuplicate() const { return m_checkDuplicate; }
    // Kept for callers that set it; an insert never reads the table here.
    void SetFilterInsertByKey(bool on) { m_filterInsertByKey = on; }
    bool GetFilterInsertByKey() const { return m_filterInsertByKey; }

    // Hooks. The item hooks are no-ops until a subclass or user sets them.
    void SetOnAfterStore(ItemStep hook) { m_onAfterStore = std::move(hook); }
    void SetOnAfterLoad(ItemHook hook) { m_onAfterLoad = std::move(hook); }
    void SetOnAfterDelete(ItemHook hook) { m_onAfterDelete = std::move(hook); }
    void SetOnBeforeDelete(ItemStep hook) { m_onBeforeDelete = std::move(hook); }
    void SetOnConnectionChanged(AdapterHook hook) { m_onConnectionChanged = std::move(hook); }
    void SetOnBeforeOpen(BeforeOpenHook hook) { m_onBeforeOpen = std::move(hook); }

    // LoadAll with an optional filter from GetFilterText(filterItem).
    bool LoadItems(TVItemList &list, bool useFilter, const TVBase *filterItem);
    // Appends every non-null key in order; false when the table could not be
    // read or the read broke off.
    bool GetKeys(QStringList &list);
    // Appends every non-null value of a column; a name that is not a column
    // of the source is refused.
    bool GetColumnValues(const QString &column, QStringList &list);
    bool RecordExists(const QString &key);

    // The browse data set that grids show: the table (or SELECT text, its
    // values bound) in order of the order columns, then of the key column
    // when the source has it, after OnBeforeOpen. Read a page at a time,
    // each page's statement finished at once (TVBrowseModel). Opening an
    // open one does nothing; Requery runs an open one again, Reopen runs it
    // whether it was open or not. The message views replace these with
    // models of their own.
    TVBrowseModel *GetDataSet() const { return m_browse.get(); }
    virtual bool OpenBrowse();
    virtual void CloseDataSet();
    virtual bool IsBrowseOpen() const { return m_browseOpen; }
    virtual void Requery();
    virtual bool Reopen();

    // " ORDER BY ..." of order columns, each matched without regard to case
    // against the known column names and written as the database spells it;
    // empty for no order columns. nullopt when a name is not among known, or
    // an item is more than a column and ASC or DESC.
    static std::optional<QString> CheckedOrderBy(const QString &indexFieldNames, const QStringList &known);
    // The spelling in known of a column name, compared without regard to case.
    static std::optional<QString> KnownColumn(const QString &name, const QStringList &known);

    // Tries a TOP, a LIMIT and a ROWNUM query in turn and keeps the first
    // that works; the dialect stays as it was when none does.
    void DetectSQLDialect();

    const TVDBError &GetLastError() const { return m_lastError; }

protected:
    // The item as the adapter's class; null (and an error recorded) for an
    // item of another class.
    template <class T>
    T *ItemAs(TVBase *item)
    {
        T *typed = dynamic_cast<T *>(item);
        if (!typed)
            SetError(TVDBErrorKind::Item, QStringLiteral("the item is not of the adapter's class"));
        return typed;
    }

    QSqlDatabase Database() const;
    TVDBDriver Driver() const;
    // SetConnection named another connection (or the same one again).
    virtual void ConnectionChanged() {}
    // Runs sql on query; on failure records the error and returns false.
    bool RunQuery(QSqlQuery &query, const TVBoundSQL &sql);
    bool ExecStatement(const TVBoundSQL &sql, int *affected = nullptr);
    // True when sql gives at least one row; nullopt (error recorded) when it fails.
    std::optional<bool> HasRows(const TVBoundSQL &sql);
    void SetError(const TVDBError &error) { m_lastError = error; }
    void SetError(TVDBErrorKind kind, const QString &text) { m_lastError = TVDBError::Make(kind, text); }
    void ClearError()
    {
        m_lastError = {};
        m_parkedQuery.reset();
    }
    bool RequireConnection();

    // "SELECT * FROM <source>" of Load and LoadItems: the custom SQL when
    // set, else the table name; SELECT texts are wrapped as a derived table.
    TVBoundSQL SelectAllFromSource() const;
    // SelectAllFromSource + " WHERE " + condition, the condition's values
    // after the source's.
    TVBoundSQL SelectAllWhere(const QString &condition, const QVariantList &values) const;
    // The table name as a FROM item, with the values of its placeholders.
    TVBoundSQL SourceFromItem() const;
    // The column names of the table or SELECT text (cached per source);
    // nullopt (error recorded) when they cannot be read.
    std::optional<QStringList> SourceColumns();
    // The column names of a FROM item (a table name, or a derived table with
    // its values); nullopt (error recorded) when they cannot be read.
    std::optional<QStringList> ColumnsOf(const TVBoundSQL &from);
    // The checked " ORDER BY ..." of the order columns; nullopt (error
    // recorded) when one is not a column of the source.
    std::optional<QString> OrderByClause();
    // The statement the browse data set runs, after OnBeforeOpen; nullopt
    // (error recorded) when an order column is refused. keyLast: an order
    // is completed by the key column, so that rows sorting alike keep one
    // order from one statement to the next.
    std::optional<TVBoundSQL> BrowseStatement(bool keyLast = false);
    // ",KEY" when the source has the key column and orderBy (" ORDER BY
    // ...") does not sort by it yet; empty otherwise.
    QString KeyTieBreak(const QString &orderBy);
    // The first row of sql, with the query already finished so that a
    // reader may run statements of its own; nullopt (error recorded, kind
    // NotFound when there was no row) otherwise.
    std::optional<QSqlRecord> FirstRecord(const TVBoundSQL &sql, const QString &notFoundText);
    // Reads a row into item through ReadItem.
    bool ReadRecord(const QSqlRecord &record, TVBase *item);
    // Reads the current row of query into item (the reader must not query).
    bool ReadQueryRow(const QSqlQuery &query, TVBase *item) { return ReadRecord(query.record(), item); }

    // Runs work inside one TVDBTransaction (a savepoint when the caller
    // already holds one) and commits when work returns true. work records
    // its own errors; a scope that cannot begin or commit records its error
    // here. Returning false rolls everything work did back.
    bool InTransaction(const std::function<bool()> &work);
    // Starts a call on one item: clears the last error, then checks that
    // there is an item and a connection; false (error recorded) otherwise.
    bool StartItemCall(const TVBase *item);

    // Keeps a failed query alive until the transaction scope around it has
    // rolled back: PostgreSQL refuses to free a prepared statement while the
    // transaction is aborted, which would leak it for the session. Declare
    // one before the TVDBTransaction of a multi-statement operation.
    class FailedQueryRelease {
    public:
        explicit FailedQueryRelease(TVDBItemList *list) : m_list(list) {}
        ~FailedQueryRelease() { m_list->m_parkedQuery.reset(); }
        FailedQueryRelease(const FailedQueryRelease &) = delete;
        FailedQueryRelease &operator=(const FailedQueryRelease &) = delete;

    private:
        TVDBItemList *m_list;
    };

private:
    bool RunBrowse();
    // The connection is about to close: a query kept after a failure goes
    // while the connection still exists.
    void ReleaseConnection();
    // Validates item and writes it into row; false (error recorded) when it
    // fails validation or writes no column.
    bool FillRow(TVDBRow &row, TVBase *item);
    // Runs the after-store hook; false (error recorded) when it fails.
    bool StoreDependents(TVBase *item);

    ItemStep m_onAfterStore;
    ItemHook m_onAfterLoad;
    ItemHook m_onAfterDelete;
    ItemStep m_onBeforeDelete;
    AdapterHook m_onConnectionChanged;
    BeforeOpenHook m_onBeforeOpen;

    TVCommandType m_sqlCommandType = TVCommandType::Table;
    bool m_checkDuplicate = true;
    bool m_filterInsertByKey = false;
    SQLDialect m_sqlDialect = SQLDialect::None;
    int m_listKind = 0;
    QString m_connectionName;
    QString m_tableName;
    QVariantList m_tableValues;
    QString m_knownColumnsSource;
    QStringList m_knownColumns;
    QString m_keyFieldName = QStringLiteral("RECORDGUID");
    QString m_indexFieldNames;
    QString m_sql;
    QString m_deleteTableName;
    std::unique_ptr<TVBrowseModel> m_browse;
    bool m_browseOpen = false;
    TVCommandType m_tableCommandType = TVCommandType::Table;
    TVDBError m_lastError;
    std::optional<QSqlQuery> m_parkedQuery;
    // Last, so it leaves the registry before the browse model goes.
    TVConnectionUser m_connectionUser{[this] { ReleaseConnection(); }};
};
