#pragma once

#include "store/dbitemlist.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class QTableView;

// The arithmetic of fitting a grid's columns into its width, free of
// widgets. Each column comes with the width its column set starts it at, the
// width its title and cells need, and a width the user dragged it to (or
// none). Where there is room every column gets its starting width or what it
// needs, whichever is more, and the widest column takes whatever is left
// over. Where there is not, the widest columns give way first, down to a
// common width: a column of numbers, dates or codes down to what it needs
// and never less, one of long text (needing more than longText) down to
// shortestText, so that the numbers beside it stay in sight. Past that the
// grid scrolls sideways instead of cutting a number. A width the user
// dragged is kept as it is.
struct TVColumnWidthInput {
    int start = 0;
    int needed = 0;
    int user = -1; // -1: not dragged by the user
};

class TVColumnWidths {
public:
    static QList<int> Fit(const QList<TVColumnWidthInput> &columns, int available, int longText,
                          int shortestText);
};

// Sizes the columns of a grid to what they show (TVColumnWidths) whenever
// its rows, its columns or its size change, and keeps a width the user gives
// a column by dragging its edge (for as long as the grid shows a column of
// that field). The column set gives each column its starting width; a
// column is matched to its entry by the field name its header carries
// (TVFieldNameRole) or else by its title. The grid's own layout of the
// columns (order, set widths) stays where it is; this only changes widths,
// shortly after the change that asked for it (Fit does it at once).
// Main thread only.
class TVColumnFitter : public QObject {
    Q_OBJECT
public:
    using ColumnSet = std::function<TVGridColumns()>;

    // Fits the view's columns from now on; the fitter is a child of the view.
    static TVColumnFitter *Install(QTableView &view, ColumnSet columns);

    // Sizes the columns now.
    void Fit();
    // The width the user dragged the column of that field (or title) to; -1
    // when none.
    int UserWidth(const QString &key) const { return m_userWidths.value(key, -1); }

    // Rows measured beyond those on screen: the first rows of the grid.
    static constexpr int kMeasuredRows = 200;
    // A column needing more room than this many digits in bold is long text
    // (a phone number has at most 21 characters, a date and time 20); long
    // text gives way down to the room of the shorter count.
    static constexpr int kLongTextCharacters = 24;
    static constexpr int kShortestTextCharacters = 16;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TVColumnFitter(QTableView &view, ColumnSet columns);

    void Schedule();
    // Whether a change of rows first..last touches rows Fit measures (the
    // first rows, those on screen); an insertion or a removal is given
    // with last at the end, as it moves every row below it.
    bool MeasuresRows(int first, int last) const;
    void SectionResized(int logical, int oldSize, int newSize);
    QString KeyOf(int logical) const;
    int StartWidthOf(int logical, const TVGridColumns &columns) const;
    int NeededWidthOf(int logical) const;

    QTableView &m_view;
    // Compared with, never called: events still arrive while the view dies.
    const QObject *m_headerViewport;
    const QObject *m_viewport;
    ColumnSet m_columns;
    QHash<QString, int> m_userWidths;
    bool m_fitting = false;
    bool m_dragging = false;
    bool m_scheduled = false;
};
