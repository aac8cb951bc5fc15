/*
 * TVColumnWidths::Fit is pure arithmetic: each column gets a wanted and a least width, and a
 * binary search finds the largest common cap at which the total fits. TVColumnFitter ties that to
 * a table view. Model signals, scrolling and viewport resizes all call Schedule, which merges them
 * into one deferred Fit. Mouse events on the header viewport mark user drags, so that only the
 * user's resizes are stored as user widths, keyed by field name or title. Fit reads the shown
 * columns in visual order, measures them, passes the viewport width and two bold-digit thresholds
 * to TVColumnWidths::Fit, and applies the widths it returns.
 */
#include "desktop/main/views/column_fitter.h"

#include "desktop/data/grid/model_fields.h"

#include <QAbstractItemDelegate>
#include <QEvent>
#include <QHeaderView>
#include <QFontMetrics>
#include <QScrollBar>
#include <QStyle>
#include <QSet>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTimer>

#include <algorithm>
#include <limits>
#include <numeric>

QList<int> TVColumnWidths::Fit(const QList<TVColumnWidthInput> &columns, int available, int longText,
                               int shortestText)
{
    const qsizetype count = columns.size();
    QList<int> wanted(count);
    QList<int> least(count);
    for (qsizetype i = 0; i < count; ++i) {
        const TVColumnWidthInput &column = columns.at(i);
        // A dragged width is both wanted and least, so this column neither grows nor shrinks.
        if (column.user >= 0) {
            wanted[i] = least[i] = column.user;
            continue;
        }
        // For example, start 80 and needed 120 give wanted 120.
        wanted[i] = std::max(column.start, column.needed);
        // Short contents (numbers, dates, codes) are never cut, though their
        // column may give up its starting width.
        least[i] = column.needed > longText ? std::min(column.needed, shortestText) : column.needed;
    }
    const int total = std::accumulate(wanted.cbegin(), wanted.cend(), 0);
    // With no positive width to fill, the wanted widths are returned as they are.
    if (available <= 0)
        return wanted;
    // Spare room goes to the non-dragged column with the largest needed width, and ties keep the
    // first one. For example, wanted 100, 150 and 60 in 400 pixels gives 90 extra to that column.
    // When every column is dragged, widest stays -1 and the spare room is left empty.
    if (total <= available) {
        qsizetype widest = -1;
        for (qsizetype i = 0; i < count; ++i) {
            if (columns.at(i).user < 0 && (widest < 0 || columns.at(i).needed > columns.at(widest).needed))
                widest = i;
        }
        if (widest >= 0)
            wanted[widest] += available - total;
        return wanted;
    }

    // The widest columns are cut down to a common cap, as far as their
    // least width allows: the largest cap at which everything fits.
    const auto widthAt = [&](qsizetype i, int cap) { return std::max(least.at(i), std::min(wanted.at(i), cap)); };
    // The total never drops as the cap grows, which is what lets the binary search below work.
    const auto totalAt = [&](int cap) {
        int sum = 0;
        for (qsizetype i = 0; i < count; ++i)
            sum += widthAt(i, cap);
        return sum;
    };
    int low = 0;
    int high = *std::max_element(wanted.cbegin(), wanted.cend());
    // If even cap 0, with every column at its least width, overflows, low stays 0. Each column
    // then gets its least width and the total exceeds available, so the grid scrolls.
    if (totalAt(low) <= available) {
        while (low < high) {
            // The middle is rounded up so that setting low = middle always makes progress. For
            // example, with wanted 300/200/80, least 150/150/80 and 450 available, cap 185 totals
            // 450 and cap 186 totals 452, so low ends at 185.
            const int middle = low + (high - low + 1) / 2;
            if (totalAt(middle) <= available)
                low = middle;
            else
                high = middle - 1;
        }
    }
    QList<int> widths(count);
    for (qsizetype i = 0; i < count; ++i)
        widths[i] = widthAt(i, low);
    // What the whole-pixel cap leaves over goes to the widest cut column.
    int left = available - std::accumulate(widths.cbegin(), widths.cend(), 0);
    // The leftover goes, in input order, to the first column sitting at the cap that is still
    // below its wanted width. With 451 pixels in the example above, 1 is left and the first column
    // becomes 186.
    for (qsizetype i = 0; i < count && left > 0; ++i) {
        const int more = std::min(left, wanted.at(i) - widths.at(i));
        if (more > 0 && widths.at(i) == low) {
            widths[i] += more;
            left -= more;
        }
    }
    return widths;
}

