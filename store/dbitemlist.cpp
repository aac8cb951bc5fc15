/*
 * Maps items (TVBase) to rows of one table, or of SQL text, over a Qt connection kept by name. The
 * per-item calls Load, Insert, Update and Delete, and the list calls LoadItems, GetColumnValues
 * and RecordExists, each start by clearing the last error and checking the connection, and record
 * failures through SetError. Writes run inside InTransaction together with the store and delete
 * hooks, so a failing hook keeps the whole write from committing. Order columns and column names
 * are checked against the source's columns, which are read once and cached per connection and
 * source, before any of them enters SQL text; the browse model shows the rows page by page.
 */
#include "store/dbitemlist.h"

#include "store/db/db_connection.h"
#include "store/db/db_transaction.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QRegularExpression>

#include <vector>

// Default hooks let every write go through: after-store and before-delete report success, the
// others do nothing.
TVDBItemList::TVDBItemList()
    : m_onAfterStore([](TVBase *) { return true; })
    , m_onAfterLoad([](TVBase *) {})
    , m_onAfterDelete([](TVBase *) {})
    , m_onBeforeDelete([](TVBase *) { return true; })
    , m_browse(std::make_unique<TVBrowseModel>())
{
}

TVDBItemList::~TVDBItemList() = default;

void TVDBItemList::SetConnection(const QSqlDatabase &db)
{
    // Only the name is kept: a connection closed and removed by its owner
    // then makes every operation fail instead of using a stale handle.
    m_connectionName = db.connectionName();
    m_connectionUser.Watch(m_connectionName);
    ConnectionChanged();
    if (m_onConnectionChanged)
        m_onConnectionChanged(this);
}

QSqlDatabase TVDBItemList::GetConnection() const
{
    return Database();
}

QSqlDatabase TVDBItemList::Database() const
{
    // An empty or unknown name gives an invalid QSqlDatabase; passing false means a closed
    // connection is not reopened here.
    if (m_connectionName.isEmpty() || !QSqlDatabase::contains(m_connectionName))
        return {};
    return QSqlDatabase::database(m_connectionName, false);
}

bool TVDBItemList::IsConnected() const
{
    const QSqlDatabase db = Database();
    return db.isValid() && db.isOpen();
}

TVDBDriver TVDBItemList::Driver() const
{
    return DBDriverOf(Database());
}

bool TVDBItemList::RequireConnection()
{
    if (IsConnected())
        return true;
    // Every later step assumes an open connection, so callers stop on false with a NoConnection
    // error.
    SetError(TVDBErrorKind::NoConnection, QStringLiteral("the adapter has no open connection"));
    return false;
}

bool TVDBItemList::RunQuery(QSqlQuery &query, const TVBoundSQL &sql)
{
    TVDBError error;
    if (!RunSQL(query, sql, error)) {
        SetError(error);
        // The failed query is kept alive in m_parkedQuery after this call returns, until a later
        // failure replaces it or ReleaseConnection resets it.
        m_parkedQuery = query;
        return false;
    }
    return true;
}

bool TVDBItemList::ExecStatement(const TVBoundSQL &sql, int *affected)
{
    if (!RequireConnection())
        return false;
    QSqlQuery query(Database());
    if (!RunQuery(query, sql))
        return false;
    if (affected)
        *affected = query.numRowsAffected();
    return true;
}

std::optional<bool> TVDBItemList::HasRows(const TVBoundSQL &sql)
{
    QSqlQuery query(Database());
    if (!RunQuery(query, sql))
        return std::nullopt;
    const bool found = query.next();
    // next() returns false both at the end of the rows and on an error; lastError tells them
    // apart.
    if (!found && query.lastError().isValid()) {
        SetError(TVDBError::From(query.lastError()));
        return std::nullopt;
    }
    return found;
}

QString TVDBItemList::GetDeleteTableName() const
{
    // A table adapter writes to its own table; any other source needs the separate delete table
    // name, which may be empty.
    return m_tableCommandType == TVCommandType::Table ? m_tableName : m_deleteTableName;
}

TVBoundSQL TVDBItemList::SelectAllFromSource() const
{
    // Three cases: no m_sql selects from the table item with its values; Text wraps m_sql as a
    // derived table named Q; otherwise m_sql stands as a table name. m_sql cases carry no values.
    if (m_sql.isEmpty())
        return {QStringLiteral("SELECT * FROM ") + SourceFromItem().text, m_tableValues};
    if (m_sqlCommandType == TVCommandType::Text)
        return {QStringLiteral("SELECT * FROM (") + m_sql + QStringLiteral(") Q"), {}};
    return {QStringLiteral("SELECT * FROM ") + m_sql, {}};
}

