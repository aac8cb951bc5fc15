// The message grids over views longer than the rows their model holds: the
// window of rows follows the grid as it scrolls, a refresh reads only that
// window, Ctrl+End and Ctrl+Home reach the view's ends at once, and the
// selection stays with its rows.

#include "window_journey_fixture.h"

#include "core/messages/folder_codes.h"
#include "desktop/main/views/search_page.h"
#include "store/db/db_transaction.h"

#include <QHeaderView>
#include <QListWidget>
#include <QPushButton>
#include <QItemSelectionModel>
#include <QScrollBar>

namespace {

using TVFolderCodes::MaskOf;

constexpr int kPage = 50;
constexpr int kWindow = 200;

// Every model row a model's signals touched, by kind.
struct TouchedRows {
    explicit TouchedRows(QAbstractItemModel &model)
    {
        m_connections << QObject::connect(&model, &QAbstractItemModel::rowsInserted,
                                          [this](const QModelIndex &, int first, int) { inserted << first; })
                      << QObject::connect(&model, &QAbstractItemModel::rowsRemoved,
                                          [this](const QModelIndex &, int first, int) { removed << first; })
                      << QObject::connect(&model, &QAbstractItemModel::dataChanged,
                                          [this](const QModelIndex &from, const QModelIndex &to) {
                                              changedFirst = std::min(changedFirst, from.row());
                                              changedLast = std::max(changedLast, to.row());
                                          });
    }
    TouchedRows(const TouchedRows &) = delete;
    TouchedRows &operator=(const TouchedRows &) = delete;
    ~TouchedRows()
    {
        for (const QMetaObject::Connection &connection : m_connections)
            QObject::disconnect(connection);
    }
    QList<QMetaObject::Connection> m_connections;
    QList<int> inserted;
    QList<int> removed;
    int changedFirst = std::numeric_limits<int>::max();
    int changedLast = -1;
};

class GridWindowJourney : public WindowJourney {
protected:
    static QString Id(int i) { return QStringLiteral("{M%1}").arg(i, 4, 10, QLatin1Char('0')); }

    // count received messages, {M0000} newest, a minute apart; every
    // seventh without a sender, the others from a few numbers.
    void AddInbox(int count, int folder = fcInbox, int from = 0)
    {
        TVDBTransaction batch(Db());
        for (int i = from; i < from + count; ++i) {
            ReceivedMessage m = Received(Id(i), folder);
            m.stamp = QDateTime(QDate(2026, 3, 1), QTime(12, 0)).addSecs(-60 * i);
            m.sender = QStringLiteral("+49170%1").arg(i % 13);
            m.text = QStringLiteral("text of %1").arg(i);
            AddReceived(m);
            if (i % 7 == 3)
                Exec(QStringLiteral("UPDATE INBOX SET ANUMBER=NULL WHERE INBOXID=?"), {Id(i)});
        }
        ASSERT_TRUE(batch.Commit()) << batch.GetError().text.toStdString();
    }

    // The window shown, its message views reading kPage rows at a time and
    // holding at most kWindow; counted as they open, or (for what happens
    // before a view is counted) not.
    void OpenSmallWindows(bool countWhenOpened = true)
    {
        MakeWindowWithoutEngine();
        for (TVDBItemList_DisplaySMSInbox *view :
             std::initializer_list<TVDBItemList_DisplaySMSInbox *>{&Views().Folders(), &Views().Search()}) {
            view->SetCacheSize(kPage);
            view->SetWindowRows(kWindow);
        }
        Folders().SetCountsWhenOpened(countWhenOpened);
        Found().SetCountsWhenOpened(countWhenOpened);
        ShowAndConnectWindow();
    }

    // How many rows a grid's selection covers, and in how many ranges.
    static int SelectedRowsCovered(TVDataGrid &grid)
    {
        int rows = 0;
        for (const QItemSelectionRange &range : grid.selectionModel()->selection())
            rows += range.height();
        return rows;
    }
    static qsizetype SelectionRanges(TVDataGrid &grid) { return grid.selectionModel()->selection().size(); }

