// The grids of the main window fit their columns to what they show: numbers,
// dates and codes whole while the grid has room, the widest text column
// taking what is left, and a width the user drags kept.
#include "window_journey_fixture.h"

#include "core/qt_printers.h"
#include "desktop/data/grid/model_fields.h"
#include "desktop/main/views/column_fitter.h"
#include "desktop/main/views/search_page.h"

#include <QApplication>
#include <QHeaderView>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTableView>

#include <numeric>
#include <ostream>

namespace {

// As the cases read, each column is its starting width, the width its content needs and, when a
// third number is given, a width the user dragged.
struct WidthCase {
    const char *name;
    QList<TVColumnWidthInput> columns;
    int available;
    QList<int> expected;
};

void PrintTo(const WidthCase &c, std::ostream *os) { *os << c.name; }

class ColumnWidths : public ::testing::TestWithParam<WidthCase> {};

// Long text: more than 100 pixels; it gives way down to 60.
TEST_P(ColumnWidths, FitTheGrid)
{
    EXPECT_EQ(TVColumnWidths::Fit(GetParam().columns, GetParam().available, 100, 60), GetParam().expected);
}

// RoomLeftGoesToTheWidest: content widths 80, 300 and 60 use 440 of 600, and the 160 left goes to
// the text column, giving 460. NoRoomEvenThenTheGridScrolls: 80 and 90 stay whole, the long text
// drops to its floor of 60, and the total of 230 exceeds 200. TwoLongTextsShareTheCut: the 340
// left after the 60 is split 170 each. With 0 available, each column gets its content width.
INSTANTIATE_TEST_SUITE_P(
    Rows, ColumnWidths,
    ::testing::Values(
        WidthCase{"RoomLeftGoesToTheWidest", {{50, 80}, {100, 300}, {60, 40}}, 600, {80, 460, 60}},
        WidthCase{"NarrowContentKeepsItsStartingWidth", {{120, 40}, {50, 60}}, 180, {120, 60}},
        WidthCase{"TooNarrowLongTextGivesWayNumbersStayWhole", {{50, 80}, {100, 300}, {60, 90}}, 300, {80, 130, 90}},
        WidthCase{"NoRoomEvenThenTheGridScrolls", {{50, 80}, {100, 300}, {60, 90}}, 200, {80, 60, 90}},
        WidthCase{"LongTextGivesWayBelowItsStartingWidth", {{50, 80}, {150, 300}}, 200, {80, 120}},
        WidthCase{"AStartingWidthGivesWayBeforeANumberIsCut", {{260, 60}, {100, 90}}, 200, {100, 100}},
        WidthCase{"NumbersAreNeverCutBelowWhatTheyNeed", {{260, 60}, {100, 90}}, 120, {60, 90}},
        WidthCase{"TwoLongTextsShareTheCut", {{100, 400}, {100, 300}, {50, 60}}, 400, {170, 170, 60}},
        WidthCase{"APixelTheCapLeavesGoesToTheWidest", {{0, 300}, {0, 300}}, 301, {151, 150}},
        WidthCase{"ADraggedWidthStays", {{50, 80, 40}, {100, 300}}, 600, {40, 560}},
        WidthCase{"ADraggedWidthStaysWhenTooNarrow", {{50, 80, 400}, {100, 300}}, 450, {400, 60}},
        WidthCase{"AGridNotShownYet", {{50, 80}, {100, 300}}, 0, {80, 300}}),
    [](const ::testing::TestParamInfo<WidthCase> &info) { return std::string(info.param.name); });

// Drives the real main window and checks its grids' widths against the text their cells actually
// draw.
class ColumnFitJourney : public WindowJourney {
protected:
    // The cells of a grid's column whose text does not fit its width, as
    // "text (needs n, has m)".
    static QStringList CutCells(const QTableView &grid, const QString &field)
    {
        const QAbstractItemModel *model = grid.model();
        int column = -1;
        // A column matches by the field-name header role when that is set, else by its title,
        // case-insensitively; an unknown field yields a one-entry list naming it, so the
        // comparison with an empty list fails readably.
        for (int c = 0; c < model->columnCount(); ++c) {
            const QVariant name = model->headerData(c, Qt::Horizontal, TVFieldNameRole);
            const QString title = model->headerData(c, Qt::Horizontal).toString();
            if ((name.isValid() ? name.toString() : title).compare(field, Qt::CaseInsensitive) == 0)
                column = c;
        }
        if (column < 0)
            return {QStringLiteral("no column ") + field};
        QStringList cut;
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, column);
            // Each cell is measured in its own font when the model gives one, since bold rows need
            // more width than the grid's font shows.
            const QVariant font = index.data(Qt::FontRole);
            const QFontMetrics metrics(font.isValid() ? font.value<QFont>() : grid.font());
            const QString text = index.data().toString();
            const int needs = metrics.horizontalAdvance(text);
            if (needs > grid.columnWidth(column))
                cut << QStringLiteral("%1 (needs %2, has %3)").arg(text).arg(needs).arg(grid.columnWidth(column));
        }
        return cut;
    }

    // Sums the widths of the visible columns only, for comparing with the viewport's width.
    static int Used(const QTableView &grid)
    {
        int sum = 0;
        for (int c = 0; c < grid.model()->columnCount(); ++c)
            sum += grid.isColumnHidden(c) ? 0 : grid.columnWidth(c);
        return sum;
    }

    // What the window does after a change of size or rows.
    static void Settle()
    {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }

    void Resize(const QSize &size)
    {
        m_window->resize(size);
        Settle();
    }

    void AddMessages()
    {
        // Senders of three lengths cycle over the nine rows, so the number column must fit the
        // longest of them.
        const QString senders[] = {QStringLiteral("+4366412345678901"), QStringLiteral("+4915112345678"),
                                   QStringLiteral("08123456")};
        for (int i = 0; i < 9; ++i) {
            ReceivedMessage m = Received(QStringLiteral("{IN%1}").arg(i));
            m.sender = senders[i % 3];
            m.text = QStringLiteral("Meeting moved to 14:30 in room %1; please confirm with the front desk, they "
                                    "need the final head count by noon.")
                         .arg(i);
            // Each IMSI is 23201 followed by 1234567890 + i, fifteen digits in all.
            m.imsi = QStringLiteral("23201%1").arg(1234567890 + i);
            m.stamp = QDateTime(QDate(2026, 12, 28), QTime(23, 58, 59));
            m.status = i % 2; // unread rows are bold, and wider
            AddReceived(m);
        }
    }
};

