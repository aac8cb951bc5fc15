/*
 * Moves records between a database table and the mapper's record objects. TVromProxy holds the
 * connection handle and a browse view. It reads the table's columns and turns a filter record, a
 * sort record and a search into bound SQL. Every failing step records its error through Fail.
 * Writing goes record by record, each in its own transaction, according to the record's state:
 * INSERT, UPDATE of changed columns, or DELETE, the last two only when the key matches exactly one
 * row. TVromStore holds records, model and filter and reloads after writing; TVromGrid turns field
 * definitions into grid columns.
 */
#include "desktop/data/rom/romstore.h"

#include "desktop/data/table_columns.h"
#include "store/db/db_connection.h"
#include "store/db/db_transaction.h"

#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

namespace {

QString KeyText(const QVariant &key)
{
    // An unassigned or NULL key reads "(no key)" in failure lists and messages.
    return key.isValid() && !key.isNull() ? key.toString() : QStringLiteral("(no key)");
}

} // namespace

TVromProxy::TVromProxy() : TVromObject(rkProxy), m_view(std::make_unique<TVBrowseModel>()) {}

TVromProxy::~TVromProxy() = default;

void TVromProxy::SetConnection(const QSqlDatabase &db)
{
    // The old view's rows came from the previous connection. The view is emptied and marked closed
    // so the next OpenView queries again.
    m_view->clear();
    m_viewOpen = false;
    m_db = db;
    m_connectionUser.Watch(db.connectionName());
}

void TVromProxy::ReleaseConnection()
{
    // The view's rows stay shown (they hold no query); the handle goes, so
    // QtSql can remove the connection, and the next open binds anew.
    m_db = QSqlDatabase();
}

bool TVromProxy::Fail(const TVDBError &error)
{
    // Returns false so that a caller can record the error and fail in a single return statement.
    m_lastError = error;
    return false;
}

bool TVromProxy::Columns(QSqlRecord &columns)
{
    if (!HasConnection())
        return Fail(TVDBError::Make(TVDBErrorKind::NoConnection, QStringLiteral("the database connection is not open")));
    TVDBError error;
    if (!ReadTableColumns(m_db, m_tableName, columns, error))
        return Fail(error);
    return true;
}

QString TVromProxy::FindColumn(const QSqlRecord &columns, const QString &field)
{
    for (int i = 0; i < columns.count(); ++i) {
        // The match ignores case but returns the column's own spelling. So the SQL text carries
        // names the table itself reports, not the caller's field names.
        if (columns.fieldName(i).compare(field, Qt::CaseInsensitive) == 0)
            return columns.fieldName(i);
    }
    return {};
}

QString TVromProxy::ColumnOf(const QSqlRecord &columns, const QString &field)
{
    const QString column = FindColumn(columns, field);
    if (!column.isEmpty())
        return column;
    // The error is recorded, but the result is an empty name. Callers test for empty and return
    // false with this error already in place.
    Fail(TVDBError::Make(TVDBErrorKind::Refused, QStringLiteral("table %1 has no column \"%2\"").arg(m_tableName, field)));
    return {};
}

bool TVromProxy::ColumnsOf(const QSqlRecord &columns, const TVromRecordObject &record, QStringList &names)
{
    names.clear();
    for (int i = 0; i < record.GetFieldCount(); ++i) {
        const QString column = ColumnOf(columns, record.GetFieldName(i));
        // One unknown field fails the whole list, so a filter or order that names a missing column
        // is refused rather than ignored.
        if (column.isEmpty())
            return false;
        names << column;
    }
    return true;
}