    // Every SMSID of a view read whole on the test connection, in its order.
    QStringList WholeView(FolderMask mask, const QString &order = {})
    {
        TVDBItemList_DisplaySMSInbox view;
        view.SetConnection(Db());
        view.DetectSQLDialect();
        view.SetIndexFieldNames(order);
        view.SetWindowRows(1000000);
        EXPECT_TRUE(view.OpenFolders(mask, view.GetSQLDialect()) && view.OpenBrowse())
            << view.GetLastError().text.toStdString();
        FetchAll(*view.GetViewModel());
        return Column(*view.GetViewModel(), QStringLiteral("SMSID"));
    }

    static TVMessageViewModel &ModelOf(TVDataGrid &grid)
    {
        return *qobject_cast<TVMessageViewModel *>(grid.GetSourceModel());
    }

    static int TopRow(TVDataGrid &grid) { return grid.rowAt(0); }
    static int BottomRow(TVDataGrid &grid)
    {
        const int row = grid.rowAt(grid.viewport()->height() - 1);
        return row < 0 ? grid.RowCount() - 1 : row;
    }

    // Drags the scroll bar down until the top row is at least row, as far
    // as the rows read or counted so far let it each time, and waits for
    // the rows shown there (a counted view reads them after the drag).
    static void ScrollDownTo(TVDataGrid &grid, int row)
    {
        for (int tries = 0; tries < 1000 && TopRow(grid) < row; ++tries) {
            QScrollBar *bar = grid.verticalScrollBar();
            bar->setValue(std::min(bar->maximum(), row));
            QCoreApplication::processEvents();
            ASSERT_LE(ModelOf(grid).HeldCount(), kWindow) << "at top row " << TopRow(grid);
        }
        ASSERT_GE(TopRow(grid), row);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return ModelOf(grid).IsHeld(TopRow(grid)) && ModelOf(grid).IsHeld(BottomRow(grid)); }, 30000))
            << "the rows shown from " << TopRow(grid) << " were read";
    }

    // The keys of the rows the grid shows, once they were read.
    static QStringList ShownKeys(TVDataGrid &grid)
    {
        const int first = TopRow(grid);
        const int last = BottomRow(grid);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return ModelOf(grid).IsHeld(first) && ModelOf(grid).IsHeld(last); }, 10000))
            << "rows " << first << " to " << last << " were read";
        QStringList keys;
        for (int row = first; row <= last; ++row)
            keys << grid.Value(row, QStringLiteral("SMSID")).toString();
        return keys;
    }

    static QString CurrentKey(TVDataGrid &grid)
    {
        return grid.CurrentRow() < 0 ? QString() : grid.Value(grid.CurrentRow(), QStringLiteral("SMSID")).toString();
    }

    static void Press(TVDataGrid &grid, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier)
    {
        grid.setFocus();
        QTest::keyClick(&grid, key, modifiers);
    }
};

