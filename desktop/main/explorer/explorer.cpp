#include "desktop/main/explorer/explorer.h"

#include "desktop/data/form/formutil.h"
#include "desktop/main/blocked_numbers_area.h"
#include "desktop/main/dialog_registry.h"
#include "desktop/main/events/explorer_nodes.h"
#include "desktop/main/documents/document_windows.h"
#include "desktop/main/explorer/explorer_tree.h"
#include "desktop/main/views/grid_columns.h"
#include "desktop/main/views/main_pages.h"
#include "desktop/main/views/outbox_queue_page.h"
#include "desktop/main/views/search_page.h"
#include "desktop/main/views/window_views.h"
#include "desktop/main/window_context.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QPushButton>
#include <QMenu>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int kNodeIndexRole = Qt::UserRole + 1;

} // namespace

TVExplorer::TVExplorer(TVWindowContext &window)
    : QObject(&window.GetMainWindow())
    , m_window(window.GetMainWindow())
    , m_views(std::make_unique<TVWindowViews>(window.GetConnection()))
    , m_documents(std::make_unique<TVDocumentWindows>(window.GetDialogRegistry(), &m_window, &window.GetCoreProp()))
{
    auto *splitter = new QSplitter(Qt::Horizontal, &m_window);
    splitter->setObjectName(QStringLiteral("SplitterMain"));

    auto *explorerPages = new QTabWidget(splitter);
    explorerPages->setObjectName(QStringLiteral("PageControlObjectExplorer"));
    auto *explorerSheet = new QWidget;
    explorerSheet->setObjectName(QStringLiteral("TabSheetObjectExplorer"));
    auto *sheetLayout = new QHBoxLayout(explorerSheet);
    sheetLayout->setContentsMargins(0, 0, 0, 0);
    m_tree = new QTreeWidget(explorerSheet);
    m_tree->setObjectName(QStringLiteral("TreeViewObjectExplorer"));
    m_tree->header()->hide();
    sheetLayout->addWidget(m_tree);
    explorerPages->addTab(explorerSheet, tr("Explorer"));

    // The panel stays behind the page control and shows its caption while a
    // view loads.
    auto *panel = new QWidget(splitter);
    panel->setObjectName(QStringLiteral("PanelObject"));
    auto *panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    m_panelCaption = new QLabel(panel);
    m_panelCaption->setObjectName(QStringLiteral("PanelObjectCaption"));
    m_panelCaption->setAlignment(Qt::AlignCenter);
    m_panelCaption->hide();
    panelLayout->addWidget(m_panelCaption);
    m_pages = new QTabWidget(panel);
    m_pages->setObjectName(QStringLiteral("PageControlMain"));
    panelLayout->addWidget(m_pages, 1);

    splitter->addWidget(explorerPages);
    splitter->addWidget(panel);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({200, 600});
    m_window.setCentralWidget(splitter);

    BuildTree();
    BuildPages();
    // The window opens on the inbox; its rows come once the database is there.
    ShowView(ExplorerView::Inbox);
}

TVExplorer::~TVExplorer()
{
    // The document windows go first: they hold the context and may read
    // the views while they close.
    m_documents->CloseAllWindows();
}

void TVExplorer::BuildTree()
{
    QList<QTreeWidgetItem *> items;
    for (const TVExplorerTree::Node &node : TVExplorerTree::Table()) {
        QTreeWidgetItem *item = node.parent < 0 ? new QTreeWidgetItem(m_tree) : new QTreeWidgetItem(items[node.parent]);
        item->setData(0, kNodeIndexRole, node.index);
        item->setText(0, TVExplorerTree::Text(node.index));
        items << item;
    }
    items[TVExplorerTree::kDevices]->setText(0, QStringLiteral("Corvane"));
    for (QTreeWidgetItem *item : items)
        item->setToolTip(0, item->text(0));
    m_tree->expandAll();
    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) { NodeClicked(item); });
    connect(m_tree, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem *item) { NodeClicked(item); });
    connect(m_tree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item) { NodeChanged(item); });
}

