#pragma once

#include "desktop/main/explorer/explorer_view.h"
#include "desktop/main/explorer/view_layout.h"
#include "desktop/main/form0.h"
#include "desktop/main/heartbeat/heartbeat_views.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>

class QAction;
class QLabel;
class QMainWindow;
class QMenu;
class QTabWidget;
class TVBlockedNumbersArea;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class TVDataGrid;
class TVDocumentWindows;
class TVGridPage;
class TVOutboxQueuePage;
class TVSearchPage;
class TVSearchSMSParam;
class TVWindowContext;
class TVWindowViews;

// The window's working area: the explorer tree on the left, the page
// control with the views on the right (message folders, outbox queue,
// search, contacts, groups, tasks, and the sheets of the devices and the
// blocked numbers, which other areas fill), the table views behind the
// grids, and the document windows the main window opens and brings
// forward. The commands on the grids are the command areas'.
//
// It keeps the views current for the heartbeat (TVHeartbeatViews): the
// heartbeat decides when, the explorer reads.
class TVExplorer : public QObject, public TVHeartbeatViews {
    Q_OBJECT
public:
    explicit TVExplorer(TVWindowContext &window);
    ~TVExplorer() override;

    QTreeWidget *GetTree() const { return m_tree; }
    QTabWidget *GetPages() const { return m_pages; }
    // A node of the explorer by its absolute index (TVExplorerTree); null
    // for an index outside the tree.
    QTreeWidgetItem *GetNode(int index) const;
    // A sheet of the page control.
    QWidget *GetPage(MainPage page) const { return m_pageWidgets[std::size_t(page)]; }
    // Puts widget in the place of the page built here (a placeholder for a
    // page another area builds); the page control takes it over.
    void ReplacePage(MainPage page, QWidget *widget);
    // The blocked-number page, read whenever the views open.
    void SetBlockedNumbersArea(TVBlockedNumbersArea *area) { m_blocked = area; }
    // A button of the message tool bar, as an action.
    QAction *GetSmsToolAction(SmsToolButton button) const { return m_smsTools[std::size_t(button)]; }
    // The drop-down menu of the import button of the message tool bar.
    QMenu *GetExchangeMenu() const { return m_exchangeMenu; }

    TVWindowViews &GetViews() const { return *m_views; }
    TVDocumentWindows &GetDocuments() const { return *m_documents; }
    TVGridPage &GetSmsPage() const { return *m_smsPage; }
    TVSearchPage &GetSearchPage() const { return *m_searchPage; }
    TVOutboxQueuePage &GetQueuePage() const { return *m_queuePage; }
    TVGridPage &GetContactPage() const { return *m_contactPage; }
    TVGridPage &GetGroupPage() const { return *m_groupPage; }
    TVGridPage &GetTaskPage() const { return *m_taskPage; }
    TVDataGrid &GetFolderGrid() const;
    TVDataGrid &GetSearchGrid() const;

    // Switches the page control to a view: its pages, tool buttons, the
    // folders and columns of the message grid; the folder grid is read
    // afresh when the database is there. Showing the view already shown
    // reads nothing again.
    void ShowView(ExplorerView view);
    ExplorerView GetCurrentView() const { return m_currentView; }

    // Opens the document window of a FormMode, or brings the open one with
    // the same kind and key forward.
    void OpenDocumentWindow(FormMode mode, QWidget *owner, const QStringList &parameters, const QString &key);
    // Puts the parameters into the search page, shows it, runs the search
    // and brings the window to the front.
    void RunSmsSearch(const TVSearchSMSParam &param, bool showRecipients);

    // Sorts a view's rows by a clicked column: descending first, then
    // ascending, and so on; the grid shows it.
    void SortByTitle(TVDataGrid &grid, const QString &field);

    // TVHeartbeatViews. The views take the window's connection as it is at
    // the call (it is reopened under new names): probing the dialect binds
    // them to a new connection, and so does opening them.
    void OpenViews() override;
    // A view that is closed is opened; an open one reads its rows again
    // (keeping the rows shown and the selection).
    void ReloadMessageViews() override;
    void RequeryContacts() override;
    void RequeryGroups() override;
    void RequeryTasks() override;
    // Only a search that was run is run again.
    void RequerySearch() override;
    void DetectSQLDialect() override;
    void CaptionHiddenQueuePage() override;

signals:
    // The folder grid was read for a newly shown view: the folder counters
    // are due.
    void FoldersLoaded();

private:
    void BuildTree();
    void BuildPages();
    void BuildSmsToolBar();
    void NodeClicked(QTreeWidgetItem *item);
    void NodeChanged(QTreeWidgetItem *item);
    void ShowOnlyPages(const QList<MainPage> &pages);
    void ShowOnlyTools(const QList<SmsToolButton> &buttons);
    void SetPageCaption(QWidget *page, const QString &caption);
    void ApplyGridSet(GridSet set);

    QMainWindow &m_window;
    QTreeWidget *m_tree = nullptr;
    QTabWidget *m_pages = nullptr;
    QLabel *m_panelCaption = nullptr;
    std::unique_ptr<TVWindowViews> m_views;
    std::unique_ptr<TVDocumentWindows> m_documents;
    TVGridPage *m_smsPage = nullptr;
    TVSearchPage *m_searchPage = nullptr;
    TVOutboxQueuePage *m_queuePage = nullptr;
    TVGridPage *m_contactPage = nullptr;
    TVGridPage *m_groupPage = nullptr;
    TVGridPage *m_taskPage = nullptr;
    std::array<QWidget *, kMainPageCount> m_pageWidgets{};
    std::array<QString, kMainPageCount> m_pageCaptions;
    TVBlockedNumbersArea *m_blocked = nullptr;
    std::array<QAction *, kSmsToolButtonCount> m_smsTools{};
    QMenu *m_exchangeMenu = nullptr;
    ExplorerView m_currentView = ExplorerView::None;
};