// Scrolled far down, the heartbeat's refresh compares and reads only the
// rows the model holds: messages that arrive at the top or leave far above
// change nothing in the grid, which stays where it is with its selection,
// while a change in the rows shown does show. Back at the top the new
// messages are there, and scrolled down again the selection is still on
// the message it was on, one row further down.
TEST_P(GridWindowJourney, RefreshScrolledFarDownReadsOnlyTheWindowAndKeepsTheSelection)
{
    AddInbox(3000);
    OpenSmallWindows();
    TVDataGrid &grid = Folders();
    TVMessageViewModel &model = ModelOf(grid);
    ScrollDownTo(grid, 2000);
    const int row = TopRow(grid) + 3;
    const QString key = Id(row);
    ClickRow(grid, QStringLiteral("SMSID"), key);
    ASSERT_EQ(grid.SelectedValues(QStringLiteral("SMSID"), 10), QStringList{key});
    const int heldFirst = model.HeldFirst();
    const int heldEnd = heldFirst + model.HeldCount();
    ASSERT_GT(heldFirst, 1000) << "the rows above were let go";

    for (const char *id : {"{NEW1}", "{NEW2}"}) {
        ReceivedMessage m = Received(QString::fromLatin1(id));
        m.stamp = QDateTime(QDate(2026, 3, 2), QTime(8, id[4] - '0'));
        AddReceived(m);
    }
    Exec(QStringLiteral("UPDATE INBOX SET SMSTYPE=4 WHERE INBOXID=?"), {Id(5)});
    Exec(QStringLiteral("UPDATE INBOX SET SMSMESSAGE='changed' WHERE INBOXID=?"), {Id(row + 1)});
    {
        const TouchedRows touched(model);
        m_window->RequestListRefresh(0);
        TickMessageLists();
        EXPECT_TRUE(touched.inserted.isEmpty()) << "nothing above the window was read";
        EXPECT_TRUE(touched.removed.isEmpty());
        EXPECT_GE(touched.changedFirst, heldFirst);
        EXPECT_LT(touched.changedLast, heldEnd);
    }
    EXPECT_EQ(grid.Value(row + 1, QStringLiteral("SMSMESSAGE")).toString(), QStringLiteral("changed"));
    EXPECT_EQ(grid.SelectedValues(QStringLiteral("SMSID"), 10), QStringList{key});
    EXPECT_EQ(CurrentKey(grid), key);
    EXPECT_EQ(TopRow(grid), row - 3) << "the grid did not move";
    EXPECT_LE(model.HeldCount(), kWindow);

    Press(grid, Qt::Key_Home);
    EXPECT_EQ(ShownKeys(grid).mid(0, 3), (QStringList{QStringLiteral("{NEW2}"), QStringLiteral("{NEW1}"), Id(0)}));

    // Dragged back down: two came in above, one left.
    grid.verticalScrollBar()->setValue(row - 3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.IsHeld(row + 1); }, 20000));
    EXPECT_EQ(grid.SelectedValues(QStringLiteral("SMSID"), 10), QStringList{key});
    EXPECT_EQ(grid.Value(row + 1, QStringLiteral("SMSID")).toString(), key);
    EXPECT_LE(model.HeldCount(), kWindow);
}

struct EndsCase {
    const char *name;
    int node;                 // the explorer node of the view
    const char *sortedBy;     // a column title clicked first, or none
    bool search;              // the search grid over the inbox
    FolderMask mask;          // what the view shows
    const char *order;        // its order, as the grid's title click sets it
};

