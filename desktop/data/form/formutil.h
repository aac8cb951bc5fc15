#pragma once

#include "core/base.h"
#include "desktop/data/grid/rowfilter.h"
#include "store/dbitemlist.h"

#include <QAbstractItemModel>
#include <QLine>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

#include <limits>

class QItemSelection;
class QItemSelectionModel;
class TVMemoryTable;

// What the desktop's windows do again and again with grids and their data:
// read the values of selected rows, select or delete rows, filter a grid by
// a search text over several fields, sort by a clicked column, insert a tag
// at the caret, build a row-limited SELECT. No state is kept between calls.
// The widget halves (painting the sort arrow, file dialogs, tab pages) are
// the windows' own; what they compute lives here.
//
// Rows are given as the grid's selection in selection order (see
// SelectedRows); fields are named as the grid's model names them.
class TVFormUtil : public TVBase {
public:
    // The rows of a grid's selection, in the order they were selected: the
    // first max of them (a selection of every row of a large view holds
    // millions).
    static QList<int> SelectedRows(const QItemSelectionModel &selection, int max = std::numeric_limits<int>::max());
    // Selects every row of the view, not only those the model has read so
    // far: the rest is read first, until at least maxRows rows are there.
    // The current row stays.
    static void SelectAllRows(QItemSelectionModel &selection, int maxRows = std::numeric_limits<int>::max());
    // Whole rows of a model as a selection of as few ranges as they allow:
    // one per stretch of neighbouring rows (rows outside the model left
    // out). A selection model walks its ranges whenever it is asked about
    // a cell; one range per row of thousands makes every such look slow.
    static QItemSelection RowsSelection(const QAbstractItemModel &model, QList<int> rows);

    // Appends the text of the field in each of the first max rows to list
    // (NULL values are passed over but counted); the number of rows visited,
    // or 0 when the model has no such field.
    static int GetSelectedValues(const QAbstractItemModel &model, const QList<int> &rows, QStringList &list,
                                 const QString &field, int max);
    // The same for two fields: a row adds to both lists only when neither
    // value is NULL.
    static int GetSelectedValuePairs(const QAbstractItemModel &model, const QList<int> &rows, QStringList &first,
                                     QStringList &second, const QString &firstField, const QString &secondField,
                                     int max);
    // Deletes the given rows (the selection as it was at the start).
    static void DeleteSelectedRows(TVMemoryTable &table, const QList<int> &rows);
    // Appends the field's text of every row shown; NULLs are passed over.
    static void FieldValuesToStrings(const QAbstractItemModel &model, const QString &field, QStringList &strings);

    // For each field: starts with the text, or holds it; the terms joined by
    // OR. The user's text is matched as it stands ("%" and "_" included).
    static TVRowFilter LikeFilter(const QString &text, const QStringList &fields);
    // The same as the grids have always written it:
    // F LIKE 'text%' OR F LIKE '%text%' OR ...; empty without fields.
    static QString LikeFilterText(const QString &text, const QStringList &fields);
    // Filters the table by the text over the fields; an empty text or field
    // list shows every row.
    static void FilterLike(TVMemoryTable &table, const QString &text, const QStringList &fields);
    // Filters by the text over those of the fields the table has; filtering
    // is on only when there is something to filter by.
    static void ApplySearchFilter(const QString &text, const QStringList &fields, TVMemoryTable &table);

    // The sort of a table as text: "FIELD ASC " or "FIELD DESC " per key.
    static QString SortText(const TVMemoryTable &table);
    // A column counts as sorted descending when its field name and " DESC "
    // both occur in the sort text (plain substring tests).
    static bool IsSortedDescending(const QString &sortText, const QString &field);
    // The first click on a column sorts it descending, the next ascending;
    // returns the new sort text. The clicked column's title is the one to
    // show in bold.
    static QString TitleClickSort(TVMemoryTable &table, const QString &field);
    static QString SortByColumn(TVMemoryTable &table, bool currentlyDescending, const QString &field);
    // The three lines of the sort arrow in the title of a column whose field
    // occurs in the sort text, for a cell of that column; none otherwise.
    // clientTop is the top of the grid's client area, so the arrow lands in
    // the title row whichever cell is drawn.
    static QList<QLine> SortArrowLines(const QRect &cell, int clientTop, const QString &field, const QString &sortText);

    // Inserts insert after the first caret characters of text (a selection is
    // not replaced) and moves the caret after it.
    static void InsertTextAtCaret(QString &text, int &caret, const QString &insert);

    // "SELECT TOP n rest", "SELECT rest LIMIT n", "SELECT rest AND ROWNUM <=n"
    // (rest must then hold a WHERE clause), or "SELECT rest" without a
    // known dialect.
    static QString LimitedSelect(const QString &rest, SQLDialect dialect, int rowCount);
};