TVBoundSQL TVDBItemList::SelectAllWhere(const QString &condition, const QVariantList &values) const
{
    TVBoundSQL sql = SelectAllFromSource();
    // The condition's values follow the source's values, matching the order of the "?" marks in
    // the text.
    sql.text += QStringLiteral(" WHERE ") + condition;
    sql.values += values;
    return sql;
}

TVBoundSQL TVDBItemList::SourceFromItem() const
{
    // Text sources become a derived table named Q and carry their values; a plain table name
    // carries none.
    if (m_tableCommandType == TVCommandType::Text)
        return {u'(' + m_tableName + QStringLiteral(") Q"), m_tableValues};
    return {m_tableName, {}};
}

std::optional<QStringList> TVDBItemList::SourceColumns()
{
    // The cache key joins connection name, command type and table name, so a change of any of them
    // reads the columns again; an empty column list is never served from the cache.
    const QString source =
        m_connectionName + u':' + QString::number(static_cast<int>(m_tableCommandType)) + u':' + m_tableName;
    if (source == m_knownColumnsSource && !m_knownColumns.isEmpty())
        return m_knownColumns;
    const std::optional<QStringList> columns = ColumnsOf(SourceFromItem());
    if (!columns)
        return std::nullopt;
    m_knownColumnsSource = source;
    m_knownColumns = *columns;
    return columns;
}

std::optional<QStringList> TVDBItemList::ColumnsOf(const TVBoundSQL &from)
{
    // No row is read: only the shape of the result is wanted. (The driver's
    // table metadata would not do: on PostgreSQL it does not fold the name.)
    QSqlQuery query(Database());
    // WHERE 1=0 returns no rows but still reports every column of the source.
    if (!RunQuery(query, {QStringLiteral("SELECT * FROM ") + from.text + QStringLiteral(" WHERE 1=0"), from.values}))
        return std::nullopt;
    const QSqlRecord record = query.record();
    query.finish();
    QStringList columns;
    for (int i = 0; i < record.count(); ++i)
        columns << record.fieldName(i);
    // An empty record means the result shape could not be read, which is treated as an error and
    // not as a source without columns.
    if (columns.isEmpty()) {
        SetError(TVDBErrorKind::Statement, QStringLiteral("the columns of %1 cannot be read").arg(from.text.left(60)));
        return std::nullopt;
    }
    return columns;
}

std::optional<QString> TVDBItemList::KnownColumn(const QString &name, const QStringList &known)
{
    // Returns the database's own spelling of the column, and only when it is a plain identifier,
    // so the result can be placed into SQL text.
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    for (const QString &column : known) {
        if (column.compare(name, Qt::CaseInsensitive) == 0 && identifier.match(column).hasMatch())
            return column;
    }
    return std::nullopt;
}

std::optional<QString> TVDBItemList::CheckedOrderBy(const QString &indexFieldNames, const QStringList &known)
{
    QStringList items;
    // Trace: "name desc; id" with known columns NAME and ID gives " ORDER BY NAME DESC,ID". ';'
    // and ',' both separate terms.
    for (const QString &part : QString(indexFieldNames).replace(u';', u',').split(u',', Qt::SkipEmptyParts)) {
        const QStringList words = part.simplified().split(u' ', Qt::SkipEmptyParts);
        if (words.isEmpty())
            continue;
        // A term may be a column plus at most a direction; "name desc nulls" is rejected.
        if (words.size() > 2)
            return std::nullopt;
        const std::optional<QString> column = KnownColumn(words.at(0), known);
        if (!column)
            return std::nullopt;
        QString item = *column;
        if (words.size() == 2) {
            const QString direction = words.at(1).toUpper();
            if (direction != QLatin1String("ASC") && direction != QLatin1String("DESC"))
                return std::nullopt;
            item += u' ' + direction;
        }
        items << item;
    }
    // An empty result means no ordering, while nullopt means the text was rejected.
    return items.isEmpty() ? QString() : QStringLiteral(" ORDER BY ") + items.join(u',');
}

