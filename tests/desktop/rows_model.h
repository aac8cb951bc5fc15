#pragma once

// Rows as a search or a query gives them to the desktop's grids: field
// names as column headers, one value per cell.

#include "desktop/data/row_source.h"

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

// The rows of a TestRowsModel read one after the other, as an export
// reads found rows.
class TestRowSource : public TVRowSource {
public:
    explicit TestRowSource(const TestRowsModel &model) : m_model(model) {}

    bool Next() override { return ++m_row < m_model.rows.size(); }
    QVariant Value(const QString &column) const override
    {
        for (qsizetype c = 0; c < m_model.headers.size(); ++c) {
            if (m_model.headers[c].compare(column, Qt::CaseInsensitive) == 0)
                return m_model.rows[m_row].value(c);
        }
        return {};
    }
    TVDBDriver GetDriver() const override { return TVDBDriver::SQLite; }
    QString GetErrorText() const override { return {}; }

private:
    const TestRowsModel &m_model;
    qsizetype m_row = -1;
};
