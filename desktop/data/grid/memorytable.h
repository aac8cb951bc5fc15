#pragma once

#include "desktop/data/grid/rowfilter.h"

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <vector>

// Kind of a field of an in-memory table. Text fields keep at most their
// size in characters, as the grids' datasets always have.
enum class TVFieldKind { Text, WideText, Integer };

struct TVMemoryField {
    QString name;
    TVFieldKind kind = TVFieldKind::Text;
    int size = 20; // characters of a text field
};
using TVMemoryFields = QList<TVMemoryField>;

struct TVSortKey {
    QString field;
    bool descending = false;
};

class TVMemoryTable;

// The values of one row before it is inserted or after it was read:
// the fields of its table, set by name (without regard to case) and
// converted to the field's kind on the way in. NULL is an invalid QVariant.
class TVMemoryRow {
public:
    // False when the table has no such field.
    bool Set(const QString &field, const QVariant &value);
    QVariant Value(const QString &field) const;
    bool IsNull(const QString &field) const;
    const QVariantList &Values() const { return m_values; }

private:
    friend class TVMemoryTable;
    TVMemoryRow(const TVMemoryTable &table, QVariantList values);

    const TVMemoryTable *m_table;
    QVariantList m_values;
};

// The rows of a grid that mirrors model objects rather than a table of the
// database: a Qt table model with a fixed list of fields, an order (the
// index fields, or a sort a column click chose) and an optional filter.
// Row numbers are those of the rows shown, as a grid sees them. Changes
// are signalled row by row, so a view's current row stays where it was.
// Main thread only.
class TVMemoryTable : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TVMemoryTable(const TVMemoryFields &fields = {}, QObject *parent = nullptr);

    // Replaces the fields; every row goes.
    void SetFields(const TVMemoryFields &fields);
    const TVMemoryFields &GetFields() const { return m_fields; }
    // Without regard to case; -1 when there is none.
    int FieldIndex(const QString &name) const;

    // "A,B" or "A;B": the fields the rows are kept in order of, ascending.
    void SetIndexFieldNames(const QString &names);
    void SetSort(const QList<TVSortKey> &keys);
    const QList<TVSortKey> &GetSort() const { return m_sort; }

    // Rows are shown only when they match the filter, while filtering is on
    // and the filter has terms.
    void SetFilter(const TVRowFilter &filter);
    const TVRowFilter &GetFilter() const { return m_filter; }
    void SetFiltered(bool on);
    bool IsFiltered() const { return m_filtered; }

    int RowCount() const;
    int TotalRowCount() const { return static_cast<int>(m_rows.size()); }

    TVMemoryRow NewRow() const;
    // An empty row (all NULL) when row is not shown.
    TVMemoryRow Row(int row) const;
    QVariant Value(int row, const QString &field) const;
    // Inserts at its place in the order; the row number it is shown at, or
    // -1 when the filter hides it.
    int InsertRow(const TVMemoryRow &row);
    // Inserts many rows at their places in the order: one at a time while
    // they are few, else sorted in together (the views then read the rows
    // anew, as after a reset).
    void InsertRows(const QList<TVMemoryRow> &rows);
    // Rewrites a shown row; it moves when its place in the order changes.
    bool SetRow(int row, const TVMemoryRow &values);
    bool RemoveRow(int row);
    // Removes every row shown (all rows without a filter).
    void RemoveShownRows();
    void Clear();

    // Rows, shown or not, that match filter; every row for an empty one.
    int CountMatching(const TVRowFilter &filter) const;
    // The non-NULL texts of a field over the rows shown, in order.
    QStringList FieldTexts(const QString &field) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QVariant Convert(int field, const QVariant &value) const;
    bool FilterActive() const { return m_filtered && !m_filter.IsEmpty(); }
    // The field index of each term of the filter (-1 where the table has no
    // such field): looked up once before a pass over many rows.
    QList<int> TermFields(const TVRowFilter &filter) const;
    bool Matches(const QVariantList &values, const TVRowFilter &filter, const QList<int> &fields) const;
    bool Matches(const QVariantList &values, const TVRowFilter &filter) const
    {
        return Matches(values, filter, TermFields(filter));
    }
    // The field index of each sort key (-1 where the table has no such
    // field): looked up once before a sort or a search for a row's place.
    QList<int> SortFields() const;
    bool Less(const QVariantList &a, const QVariantList &b, const QList<int> &fields) const;
    bool Less(const QVariantList &a, const QVariantList &b) const { return Less(a, b, SortFields()); }
    int StoreIndex(int row) const;
    void Rebuild();

    friend class TVMemoryRow;

    TVMemoryFields m_fields;
    QList<TVSortKey> m_sort;
    TVRowFilter m_filter;
    bool m_filtered = false;
    std::vector<QVariantList> m_rows; // in order
    std::vector<int> m_shown;         // indexes into m_rows while the filter is active
};
