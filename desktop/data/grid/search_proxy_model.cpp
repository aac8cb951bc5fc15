/*
 * Narrows a source model's rows to those in which any of the chosen search columns holds the
 * search text, ignoring case. It also lets a column's header show a title of its own. SetSearch
 * turns field names into source columns once, so filterAcceptsRow reads only those columns for
 * each row. headerData answers field names and titles by source column.
 */
#include "desktop/data/grid/search_proxy_model.h"

#include "desktop/data/grid/model_fields.h"


TVSearchProxyModel::TVSearchProxyModel(QObject *parent) : QSortFilterProxyModel(parent) {}

void TVSearchProxyModel::SetSearch(const QString &text, const QStringList &fields)
{
    m_text = text;
    // Field names the source model lacks are dropped. With no source model set, no column is kept,
    // so every row shows until SetSearch is called again after a model is set.
    m_columns.clear();
    if (sourceModel()) {
        for (const QString &field : fields) {
            const int column = FieldColumn(*sourceModel(), field);
            if (column >= 0)
                m_columns.append(column);
        }
    }
    invalidateFilter();
}

void TVSearchProxyModel::SetColumnTitle(int sourceColumn, const QString &title)
{
    m_titles.insert(sourceColumn, title);
    // The whole horizontal header is reported changed. qMax keeps the range at 0..0 when the proxy
    // has no columns.
    emit headerDataChanged(Qt::Horizontal, 0, qMax(0, columnCount() - 1));
}

QVariant TVSearchProxyModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || !sourceModel())
        return QSortFilterProxyModel::headerData(section, orientation, role);
    // Columns are never sorted or moved here: a section is its source column.
    const int sourceColumn = section;
    if (role == TVFieldNameRole)
        return FieldName(*sourceModel(), sourceColumn);
    if (role == Qt::DisplayRole && m_titles.contains(sourceColumn))
        return m_titles.value(sourceColumn);
    return QSortFilterProxyModel::headerData(section, orientation, role);
}

bool TVSearchProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (m_text.isEmpty() || m_columns.isEmpty())
        return true;
    for (const int column : m_columns) {
        const QVariant value = sourceModel()->data(sourceModel()->index(sourceRow, column, sourceParent), Qt::EditRole);
        // A NULL cell never matches, even when its text form would hold the search text.
        if (!IsNullValue(value) && value.toString().contains(m_text, Qt::CaseInsensitive))
            return true;
    }
    return false;
}