QTreeWidgetItem *TVExplorer::GetNode(int index) const
{
    QTreeWidgetItemIterator it(m_tree);
    while (*it) {
        if ((*it)->data(0, kNodeIndexRole).toInt() == index)
            return *it;
        ++it;
    }
    return nullptr;
}

void TVExplorer::NodeClicked(QTreeWidgetItem *item)
{
    if (!item)
        return;
    if (const std::optional<ExplorerView> view = TVExplorerTree::ViewForNode(item->data(0, kNodeIndexRole).toInt()))
        ShowView(*view);
}

void TVExplorer::NodeChanged(QTreeWidgetItem *item)
{
    // A node cut off by the tree's width still says all of it, and the
    // engine's node why the engine waits.
    if (item->toolTip(0) != TVExplorerNodes::ToolTip(item->text(0), item->data(0, TVTreeWidgetNodes::kNoteRole).toString())) {
        const QSignalBlocker quiet(m_tree);
        TVTreeWidgetNodes::UpdateToolTip(*item);
    }
    // A folder with unread messages carries its count and is drawn in bold.
    const bool bold = TVExplorerTree::IsBoldText(item->text(0));
    if (item->font(0).bold() == bold)
        return;
    QFont font = item->font(0);
    font.setBold(bold);
    const QSignalBlocker quiet(m_tree);
    item->setFont(0, font);
    m_tree->viewport()->update();
}