// One Ctrl+End shows the view's last row (current, on screen), however far
// it is; Ctrl+Home the first; the model never holds more than its window.
TEST_P(GridWindowJourney, CtrlEndShowsTheLastRowInOneStepAndCtrlHomeTheFirst)
{
    const EndsCase cases[] = {
        {"InboxNewestFirst", TVExplorerTree::kInbox, nullptr, false, MaskOf({fcInbox}), ""},
        {"InboxByNumberEmptyNumbersLast", TVExplorerTree::kInbox, "MOBILENUMBER", false, MaskOf({fcInbox}),
         "MOBILENUMBER DESC"},
        {"TrashOfReceivedAndSentMessages", TVExplorerTree::kTrash, nullptr, false,
         MaskOf({fcDeletedInbox, fcDeletedOutbox, fcDeletedStatusReport}), ""},
        {"SearchOfTheInbox", TVExplorerTree::kSearch, nullptr, true, MaskOf({fcInbox}), ""},
    };
    AddInbox(1200);
    AddInbox(300, fcDeletedInbox, 5000);
    for (int i = 0; i < 200; ++i) {
        QueuedMessage m = Msg(QStringLiteral("{O%1}").arg(i, 4, 10, QLatin1Char('0')));
        m.folder = fcDeletedOutbox;
        m.created = QDateTime(QDate(2026, 2, 27), QTime(12, 0)).addSecs(-97 * i);
        AddMessage(m);
    }
    for (const EndsCase &c : cases) {
        SCOPED_TRACE(c.name);
        m_window.reset();
        OpenSmallWindows(false);
        ClickNode(c.node);
        TVDataGrid &grid = c.search ? Found() : Folders();
        if (c.search) {
            Explorer().GetSearchPage().GetFolderList()->item(fcInbox)->setCheckState(Qt::Checked);
            QTest::mouseClick(Explorer().GetSearchPage().GetSearchButton(), Qt::LeftButton);
        }
        if (c.sortedBy) {
            const int column = grid.GetGridModel().ColumnOf(QString::fromLatin1(c.sortedBy));
            ASSERT_GE(column, 0);
            QHeaderView *header = grid.horizontalHeader();
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                              QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
        }
        const QStringList whole = WholeView(c.mask, QString::fromLatin1(c.order));
        ASSERT_GT(whole.size(), 2 * kWindow);
        ASSERT_TRUE(QTest::qWaitFor([&] { return grid.RowCount() > 0; }, 20000));
        ASSERT_LT(grid.RowCount(), whole.size()) << "the grid reads a page at a time";

        Press(grid, Qt::Key_End);
        ASSERT_TRUE(QTest::qWaitFor([&] { return CurrentKey(grid) == whole.last(); }, 20000))
            << "current: " << CurrentKey(grid).toStdString() << " row " << grid.CurrentRow();
        EXPECT_EQ(grid.RowCount(), whole.size());
        EXPECT_EQ(grid.CurrentRow(), whole.size() - 1);
        EXPECT_EQ(BottomRow(grid), whole.size() - 1) << "the last row is on screen";
        const QStringList shown = ShownKeys(grid);
        EXPECT_EQ(shown, whole.mid(TopRow(grid), shown.size()));
        EXPECT_LE(ModelOf(grid).HeldCount(), kWindow);

        Press(grid, Qt::Key_Home);
        ASSERT_TRUE(QTest::qWaitFor([&] { return CurrentKey(grid) == whole.first(); }, 20000));
        EXPECT_EQ(TopRow(grid), 0);
        EXPECT_EQ(ShownKeys(grid), whole.mid(0, BottomRow(grid) + 1));
        EXPECT_LE(ModelOf(grid).HeldCount(), kWindow);
    }
}

// Wherever the grid goes - a page down at a time, back up, dragged to the
// middle, to the end and back - it shows the view's rows in their places
// and its model holds no more than its window.
TEST_P(GridWindowJourney, TheModelHoldsNoMoreThanItsWindowWhereverTheGridGoes)
{
    AddInbox(1500);
    OpenSmallWindows();
    TVDataGrid &grid = Folders();
    TVMessageViewModel &model = ModelOf(grid);
    const QStringList whole = WholeView(MaskOf({fcInbox}));
    int maxHeld = 0;
    const auto shownInPlace = [&](const char *where) {
        SCOPED_TRACE(where);
        const QStringList shown = ShownKeys(grid);
        EXPECT_EQ(shown, whole.mid(TopRow(grid), shown.size()));
        maxHeld = std::max(maxHeld, model.HeldCount());
    };
    for (int i = 0; i < 30; ++i) {
        Press(grid, Qt::Key_PageDown, Qt::NoModifier);
        QCoreApplication::processEvents();
        maxHeld = std::max(maxHeld, model.HeldCount());
    }
    shownInPlace("thirty pages down");
    ASSERT_GT(TopRow(grid), 2 * kWindow);
    for (int i = 0; i < 20; ++i) {
        Press(grid, Qt::Key_PageUp, Qt::NoModifier);
        QCoreApplication::processEvents();
        maxHeld = std::max(maxHeld, model.HeldCount());
    }
    shownInPlace("twenty pages back up");
    Press(grid, Qt::Key_End);
    ASSERT_TRUE(QTest::qWaitFor([&] { return CurrentKey(grid) == whole.last(); }, 20000));
    shownInPlace("at the end");
    grid.verticalScrollBar()->setValue(700);
    shownInPlace("dragged to the middle");
    Press(grid, Qt::Key_Home);
    shownInPlace("at the start");
    EXPECT_LE(maxHeld, kWindow);
}