// A delegate that counts the cells a fitter measures.
class CountingDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Counts every size hint the view asks of this delegate; the test reads zero as nothing
    // measured.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        ++measured;
        return QStyledItemDelegate::sizeHint(option, index);
    }
    // Mutable because sizeHint is const.
    mutable int measured = 0;
};

// Rows that change, arrive or leave below the first rows and off screen (a
// view of a million rows counted, a refresh far down) leave the widths
// alone: measuring the first rows again for each of them keeps the window
// busy for nothing. A change among the rows it measures is fitted.
TEST(ColumnFitRows, ChangesBelowTheMeasuredRowsAndOffScreenMeasureNothing)
{
    // A thousand rows, so row 900 and below lie beyond the rows the fitter measures and off
    // screen.
    QStandardItemModel model(1000, 2);
    for (int row = 0; row < model.rowCount(); ++row) {
        model.setItem(row, 0, new QStandardItem(QStringLiteral("+49170%1").arg(row)));
        model.setItem(row, 1, new QStandardItem(QStringLiteral("text %1").arg(row)));
    }
    QTableView view;
    auto *delegate = new CountingDelegate(&view);
    view.setItemDelegate(delegate);
    view.setModel(&model);
    view.resize(600, 300);
    view.show();
    TVColumnFitter::Install(view, {});
    // Waits up to 30 seconds for the first fit after show, so the count is known to move at all.
    ASSERT_TRUE(QTest::qWaitFor([&] { return delegate->measured > 0; }, 30000)) << "fitted once shown";
    QApplication::processEvents();
    // Guards the premise: the last visible row is inside the measured rows, so the later changes
    // fall both below them and off screen.
    ASSERT_LT(view.rowAt(view.viewport()->height() - 1), TVColumnFitter::kMeasuredRows) << "the first rows on screen";

    // Reset so that only what the changes below cause is counted.
    delegate->measured = 0;
    model.item(900, 1)->setText(QStringLiteral("a much longer text than any other row holds"));
    model.insertRow(950, {new QStandardItem(QStringLiteral("+1")), new QStandardItem(QStringLiteral("new"))});
    model.removeRow(990);
    // The text change, the insert and the removal far down are given event rounds to be handled
    // before the count is read.
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    EXPECT_EQ(delegate->measured, 0);

    // Row 3 is among the measured rows, so this change must be fitted.
    model.item(3, 1)->setText(QStringLiteral("a much longer text than any other row holds"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return delegate->measured > 0; }, 30000)) << "a measured row changed";
}