std::optional<QString> TVDBItemList::OrderByClause()
{
    // No order set means nothing to check, and no column read is needed.
    if (m_indexFieldNames.trimmed().isEmpty())
        return QString();
    const std::optional<QStringList> known = SourceColumns();
    if (!known)
        return std::nullopt;
    std::optional<QString> order = CheckedOrderBy(m_indexFieldNames, *known);
    // SourceColumns has already set its own error; only a rejected order text sets Refused here.
    if (!order)
        SetError(TVDBErrorKind::Refused,
                 QStringLiteral("the order columns \"%1\" are not columns of the list").arg(m_indexFieldNames.left(60)));
    return order;
}

std::optional<QSqlRecord> TVDBItemList::FirstRecord(const TVBoundSQL &sql, const QString &notFoundText)
{
    QSqlQuery query(Database());
    if (!RunQuery(query, sql))
        return std::nullopt;
    // No row is NotFound with the caller's text, unless the driver reported an error while
    // stepping.
    if (!query.next()) {
        if (query.lastError().isValid())
            SetError(TVDBError::From(query.lastError()));
        else
            SetError(TVDBErrorKind::NotFound, notFoundText);
        return std::nullopt;
    }
    QSqlRecord record = query.record();
    // The record is kept as a value, so finishing the query here does not lose the row.
    query.finish();
    return record;
}

bool TVDBItemList::ReadRecord(const QSqlRecord &record, TVBase *item)
{
    TVDBRow row(record, Driver());
    if (!ReadItem(row, item)) {
        // An error set by ReadItem itself is kept; the generic text is used only when it set none.
        if (!m_lastError.IsError())
            SetError(TVDBErrorKind::Item, QStringLiteral("a row of %1 could not be read").arg(m_tableName.left(60)));
        return false;
    }
    return true;
}

// Default: no filter, so LoadItems reads every row.
TVBoundSQL TVDBItemList::GetFilterText(const TVBase *) const
{
    return {};
}

// Default: every item is accepted.
bool TVDBItemList::Validate(TVBase *)
{
    return true;
}

TVBoundSQL TVDBItemList::GetDuplicateSQL(const TVBase *item) const
{
    // Looks for the item's key in the write table; any returned row counts as a duplicate.
    return {QStringLiteral("SELECT ") + m_keyFieldName + QStringLiteral(" FROM ") + GetDeleteTableName() +
                QStringLiteral(" WHERE ") + m_keyFieldName + QStringLiteral("=?"),
            {item->GetID()}};
}

TVBoundSQL TVDBItemList::GetDeleteSQL(const TVBase *item) const
{
    return {QStringLiteral("DELETE FROM ") + GetDeleteTableName() + QStringLiteral(" WHERE ") + m_keyFieldName +
                QStringLiteral("=?"),
            {item->GetID()}};
}

// Default: no SQL for a unique-name check.
TVBoundSQL TVDBItemList::GetUniqueNameSQL(const TVBase *) const
{
    return {};
}

bool TVDBItemList::Insert(TVBase *item)
{
    if (!StartItemCall(item))
        return false;
    const QString table = GetDeleteTableName();
    if (table.isEmpty()) {
        SetError(TVDBErrorKind::Unsupported, QStringLiteral("the adapter names no table to write"));
        return false;
    }

    return InTransaction([&] {
        // The duplicate check runs inside the same transaction as the insert.
        if (m_checkDuplicate) {
            const std::optional<bool> duplicate = HasRows(GetDuplicateSQL(item));
            if (!duplicate)
                return false;
            if (*duplicate) {
                SetError(TVDBErrorKind::Refused, QStringLiteral("a row with the same key or content exists"));
                return false;
            }
        }
        TVDBRow row({}, Driver());
        if (!FillRow(row, item))
            return false;
        QStringList columns;
        QStringList marks;
        TVBoundSQL insert;
        // Each written column gets one "?", and its value takes the same place in the values list.
        for (const auto &[column, value] : row.Written()) {
            columns << column;
            marks << QStringLiteral("?");
            insert.values << value;
        }
        insert.text = QStringLiteral("INSERT INTO ") + table + u'(' + columns.join(u',') + QStringLiteral(") VALUES(") +
                      marks.join(u',') + u')';
        if (!ExecStatement(insert))
            return false;
        // The after-store hook runs before the commit; its false result skips the commit of the
        // insert as well.
        return StoreDependents(item);
    });
}

