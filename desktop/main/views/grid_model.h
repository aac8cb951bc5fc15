#pragma once

#include "desktop/data/grid/rowfilter.h"
#include "store/dbitemlist.h"

#include <QSortFilterProxyModel>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

// What a grid of the main window shows of a view's rows: the columns of its
// column set (titles from the set; every other column of the rows is left
// out but still readable by field name), rows that pass an optional filter,
// and rows in bold while a field is 0 (unread messages). Rows keep the
// order of the view; sorting is the view's own (by the database).
class TVGridModel : public QSortFilterProxyModel {
    Q_OBJECT
public:
    using DisplayOverride = std::function<std::optional<QString>(const QString &field, const QVariant &value)>;

    explicit TVGridModel(QObject *parent = nullptr);

    // The columns shown, in this order; an empty set shows every column.
    void SetColumns(const TVGridColumns &columns);
    const TVGridColumns &GetColumns() const { return m_columns; }
    // Only rows that match (every row with an empty filter).
    void SetRowFilter(const TVRowFilter &filter);
    const TVRowFilter &GetRowFilter() const { return m_filter; }
    // Rows whose field holds 0 are drawn in bold; an empty name switches it off.
    void SetBoldWhenZero(const QString &field);
    // Cell texts a view's adapter decides itself (the task status).
    void SetDisplayOverride(DisplayOverride display) { m_display = std::move(display); }

    // The field name of a shown column; empty for none.
    QString FieldOf(int column) const;
    // The shown column of a field; -1 when it is not shown.
    int ColumnOf(const QString &field) const;
    // The value of any field of the rows (shown or not) in a shown row;
    // invalid when there is no such row or field.
    QVariant Value(int row, const QString &field) const;
    // The shown row of a row of the source; -1 when it is not shown.
    int RowOfSource(int sourceRow) const;

    void setSourceModel(QAbstractItemModel *source) override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    bool filterAcceptsColumn(int sourceColumn, const QModelIndex &sourceParent) const override;

private:
    // The source column of a shown column (shown columns keep the source's
    // order), from a list rebuilt whenever the source's columns may change.
    int SourceColumnOf(int column) const;
    void ForgetColumns() { m_sourceColumnsKnown = false; }
    QString SourceField(int sourceColumn) const;
    QVariant SourceValue(int sourceRow, const QString &field) const;
    const TVGridColumn *ColumnFor(const QString &field) const;

    TVGridColumns m_columns;
    TVRowFilter m_filter;
    QString m_boldField;
    DisplayOverride m_display;
    mutable QList<int> m_sourceColumns;
    mutable int m_boldSourceColumn = -1;
    mutable bool m_sourceColumnsKnown = false;
};
