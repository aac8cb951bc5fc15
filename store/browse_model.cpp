/*
 * Presents the rows of one bound SQL query as a read-only table, read in pages of m_pageSize rows
 * through LIMIT and OFFSET. Open stores the connection name and the query and reads the first
 * page, and Requery reads that first page again. fetchMore, FetchUpTo and FetchAll append further
 * pages through ReadRows, which also takes the column names from the first result it sees. m_atEnd
 * stops fetching after a short page or an error, and m_open records whether the last reset read
 * succeeded; rows are cached as value lists and served through data and record.
 */
#include "store/browse_model.h"

#include <QSqlQuery>

#include <algorithm>
#include <limits>

TVBrowseModel::TVBrowseModel(QObject *parent) : QAbstractTableModel(parent) {}

QSqlDatabase TVBrowseModel::Database() const
{
    // Only the name is kept; a connection removed since Open yields an invalid database, so the
    // next read reports an error.
    if (m_connectionName.isEmpty() || !QSqlDatabase::contains(m_connectionName))
        return {};
    // false: a closed connection is not reopened here.
    return QSqlDatabase::database(m_connectionName, false);
}

bool TVBrowseModel::Open(const QSqlDatabase &db, const TVBoundSQL &sql, int pageSize)
{
    beginResetModel();
    m_connectionName = db.connectionName();
    m_sql = sql;
    // A negative size becomes 0, which means no LIMIT: the whole result is read at once and the
    // model is at its end.
    m_pageSize = qMax(0, pageSize);
    const bool read = ReadFirstPage();
    endResetModel();
    return read;
}

bool TVBrowseModel::Requery()
{
    // Only Open sets m_sql, so an empty one means Open never ran or clear() wiped it.
    if (m_sql.IsEmpty()) {
        m_lastError = TVDBError::Make(TVDBErrorKind::NoConnection, QStringLiteral("the list was never opened"));
        return false;
    }
    beginResetModel();
    const bool read = ReadFirstPage();
    endResetModel();
    return read;
}

bool TVBrowseModel::ReadFirstPage()
{
    m_rows.clear();
    // An empty record makes ReadRows take the column names afresh, so a changed query shows its
    // new columns.
    m_columns = QSqlRecord();
    m_lastError = {};
    std::optional<QList<QVariantList>> rows = ReadRows(0, m_pageSize);
    // A failed read leaves the model closed and at its end, so canFetchMore stays false until the
    // next Open or Requery.
    m_open = rows.has_value();
    if (!rows) {
        m_atEnd = true;
        return false;
    }
    // A short page ends the result, for example 37 rows at a page size of 100; a full page leaves
    // one more fetch, which may come back empty.
    m_atEnd = m_pageSize == 0 || rows->size() < m_pageSize;
    m_rows = std::move(*rows);
    return true;
}

void TVBrowseModel::clear()
{
    beginResetModel();
    m_rows.clear();
    m_columns = QSqlRecord();
    m_sql = {};
    m_connectionName.clear();
    m_open = false;
    m_atEnd = true;
    m_lastError = {};
    endResetModel();
}

std::optional<QList<QVariantList>> TVBrowseModel::ReadRows(qsizetype offset, int limit)
{
    // This copy gets the LIMIT clause and its two values for this read only, so the query text has
    // to accept a trailing LIMIT.
    TVBoundSQL sql = m_sql;
    if (limit > 0) {
        sql.text += QStringLiteral(" LIMIT ? OFFSET ?");
        sql.values << limit << qlonglong(offset);
    }
    QSqlQuery query(Database());
    if (!RunSQL(query, sql, m_lastError))
        return std::nullopt;
    if (m_columns.isEmpty())
        m_columns = query.record(); // before the first row: names, no values
    const int width = m_columns.count();
    QList<QVariantList> rows;
    while (query.next()) {
        QVariantList row;
        row.reserve(width);
        for (int i = 0; i < width; ++i)
            row << query.value(i);
        rows << std::move(row);
    }
    if (query.lastError().isValid()) {
        m_lastError = TVDBError::From(query.lastError(), QStringLiteral("reading the rows broke off"));
        return std::nullopt;
    }
    // Done with it before anyone else uses the connection: no snapshot is
    // kept past this read.
    query.finish();
    return rows;
}

bool TVBrowseModel::FetchAll()
{
    return FetchUpTo(std::numeric_limits<int>::max());
}

bool TVBrowseModel::FetchUpTo(int maxRows)
{
    if (!canFetchMore() || m_rows.size() >= maxRows)
        return !m_lastError.IsError();
    // Positive, given the check above.
    const qsizetype wanted = maxRows - m_rows.size();
    // One row past the wanted ones tells whether the view ends there.
    const int limit = int(std::min<qsizetype>(wanted + 1, std::numeric_limits<int>::max()));
    std::optional<QList<QVariantList>> rows = ReadRows(m_rows.size(), limit);
    if (!rows) {
        m_atEnd = true;
        return false;
    }
    m_atEnd = rows->size() <= wanted;
    if (rows->size() > wanted)
        rows->resize(wanted);
    // Rows are announced only when some arrived, since beginInsertRows needs a non-empty range.
    if (!rows->isEmpty()) {
        const int first = int(m_rows.size());
        beginInsertRows({}, first, first + int(rows->size()) - 1);
        m_rows.append(std::move(*rows));
        endInsertRows();
    }
    return true;
}

QSqlRecord TVBrowseModel::record(int row) const
{
    if (row < 0 || row >= m_rows.size())
        return {};
    // Starting from the column record brings the field names along with the values.
    QSqlRecord values = m_columns;
    const QVariantList &cells = m_rows.at(row);
    for (int i = 0; i < cells.size(); ++i)
        values.setValue(i, cells.at(i));
    return values;
}

int TVBrowseModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TVBrowseModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_columns.count();
}

QVariant TVBrowseModel::data(const QModelIndex &index, int role) const
{
    // Only the display and edit roles carry cell values; other roles get an invalid QVariant.
    if ((role != Qt::DisplayRole && role != Qt::EditRole) || !index.isValid() || index.row() >= m_rows.size())
        return {};
    const QVariantList &row = m_rows.at(index.row());
    return index.column() < row.size() ? row.at(index.column()) : QVariant();
}

QVariant TVBrowseModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_columns.count())
        return m_columns.fieldName(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool TVBrowseModel::canFetchMore(const QModelIndex &parent) const
{
    // A flat table: a child index never fetches.
    return !parent.isValid() && m_open && !m_atEnd;
}

void TVBrowseModel::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    // With a page size of 0 this is never reached, because the first read took everything and set
    // m_atEnd.
    std::optional<QList<QVariantList>> rows = ReadRows(m_rows.size(), m_pageSize);
    if (!rows) {
        // The rows read stay; a grid asks again only after a new open.
        m_atEnd = true;
        return;
    }
    m_atEnd = rows->size() < m_pageSize;
    if (rows->isEmpty())
        return;
    const int first = int(m_rows.size());
    beginInsertRows({}, first, first + int(rows->size()) - 1);
    m_rows.append(std::move(*rows));
    endInsertRows();
}