bool TVDBItemList::Update(TVBase *item)
{
    ClearError();
    if (!item) {
        SetError(TVDBErrorKind::Item, QStringLiteral("no item"));
        return false;
    }
    // Text and other sources have no single table whose rows could be updated by key.
    if (m_tableCommandType != TVCommandType::Table) {
        SetError(TVDBErrorKind::Unsupported, QStringLiteral("only a table adapter updates rows"));
        return false;
    }
    if (!RequireConnection())
        return false;

    // Outlives the transaction: when a later step fails on PostgreSQL, the
    // count's prepared statement can only be freed after the rollback.
    QSqlQuery count(Database());
    return InTransaction([&] {
        if (!RunQuery(count,
                      {QStringLiteral("SELECT COUNT(*) FROM ") + m_tableName + QStringLiteral(" WHERE ") + m_keyFieldName +
                           QStringLiteral("=?"),
                       {item->GetID()}}))
            return false;
        // -1 stands for no count row; 0 and more than one are reported with different texts.
        const int rows = count.next() ? count.value(0).toInt() : -1;
        count.finish();
        if (rows != 1) {
            SetError(TVDBErrorKind::NotFound, rows == 0 ? QStringLiteral("no row carries the key")
                                                        : QStringLiteral("the key does not name exactly one row"));
            return false;
        }
        TVDBRow row({}, Driver());
        if (!FillRow(row, item))
            return false;
        QStringList assignments;
        TVBoundSQL update;
        for (const auto &[column, value] : row.Written()) {
            assignments << column + QStringLiteral("=?");
            update.values << value;
        }
        update.text = QStringLiteral("UPDATE ") + m_tableName + QStringLiteral(" SET ") + assignments.join(u',') +
                      QStringLiteral(" WHERE ") + m_keyFieldName + QStringLiteral("=?");
        // The key value goes last, matching the final "?" of the WHERE clause.
        update.values << item->GetID();
        if (!ExecStatement(update))
            return false;
        return StoreDependents(item);
    });
}

bool TVDBItemList::StartItemCall(const TVBase *item)
{
    ClearError();
    if (!item) {
        SetError(TVDBErrorKind::Item, QStringLiteral("no item"));
        return false;
    }
    return RequireConnection();
}

bool TVDBItemList::FillRow(TVDBRow &row, TVBase *item)
{
    // Validate may set its own error; the generic Refused text is used only when it set none.
    if (!Validate(item)) {
        if (!m_lastError.IsError())
            SetError(TVDBErrorKind::Refused, QStringLiteral("the item did not pass validation"));
        return false;
    }
    // A row with no written columns also fails, as it would give an INSERT or UPDATE without
    // columns.
    if (!WriteItem(row, item) || row.Written().empty()) {
        SetError(TVDBErrorKind::Item, QStringLiteral("the item could not be written into a row"));
        return false;
    }
    return true;
}

bool TVDBItemList::StoreDependents(TVBase *item)
{
    // Called inside the write's transaction; a hook that fails can set its own error, which is
    // kept.
    if (m_onAfterStore(item))
        return true;
    if (!m_lastError.IsError())
        SetError(TVDBErrorKind::Statement, QStringLiteral("the rows that go with the item could not be stored"));
    return false;
}

bool TVDBItemList::InTransaction(const std::function<bool()> &work)
{
    FailedQueryRelease release(this);
    TVDBTransaction transaction(Database());
    if (!transaction.IsActive()) {
        SetError(transaction.GetError());
        return false;
    }
    // A failing step returns without committing; its error is already set.
    if (!work())
        return false;
    if (!transaction.Commit()) {
        SetError(transaction.GetError());
        return false;
    }
    return true;
}

bool TVDBItemList::Load(TVBase *item)
{
    if (!StartItemCall(item))
        return false;
    const std::optional<QSqlRecord> record =
        FirstRecord(SelectAllWhere(m_keyFieldName + QStringLiteral("=?"), {item->GetID()}),
                    QStringLiteral("no row carries the key"));
    if (!record || !ReadRecord(*record, item))
        return false;
    // The after-load hook runs only when the row was read into the item.
    m_onAfterLoad(item);
    return true;
}