// A view is counted aside as it opens: the scroll bar covers every row of
// it, and its thumb dragged to the middle shows the rows of the middle, to
// the bottom the last ones, read there at once; the model holds no more
// than its window. The same for a search, counted by the search itself.
TEST_P(GridWindowJourney, DraggedToTheMiddleTheGridShowsTheMiddleOfTheView)
{
    AddInbox(3000);
    OpenSmallWindows();
    const QStringList whole = WholeView(MaskOf({fcInbox}));
    for (const bool search : {false, true}) {
        SCOPED_TRACE(search ? "search" : "inbox");
        if (search) {
            ClickNode(TVExplorerTree::kSearch);
            Explorer().GetSearchPage().GetFolderList()->item(fcInbox)->setCheckState(Qt::Checked);
            QTest::mouseClick(Explorer().GetSearchPage().GetSearchButton(), Qt::LeftButton);
        }
        TVDataGrid &grid = search ? Found() : Folders();
        ASSERT_TRUE(QTest::qWaitFor([&] { return grid.RowCount() == whole.size(); }, 30000))
            << "the view was counted as it opened: " << grid.RowCount() << " rows of " << whole.size();
        // The scroll bar takes the new row count when the grid lays itself
        // out again, a turn of the event loop after the count came in.
        QScrollBar *bar = grid.verticalScrollBar();
        ASSERT_TRUE(QTest::qWaitFor([&] { return bar->maximum() > whole.size() / 2; }, 30000))
            << "the scroll bar covers the counted rows: " << bar->maximum();
        bar->setValue(bar->maximum() / 2);
        const int middle = TopRow(grid);
        EXPECT_GT(middle, whole.size() * 2 / 5);
        EXPECT_LT(middle, whole.size() * 3 / 5);
        const QStringList shown = ShownKeys(grid);
        EXPECT_EQ(shown, whole.mid(middle, shown.size()));
        EXPECT_LE(ModelOf(grid).HeldCount(), kWindow);

        bar->setValue(bar->maximum());
        ASSERT_EQ(BottomRow(grid), whole.size() - 1);
        const int top = TopRow(grid);
        const QStringList last = ShownKeys(grid);
        EXPECT_EQ(TopRow(grid), top) << "the grid stays where it was dragged";
        EXPECT_EQ(last, whole.mid(top, last.size()));
        EXPECT_EQ(last.last(), whole.last());
        EXPECT_LE(ModelOf(grid).HeldCount(), kWindow);
    }
}

// Select All over a view of many rows is one range of the selection, and
// the column titles keep out of it: a header given the rows' selection
// looks at every selected row of every column it paints, at each paint.
TEST_P(GridWindowJourney, SelectAllIsOneRangeTheColumnTitlesNeverLookAt)
{
    AddInbox(1500);
    OpenSmallWindows();
    TVDataGrid &grid = Folders();
    Press(grid, Qt::Key_A);
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid.RowCount() == 1500 && SelectedRowsCovered(grid) == 1500; }, 30000))
        << SelectedRowsCovered(grid);
    EXPECT_EQ(SelectionRanges(grid), 1);
    for (QHeaderView *header : {grid.horizontalHeader(), grid.verticalHeader()}) {
        ASSERT_NE(header->selectionModel(), nullptr);
        EXPECT_FALSE(header->selectionModel()->hasSelection());
    }
}