void TVExplorer::BuildPages()
{
    auto add = [this](MainPage page, QWidget *widget, const QString &caption) {
        m_pageWidgets[std::size_t(page)] = widget;
        m_pageCaptions[std::size_t(page)] = caption;
        m_pages->addTab(widget, caption);
    };

    add(MainPage::GSMDevices, MakeEmptyPage(TVViewLayouts::ObjectName(MainPage::GSMDevices)), tr("GSM Devices"));

    m_taskPage = new TVGridPage(TVViewLayouts::ObjectName(MainPage::SMSTasks), QStringLiteral("ToolBarSMSTask"),
                                QStringLiteral("DBGridTask"));
    TVDataGrid *tasks = m_taskPage->GetGrid();
    TVGridColumns taskColumns;
    TVDBItemList_CompositeTask::SetGridColumns(taskColumns);
    tasks->SetColumns(taskColumns);
    tasks->SetKeyField(QStringLiteral("TASKID"));
    tasks->setSelectionMode(QAbstractItemView::SingleSelection);
    tasks->SetTitleClickSorts(true);
    tasks->GetGridModel().SetDisplayOverride(&TVDBItemList_CompositeTask::DisplayText);
    tasks->SetSourceModel(m_views->Tasks().GetDataSet());
    connect(tasks, &TVDataGrid::TitleClicked, this, [this, tasks](const QString &field) { SortByTitle(*tasks, field); });
    add(MainPage::SMSTasks, m_taskPage, tr("SMS Tasks"));

    m_smsPage = new TVGridPage(TVViewLayouts::ObjectName(MainPage::SMS), QStringLiteral("ToolBarDisplaySMS"),
                               QStringLiteral("DBGridDisplaySMS"));
    TVDataGrid *folders = m_smsPage->GetGrid();
    folders->SetColumns(TVGridColumnSets::Received());
    folders->SetKeyField(QStringLiteral("SMSID"));
    folders->SetTitleClickSorts(true);
    folders->GetGridModel().SetBoldWhenZero(QStringLiteral("SMSSTATUS"));
    folders->SetSourceModel(m_views->Folders().GetViewModel());
    connect(folders, &TVDataGrid::TitleClicked, this,
            [this, folders](const QString &field) { SortByTitle(*folders, field); });
    BuildSmsToolBar();
    add(MainPage::SMS, m_smsPage, tr("Inbox"));

    m_queuePage = new TVOutboxQueuePage(*m_views);
    add(MainPage::OutboxSendQueue, m_queuePage, TVOutboxQueuePage::PlainCaption());
    connect(m_queuePage, &TVOutboxQueuePage::CaptionChanged, this,
            [this](const QString &caption) { SetPageCaption(m_queuePage, caption); });

    m_searchPage = new TVSearchPage(*m_views);
    TVDataGrid *found = m_searchPage->GetGrid();
    found->SetTitleClickSorts(true);
    connect(found, &TVDataGrid::TitleClicked, this, [this, found](const QString &field) { SortByTitle(*found, field); });
    add(MainPage::SMSSearch, m_searchPage, m_searchPage->GetCaption());
    connect(m_searchPage, &TVSearchPage::CaptionChanged, this,
            [this](const QString &caption) { SetPageCaption(m_searchPage, caption); });

    m_contactPage = new TVGridPage(TVViewLayouts::ObjectName(MainPage::PhonebookContact),
                                   QStringLiteral("ToolBarContact"), QStringLiteral("DBGridContact"),
                                   QStringLiteral("EditPhonebookContactSearch"), tr("Search Contact by Keyword"));
    TVGridColumns contactColumns;
    TVDBItemList_Contact::SetGridColumns(contactColumns);
    m_contactPage->GetGrid()->SetColumns(contactColumns);
    m_contactPage->GetGrid()->SetKeyField(QStringLiteral("CONTACTID"));
    m_contactPage->GetGrid()->SetSourceModel(m_views->Contacts().GetDataSet());
    add(MainPage::PhonebookContact, m_contactPage, tr("Contact"));

    m_groupPage = new TVGridPage(TVViewLayouts::ObjectName(MainPage::PhonebookGroup),
                                 QStringLiteral("ToolBarContactGroup"), QStringLiteral("DBGridContactGroup"),
                                 QStringLiteral("EditPhonebookContactGroupSearch"), tr("Search Group by Keyword"));
    TVGridColumns groupColumns;
    TVDBItemList_ContactGroup::SetGridColumns(groupColumns);
    m_groupPage->GetGrid()->SetColumns(groupColumns);
    m_groupPage->GetGrid()->SetKeyField(QStringLiteral("CONTACTGROUPID"));
    m_groupPage->GetGrid()->SetSourceModel(m_views->Groups().GetDataSet());
    add(MainPage::PhonebookGroup, m_groupPage, tr("Group"));

    add(MainPage::SMSBlocked, MakeEmptyPage(TVViewLayouts::ObjectName(MainPage::SMSBlocked)), tr("Blocked Number"));
}

void TVExplorer::BuildSmsToolBar()
{
    QToolBar *bar = m_smsPage->GetToolBar();
    auto named = [bar](QAction *action, SmsToolButton button) {
        if (QWidget *widget = bar->widgetForAction(action))
            widget->setObjectName(TVViewLayouts::ObjectName(button));
    };

    QAction *create = bar->addAction(tr("New Outbox"));
    create->setObjectName(QStringLiteral("actionSMSCreate"));
    named(create, SmsToolButton::SMSCreate);

    m_exchangeMenu = new QMenu(bar);
    m_exchangeMenu->setObjectName(QStringLiteral("PopupMenuExchangeSMS"));
    QAction *exchange = bar->addAction(tr("Import Outbox"));
    exchange->setObjectName(QStringLiteral("actionExchangeSMS"));
    exchange->setMenu(m_exchangeMenu);
    named(exchange, SmsToolButton::ExchangeSMS);
    if (auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(exchange)))
        button->setPopupMode(QToolButton::InstantPopup);

    QAction *separator = bar->addSeparator();
    separator->setObjectName(QStringLiteral("actionSeparatorSMS"));
    named(separator, SmsToolButton::SeparatorSMS);
    QAction *blockedSeparator = bar->addSeparator();
    blockedSeparator->setObjectName(QStringLiteral("actionBlockedSMSSeparator"));
    named(blockedSeparator, SmsToolButton::BlockedSMSSeparator);

    QAction *addBlocked = bar->addAction(tr("Add Blocked"));
    addBlocked->setObjectName(QStringLiteral("actionAddBlocked"));
    named(addBlocked, SmsToolButton::AddBlocked);

    m_smsTools = {create, exchange, separator, blockedSeparator, addBlocked};
}

