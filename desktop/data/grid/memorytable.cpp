/*
 * Keeps a grid's rows in memory as a Qt table model. m_rows holds every row in sort order, and
 * while a filter is active m_shown lists, ascending, the indexes of the rows that match it. Row
 * numbers from callers and views are shown numbers, which StoreIndex turns into m_rows indexes.
 * Changing the sort, filter or filtering flag re-sorts and re-filters everything in Rebuild under
 * a model reset. Single inserts, rewrites and removals keep both lists in step and signal only the
 * row affected.
 */
#include "desktop/data/grid/memorytable.h"

#include "desktop/data/grid/model_fields.h"

#include <algorithm>

namespace {

// NULL comes before any value and equals another NULL. Integer fields compare as numbers; every
// other kind compares as text without regard to case. So "abc" sorts before "ABD", and 9 sorts
// before 10 only in an Integer field.
int CompareValues(const QVariant &a, const QVariant &b, TVFieldKind kind)
{
    const bool aNull = IsNullValue(a);
    const bool bNull = IsNullValue(b);
    if (aNull || bNull)
        return aNull == bNull ? 0 : (aNull ? -1 : 1);
    if (kind == TVFieldKind::Integer) {
        const qlonglong x = a.toLongLong();
        const qlonglong y = b.toLongLong();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    return a.toString().compare(b.toString(), Qt::CaseInsensitive);
}

} // namespace

TVMemoryRow::TVMemoryRow(const TVMemoryTable &table, QVariantList values) : m_table(&table), m_values(std::move(values))
{
}

bool TVMemoryRow::Set(const QString &field, const QVariant &value)
{
    // Fields are looked up without regard to case; an unknown name leaves the row unchanged.
    const int index = m_table->FieldIndex(field);
    if (index < 0)
        return false;
    // The table's conversion is applied on the way in, so the row holds what the table would
    // store.
    m_values[index] = m_table->Convert(index, value);
    return true;
}

QVariant TVMemoryRow::Value(const QString &field) const
{
    const int index = m_table->FieldIndex(field);
    return index < 0 ? QVariant() : m_values.at(index);
}

bool TVMemoryRow::IsNull(const QString &field) const
{
    return IsNullValue(Value(field));
}

TVMemoryTable::TVMemoryTable(const TVMemoryFields &fields, QObject *parent) : QAbstractTableModel(parent), m_fields(fields)
{
}

void TVMemoryTable::SetFields(const TVMemoryFields &fields)
{
    beginResetModel();
    m_fields = fields;
    m_rows.clear();
    m_shown.clear();
    endResetModel();
}

int TVMemoryTable::FieldIndex(const QString &name) const
{
    for (qsizetype i = 0; i < m_fields.size(); ++i) {
        if (m_fields.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

QVariant TVMemoryTable::Convert(int field, const QVariant &value) const
{
    // NULL in either form becomes the invalid QVariant the table uses for NULL.
    if (IsNullValue(value))
        return {};
    const TVMemoryField &def = m_fields.at(field);
    if (def.kind == TVFieldKind::Integer) {
        bool ok = false;
        // An Integer value that does not convert, such as "12a", is stored as NULL rather than 0.
        const int number = value.toInt(&ok);
        return ok ? QVariant(number) : QVariant();
    }
    const QString text = value.toString();
    // A size of 0 or less keeps the text whole; with size 20, a 25-character text keeps its first
    // 20 characters.
    return def.size > 0 && text.size() > def.size ? text.left(def.size) : text;
}

void TVMemoryTable::SetIndexFieldNames(const QString &names)
{
    QList<TVSortKey> keys;
    // The copy is needed because replace changes the string in place. "A; B;" gives the ascending
    // keys "A" and "B", and the empty part is dropped.
    for (const QString &name : QString(names).replace(u';', u',').split(u',', Qt::SkipEmptyParts))
        keys.append({name.trimmed(), false});
    SetSort(keys);
}

void TVMemoryTable::SetSort(const QList<TVSortKey> &keys)
{
    m_sort = keys;
    Rebuild();
}

void TVMemoryTable::SetFilter(const TVRowFilter &filter)
{
    m_filter = filter;
    Rebuild();
}

void TVMemoryTable::SetFiltered(bool on)
{
    m_filtered = on;
    Rebuild();
}

void TVMemoryTable::Rebuild()
{
    beginResetModel();
    const QList<int> sortFields = SortFields();
    // The sort is stable, so rows with equal keys keep their earlier relative order. Rows appended
    // by InsertRows therefore end up after the equal rows already there.
    std::stable_sort(m_rows.begin(), m_rows.end(),
                     [&](const QVariantList &a, const QVariantList &b) { return Less(a, b, sortFields); });
    // m_shown is filled only while the filter is active; otherwise it stays empty and row numbers
    // are m_rows indexes.
    m_shown.clear();
    if (FilterActive()) {
        const QList<int> fields = TermFields(m_filter);
        for (size_t i = 0; i < m_rows.size(); ++i) {
            if (Matches(m_rows[i], m_filter, fields))
                m_shown.push_back(static_cast<int>(i));
        }
    }
    endResetModel();
}

QList<int> TVMemoryTable::SortFields() const
{
    QList<int> fields;
    for (const TVSortKey &key : m_sort)
        fields << FieldIndex(key.field);
    return fields;
}

bool TVMemoryTable::Less(const QVariantList &a, const QVariantList &b, const QList<int> &fields) const
{
    // Keys on fields the table lacks are passed over. The first key that tells the rows apart
    // decides, and a descending key flips its answer. Rows equal on every key give false both
    // ways, as std::stable_sort and std::upper_bound need.
    for (qsizetype k = 0; k < m_sort.size(); ++k) {
        const TVSortKey &key = m_sort.at(k);
        const int index = fields.at(k);
        if (index < 0)
            continue;
        const int order = CompareValues(a.at(index), b.at(index), m_fields.at(index).kind);
        if (order != 0)
            return key.descending ? order > 0 : order < 0;
    }
    return false;
}

QList<int> TVMemoryTable::TermFields(const TVRowFilter &filter) const
{
    QList<int> fields;
    for (const TVFilterTerm &term : filter.Terms())
        fields << FieldIndex(term.field);
    return fields;
}

bool TVMemoryTable::Matches(const QVariantList &values, const TVRowFilter &filter, const QList<int> &fields) const
{
    const QList<TVFilterTerm> &terms = filter.Terms();
    // Terms are joined by OR: the first matching term decides. A term on a field the table lacks
    // never matches, and a filter without terms matches no row.
    for (qsizetype t = 0; t < terms.size(); ++t) {
        const TVFilterTerm &term = terms.at(t);
        const int index = fields.at(t);
        if (index >= 0 && term.Matches(values.at(index), m_fields.at(index).kind == TVFieldKind::Integer))
            return true;
    }
    return false;
}

int TVMemoryTable::RowCount() const
{
    return FilterActive() ? static_cast<int>(m_shown.size()) : static_cast<int>(m_rows.size());
}

int TVMemoryTable::StoreIndex(int row) const
{
    // Anything outside 0..RowCount()-1 gives -1, which callers treat as no row.
    if (row < 0 || row >= RowCount())
        return -1;
    return FilterActive() ? m_shown[static_cast<size_t>(row)] : row;
}

TVMemoryRow TVMemoryTable::NewRow() const
{
    QVariantList values;
    values.resize(m_fields.size());
    return TVMemoryRow(*this, values);
}

TVMemoryRow TVMemoryTable::Row(int row) const
{
    const int store = StoreIndex(row);
    // An unknown row gives a fresh all-NULL row rather than failing.
    return store < 0 ? NewRow() : TVMemoryRow(*this, m_rows[static_cast<size_t>(store)]);
}

QVariant TVMemoryTable::Value(int row, const QString &field) const
{
    const int store = StoreIndex(row);
    const int index = FieldIndex(field);
    if (store < 0 || index < 0)
        return {};
    return m_rows[static_cast<size_t>(store)].at(index);
}

int TVMemoryTable::InsertRow(const TVMemoryRow &row)
{
    const QVariantList &values = row.m_values;
    const QList<int> sortFields = SortFields();
    const auto less = [&](const QVariantList &a, const QVariantList &b) { return Less(a, b, sortFields); };
    // upper_bound places the new row after every row with equal keys, the same place a stable sort
    // would give it.
    const auto place = std::upper_bound(m_rows.begin(), m_rows.end(), values, less);
    const int store = static_cast<int>(place - m_rows.begin());
    if (!FilterActive()) {
        beginInsertRows({}, store, store);
        m_rows.insert(place, values);
        endInsertRows();
        return store;
    }
    // The new row would appear before the first shown index at or above its place, found before
    // any index shifts. With m_shown {1, 4} and a place of 3, shown is 1.
    const auto shownPlace = std::lower_bound(m_shown.begin(), m_shown.end(), store);
    const int shown = static_cast<int>(shownPlace - m_shown.begin());
    const bool visible = Matches(values, m_filter);
    if (visible)
        beginInsertRows({}, shown, shown);
    m_rows.insert(place, values);
    // Rows at or after the place moved down by one, and their m_shown entries follow. {1, 4}
    // becomes {1, 5}, then {1, 3, 5} when the row is visible.
    for (int &index : m_shown) {
        if (index >= store)
            ++index;
    }
    if (!visible)
        return -1;
    m_shown.insert(m_shown.begin() + shown, store);
    endInsertRows();
    return shown;
}

void TVMemoryTable::InsertRows(const QList<TVMemoryRow> &rows)
{
    // Each insertion moves the rows after it: thousands of them at once are
    // appended and sorted in one go instead.
    constexpr qsizetype kOneByOne = 32;
    if (rows.size() <= kOneByOne) {
        for (const TVMemoryRow &row : rows)
            InsertRow(row);
        return;
    }
    m_rows.reserve(m_rows.size() + static_cast<size_t>(rows.size()));
    for (const TVMemoryRow &row : rows)
        m_rows.push_back(row.m_values);
    // One Rebuild re-sorts and re-filters all rows under a single reset.
    Rebuild();
}

bool TVMemoryTable::SetRow(int row, const TVMemoryRow &values)
{
    const int store = StoreIndex(row);
    if (store < 0)
        return false;
    const QVariantList &fresh = values.m_values;
    const size_t at = static_cast<size_t>(store);
    // The row stays put only if it is not less than the row before it and the row after it is not
    // less than it. These neighbours are those in m_rows, not among the shown rows.
    const bool inOrder = (at == 0 || !Less(fresh, m_rows[at - 1])) && (at + 1 >= m_rows.size() || !Less(m_rows[at + 1], fresh));
    // Overwriting in place with one dataChanged over the whole row keeps a view's current row.
    if (inOrder && (!FilterActive() || Matches(fresh, m_filter))) {
        m_rows[at] = fresh;
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
        return true;
    }
    // Otherwise the row is removed and inserted again at its new place, where the filter may hide
    // it; true is still returned.
    RemoveRow(row);
    InsertRow(values);
    return true;
}

bool TVMemoryTable::RemoveRow(int row)
{
    const int store = StoreIndex(row);
    if (store < 0)
        return false;
    // The removal is signalled with the shown row number, while m_rows is erased at the store
    // index.
    beginRemoveRows({}, row, row);
    m_rows.erase(m_rows.begin() + store);
    if (FilterActive()) {
        m_shown.erase(m_shown.begin() + row);
        // Shown indexes past the removed row move up by one: removing row 1 of {1, 3, 5} leaves
        // {1, 4}.
        for (int &index : m_shown) {
            if (index > store)
                --index;
        }
    }
    endRemoveRows();
    return true;
}

void TVMemoryTable::RemoveShownRows()
{
    if (!FilterActive()) {
        Clear();
        return;
    }
    beginResetModel();
    std::vector<QVariantList> kept;
    const QList<int> fields = TermFields(m_filter);
    // Matching rows are dropped and the rest kept. Since no kept row matches, m_shown ends empty
    // and nothing is shown until the filter changes.
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (!Matches(m_rows[i], m_filter, fields))
            kept.push_back(m_rows[i]);
    }
    m_rows.swap(kept);
    m_shown.clear();
    endResetModel();
}

void TVMemoryTable::Clear()
{
    beginResetModel();
    m_rows.clear();
    m_shown.clear();
    endResetModel();
}

int TVMemoryTable::CountMatching(const TVRowFilter &filter) const
{
    // The filter is tested against every row, whether filtering is on or not.
    if (filter.IsEmpty())
        return TotalRowCount();
    const QList<int> fields = TermFields(filter);
    return static_cast<int>(std::count_if(m_rows.begin(), m_rows.end(), [&](const QVariantList &values) {
        return Matches(values, filter, fields);
    }));
}

QStringList TVMemoryTable::FieldTexts(const QString &field) const
{
    QStringList texts;
    const int index = FieldIndex(field);
    if (index < 0)
        return texts;
    for (int row = 0; row < RowCount(); ++row) {
        const QVariant &value = m_rows[static_cast<size_t>(StoreIndex(row))].at(index);
        if (!IsNullValue(value))
            texts << value.toString();
    }
    return texts;
}

int TVMemoryTable::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : RowCount();
}

int TVMemoryTable::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_fields.size());
}

QVariant TVMemoryTable::data(const QModelIndex &index, int role) const
{
    // Only the display and edit roles carry values; a NULL value comes out as an invalid QVariant.
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const int store = StoreIndex(index.row());
    if (store < 0 || index.column() >= m_fields.size())
        return {};
    return m_rows[static_cast<size_t>(store)].at(index.column());
}

QVariant TVMemoryTable::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The name is given under TVFieldNameRole as well as for display, so FieldColumn finds this
    // model's columns by name.
    if (orientation == Qt::Horizontal && section >= 0 && section < m_fields.size() &&
        (role == Qt::DisplayRole || role == TVFieldNameRole))
        return m_fields.at(section).name;
    return QAbstractTableModel::headerData(section, orientation, role);
}
