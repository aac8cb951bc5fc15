#pragma once

// A main window on a gateway database: the window's connection opened on
// the test database and handed to the views the way the heartbeat does when
// the connection comes up, message boxes and file dialogs answered by the
// test. Rows are arranged with plain SQL (MessageViewTest).

#include "core/manual_clock.h"
#include "core/qt_printers.h"
#include "desktop/data/message_view_fixture.h"
#include "desktop/main/commands/commands.h"
#include "desktop/main/commands/task_commands.h"
#include "desktop/main/dialog_registry.h"
#include "desktop/main/documents/document_windows.h"
#include "desktop/main/explorer/explorer.h"
#include "desktop/main/explorer/explorer_tree.h"
#include "desktop/main/heartbeat/heartbeat.h"
#include "desktop/main/mainwindow.h"
#include "desktop/main/views/data_grid.h"
#include "desktop/main/views/search_page.h"
#include "desktop/main/views/window_views.h"

#include "probe_dialog.h"
#include "desktop/widget_test.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

class WindowJourney : public MessageViewTest {
protected:
    void SetUp() override
    {
        MessageViewTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        widgettest::InstallAnswerGuards();
        m_guarded = true;
    }

    void TearDown() override
    {
        m_window.reset();
        if (m_guarded)
            widgettest::RemoveAnswerGuards();
        MessageViewTest::TearDown();
    }

    // The window with its heartbeat stopped. These journeys are about the
    // views and commands, not the engine: the window's own engine goes, and
    // the test database stands in for the one an engine would report.
    void MakeWindowWithoutEngine()
    {
        TVMainWindowOptions options;
        options.clock = &m_clock;
        options.heartbeat.runTimer = false;
        m_window = std::make_unique<TForm1>(m_registry, options);
        m_window->GetHeartbeat().Shutdown();
    }

    // The window, shown, on the test database; its views loaded as the
    // heartbeat loads them once the window's connection has come up.
    TForm1 &OpenWindow()
    {
        MakeWindowWithoutEngine();
        return ShowAndConnectWindow();
    }

    // The second half of OpenWindow, for a test that sets up the window's
    // views between the two.
    TForm1 &ShowAndConnectWindow()
    {
        m_window->resize(1000, 700);
        m_window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
        EXPECT_TRUE(m_window->GetConnection().Open(ConnectionString(), QStringLiteral("desktop")))
            << m_window->GetConnection().GetLastError().text.toStdString();
        // The controls that wait for the database, as the heartbeat enables
        // them when the window's connection comes up.
        m_window->GetHeartbeat().EnableDataControls(true);
        Explorer().DetectSQLDialect();
        Explorer().OpenViews();
        return *m_window;
    }

    // The next modal dialogs run runner instead of a modal loop.
    static void RunModalWith(TForm0::ModalRunner runner) { TForm0::SetModalRunner(std::move(runner)); }
    // "mode:key" of each dialog a modal runner records.
    static QString Opened(const TForm0 &dialog)
    {
        return QString::number(int(dialog.GetMode())) + u':' + dialog.GetKey();
    }

    TVExplorer &Explorer() { return m_window->GetExplorer(); }
    TVWindowViews &Views() { return Explorer().GetViews(); }
    TVDataGrid &Folders() { return Explorer().GetFolderGrid(); }
    TVDataGrid &Found() { return Explorer().GetSearchGrid(); }

    QAction *Action(const char *name)
    {
        QAction *action = m_window->findChild<QAction *>(QString::fromUtf8(name));
        EXPECT_NE(action, nullptr) << name;
        return action;
    }

    // A click on an explorer node, as the user makes it.
    void ClickNode(int index)
    {
        QTreeWidget *tree = Explorer().GetTree();
        QTreeWidgetItem *item = Explorer().GetNode(index);
        ASSERT_NE(item, nullptr);
        tree->scrollToItem(item);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
    }