// Small, middle and full-screen sizes, in that order, so each check follows a growth of the
// window.
const QSize kSizes[] = {{800, 540}, {1000, 700}, {1300, 1000}};

// At every size, both the inbox grid and the search result grid must draw dates, numbers, device
// codes and IMSIs uncut.
TEST_P(ColumnFitJourney, NumbersAndDatesShowWholeAtEveryWindowSize)
{
    AddMessages();
    OpenWindow();
    for (const QSize &size : kSizes) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
        Resize(size);
        ClickNode(TVExplorerTree::kInbox);
        Settle();
        ASSERT_EQ(Folders().RowCount(), 9);
        for (const char *field : {"SMSDATE", "MOBILENUMBER", "DEVICECODE", "IMSI"})
            EXPECT_EQ(CutCells(Folders(), QString::fromLatin1(field)), QStringList()) << field;

        ClickNode(TVExplorerTree::kSearch);
        TVSearchPage &search = Explorer().GetSearchPage();
        // Checking the first folder sets the search scope; the row count check below confirms it
        // finds the nine messages.
        search.GetFolderList()->item(0)->setCheckState(Qt::Checked);
        ClickSearch();
        Settle();
        ASSERT_EQ(Found().RowCount(), 9);
        for (const char *field : {"SMSDATE", "MOBILENUMBER", "DEVICECODE", "IMSI"})
            EXPECT_EQ(CutCells(Found(), QString::fromLatin1(field)), QStringList()) << field;
    }
}

// At full screen the grid is used to its edge: the message column takes
// what the numbers leave.
TEST_P(ColumnFitJourney, TheMessageColumnTakesTheRoomTheOthersLeave)
{
    AddMessages();
    OpenWindow();
    Resize({1300, 1000});
    ClickNode(TVExplorerTree::kInbox);
    Settle();
    TVDataGrid &grid = Folders();
    // A used width of at least the viewport's width means no empty strip is left at the right
    // edge.
    EXPECT_GE(Used(grid), grid.viewport()->width());
    const int message = grid.GetGridModel().ColumnOf(QStringLiteral("SMSMESSAGE"));
    // No column may be wider than the message column.
    for (int c = 0; c < grid.model()->columnCount(); ++c)
        EXPECT_LE(grid.columnWidth(c), grid.columnWidth(message)) << grid.GetGridModel().FieldOf(c).toStdString();
}

TEST_P(ColumnFitJourney, AColumnTheUserDraggedKeepsItsWidth)
{
    AddMessages();
    OpenWindow();
    Resize({1000, 700});
    ClickNode(TVExplorerTree::kInbox);
    Settle();
    TVDataGrid &grid = Folders();
    QHeaderView *header = grid.horizontalHeader();
    const int column = grid.GetGridModel().ColumnOf(QStringLiteral("MOBILENUMBER"));
    const int before = header->sectionSize(column);
    // The user drags the column's right edge 70 pixels further.
    const int edge = header->sectionViewportPosition(column) + before - 1;
    const int y = header->height() / 2;
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, QPoint(edge, y));
    // Six moves of 10 pixels with the left button held, sent straight to the header's viewport,
    // reach edge + 70.
    for (int x = edge + 10; x <= edge + 70; x += 10) {
        QMouseEvent move(QEvent::MouseMove, QPointF(x, y), header->viewport()->mapToGlobal(QPointF(x, y)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(header->viewport(), &move);
    }
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, QPoint(edge + 70, y));
    Settle();
    const int dragged = header->sectionSize(column);
    // The drag must have taken exactly, or the checks below would prove nothing.
    ASSERT_EQ(dragged, before + 70);

    // Neither another size of the window nor new rows undo it.
    Resize({1300, 1000});
    EXPECT_EQ(header->sectionSize(column), dragged);
    ReceivedMessage more = Received(QStringLiteral("{LATE}"));
    more.sender = QStringLiteral("+1");
    AddReceived(more);
    // The new row arrives through a list refresh and the message lists' timer tick, as it would in
    // use.
    m_window->RequestListRefresh(0);
    TickMessageLists();
    Settle();
    EXPECT_EQ(header->sectionSize(column), dragged);
    EXPECT_GE(Used(grid), grid.viewport()->width()) << "the others still fill the grid";
}

QUELVO_DATABASE_SUITE(ColumnFitJourney);

} // namespace