bool TVromProxy::Condition(const QSqlRecord &columns, const TVromRecordObject &filter, TVBoundSQL &sql,
                           const TVromSearch &search)
{
    QStringList names;
    if (!ColumnsOf(columns, filter, names))
        return false;
    QStringList terms;
    for (int i = 0; i < names.size(); ++i) {
        const QVariant value = filter.GetValue(filter.GetFieldName(i));
        // Unassigned and NULL filter values both become IS NULL, because an = comparison with NULL
        // matches no row in SQL.
        if (!value.isValid() || value.isNull()) {
            terms << names.at(i) + QStringLiteral(" IS NULL");
            continue;
        }
        terms << names.at(i) + QStringLiteral("=?");
        sql.values << value;
    }
    if (!search.text.isEmpty()) {
        const QString column = ColumnOf(columns, search.field);
        if (column.isEmpty())
            return false;
        QString pattern;
        for (const QChar ch : search.text) {
            // Backslash, percent and underscore are escaped so the typed text matches literally,
            // as a prefix only. For example, 12_3 becomes the pattern 12\_3%.
            if (ch == u'\\' || ch == u'%' || ch == u'_')
                pattern += u'\\';
            pattern += ch;
        }
        const bool postgreSQL = DBDriverOf(m_db) == TVDBDriver::PostgreSQL;
        // PostgreSQL's LIKE respects case, so the caseless ILIKE is used there.
        terms << column + (postgreSQL ? QStringLiteral(" ILIKE ? ESCAPE '\\'") : QStringLiteral(" LIKE ? ESCAPE '\\'"));
        sql.values << pattern + u'%';
        // Without letters, case plays no part: the beginning is a range of
        // the field's index (SQLite compares text byte by byte), so a rare
        // number is found without reading the table.
        const bool caseless = std::none_of(search.text.cbegin(), search.text.cend(),
                                           [](QChar ch) { return ch.toLower() != ch.toUpper(); });
        const QChar last = search.text.back();
        // The range is skipped for a surrogate or for 0xFFFF, since neither has a next code unit
        // to bump to. The LIKE term alone then decides.
        if (!postgreSQL && caseless && !last.isSurrogate() && last.unicode() < 0xFFFF) {
            QString above = search.text;
            // For the search 0812 the range is >= '0812' and < '0813'. Every text beginning with
            // 0812 lies inside it, and the LIKE term still limits the result to exact prefixes.
            above.back() = QChar(char16_t(last.unicode() + 1));
            terms << column + QStringLiteral(">=?") << column + QStringLiteral("<?");
            sql.values << search.text << above;
        }
    }
    // The terms are joined with AND. With no filter fields and no search, no WHERE clause is added
    // at all.
    if (!terms.isEmpty())
        sql.text += QStringLiteral(" WHERE ") + terms.join(QStringLiteral(" AND "));
    return true;
}