bool TVDBItemList::Delete(TVBase *item)
{
    if (!StartItemCall(item))
        return false;
    int affected = 0;
    // The before-delete hook runs inside the transaction, so its failure keeps the DELETE from
    // committing.
    const bool deleted = InTransaction([&] {
        if (!m_onBeforeDelete(item)) {
            if (!m_lastError.IsError())
                SetError(TVDBErrorKind::Statement, QStringLiteral("the rows that go with the item could not be removed"));
            return false;
        }
        return ExecStatement(GetDeleteSQL(item), &affected);
    });
    if (!deleted)
        return false;
    // The after-delete hook runs only when a row was removed; deleting a missing key still returns
    // true.
    if (affected != 0)
        m_onAfterDelete(item);
    return true;
}

bool TVDBItemList::LoadAll(TVItemList &list)
{
    return LoadItems(list, false, nullptr);
}

bool TVDBItemList::LoadItems(TVItemList &list, bool useFilter, const TVBase *filterItem)
{
    ClearError();
    if (!RequireConnection())
        return false;
    TVBoundSQL sql = SelectAllFromSource();
    // The filter applies only with useFilter and an item; an empty filter reads all rows.
    if (useFilter && filterItem) {
        const TVBoundSQL filter = GetFilterText(filterItem);
        if (!filter.IsEmpty()) {
            sql.text += QStringLiteral(" WHERE ") + filter.text;
            sql.values += filter.values;
        }
    }
    QSqlQuery query(Database());
    if (!RunQuery(query, sql))
        return false;
    // The rows are taken in first, then read into items: a reader may run
    // queries of its own (a group reads its members), and on PostgreSQL a
    // second statement discards the rest of a streamed result.
    std::vector<QSqlRecord> records;
    while (query.next())
        records.push_back(query.record());
    // The error is taken before finish(), which could otherwise drop it.
    const bool brokeOff = query.lastError().isValid();
    const QSqlError readError = query.lastError();
    query.finish();
    const TVDBDriver driver = Driver();
    int read = 0;
    for (const QSqlRecord &record : records) {
        std::unique_ptr<TVBase> item = NewItem();
        // A null new item is skipped and its row is not counted.
        if (!item)
            continue;
        TVDBRow row(record, driver);
        // release() gives up ownership only once list.Add accepted the item; an item that fails to
        // read or add is deleted by its unique_ptr.
        if (ReadItem(row, item.get()) && list.Add(item.get())) {
            item.release();
            ++read;
        }
    }
    // Items read before the break stay in the list even though false is returned.
    if (brokeOff) {
        // A lost connection: what was read stays, but the list is not complete.
        SetError(TVDBError::From(readError, QStringLiteral("reading rows broke off")));
        return false;
    }
    // Rows that were all rejected count the same as no rows and give NotFound.
    if (read == 0) {
        SetError(TVDBErrorKind::NotFound, QStringLiteral("no row was read"));
        return false;
    }
    return true;
}

bool TVDBItemList::GetKeys(QStringList &list)
{
    return GetColumnValues(m_keyFieldName, list);
}

bool TVDBItemList::GetColumnValues(const QString &column, QStringList &list)
{
    ClearError();
    if (!RequireConnection())
        return false;
    const std::optional<QStringList> known = SourceColumns();
    if (!known)
        return false;
    // Only a name found among the source's columns, in its own spelling, is placed into the
    // SELECT.
    const std::optional<QString> name = KnownColumn(column, *known);
    if (!name) {
        SetError(TVDBErrorKind::Refused, QStringLiteral("\"%1\" is not a column of the list").arg(column.left(60)));
        return false;
    }
    const std::optional<QString> order = OrderByClause();
    if (!order)
        return false;
    const TVBoundSQL from = SourceFromItem();
    QSqlQuery query(Database());
    if (!RunQuery(query, {QStringLiteral("SELECT ") + *name + QStringLiteral(" FROM ") + from.text + *order, from.values}))
        return false;
    while (query.next()) {
        // NULL values are skipped, so the list can be shorter than the number of rows.
        if (!query.isNull(0))
            list << query.value(0).toString();
    }
    if (query.lastError().isValid()) {
        SetError(TVDBError::From(query.lastError(), QStringLiteral("reading keys broke off")));
        return false;
    }
    return true;
}

bool TVDBItemList::RecordExists(const QString &key)
{
    ClearError();
    if (!RequireConnection())
        return false;
    const TVBoundSQL from = SourceFromItem();
    const std::optional<bool> found = HasRows({QStringLiteral("SELECT ") + m_keyFieldName + QStringLiteral(" FROM ") +
                                                   from.text + QStringLiteral(" WHERE ") + m_keyFieldName +
                                                   QStringLiteral("=?"),
                                               from.values + QVariantList{key}});
    // A failed query and an absent key both give false; the last error tells them apart.
    return found.value_or(false);
}

