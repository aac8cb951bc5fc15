#include "desktop/data/message_view_model.h"

#include "store/db/db_connection.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <limits>

TVMessageViewModel::TVMessageViewModel(QObject *parent) : QAbstractTableModel(parent) {}

QSqlDatabase TVMessageViewModel::Database() const
{
    if (m_connectionName.isEmpty() || !QSqlDatabase::contains(m_connectionName))
        return {};
    return QSqlDatabase::database(m_connectionName, false);
}

bool TVMessageViewModel::Open(const QSqlDatabase &db, const TVBoundSQL &sql, Fetch fetch)
{
    beginResetModel();
    m_rows.clear();
    m_columns.clear();
    m_columnIndex.clear();
    m_handlers.clear();
    m_lastError = {};
    m_connectionName = db.connectionName();
    m_driver = DBDriverOf(db);
    m_sql = sql;
    m_fetch = fetch;
    m_atEnd = false;
    m_open = true;
    QList<QVariantList> rows;
    m_open = ReadMore(rows);
    if (m_open)
        m_rows = std::move(rows);
    else
        m_atEnd = true;
    endResetModel();
    return m_open;
}

void TVMessageViewModel::Close()
{
    beginResetModel();
    m_rows.clear();
    m_columns.clear();
    m_columnIndex.clear();
    m_handlers.clear();
    m_open = false;
    m_atEnd = true;
    endResetModel();
}

bool TVMessageViewModel::Refresh()
{
    if (!m_open)
        return false;
    const qsizetype wanted = std::max<qsizetype>(m_rows.size(), 1);
    const bool opened = Open(Database(), m_sql, m_fetch);
    while (opened && m_rows.size() < wanted && canFetchMore({}))
        fetchMore({});
    return opened && !m_lastError.IsError();
}

bool TVMessageViewModel::ReadMore(QList<QVariantList> &rows)
{
    const QSqlDatabase db = Database();
    const int loaded = static_cast<int>(m_rows.size());
    int limit = m_fetch.pageSize > 0 ? m_fetch.pageSize : 0;
    if (m_fetch.maxRows > 0) {
        const int left = m_fetch.maxRows - loaded;
        if (left <= 0) {
            m_atEnd = true;
            return true;
        }
        limit = limit > 0 ? std::min(limit, left) : left;
    }
    TVBoundSQL sql = m_sql;
    if (m_fetch.pageSize > 0) {
        sql.text += QStringLiteral(" LIMIT ? OFFSET ?");
        sql.values << limit << loaded;
    }
    QSqlQuery query(db);
    if (!RunSQL(query, sql, m_lastError))
        return false;
    if (m_columns.isEmpty()) {
        const QSqlRecord record = query.record();
        for (int i = 0; i < record.count(); ++i) {
            const QString name = record.fieldName(i).toUpper();
            m_columns << name;
            m_columnIndex.insert(name, i);
            m_handlers << TVMessageDisplay::HandlerFor(name);
        }
    }
    int read = 0;
    while ((limit <= 0 || read < limit) && query.next()) {
        QVariantList row;
        row.reserve(m_columns.size());
        for (int i = 0; i < m_columns.size(); ++i)
            row << query.value(i);
        rows << row;
        ++read;
    }
    if (query.lastError().isValid()) {
        m_lastError = TVDBError::From(query.lastError(), QStringLiteral("reading the view broke off"));
        query.finish();
        return false;
    }
    query.finish();
    const bool full = m_fetch.maxRows > 0 && loaded + read >= m_fetch.maxRows;
    m_atEnd = full || m_fetch.pageSize <= 0 || read < limit;
    return true;
}

int TVMessageViewModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int TVMessageViewModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QVariant TVMessageViewModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size() || index.column() >= m_columns.size())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return DisplayText(index.row(), index.column());
    case Qt::EditRole:
        return Value(index.row(), index.column());
    case Qt::TextAlignmentRole:
        if (TVMessageDisplay::AlignsLeft(m_handlers.at(index.column())))
            return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
        return {};
    default:
        return {};
    }
}

QVariant TVMessageViewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    return m_columns.at(section);
}

bool TVMessageViewModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && m_open && !m_atEnd;
}

void TVMessageViewModel::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    QList<QVariantList> rows;
    if (!ReadMore(rows)) {
        // The rows read so far stay; the rest cannot be had now.
        m_atEnd = true;
        return;
    }
    if (rows.isEmpty())
        return;
    const int first = static_cast<int>(m_rows.size());
    beginInsertRows({}, first, first + static_cast<int>(rows.size()) - 1);
    m_rows += rows;
    endInsertRows();
}

int TVMessageViewModel::ColumnIndex(const QString &name) const
{
    return m_columnIndex.value(name.toUpper(), -1);
}

QVariant TVMessageViewModel::Value(int row, int column) const
{
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= m_columns.size())
        return {};
    return m_rows.at(row).at(column);
}

QVariant TVMessageViewModel::Value(int row, const QString &column) const
{
    return Value(row, ColumnIndex(column));
}

QString TVMessageViewModel::DisplayText(int row, int column) const
{
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= m_columns.size())
        return QString();
    return TVMessageDisplay::Text(m_handlers.at(column), m_columns.at(column),
                                  [this, row](const QString &name) { return Value(row, name); }, m_driver);
}

std::optional<int> TVMessageViewModel::CountAll()
{
    if (!m_open)
        return std::nullopt;
    TVBoundSQL sql = {QStringLiteral("SELECT COUNT(*) FROM (") + m_sql.text + QStringLiteral(") Q"), m_sql.values};
    QSqlQuery query(Database());
    TVDBError error;
    if (!RunSQL(query, sql, error) || !query.next()) {
        m_lastError = error.IsError() ? error : TVDBError::From(query.lastError(), QStringLiteral("cannot count the view"));
        return std::nullopt;
    }
    const qlonglong count = query.value(0).toLongLong();
    query.finish();
    const qlonglong capped = m_fetch.maxRows > 0 ? std::min<qlonglong>(count, m_fetch.maxRows) : count;
    return static_cast<int>(std::min<qlonglong>(capped, std::numeric_limits<int>::max()));
}