    // The row of a grid whose field holds value; -1 when none does.
    static int RowOf(const TVDataGrid &grid, const QString &field, const QString &value)
    {
        for (int row = 0; row < grid.RowCount(); ++row) {
            if (grid.Value(row, field).toString() == value)
                return row;
        }
        return -1;
    }

    static QPoint CellCentre(TVDataGrid &grid, int row)
    {
        grid.scrollTo(grid.model()->index(row, 0));
        return grid.visualRect(grid.model()->index(row, 0)).center();
    }

    // Clicks the row whose SMSID (or other key) is value, with modifiers.
    void ClickRow(TVDataGrid &grid, const QString &field, const QString &value, Qt::KeyboardModifiers modifiers = {})
    {
        const int row = RowOf(grid, field, value);
        ASSERT_GE(row, 0) << value.toStdString();
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, modifiers, CellCentre(grid, row));
    }

    void DoubleClickRow(TVDataGrid &grid, const QString &field, const QString &value)
    {
        const int row = RowOf(grid, field, value);
        ASSERT_GE(row, 0) << value.toStdString();
        const QPoint at = CellCentre(grid, row);
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, at);
    }

    // Waits until the search page's work in the background has ended and
    // what it read is shown; false when it never ended.
    bool WaitForSearch()
    {
        TVBackgroundSearch &background = Explorer().GetSearchPage().GetBackgroundSearch();
        return QTest::qWaitFor([&] { return background.IsIdle(); }, 60000);
    }

    // Waits until the folder view's reads on the counter's thread have
    // ended and what they read is shown; false when they never ended.
    bool WaitForFolders()
    {
        const TVMessageViewModel &model = *Views().Folders().GetViewModel();
        return QTest::qWaitFor([&] { return !model.IsReadingAside() && !model.IsMoving(); }, 60000);
    }

    // Clicks Search and waits for the rows and their count.
    void ClickSearch()
    {
        QTest::mouseClick(Explorer().GetSearchPage().GetSearchButton(), Qt::LeftButton);
        ASSERT_TRUE(WaitForSearch());
    }

    // What the heartbeat does once a message stopwatch is pinned; the
    // folder's and the search's rows are read again in the background,
    // waited for here.
    void TickMessageLists()
    {
        RefreshStopwatches &stopwatches = m_window->GetHeartbeat().GetStopwatches();
        ASSERT_TRUE(stopwatches.Get(RefreshStopwatch::Inbox).IsPinned() ||
                    stopwatches.Get(RefreshStopwatch::Outbox).IsPinned());
        Explorer().ReloadMessageViews();
        Explorer().RequerySearch();
        ASSERT_TRUE(WaitForFolders());
        ASSERT_TRUE(WaitForSearch());
        for (RefreshStopwatch which : {RefreshStopwatch::Inbox, RefreshStopwatch::Outbox})
            stopwatches.Get(which).Start();
        m_clock.Advance(std::chrono::seconds(1));
    }

    // The one box shown since the last MessageBox::reset(), with the
    // caption and the text expected; an empty box when there was not
    // exactly one.
    static MessageBox::Call ExpectOneBox(const QString &caption, const QString &text)
    {
        const QList<MessageBox::Call> calls = MessageBox::calls();
        EXPECT_EQ(calls.size(), 1);
        if (calls.size() != 1)
            return {};
        EXPECT_EQ(calls.first().caption, caption);
        EXPECT_EQ(calls.first().text, text);
        return calls.first();
    }

    // The values of a field over every row the grid shows.
    static QStringList Values(const TVDataGrid &grid, const QString &field)
    {
        QStringList values;
        for (int row = 0; row < grid.RowCount(); ++row)
            values << grid.Value(row, field).toString();
        return values;
    }

    TVManualClock m_clock;
    TVDialogRegistry m_registry;
    std::unique_ptr<TForm1> m_window;
    bool m_guarded = false;
};
