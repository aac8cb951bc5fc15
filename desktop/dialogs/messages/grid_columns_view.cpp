/*
 * Wraps a source model in an identity proxy that retitles horizontal headers from a column layout
 * and can swap display texts through a callback, then lays a table view out by that layout.
 * ShowWithGridColumns installs the proxy, hides every column, reveals the layout's columns in
 * layout order with their widths, and repeats this after each source reset. GridSourceModel
 * reaches back through the proxy to the source. Field names are matched without regard to case.
 */
#include "desktop/dialogs/messages/grid_columns_view.h"

#include "desktop/data/grid/model_fields.h"

#include <QHeaderView>
#include <QTableView>

TVGridColumnsModel::TVGridColumnsModel(const TVGridColumns &columns, QObject *parent)
    : QIdentityProxyModel(parent), m_columns(columns)
{
}

QString TVGridColumnsModel::FieldName(int column) const
{
    // Without a source there are no field names, so headers fall back to the base class and no
    // layout column matches.
    const QAbstractItemModel *source = sourceModel();
    if (!source)
        return {};
    return ::FieldName(*source, column);
}

QVariant TVGridColumnsModel::data(const QModelIndex &index, int role) const
{
    const QVariant value = QIdentityProxyModel::data(index, role);
    // Only display text is replaced; other roles, and a callback returning nullopt, pass the
    // source value through.
    if (role == Qt::DisplayRole && m_displayText) {
        if (const std::optional<QString> text = m_displayText(FieldName(index.column()), value))
            return *text;
    }
    return value;
}

QVariant TVGridColumnsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        const QString field = FieldName(section);
        for (const TVGridColumn &column : m_columns) {
            if (column.fieldName.compare(field, Qt::CaseInsensitive) == 0)
                return column.title;
        }
    }
    return QIdentityProxyModel::headerData(section, orientation, role);
}

namespace {

void LayOutColumns(QTableView &view, const TVGridColumnsModel &model)
{
    QHeaderView &header = *view.horizontalHeader();
    const int count = model.columnCount();
    for (int column = 0; column < count; ++column)
        view.setColumnHidden(column, true);
    // position advances only for layout fields found in the source, so a missing field leaves no
    // gap; e.g. layout CONTACTNAME, MOBILENUMBER over source ID, MOBILENUMBER, CONTACTNAME shows
    // CONTACTNAME, then MOBILENUMBER, with ID hidden.
    int position = 0;
    for (const TVGridColumn &wanted : model.GetColumns()) {
        for (int column = 0; column < count; ++column) {
            if (model.FieldName(column).compare(wanted.fieldName, Qt::CaseInsensitive) != 0)
                continue;
            view.setColumnHidden(column, false);
            header.moveSection(header.visualIndex(column), position++);
            view.setColumnWidth(column, wanted.width);
            break;
        }
    }
}

} // namespace

TVGridColumnsModel *ShowWithGridColumns(QTableView &view, QAbstractItemModel *source, const TVGridColumns &columns)
{
    auto *model = new TVGridColumnsModel(columns, &view);
    model->setSourceModel(source);
    auto *previous = qobject_cast<TVGridColumnsModel *>(view.model());
    view.setModel(model);
    // The old proxy is deleted only after setModel, so the view never holds a deleted model, and
    // only when it is a proxy parented to this view.
    if (previous && previous->parent() == &view)
        delete previous;
    LayOutColumns(view, *model);
    // A new query brings new columns (and forgets hidden ones).
    QObject::connect(model, &QAbstractItemModel::modelReset, &view, [&view, model] { LayOutColumns(view, *model); });
    return model;
}

QAbstractItemModel *GridSourceModel(const QTableView &view)
{
    if (const auto *proxy = qobject_cast<const QIdentityProxyModel *>(view.model()))
        return proxy->sourceModel();
    return view.model();
}
