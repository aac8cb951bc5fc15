/*
 * Narrows a view's model to a grid's column set and an optional row filter, keeping the rows'
 * order, and reads any field of a row by name. Which source columns are shown is worked out lazily
 * in SourceColumnOf and cached; source signals that may change columns, a new set and a new bold
 * field only mark the cache stale. FieldOf, ColumnOf, data and headerData all read through that
 * cache.
 */
#include "desktop/main/views/grid_model.h"

#include "desktop/data/grid/model_fields.h"

#include <QFont>

TVGridModel::TVGridModel(QObject *parent) : QSortFilterProxyModel(parent)
{
    // The rows stay in the view's order; a grid never sorts them itself.
    setDynamicSortFilter(false);
}

void TVGridModel::setSourceModel(QAbstractItemModel *source)
{
    // Removes this model's connections to the old source so its signals stop marking the cache
    // stale.
    if (QAbstractItemModel *old = sourceModel())
        disconnect(old, nullptr, this, nullptr);
    ForgetColumns();
    if (source) {
        // Connected before the base class connects its own handlers, so the
        // list is forgotten before anything asks for the new columns.
        connect(source, &QAbstractItemModel::modelAboutToBeReset, this, &TVGridModel::ForgetColumns);
        connect(source, &QAbstractItemModel::modelReset, this, &TVGridModel::ForgetColumns);
        connect(source, &QAbstractItemModel::columnsInserted, this, &TVGridModel::ForgetColumns);
        connect(source, &QAbstractItemModel::columnsRemoved, this, &TVGridModel::ForgetColumns);
        connect(source, &QAbstractItemModel::columnsMoved, this, &TVGridModel::ForgetColumns);
        connect(source, &QAbstractItemModel::layoutChanged, this, &TVGridModel::ForgetColumns);
        connect(source, &QAbstractItemModel::headerDataChanged, this, &TVGridModel::ForgetColumns);
    }
    QSortFilterProxyModel::setSourceModel(source);
}

void TVGridModel::SetColumns(const TVGridColumns &columns)
{
    // ForgetColumns inside the reset means views rereading the columns at endResetModel see the
    // new set; invalidateFilter then reruns filterAcceptsColumn.
    beginResetModel();
    m_columns = columns;
    ForgetColumns();
    endResetModel();
    invalidateFilter();
}

int TVGridModel::SourceColumnOf(int column) const
{
    // Rebuilt on first use after ForgetColumns, in source order, not the set's. Example: source
    // fields A, B, C with a set of C and A gives [0, 2], so shown column 0 is A and 1 is C.
    if (!m_sourceColumnsKnown) {
        m_sourceColumns.clear();
        if (const QAbstractItemModel *source = sourceModel()) {
            for (int sourceColumn = 0; sourceColumn < source->columnCount(); ++sourceColumn) {
                if (filterAcceptsColumn(sourceColumn, {}))
                    m_sourceColumns << sourceColumn;
            }
            // The bold field's column is refreshed with the same list, -1 when there is no bold
            // field; data depends on this.
            m_boldSourceColumn = m_boldField.isEmpty() ? -1 : FieldColumn(*source, m_boldField);
        }
        m_sourceColumnsKnown = true;
    }
    // A negative or too large column, or no source, gives -1.
    return column >= 0 && column < m_sourceColumns.size() ? m_sourceColumns.at(column) : -1;
}

void TVGridModel::SetRowFilter(const TVRowFilter &filter)
{
    m_filter = filter;
    invalidateFilter();
}

void TVGridModel::SetBoldWhenZero(const QString &field)
{
    m_boldField = field;
    ForgetColumns();
    // Asks views to redraw the font of every cell; with no rows there is nothing to tell.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::FontRole});
}

QString TVGridModel::SourceField(int sourceColumn) const
{
    const QAbstractItemModel *source = sourceModel();
    if (!source)
        return QString();
    return FieldName(*source, sourceColumn);
}

const TVGridColumn *TVGridModel::ColumnFor(const QString &field) const
{
    for (const TVGridColumn &column : m_columns) {
        // Case is ignored, so DeviceCode matches DEVICECODE; with duplicates the first entry wins.
        if (column.fieldName.compare(field, Qt::CaseInsensitive) == 0)
            return &column;
    }
    return nullptr;
}

QVariant TVGridModel::SourceValue(int sourceRow, const QString &field) const
{
    const QAbstractItemModel *source = sourceModel();
    return source ? FieldValue(*source, sourceRow, field) : QVariant();
}

bool TVGridModel::filterAcceptsColumn(int sourceColumn, const QModelIndex &) const
{
    // An empty set accepts every column; otherwise a source column is shown only when its field is
    // in the set.
    return m_columns.isEmpty() || ColumnFor(SourceField(sourceColumn)) != nullptr;
}

bool TVGridModel::filterAcceptsRow(int sourceRow, const QModelIndex &) const
{
    if (m_filter.IsEmpty())
        return true;
    // Terms are OR-ed: a row passes when any term matches its field's value, and that field need
    // not be shown.
    for (const TVFilterTerm &term : m_filter.Terms()) {
        if (term.Matches(SourceValue(sourceRow, term.field)))
            return true;
    }
    return false;
}

QString TVGridModel::FieldOf(int column) const
{
    const int sourceColumn = SourceColumnOf(column);
    return sourceColumn < 0 ? QString() : SourceField(sourceColumn);
}

int TVGridModel::ColumnOf(const QString &field) const
{
    for (int column = 0; column < columnCount(); ++column) {
        if (FieldOf(column).compare(field, Qt::CaseInsensitive) == 0)
            return column;
    }
    return -1;
}

QVariant TVGridModel::Value(int row, const QString &field) const
{
    if (row < 0 || row >= rowCount())
        return {};
    // Maps through column 0 to the source row, then reads by field name, so fields outside the set
    // are readable too.
    return SourceValue(mapToSource(index(row, 0)).row(), field);
}

QVariant TVGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::FontRole && !m_boldField.isEmpty()) {
        SourceColumnOf(0); // brings the bold field's column up to date
        const QVariant value =
            m_boldSourceColumn < 0 ? QVariant() : ColumnValue(*sourceModel(), mapToSource(index).row(), m_boldSourceColumn);
        bool ok = false;
        // ok rules out text that toInt cannot convert, which would also give 0; NULL never counts
        // as 0.
        if (!IsNullValue(value) && value.toInt(&ok) == 0 && ok) {
            QFont font;
            font.setBold(true);
            return font;
        }
    }
    if (role == Qt::DisplayRole && m_display) {
        const QString field = FieldOf(index.column());
        // The override sees the edit-role value and may return nullopt to fall back to the
        // source's own display text.
        if (const std::optional<QString> text = m_display(field, QSortFilterProxyModel::data(index, Qt::EditRole)))
            return *text;
    }
    return QSortFilterProxyModel::data(index, role);
}

QVariant TVGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        const QString field = FieldOf(section);
        if (role == TVFieldNameRole)
            return field;
        // The set's title; a field not in the set, or an empty set, falls back to the base class's
        // header.
        if (role == Qt::DisplayRole) {
            if (const TVGridColumn *column = ColumnFor(field))
                return column->title;
        }
    }
    return QSortFilterProxyModel::headerData(section, orientation, role);
}
