/*
 * Helpers forms use over Qt item models and TVMemoryTable. They read selected row numbers and
 * their field values, turn row lists into selections, delete rows, build "starts with or contains"
 * filters, keep a one-column sort and draw its arrow, insert text at a caret, and limit a SELECT's
 * rows for a dialect. Row lists flow from SelectedRows into GetSelectedValues,
 * GetSelectedValuePairs or DeleteSelectedRows. The text of SortText feeds IsSortedDescending,
 * TitleClickSort and SortArrowLines.
 */
#include "desktop/data/form/formutil.h"

#include "desktop/data/grid/memorytable.h"
#include "desktop/data/grid/model_fields.h"

#include "store/browse_model.h"

#include <QAbstractProxyModel>
#include <QItemSelectionModel>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace {

QList<int> FirstRows(const QList<int> &rows, int max)
{
    // At most max rows from the front; a negative max gives an empty list.
    return rows.mid(0, std::max(0, std::min<int>(static_cast<int>(rows.size()), max)));
}

int Round(double value)
{
    return static_cast<int>(std::lround(value));
}

} // namespace

// Rows come in the order the selection holds them, each once, and collecting stops at max.
QList<int> TVFormUtil::SelectedRows(const QItemSelectionModel &selection, int max)
{
    QList<int> rows;
    QSet<int> seen; // a selection of every row of a large view has many
    for (const QItemSelectionRange &range : selection.selection()) {
        for (int row = range.top(); row <= range.bottom() && rows.size() < max; ++row) {
            if (!seen.contains(row)) {
                seen.insert(row);
                rows << row;
            }
        }
    }
    return rows;
}

