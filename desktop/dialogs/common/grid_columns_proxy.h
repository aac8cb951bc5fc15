#pragma once

#include "store/dbitemlist.h"

#include <QSortFilterProxyModel>

class QTableView;

// Shows some fields of a model, in a given order, under titles of their own:
// the columns a grid lists (TVGridColumns: field, title, width). The source
// keeps its own row order; fields it lacks are left out. Rows read through
// the proxy by field name just as through the source (FieldValue and the
// header's field-name role work on it), so callers need not know of it.
class TVGridColumnsProxy : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit TVGridColumnsProxy(const TVGridColumns &columns, QObject *parent = nullptr);

    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Sets the proxy on the view and puts its columns into the listed order
    // and widths.
    static TVGridColumnsProxy *Show(QTableView &view, QAbstractItemModel &source, const TVGridColumns &columns);

protected:
    bool filterAcceptsColumn(int sourceColumn, const QModelIndex &sourceParent) const override;

private:
    // The column's entry in m_columns, or -1.
    int ColumnEntry(int sourceColumn) const;
    // The proxy column that shows the source column, or -1.
    int SectionOf(int sourceColumn) const;

    TVGridColumns m_columns;
};