// With every row selected, a window that comes back to rows that moved
// meanwhile (messages arrived above them, one left) keeps the selection on
// its rows in a few ranges: one range per moved row would leave thousands,
// which every painted cell walks through, more at each heartbeat.
TEST_P(GridWindowJourney, SelectAllStaysInAFewRangesWhenTheWindowComesBackToRowsThatMoved)
{
    AddInbox(3000);
    OpenSmallWindows();
    TVDataGrid &grid = Folders();
    TVMessageViewModel &model = ModelOf(grid);
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid.RowCount() == 3000; }, 30000));
    // The scroll bar takes the count when the grid lays itself out again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid.verticalScrollBar()->maximum() > 2000; }, 30000));
    grid.verticalScrollBar()->setValue(2000);
    const int top = TopRow(grid);
    ASSERT_EQ(top, 2000);
    const QStringList before = ShownKeys(grid);
    Press(grid, Qt::Key_A);
    ASSERT_TRUE(QTest::qWaitFor([&] { return SelectedRowsCovered(grid) == 3000; }, 30000));

    for (const char *id : {"{NEW1}", "{NEW2}"}) {
        ReceivedMessage m = Received(QString::fromLatin1(id));
        m.stamp = QDateTime(QDate(2026, 3, 2), QTime(8, id[4] - '0'));
        AddReceived(m);
    }
    Exec(QStringLiteral("UPDATE INBOX SET SMSTYPE=4 WHERE INBOXID=?"), {Id(5)});
    m_window->RequestListRefresh(0);
    TickMessageLists();
    Press(grid, Qt::Key_Home);
    ASSERT_EQ(ShownKeys(grid).mid(0, 2), (QStringList{QStringLiteral("{NEW2}"), QStringLiteral("{NEW1}")}));
    grid.verticalScrollBar()->setValue(top);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.IsHeld(top + 3) && model.Value(top + 3, QStringLiteral("SMSID")).toString() == before.at(2); },
                                20000))
        << "the rows moved down one";
    EXPECT_LE(SelectionRanges(grid), 4);
    for (int row = top; row < top + 5; ++row)
        EXPECT_TRUE(grid.selectionModel()->isRowSelected(row, {})) << row;
}

// Select All takes in every row of the view though the model holds only a
// window of them, and Delete moves every one.
TEST_P(GridWindowJourney, SelectAllActsOnEveryRowWhileTheModelHoldsAWindow)
{
    constexpr int kRows = 700;
    AddInbox(kRows);
    OpenSmallWindows(false);
    TVDataGrid &grid = Folders();
    ASSERT_LT(grid.RowCount(), kRows);
    Action("actionSelectAllSMS")->trigger();
    EXPECT_TRUE(QTest::qWaitFor([&] { return grid.SelectedCount() == kRows; }, 10000)) << grid.SelectedCount();
    EXPECT_LE(ModelOf(grid).HeldCount(), kWindow);
    MessageBox::setNextAnswer(QMessageBox::Yes);
    Action("actionDeleteSMS")->trigger();
    ExpectOneBox(QStringLiteral("Multiple SMS Delete Confirmation"),
                 QStringLiteral("Are you sure you want to delete %1 selected SMS ?").arg(kRows));
    EXPECT_EQ(Count(QStringLiteral("INBOX"), QStringLiteral("SMSTYPE=4")), kRows);
    EXPECT_LE(ModelOf(grid).HeldCount(), kWindow);
}

// Select All counts the view aside and selects once the count is in; a
// click on a row before then is what the user wants, and the count coming
// in after it selects nothing more.
TEST_P(GridWindowJourney, AClickWhileSelectAllCountsKeepsTheClickedRow)
{
    constexpr int kRows = 700;
    AddInbox(kRows);
    OpenSmallWindows(false);
    TVDataGrid &grid = Folders();
    TVMessageViewModel &model = ModelOf(grid);
    ASSERT_FALSE(model.IsEndKnown());
    Action("actionSelectAllSMS")->trigger();
    const QString clicked = model.Value(1, QStringLiteral("SMSID")).toString();
    ASSERT_FALSE(clicked.isEmpty());
    ClickRow(grid, QStringLiteral("SMSID"), clicked);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.IsEndKnown(); }, 10000));
    QCoreApplication::processEvents();
    EXPECT_EQ(grid.SelectedCount(), 1);
    EXPECT_EQ(grid.SelectedValues(QStringLiteral("SMSID"), 10), QStringList{clicked});

    // Asked again, with the end known, it selects every row at once.
    Action("actionSelectAllSMS")->trigger();
    EXPECT_EQ(grid.SelectedCount(), kRows);
}

QUELVO_DATABASE_SUITE(GridWindowJourney);

} // namespace