TVDataGrid &TVExplorer::GetFolderGrid() const
{
    return *m_smsPage->GetGrid();
}

TVDataGrid &TVExplorer::GetSearchGrid() const
{
    return *m_searchPage->GetGrid();
}

void TVExplorer::SetPageCaption(QWidget *page, const QString &caption)
{
    const int index = m_pages->indexOf(page);
    if (index >= 0)
        m_pages->setTabText(index, caption);
}

void TVExplorer::ShowOnlyPages(const QList<MainPage> &pages)
{
    // The first listed page becomes the current one before the others are
    // hidden, so the page control never flips through a page in between.
    if (!pages.isEmpty())
        m_pages->setCurrentWidget(GetPage(pages.first()));
    for (int i = 0; i < kMainPageCount; ++i)
        m_pages->setTabVisible(m_pages->indexOf(m_pageWidgets[i]), pages.contains(MainPage(i)));
    if (!pages.isEmpty())
        m_pages->setCurrentWidget(GetPage(pages.first()));
    if (!pages.contains(MainPage::OutboxSendQueue))
        m_queuePage->ResetCaption();
}

void TVExplorer::CaptionHiddenQueuePage()
{
    const int index = m_pages->indexOf(m_queuePage);
    if (index >= 0 && !m_pages->isTabVisible(index))
        m_pages->setTabText(index, TVOutboxQueuePage::PlainCaption());
}

void TVExplorer::ShowOnlyTools(const QList<SmsToolButton> &buttons)
{
    for (int i = 0; i < kSmsToolButtonCount; ++i)
        m_smsTools[i]->setVisible(buttons.contains(SmsToolButton(i)));
}

void TVExplorer::ApplyGridSet(GridSet set)
{
    switch (set) {
    case GridSet::None:
        return;
    case GridSet::Received:
        GetFolderGrid().SetColumns(TVGridColumnSets::Received());
        // The device code is a criterion of the search again.
        m_searchPage->findChild<QWidget *>(QStringLiteral("ComboBoxSearchSMSDeviceCode"))->setVisible(true);
        m_searchPage->findChild<QWidget *>(QStringLiteral("LabelSearchSMSDeviceCode"))->setVisible(true);
        return;
    case GridSet::Sent:
        GetFolderGrid().SetColumns(TVGridColumnSets::Sent());
        return;
    case GridSet::SearchAndDeleted:
        GetFolderGrid().SetColumns(TVGridColumnSets::SearchAndDeleted());
        return;
    }
}

void TVExplorer::ShowView(ExplorerView view)
{
    m_pages->hide();
    m_panelCaption->setText(tr("Loading..."));
    m_panelCaption->show();
    const TVViewLayout *layout = TVViewLayouts::Of(view);
    if (view != m_currentView && layout) {
        if (layout->reopensTasks && m_views->IsConnected())
            m_views->Tasks().Reopen();
        m_panelCaption->setText(tr("Loading.."));
        if (!layout->pages.isEmpty()) {
            ShowOnlyTools(layout->buttons);
            ShowOnlyPages(layout->pages);
        }
        if (layout->smsCaption)
            SetPageCaption(m_smsPage, tr(layout->smsCaption));
        ApplyGridSet(layout->grid);
        m_pages->show();
        if (layout->loadsFolders) {
            TVDataGrid &grid = GetFolderGrid();
            grid.ClearSelection();
            const bool loaded = m_views->IsConnected() && m_views->LoadFolders(layout->mask);
            if (!m_views->IsConnected())
                m_views->Folders().OpenFolders(layout->mask, m_views->Dialect());
            if (loaded)
                emit FoldersLoaded();
        }
        m_currentView = view;
        m_panelCaption->setText(tr("Loading."));
    }
    // Whatever happened, the page control is back and the panel quiet.
    m_pages->show();
    m_panelCaption->clear();
    m_panelCaption->hide();
}