// Proxies are unwrapped first so that a browsed statement can read ahead in one go.
void TVFormUtil::SelectAllRows(QItemSelectionModel &selection, int maxRows)
{
    QAbstractItemModel *model = selection.model();
    if (!model)
        return;
    // Grids read their rows a page at a time as they scroll; "all" is every
    // row of the view. A browsed statement reads the rest in one go: page
    // after page, each page would pass over every row before it again.
    QAbstractItemModel *source = model;
    while (auto *proxy = qobject_cast<QAbstractProxyModel *>(source))
        source = proxy->sourceModel();
    if (auto *browsed = qobject_cast<TVBrowseModel *>(source))
        browsed->FetchUpTo(maxRows);
    // This loop stops at maxRows or when nothing more can be fetched. The selection then covers
    // every row the model holds, which can exceed maxRows when more were already loaded or a fetch
    // returned more.
    while (model->rowCount() < maxRows && model->canFetchMore({}))
        model->fetchMore({});
    // An empty model has no row 0 to anchor the range.
    if (model->rowCount() == 0)
        return;
    const QItemSelection all(model->index(0, 0), model->index(model->rowCount() - 1, 0));
    selection.select(all, QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// Rows are sorted and deduplicated, then each run of consecutive rows becomes one range over all
// columns. A run wholly outside 0..count-1 is skipped and one partly outside is clipped. Rows
// {5,3,4,9} with 8 rows give the range 3..5 only.
QItemSelection TVFormUtil::RowsSelection(const QAbstractItemModel &model, QList<int> rows)
{
    QItemSelection selection;
    const int count = model.rowCount();
    const int lastColumn = std::max(0, model.columnCount() - 1);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (qsizetype i = 0; i < rows.size();) {
        const int top = rows.at(i);
        qsizetype j = i + 1;
        while (j < rows.size() && rows.at(j) == rows.at(j - 1) + 1)
            ++j;
        const int bottom = rows.at(j - 1);
        i = j;
        if (bottom < 0 || top >= count)
            continue;
        selection.append(QItemSelectionRange(model.index(std::max(top, 0), 0), model.index(std::min(bottom, count - 1), lastColumn)));
    }
    return selection;
}

// Returns how many rows were visited, the first max, not how many values were appended. Null
// values are skipped. An unknown field returns 0 and appends nothing.
int TVFormUtil::GetSelectedValues(const QAbstractItemModel &model, const QList<int> &rows, QStringList &list,
                                  const QString &field, int max)
{
    const int column = FieldColumn(model, field);
    if (column < 0)
        return 0;
    const QList<int> visited = FirstRows(rows, max);
    for (const int row : visited) {
        const QVariant value = ColumnValue(model, row, column);
        if (!IsNullValue(value))
            list << value.toString();
    }
    return static_cast<int>(visited.size());
}

int TVFormUtil::GetSelectedValuePairs(const QAbstractItemModel &model, const QList<int> &rows, QStringList &first,
                                      QStringList &second, const QString &firstField, const QString &secondField,
                                      int max)
{
    const int firstColumn = FieldColumn(model, firstField);
    const int secondColumn = FieldColumn(model, secondField);
    if (firstColumn < 0 || secondColumn < 0)
        return 0;
    const QList<int> visited = FirstRows(rows, max);
    for (const int row : visited) {
        const QVariant a = ColumnValue(model, row, firstColumn);
        const QVariant b = ColumnValue(model, row, secondColumn);
        // A row is skipped unless both values are set, so first and second stay aligned index by
        // index.
        if (IsNullValue(a) || IsNullValue(b))
            continue;
        first << a.toString();
        second << b.toString();
    }
    return static_cast<int>(visited.size());
}

void TVFormUtil::DeleteSelectedRows(TVMemoryTable &table, const QList<int> &rows)
{
    // From the last row up, so that each row number still names its row.
    QList<int> sorted = rows;
    std::sort(sorted.begin(), sorted.end(), std::greater<int>());
    // Without deduplication, a row number given twice would remove the row that moved into its
    // place.
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    for (const int row : sorted)
        table.RemoveRow(row);
}

void TVFormUtil::FieldValuesToStrings(const QAbstractItemModel &model, const QString &field, QStringList &strings)
{
    const int column = FieldColumn(model, field);
    if (column < 0)
        return;
    // Every row of the model is read, not only the selected ones.
    for (int row = 0; row < model.rowCount(); ++row) {
        const QVariant value = ColumnValue(model, row, column);
        if (!IsNullValue(value))
            strings << value.toString();
    }
}

TVRowFilter TVFormUtil::LikeFilter(const QString &text, const QStringList &fields)
{
    TVRowFilter filter;
    // Empty text gives an empty filter, which matches every row.
    if (text.isEmpty())
        return filter;
    for (const QString &field : fields)
        filter.OrStartsWith(field, text).OrContains(field, text);
    return filter;
}

QString TVFormUtil::LikeFilterText(const QString &text, const QStringList &fields)
{
    // Unlike LikeFilter, the terms are built even for empty text.
    TVRowFilter filter;
    for (const QString &field : fields)
        filter.OrStartsWith(field, text).OrContains(field, text);
    return filter.Text();
}

void TVFormUtil::FilterLike(TVMemoryTable &table, const QString &text, const QStringList &fields)
{
    // Marks the table filtered even when the filter is empty.
    table.SetFilter(LikeFilter(text, fields));
    table.SetFiltered(true);
}

void TVFormUtil::ApplySearchFilter(const QString &text, const QStringList &fields, TVMemoryTable &table)
{
    QStringList present;
    for (const QString &field : fields) {
        if (table.FieldIndex(field) >= 0)
            present << field;
    }
    // Only fields the table has take part. The table is marked filtered only when some term
    // remains.
    const TVRowFilter filter = LikeFilter(text, present);
    table.SetFilter(filter);
    table.SetFiltered(!filter.IsEmpty());
}

QString TVFormUtil::SortText(const TVMemoryTable &table)
{
    QString text;
    for (const TVSortKey &key : table.GetSort())
        text += key.field + (key.descending ? QStringLiteral(" DESC ") : QStringLiteral(" ASC "));
    return text;
}

bool TVFormUtil::IsSortedDescending(const QString &sortText, const QString &field)
{
    // Checks only that the text mentions field and holds " DESC " anywhere. With the one-key sort
    // that SortByColumn sets, that is this field's direction.
    return !field.isEmpty() && sortText.contains(field) && sortText.contains(QStringLiteral(" DESC "));
}

QString TVFormUtil::TitleClickSort(TVMemoryTable &table, const QString &field)
{
    // A click flips the direction of the sorted column. Any other column, not being in the text,
    // is sorted descending: "NAME DESC " clicked on NAME gives "NAME ASC ".
    return SortByColumn(table, IsSortedDescending(SortText(table), field), field);
}

QString TVFormUtil::SortByColumn(TVMemoryTable &table, bool currentlyDescending, const QString &field)
{
    // A field the table lacks clears the sort and returns empty text.
    if (table.FieldIndex(field) < 0) {
        table.SetSort({});
        return {};
    }
    table.SetSort({{field, !currentlyDescending}});
    return SortText(table);
}

QList<QLine> TVFormUtil::SortArrowLines(const QRect &cell, int clientTop, const QString &field, const QString &sortText)
{
    if (field.isEmpty() || !sortText.contains(field))
        return {};
    // The arrow's left edge sits at 85% of the cell's width. A cell at left 100, 80 wide, gives x0
    // 168.
    const int x0 = Round(cell.left() + 0.85 * cell.width());
    if (sortText.contains(QStringLiteral(" DESC "))) {
        // The descending arrow points down from a bar 35% down the cell. With height 20 and
        // clientTop 0, y0 is 7 and the lines run (168,7)-(173,12)-(178,7) under a bar from 168 to
        // 179.
        const int y0 = Round(clientTop + 0.35 * cell.height());
        return {QLine(x0, y0, x0 + 5, y0 + 5), QLine(x0 + 5, y0 + 5, x0 + 10, y0), QLine(x0, y0, x0 + 11, y0)};
    }
    const int y1 = Round(clientTop + 0.65 * cell.height());
    return {QLine(x0, y1, x0 + 5, y1 - 5), QLine(x0 + 5, y1 - 5, x0 + 10, y1), QLine(x0, y1, x0 + 10, y1)};
}

void TVFormUtil::InsertTextAtCaret(QString &text, int &caret, const QString &insert)
{
    // The caret is clamped into the text and ends up after the insertion: "abc", caret 10, insert
    // "XY" gives "abcXY" with caret 5.
    const int at = std::clamp(caret, 0, static_cast<int>(text.size()));
    text.insert(at, insert);
    caret = at + static_cast<int>(insert.size());
}

// rest is everything after SELECT. RowNum appends "AND ROWNUM <=n", so rest must end in a WHERE
// condition. Limit with rest "* FROM T" and 5 gives "SELECT * FROM T LIMIT 5". None adds no limit.
QString TVFormUtil::LimitedSelect(const QString &rest, SQLDialect dialect, int rowCount)
{
    switch (dialect) {
    case SQLDialect::Top:
        return QStringLiteral("SELECT TOP %1 %2").arg(QString::number(rowCount), rest);
    case SQLDialect::Limit:
        return QStringLiteral("SELECT %1 LIMIT %2").arg(rest, QString::number(rowCount));
    case SQLDialect::RowNum:
        return QStringLiteral("SELECT %1 AND ROWNUM <=%2").arg(rest, QString::number(rowCount));
    case SQLDialect::None:
        break;
    }
    return QStringLiteral("SELECT ") + rest;
}
