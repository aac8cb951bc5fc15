#pragma once

#include "desktop/data/spreadsheet/spreadsheet_reader.h"

#include <QAbstractTableModel>

// A source table as a read-only grid shows it: field names as headers,
// values as the import takes them as text.
class TVSheetTableModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TVSheetTableModel(QObject *parent = nullptr);

    void SetTable(const TVSheetTable &table);
    const TVSheetTable &GetTable() const { return m_table; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    TVSheetTable m_table;
};
