#pragma once

// Rows as a search or a query gives them to the desktop's grids: field
// names as column headers, one value per cell.

#include <QAbstractTableModel>
#include <QStringList>
#include <QVariant>

class TestRowsModel : public QAbstractTableModel {
public:
    QStringList headers;
    QList<QVariantList> rows;

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(rows.size()); }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(headers.size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        return role == Qt::EditRole || role == Qt::DisplayRole ? rows[index.row()][index.column()] : QVariant();
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        return orientation == Qt::Horizontal && role == Qt::DisplayRole ? QVariant(headers[section]) : QVariant();
    }
};
