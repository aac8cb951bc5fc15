/*
 * Shows a TVSheetTable as a flat, read-only Qt table model: the rows come from the table's rows
 * and the columns from its field names. SetTable replaces the whole table inside a model reset, so
 * attached views read everything again.
 */
#include "desktop/data/importexport/sheet_table_model.h"

TVSheetTableModel::TVSheetTableModel(QObject *parent) : QAbstractTableModel(parent) {}

void TVSheetTableModel::SetTable(const TVSheetTable &table)
{
    beginResetModel();
    m_table = table;
    endResetModel();
}

int TVSheetTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_table.rows.size());
}

int TVSheetTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_table.fieldNames.size());
}

QVariant TVSheetTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_table.rows.size())
        return QVariant();
    // QList::value gives an invalid QVariant for a column past the end of a short row, so a row
    // with fewer values than fields shows empty cells.
    const QVariant value = m_table.rows[index.row()].value(index.column());
    if (role == Qt::DisplayRole)
        return TVSpreadsheetReader::TextOf(value);
    if (role == Qt::EditRole)
        return value;
    return QVariant();
}

QVariant TVSheetTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Horizontal)
        return m_table.fieldNames.value(section);
    // Row headers count from 1.
    return section + 1;
}