// The fitter is a child of the view, so it is destroyed with the view.
TVColumnFitter::TVColumnFitter(QTableView &view, ColumnSet columns)
    : QObject(&view)
    , m_view(view)
    , m_headerViewport(view.horizontalHeader()->viewport())
    , m_viewport(view.viewport())
    , m_columns(std::move(columns))
{
    setObjectName(QStringLiteral("ColumnFitter"));
    QHeaderView *header = view.horizontalHeader();
    // The fitter gives the rest to the widest column, not to the last one.
    header->setStretchLastSection(false);
    // The header viewport is watched for mouse presses to detect drags; the view's viewport is
    // watched for resizes.
    header->viewport()->installEventFilter(this);
    view.viewport()->installEventFilter(this);
    // This fires for every section resize, including the fitter's own and layout changes, so
    // SectionResized filters them.
    connect(header, &QHeaderView::sectionResized, this, &TVColumnFitter::SectionResized);
    // Scrolling brings other rows on screen, and NeededWidthOf measures those rows.
    connect(view.verticalScrollBar(), &QScrollBar::valueChanged, this, &TVColumnFitter::Schedule);
    if (QAbstractItemModel *model = view.model()) {
        // Whatever the columns did, the widths are looked at again; whatever
        // the rows did, when it changes rows the fitter measures.
        connect(model, &QAbstractItemModel::modelReset, this, &TVColumnFitter::Schedule);
        connect(model, &QAbstractItemModel::layoutChanged, this, &TVColumnFitter::Schedule);
        for (auto signal : {&QAbstractItemModel::columnsInserted, &QAbstractItemModel::columnsRemoved})
            connect(model, signal, this, &TVColumnFitter::Schedule);
        for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved}) {
            // Insertions and removals pass INT_MAX as last, since every row below them shifts.
            connect(model, signal, this, [this](const QModelIndex &, int first, int) {
                if (MeasuresRows(first, std::numeric_limits<int>::max()))
                    Schedule();
            });
        }
        connect(model, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex &from, const QModelIndex &to) {
            if (MeasuresRows(from.row(), to.row()))
                Schedule();
        });
        connect(model, &QAbstractItemModel::headerDataChanged, this, &TVColumnFitter::Schedule);
    }
    // The first fit is also deferred, so the view and its model can settle first.
    Schedule();
}

TVColumnFitter *TVColumnFitter::Install(QTableView &view, ColumnSet columns)
{
    return new TVColumnFitter(view, std::move(columns));
}

// Any number of calls within one event-loop pass lead to a single Fit; Fit clears m_scheduled when
// it starts.
void TVColumnFitter::Schedule()
{
    if (m_scheduled)
        return;
    m_scheduled = true;
    QTimer::singleShot(0, this, &TVColumnFitter::Fit);
}

bool TVColumnFitter::eventFilter(QObject *watched, QEvent *event)
{
    // A press or double-click starts a drag that lasts until the release.
    if (watched == m_headerViewport) {
        // Widths change under the mouse only while the user drags an edge
        // (or double-clicks it).
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
            m_dragging = true;
        else if (event->type() == QEvent::MouseButtonRelease)
            m_dragging = false;
    } else if (watched == m_viewport && event->type() == QEvent::Resize) {
        Schedule();
    }
    // Events are only observed, never consumed.
    return QObject::eventFilter(watched, event);
}

void TVColumnFitter::SectionResized(int logical, int, int newSize)
{
    // m_fitting skips the fitter's own resizeSection calls, and m_dragging skips resizes that no
    // mouse drag caused.
    if (m_fitting || !m_dragging)
        return;
    // The width is stored under the field key, so it follows the field when columns are reordered.
    m_userWidths.insert(KeyOf(logical), newSize);
    Schedule();
}

bool TVColumnFitter::MeasuresRows(int first, int last) const
{
    // The first kMeasuredRows rows are always measured.
    if (first < kMeasuredRows)
        return true;
    // The rows on screen; below the last row every row may come into view.
    const int top = m_view.rowAt(0);
    const int bottom = m_view.rowAt(m_view.viewport()->height() - 1);
    // rowAt returns -1 as bottom when the rows end above the viewport's bottom edge. For example,
    // with top 500 and bottom 530, rows 600 onward fail because 600 > 530.
    return last >= top && (bottom < 0 || first <= bottom);
}

QString TVColumnFitter::KeyOf(int logical) const
{
    const QAbstractItemModel *model = m_view.model();
    if (!model)
        return QString();
    const QString field = model->headerData(logical, Qt::Horizontal, TVFieldNameRole).toString();
    // Field names are upper-cased so that keys match regardless of case; a column without a field
    // name is keyed by its title, and every key is empty when there is no model.
    return field.isEmpty() ? model->headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString() : field.toUpper();
}

