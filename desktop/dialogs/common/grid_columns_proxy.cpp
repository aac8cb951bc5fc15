/*
 * Filters a source model's columns down to the fields listed in m_columns and puts the listed
 * titles on the columns that remain. Fields are matched, without regard to case, against the
 * source header's TVFieldNameRole. Rows pass unchanged. Show sets the proxy on a view and then
 * reorders the header's visual sections to follow the list, since the proxy itself keeps the
 * source's column order.
 */
#include "desktop/dialogs/common/grid_columns_proxy.h"

#include "desktop/data/grid/model_fields.h"

#include <QHeaderView>
#include <QTableView>

TVGridColumnsProxy::TVGridColumnsProxy(const TVGridColumns &columns, QObject *parent)
    : QSortFilterProxyModel(parent), m_columns(columns)
{
}

int TVGridColumnsProxy::ColumnEntry(int sourceColumn) const
{
    const QAbstractItemModel *source = sourceModel();
    if (!source)
        return -1;
    const QString field = source->headerData(sourceColumn, Qt::Horizontal, TVFieldNameRole).toString();
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns.at(i).fieldName.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int TVGridColumnsProxy::SectionOf(int sourceColumn) const
{
    if (ColumnEntry(sourceColumn) < 0)
        return -1;
    // Counts the accepted source columns before this one; e.g. with source fields A, B, C and only
    // A and C listed, C becomes section 1.
    int section = 0;
    for (int column = 0; column < sourceColumn; ++column)
        section += ColumnEntry(column) >= 0 ? 1 : 0;
    return section;
}

bool TVGridColumnsProxy::filterAcceptsColumn(int sourceColumn, const QModelIndex &) const
{
    return ColumnEntry(sourceColumn) >= 0;
}

QVariant TVGridColumnsProxy::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The proxy keeps the source's column order, so the section-th column
    // it accepts is the one shown there.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && sourceModel()) {
        // Each title lookup walks every source column, and each SectionOf walks again, so the cost
        // grows with the square of the column count.
        for (int column = 0; column < sourceModel()->columnCount(); ++column) {
            if (SectionOf(column) == section)
                return m_columns.at(ColumnEntry(column)).title;
        }
    }
    return QSortFilterProxyModel::headerData(section, orientation, role);
}

TVGridColumnsProxy *TVGridColumnsProxy::Show(QTableView &view, QAbstractItemModel &source, const TVGridColumns &columns)
{
    auto *proxy = new TVGridColumnsProxy(columns, &view);
    proxy->setSourceModel(&source);
    view.setModel(proxy);
    QHeaderView *header = view.horizontalHeader();
    int place = 0;
    for (const TVGridColumn &column : columns) {
        const int section = proxy->SectionOf(FieldColumn(source, column.fieldName));
        if (section < 0)
            continue;
        // Moves by the current visual index, because earlier moves have shifted positions; place
        // counts only the fields the source has, so listed fields end up first, in list order.
        header->moveSection(header->visualIndex(section), place++);
        view.setColumnWidth(section, column.width);
    }
    return proxy;
}