std::optional<TVBoundSQL> TVDBItemList::BrowseStatement(bool keyLast)
{
    std::optional<QString> order = OrderByClause();
    if (!order)
        return std::nullopt;
    // The tie-break is added only to an existing order; an unordered statement stays unordered.
    if (keyLast && !order->isEmpty())
        *order += KeyTieBreak(*order);
    TVBoundSQL sql;
    // A Text source without an order runs its text unchanged; any order needs it wrapped as a
    // derived table.
    if (m_tableCommandType == TVCommandType::Text && order->isEmpty())
        sql = {m_tableName, m_tableValues};
    else
        sql = {QStringLiteral("SELECT * FROM ") + SourceFromItem().text + *order, m_tableValues};
    // The hook sees the final text before the data set opens.
    if (m_onBeforeOpen)
        m_onBeforeOpen(this, sql.text);
    return sql;
}

QString TVDBItemList::KeyTieBreak(const QString &orderBy)
{
    const std::optional<QStringList> known = SourceColumns();
    const std::optional<QString> key = known ? KnownColumn(m_keyFieldName, *known) : std::nullopt;
    if (!key)
        return {};
    // Trace: " ORDER BY NAME DESC" with key ID gives ",ID"; when a term already starts with ID,
    // nothing is added. An unknown or non-plain key adds nothing.
    for (const QString &term : orderBy.mid(QStringLiteral(" ORDER BY ").size()).split(u',', Qt::SkipEmptyParts)) {
        if (term.section(u' ', 0, 0).compare(*key, Qt::CaseInsensitive) == 0)
            return {};
    }
    return u',' + *key;
}

bool TVDBItemList::RunBrowse()
{
    ClearError();
    // Cleared first, so a failed run leaves no rows from before.
    m_browse->clear();
    m_browseOpen = false;
    if (!RequireConnection())
        return false;
    // Each page is a statement of its own: rows that sort alike must come
    // in the same order every time, or a page could repeat or skip one.
    const std::optional<TVBoundSQL> sql = BrowseStatement(true);
    if (!sql)
        return false;
    if (!m_browse->Open(Database(), *sql)) {
        TVDBError error = m_browse->GetLastError();
        error.text = QStringLiteral("cannot open the browse data set: ") + error.text;
        SetError(error);
        m_browse->clear();
        return false;
    }
    m_browseOpen = true;
    return true;
}

bool TVDBItemList::OpenBrowse()
{
    // An open data set is reused and not read again.
    if (m_browseOpen)
        return true;
    return RunBrowse();
}

void TVDBItemList::ReleaseConnection()
{
    // The browse data set keeps its rows (read whole, page by page, with no
    // statement left open) until it is read again on the next connection.
    m_parkedQuery.reset();
}

void TVDBItemList::CloseDataSet()
{
    m_browse->clear();
    m_browseOpen = false;
}

void TVDBItemList::Requery()
{
    // Requery only reruns a data set that is open; a closed one stays closed.
    if (m_browseOpen)
        RunBrowse();
}

bool TVDBItemList::Reopen()
{
    CloseDataSet();
    return RunBrowse();
}

void TVDBItemList::DetectSQLDialect()
{
    ClearError();
    if (!RequireConnection())
        return;
    // Probes are tried in order and the first that runs sets the dialect; if none runs,
    // m_sqlDialect keeps its value and no error is set.
    static const struct {
        const char *sql;
        SQLDialect dialect;
    } probes[] = {
        {"SELECT TOP 1 OUTBOXID FROM OUTBOXMASTER", SQLDialect::Top},
        {"SELECT OUTBOXID FROM OUTBOXMASTER LIMIT 1", SQLDialect::Limit},
        {"SELECT OUTBOXID FROM OUTBOXMASTER WHERE ROWNUM<=1", SQLDialect::RowNum},
    };
    for (const auto &probe : probes) {
        // Inside a savepoint: a probe that fails must not abort a caller's
        // PostgreSQL transaction.
        TVDBTransaction scope(Database());
        QSqlQuery query(Database());
        TVDBError error;
        const bool works = RunSQL(query, {QString::fromLatin1(probe.sql), {}}, error);
        query.finish();
        scope.Rollback();
        if (works) {
            m_sqlDialect = probe.dialect;
            return;
        }
    }
}