int TVColumnFitter::StartWidthOf(int logical, const TVGridColumns &columns) const
{
    const QAbstractItemModel *model = m_view.model();
    const QString field = model->headerData(logical, Qt::Horizontal, TVFieldNameRole).toString();
    const QString title = model->headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString();
    // The first matching entry wins; with no match, the header's default section size is used.
    for (const TVGridColumn &column : columns) {
        if (field.isEmpty() ? column.title == title : column.fieldName.compare(field, Qt::CaseInsensitive) == 0)
            return column.width;
    }
    // The header's size hint is the starting point, so the title always fits.
    return m_view.horizontalHeader()->defaultSectionSize();
}

int TVColumnFitter::NeededWidthOf(int logical) const
{
    const QAbstractItemModel *model = m_view.model();
    int needed = m_view.horizontalHeader()->sectionSizeHint(logical);
    QList<int> rows;
    const int rowCount = model->rowCount();
    for (int row = 0; row < std::min(rowCount, kMeasuredRows); ++row)
        rows << row;
    // The rows on screen, wherever the grid is scrolled to.
    const int top = m_view.rowAt(0);
    // On-screen rows are added only past the first 200, so no row is measured twice. On an empty
    // model rowAt gives -1 and this block is skipped.
    if (top >= kMeasuredRows) {
        const int bottom = m_view.rowAt(m_view.viewport()->height() - 1);
        for (int row = top; row <= (bottom < 0 ? rowCount - 1 : bottom); ++row)
            rows << row;
    }
    QStyleOptionViewItem option;
    option.initFrom(&m_view);
    option.widget = &m_view;
    option.font = m_view.font();
    option.fontMetrics = m_view.fontMetrics();
    option.state &= ~QStyle::State_HasFocus;
    // The grid line beside every cell.
    const int line = m_view.showGrid() ? 1 : 0;
    for (const int row : rows) {
        const QModelIndex index = model->index(row, logical);
        // A cell with no delegate adds nothing.
        if (QAbstractItemDelegate *delegate = m_view.itemDelegateForIndex(index))
            needed = std::max(needed, delegate->sizeHint(option, index).width() + line);
    }
    return needed;
}

void TVColumnFitter::Fit()
{
    // The flag is cleared first, so a change during this Fit schedules another.
    m_scheduled = false;
    const QAbstractItemModel *model = m_view.model();
    QHeaderView *header = m_view.horizontalHeader();
    // Nothing is done without a model or with no columns.
    if (!model || header->count() == 0)
        return;
    // The column set is read on each fit, so its current starting widths apply.
    const TVGridColumns columns = m_columns ? m_columns() : TVGridColumns();
    QList<int> shown;
    QList<TVColumnWidthInput> inputs;
    QSet<QString> keys;
    // Columns are walked in visual order and hidden ones are skipped, so inputs, shown and the
    // returned widths line up index by index.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (header->isSectionHidden(logical))
            continue;
        const QString key = KeyOf(logical);
        keys.insert(key);
        shown << logical;
        inputs << TVColumnWidthInput{StartWidthOf(logical, columns), NeededWidthOf(logical), UserWidth(key)};
    }
    // A dragged width lasts while its column is shown.
    for (auto it = m_userWidths.begin(); it != m_userWidths.end();)
        it = keys.contains(it.key()) ? std::next(it) : m_userWidths.erase(it);
    // Wider than a number could be (in bold, as unread rows are), with the
    // margins of a cell.
    QFont bold = m_view.font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    // The margin is the focus-frame margin on both sides plus 2 pixels.
    const int margins = m_view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &m_view) * 2 + 2;
    // For example, with a bold '0' of 8 pixels and margins of 8, longText is 24*8+8 = 200 and
    // shortestText is 16*8+8 = 136.
    const QList<int> widths =
        TVColumnWidths::Fit(inputs, m_view.viewport()->width(),
                            metrics.horizontalAdvance(QString(kLongTextCharacters, u'0')) + margins,
                            metrics.horizontalAdvance(QString(kShortestTextCharacters, u'0')) + margins);
    // Set around the resizes so that SectionResized ignores them.
    m_fitting = true;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        // Only sections whose width differs are resized.
        if (header->sectionSize(shown.at(i)) != widths.at(i))
            header->resizeSection(shown.at(i), widths.at(i));
    }
    m_fitting = false;
}