bool TVromProxy::Order(const QSqlRecord &columns, const TVromRecordObject &order, const QString &keyField,
                       QString &sql)
{
    QStringList names;
    if (!ColumnsOf(columns, order, names))
        return false;
    QStringList terms;
    for (int i = 0; i < names.size(); ++i) {
        const QString direction = order.GetValue(order.GetFieldName(i)).toString().trimmed().toUpper();
        // The direction is trimmed and upper-cased first, so " desc" is accepted. Anything else
        // refuses the whole query, because the direction is written into the SQL text itself.
        if (direction != QStringLiteral("ASC") && direction != QStringLiteral("DESC"))
            return Fail(TVDBError::Make(TVDBErrorKind::Refused,
                                        QStringLiteral("sort order of %1 is neither ASC nor DESC").arg(names.at(i))));
        terms << names.at(i) + u' ' + direction;
    }
    const QString key = keyField.isEmpty() ? QString() : FindColumn(columns, keyField);
    // The key is appended as a tie-breaker when sorting is asked for and the order does not
    // already name it. For example, order {name: asc} with key id gives ORDER BY name ASC, id.
    if (!terms.isEmpty() && !key.isEmpty() && !names.contains(key))
        terms << key;
    if (!terms.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + terms.join(QStringLiteral(", "));
    return true;
}

bool TVromProxy::OpenView(const TVromRecordObject &filter, const TVromRecordObject &order, const QString &keyField,
                          const TVromSearch &search)
{
    // An open view is kept as it is. A new filter, order or search takes effect only after
    // CloseView, as ReopenView does.
    if (m_viewOpen)
        return true;
    m_lastError = {};
    QSqlRecord columns;
    if (!Columns(columns))
        return false;
    TVBoundSQL sql{QStringLiteral("SELECT * FROM ") + m_tableName, {}};
    // Condition and Order append to the same statement in that order, so WHERE comes before ORDER
    // BY.
    if (!Condition(columns, filter, sql, search) || !Order(columns, order, keyField, sql.text))
        return false;
    // The statement is kept for RequeryView, which reruns it with the same bound values.
    m_viewSQL = sql;
    return RunView();
}

bool TVromProxy::RequeryView()
{
    if (!m_viewOpen)
        return false;
    return RunView();
}

bool TVromProxy::RunView()
{
    if (!m_view->Open(m_db, m_viewSQL)) {
        TVDBError error = m_view->GetLastError();
        error.text = QStringLiteral("cannot open the view of ") + m_tableName + QStringLiteral(": ") + error.text;
        // A failed open leaves an empty, closed view rather than stale rows.
        m_view->clear();
        m_viewOpen = false;
        return Fail(error);
    }
    m_viewOpen = true;
    return true;
}

void TVromProxy::ReadRow(const QSqlRecord &row, TVromRecordObject &record) const
{
    const TVDBDriver driver = DBDriverOf(m_db);
    // LoadValue leaves each record clean, with its loaded values equal to what the row held.
    for (int i = 0; i < row.count(); ++i)
        record.LoadValue(DeclaredColumnName(row.fieldName(i), driver), row.value(i));
}

bool TVromProxy::LoadRecords(TVromArray &records, const TVromModel &, const TVromRecordObject &filter)
{
    QSqlRecord columns;
    if (!Columns(columns))
        return false;
    TVBoundSQL sql{QStringLiteral("SELECT * FROM ") + m_tableName, {}};
    if (!Condition(columns, filter, sql))
        return false;
    QSqlQuery query(m_db);
    TVDBError error;
    if (!RunSQL(query, sql, error))
        return Fail(error);
    while (query.next()) {
        auto record = std::make_unique<TVromRecordObject>();
        ReadRow(query.record(), *record);
        records.Add(std::move(record));
    }
    // A false next() can mean either the end of the rows or a failed fetch. This error check tells
    // the two apart.
    if (query.lastError().isValid())
        return Fail(TVDBError::From(query.lastError(), QStringLiteral("cannot read ") + m_tableName));
    return true;
}

bool TVromProxy::WriteRecords(TVromArray &records, const TVromModel &model)
{
    m_lastError = {};
    m_failedKeys.clear();
    // The table's columns are read once for the whole batch (again after a
    // failed read), not once per record.
    QSqlRecord columns;
    for (int i = 0; i < records.GetCount(); ++i) {
        auto *record = dynamic_cast<TVromRecordObject *>(records.GetItem(i));
        if (!record || !NeedsWrite(*record))
            continue;
        // A failed column read or a failed row only adds that record's key to the failures. Later
        // records are still tried, and m_lastError keeps the latest failure.
        if ((columns.isEmpty() && !Columns(columns)) || !WriteRow(*record, model, columns))
            m_failedKeys << KeyText(record->GetValue(model.GetKeyField()));
    }
    // True only when every record that needed writing was written. Items in other states, and
    // items that are not records, are skipped.
    return m_failedKeys.isEmpty();
}

bool TVromProxy::NeedsWrite(const TVromRecordObject &record)
{
    const int state = record.GetState();
    // Created and clean records have nothing to write.
    return state == rsNew || state == rsChanged || state == rsDeleted;
}

bool TVromProxy::WriteRecord(TVromRecordObject &record, const TVromModel &model)
{
    if (!NeedsWrite(record))
        return true;
    QSqlRecord columns;
    // Reads the columns afresh for this one record, unlike the batch path in WriteRecords.
    return Columns(columns) && WriteRow(record, model, columns);
}

bool TVromProxy::WriteRow(TVromRecordObject &record, const TVromModel &model, const QSqlRecord &columns)
{
    const int state = record.GetState();
    const QString keyColumn = ColumnOf(columns, model.GetKeyField());
    if (keyColumn.isEmpty())
        return false;
    // The key is looked up by the model's field name, which the record matches without regard to
    // case.
    const QVariant key = record.GetValue(model.GetKeyField());

    // The fields to write: every field for a new row, the changed ones for
    // an update. Fields that are no column of the table are passed over.
    QStringList assigned;
    QVariantList values;
    const TVromRecordArray &current = record.GetValues();
    for (int i = 0; i < current.GetCount(); ++i) {
        const TVromFieldValue *field = current.GetField(i);
        // Unassigned values are never written, so a new row leaves those columns out of its
        // INSERT. NULL values are written.
        if (!field->GetValue().isValid())
            continue;
        // For an update, only fields whose value differs from the loaded one go into SET. For
        // example, a record whose name changed from 'x' to 'y' among ten fields writes just name.
        if (state == rsChanged &&
            RomValuesEqual(field->GetValue(), record.GetLoadedValues().GetValue(field->GetName())) &&
            record.GetLoadedValues().Find(field->GetName()))
            continue;
        const QString column = FindColumn(columns, field->GetName());
        // Fields that are not columns are skipped here, unlike in a filter, where they fail the
        // query.
        if (column.isEmpty())
            continue;
        assigned << column;
        values << field->GetValue();
    }

    if (state == rsNew && assigned.isEmpty())
        return Fail(TVDBError::Make(TVDBErrorKind::Item, QStringLiteral("the new record has no column of ") + m_tableName));
    // Update and delete both address the row by its key, so the key must be present.
    if (state != rsNew && (!key.isValid() || key.isNull()))
        return Fail(TVDBError::Make(TVDBErrorKind::Item, QStringLiteral("the record has no %1").arg(keyColumn)));

    // Declared before the transaction: a statement that failed must outlive
    // the rollback on PostgreSQL. Inside a caller's transaction this is a
    // savepoint, so a refused row leaves the caller's work usable.
    QSqlQuery count(m_db);
    QSqlQuery write(m_db);
    TVDBTransaction scope(m_db);
    if (!scope.IsActive())
        return Fail(scope.GetError());
    TVDBError error;
    if (state == rsNew) {
        QStringList marks;
        // One placeholder per assigned column, bound in the same order as values.
        marks.fill(QStringLiteral("?"), assigned.size());
        if (!RunSQL(write, {QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(m_tableName, assigned.join(u','), marks.join(u',')),
                            values},
                    error))
            return Fail(error);
        if (!scope.Commit())
            return Fail(scope.GetError());
        // The record becomes clean, with its loaded values brought up to date, only after the
        // commit succeeds. On any failure it keeps its state.
        record.MarkWritten();
        return true;
    }

    if (!RunSQL(count, {QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2=?").arg(m_tableName, keyColumn), {key}}, error))
        return Fail(error);
    const qlonglong rows = count.next() ? count.value(0).toLongLong() : 0;
    // Releases the count's result before the write statement runs on the same connection.
    count.finish();
    // Exactly one row must carry the key. With no row, or with several rows sharing a key, the
    // write is refused instead of deleting or updating none or several.
    if (rows != 1)
        return Fail(TVDBError::Make(TVDBErrorKind::NotFound,
                                    QStringLiteral("%1 rows of %2 have %3 %4").arg(rows).arg(m_tableName, keyColumn, KeyText(key))));
    if (state == rsDeleted) {
        if (!RunSQL(write, {QStringLiteral("DELETE FROM %1 WHERE %2=?").arg(m_tableName, keyColumn), {key}}, error))
            return Fail(error);
    } else if (!assigned.isEmpty()) {
        QStringList sets;
        for (const QString &column : assigned)
            sets << column + QStringLiteral("=?");
        // The key goes last, matching the WHERE placeholder that follows the SET placeholders.
        values << key;
        if (!RunSQL(write, {QStringLiteral("UPDATE %1 SET %2 WHERE %3=?").arg(m_tableName, sets.join(u','), keyColumn), values},
                    error))
            return Fail(error);
    }
    // A changed record with no field to assign reaches this commit without any UPDATE and is still
    // marked written.
    if (!scope.Commit())
        return Fail(scope.GetError());
    record.MarkWritten();
    return true;
}

int TVromProxy::ReadSelectedRows(const QList<int> &rows, TVromArray &records, int limit) const
{
    int read = 0;
    for (const int row : rows) {
        // limit caps how many records are added, and the number actually read is returned.
        if (read >= limit)
            break;
        // The first row outside the view ends the read, so rows listed after it are not read
        // either.
        if (row < 0 || row >= m_view->rowCount())
            break;
        auto record = std::make_unique<TVromRecordObject>();
        ReadRow(m_view->record(row), *record);
        records.Add(std::move(record));
        ++read;
    }
    return read;
}

TVromStore::TVromStore() : TVromObject(rkStore) {}

TVromRecordObject &TVromStore::AddRecord(std::unique_ptr<TVromRecordObject> record)
{
    // The reference is taken before the move empties record.
    TVromRecordObject &added = *record;
    m_records.Add(std::move(record));
    return added;
}

bool TVromStore::SetSearch(const TVromSearch &search)
{
    // An unchanged search keeps the open view and reports success without querying.
    if (search == m_search)
        return true;
    m_search = search;
    return ReopenView();
}

bool TVromStore::ReopenView()
{
    if (!m_proxy.HasConnection())
        return false;
    // Closing first is needed, because OpenView returns at once while a view is open.
    m_proxy.CloseView();
    return OpenView();
}

bool TVromStore::Load()
{
    // Loading and writing work only in table mode and report false otherwise.
    if (m_proxy.GetMode() != TVromProxy::TableMode)
        return false;
    // Records are dropped before the load, so a failed load leaves the store empty.
    m_records.Clear();
    return m_proxy.LoadRecords(m_records, m_model, m_filter);
}

bool TVromStore::ApplyUpdates()
{
    if (m_proxy.GetMode() != TVromProxy::TableMode)
        return false;
    // A successful load keeps the error of a failed write for the caller.
    const bool written = m_proxy.WriteRecords(m_records, m_model);
    // The reload runs even after a failed write, so the store shows the table as it now is.
    // Records that failed to write lose their pending changes in the store.
    const bool loaded = Load();
    return written && loaded;
}

void TVromStore::SetValuesWhere(const TVromRecordObject &filter, const TVromRecordObject &values)
{
    for (int i = 0; i < m_records.GetCount(); ++i) {
        TVromRecordObject *record = GetRecord(i);
        // Each matching record takes the values through SetValue, so a clean record becomes
        // changed where a value differs. Nothing reaches the table until ApplyUpdates.
        if (record->Matches(filter))
            record->CopyValuesFrom(values);
    }
}

TVGridColumns TVromGrid::GetGridColumns() const
{
    TVGridColumns columns;
    for (int i = 0; i < m_fieldDefs.GetCount(); ++i) {
        const auto *def = static_cast<const TVromGridFieldDef *>(m_fieldDefs.GetItem(i));
        // Grid columns follow the order of the definitions, each with its field name, title and
        // width.
        columns.append({def->GetFieldName(), def->GetTitle(), def->GetWidth()});
    }
    return columns;
}