void TVExplorer::OpenDocumentWindow(FormMode mode, QWidget *owner, const QStringList &parameters, const QString &key)
{
    m_documents->Open(mode, owner, parameters, key);
}

void TVExplorer::RunSmsSearch(const TVSearchSMSParam &param, bool showRecipients)
{
    m_searchPage->WriteSearchPanel(param, showRecipients);
    ShowView(ExplorerView::SmsSearch);
    m_searchPage->RunSearch();
    m_window.show();
    m_window.raise();
    m_window.activateWindow();
}

void TVExplorer::SortByTitle(TVDataGrid &grid, const QString &field)
{
    TVDBItemList *view = nullptr;
    if (&grid == &GetFolderGrid())
        view = &m_views->Folders();
    else if (&grid == &GetSearchGrid())
        view = &m_views->Search();
    else if (&grid == m_taskPage->GetGrid())
        view = &m_views->Tasks();
    if (!view)
        return;
    const bool descending = TVFormUtil::IsSortedDescending(view->GetIndexFieldNames(), field);
    view->SetIndexFieldNames(field + (descending ? QStringLiteral(" ASC ") : QStringLiteral(" DESC ")));
    if (view == &m_views->Search())
        m_searchPage->Reorder();
    else if (view == &m_views->Folders() && view->IsBrowseOpen())
        m_views->Folders().Reorder();
    else if (view->IsBrowseOpen())
        view->Reopen();
    grid.ShowSort(field, !descending);
}

void TVExplorer::DetectSQLDialect()
{
    m_views->BindConnection();
}

void TVExplorer::OpenViews()
{
    m_views->BindConnection();
    // A view still open from before the connection went keeps its rows (and
    // the user's selection) and reads them again on the new connection.
    TVWindowViews::Refresh(m_views->Folders());
    m_searchPage->Requery();
    TVWindowViews::Requery(m_views->Queue());
    TVWindowViews::Refresh(m_views->Contacts());
    TVWindowViews::Refresh(m_views->Groups());
    TVWindowViews::Refresh(m_views->Tasks());
    if (m_blocked)
        m_blocked->OpenViews();
}

void TVExplorer::ReplacePage(MainPage page, QWidget *widget)
{
    QWidget *&slot = m_pageWidgets[std::size_t(page)];
    const int index = m_pages->indexOf(slot);
    const bool visible = index >= 0 && m_pages->isTabVisible(index);
    const QString sheetName = TVViewLayouts::ObjectName(page);
    if (widget->objectName() != sheetName) {
        // The page keeps its own name inside a sheet of the page control's.
        auto *sheet = new QWidget;
        sheet->setObjectName(sheetName);
        auto *layout = new QVBoxLayout(sheet);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(widget);
        widget = sheet;
    }
    m_pages->insertTab(index, widget, m_pageCaptions[std::size_t(page)]);
    m_pages->setTabVisible(index, visible);
    QWidget *old = slot;
    slot = widget;
    m_pages->removeTab(m_pages->indexOf(old));
    delete old;
}

void TVExplorer::ReloadMessageViews()
{
    m_views->RefreshFolders();
}

void TVExplorer::RequerySearch()
{
    // A search may look through every message: never on this thread.
    m_searchPage->Requery();
}

void TVExplorer::RequeryContacts()
{
    TVWindowViews::Refresh(m_views->Contacts());
}

void TVExplorer::RequeryGroups()
{
    TVWindowViews::Refresh(m_views->Groups());
}

void TVExplorer::RequeryTasks()
{
    TVWindowViews::Refresh(m_views->Tasks());
}
