/*
 * Builds the pop-up menus of the folder grid and the search grid and wires them, both grids'
 * double clicks and two message tool buttons to their handlers. Opening asks TVSmsCommandRules for
 * the mode, list and key, then calls the window's OpenDocumentWindow. Delete, restore and delete
 * for good share ApplyFolderCommand, which reads the selected id and type pairs, asks for
 * confirmation, applies the change through TVRecordChanges on the explorer's database view and
 * asks the window to refresh its lists. Each menu sets its visibility and enabling only when it is
 * about to show, from the current view and the grid's state.
 */
#include "desktop/main/commands/message_commands.h"

#include "core/util.h"
#include "desktop/main/blocked_numbers_area.h"
#include "desktop/data/views/search_sms_param.h"
#include "desktop/main/commands/named_action.h"
#include "desktop/main/commands/record_changes.h"
#include "desktop/main/dialog_registry.h"
#include "desktop/main/explorer/explorer.h"
#include "desktop/main/mainwindow.h"
#include "desktop/main/modal/message_box.h"
#include "desktop/main/views/data_grid.h"
#include "desktop/main/views/main_pages.h"
#include "desktop/main/views/window_views.h"

#include <QAction>
#include <QMenu>

namespace {

using TVSmsCommandRules::FolderCommand;

// At most this many rows take part in one command.
constexpr int kMaxRows = 1000000;
// Selected mobile numbers taken into one history search.
constexpr int kMaxHistoryNumbers = 100;
// Selected senders blocked in one command at most.
constexpr int kMaxBlockedSenders = 100000;

} // namespace

// The lambdas capture the explorer's grids by reference, which relies on those grids outliving
// this object and its connections.
TVMessageCommands::TVMessageCommands(TForm1 &window, TVExplorer &explorer, TVDialogGate &gate, QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_explorer(explorer)
    , m_gate(gate)
    , m_folderMenu(new QMenu(&window))
    , m_searchMenu(new QMenu(&window))
{
    m_folderMenu->setObjectName(QStringLiteral("PopupMenuDisplaySMS"));
    m_open = AddNamedAction(m_folderMenu, QStringLiteral("actionOpenSMS"), tr("Open..."));
    m_reply = AddNamedAction(m_folderMenu, QStringLiteral("actionReplySMS"), tr("Reply"));
    m_forward = AddNamedAction(m_folderMenu, QStringLiteral("actionForwardSMS"), tr("Forward"));
    m_folderMenu->addSeparator();
    m_delete = AddNamedAction(m_folderMenu, QStringLiteral("actionDeleteSMS"), tr("Delete"));
    m_restore = AddNamedAction(m_folderMenu, QStringLiteral("actionRestoreSMS"), tr("Restore"));
    m_folderMenu->addSeparator();
    m_selectAll = AddNamedAction(m_folderMenu, QStringLiteral("actionSelectAllSMS"), tr("Select All"));
    m_refresh = AddNamedAction(m_folderMenu, QStringLiteral("actionRefreshSMS"), tr("Refresh"));
    m_history = AddNamedAction(m_folderMenu, QStringLiteral("actionViewSMSHistory"), tr("SMS History"));
    m_addToBlocked =
        AddNamedAction(m_folderMenu, QStringLiteral("actionAddToBlockedNumber"), tr("Add to Blocked Number..."));

    m_searchMenu->setObjectName(QStringLiteral("PopupMenuSearchSMS"));
    m_searchOpen = AddNamedAction(m_searchMenu, QStringLiteral("actionSearchSMSOpen"), tr("Open"));
    m_searchDelete = AddNamedAction(m_searchMenu, QStringLiteral("actionSearchSMSDelete"), tr("Delete"));
    m_searchSelectAll = AddNamedAction(m_searchMenu, QStringLiteral("actionSearchSMSSelectAll"), tr("Select All"));

    // A message opens in the message window, whichever mode its folder asks
    // for; the window comes with all of them.
    m_gate.Require(m_open, FormMode::ViewInboxSms);
    // The search menu's Open needs the same dialog as the folder menu's Open.
    m_gate.Require(m_searchOpen, FormMode::ViewInboxSms);
    m_gate.Require(m_reply, FormMode::Reply);
    m_gate.Require(m_forward, FormMode::Forward);

    // Both grids come from the explorer; handlers tell them apart by address, as OpenSelectedSms
    // does.
    TVDataGrid &folders = explorer.GetFolderGrid();
    TVDataGrid &found = explorer.GetSearchGrid();
    connect(m_open, &QAction::triggered, this, [this, &folders] { OpenSelectedSms(folders); });
    connect(m_reply, &QAction::triggered, this, [this, &folders] { OpenSmsFromGrid(FormMode::Reply, folders); });
    connect(m_forward, &QAction::triggered, this, [this, &folders] { OpenSmsFromGrid(FormMode::Forward, folders); });
    connect(m_delete, &QAction::triggered, this, [this, &folders] {
        // In the Deleted view Delete removes messages for good; in every other view it is a plain
        // delete with restore false.
        if (m_window.GetCurrentView() == ExplorerView::Deleted)
            DeleteSmsForever(folders);
        else
            DeleteOrRestoreSms(folders, false);
    });
    connect(m_restore, &QAction::triggered, this, [this, &folders] { DeleteOrRestoreSms(folders, true); });
    connect(m_selectAll, &QAction::triggered, &folders, &TVDataGrid::SelectAllRows);
    connect(m_refresh, &QAction::triggered, this, [this] {
        // Refresh asks for both the inbox and the outbox list, whichever folder is shown.
        m_window.RequestListRefresh(int(FolderCode::fcInbox));
        m_window.RequestListRefresh(int(FolderCode::fcOutbox));
    });
    connect(m_history, &QAction::triggered, this, &TVMessageCommands::ViewSmsHistory);
    connect(m_addToBlocked, &QAction::triggered, this, &TVMessageCommands::BlockSelectedSenders);
    connect(m_searchOpen, &QAction::triggered, this, [this, &found] { OpenSelectedSms(found); });
    connect(m_searchDelete, &QAction::triggered, this, [this, &found] {
        // The search is run again after every delete, whether the user confirmed it or not, since
        // the result of DeleteOrRestoreSms is ignored.
        DeleteOrRestoreSms(found, false);
        m_explorer.RequerySearch();
    });
    connect(m_searchSelectAll, &QAction::triggered, &found, &TVDataGrid::SelectAllRows);

    connect(m_folderMenu, &QMenu::aboutToShow, this, &TVMessageCommands::UpdateFolderMenu);
    connect(m_searchMenu, &QMenu::aboutToShow, this, &TVMessageCommands::UpdateSearchMenu);
    // Each grid's menu request pops its own menu at the point the grid passes; aboutToShow then
    // updates its enabling before it appears.
    connect(&folders, &TVDataGrid::MenuRequested, m_folderMenu, [this](const QPoint &at) { m_folderMenu->popup(at); });
    connect(&found, &TVDataGrid::MenuRequested, m_searchMenu, [this](const QPoint &at) { m_searchMenu->popup(at); });
    // A double click opens the row just as the Open command does.
    connect(&folders, &TVDataGrid::RowActivated, this, [this, &folders] { OpenSelectedSms(folders); });
    connect(&found, &TVDataGrid::RowActivated, this, [this, &found] { OpenSelectedSms(found); });

    QAction *create = explorer.GetSmsToolAction(SmsToolButton::SMSCreate);
    // The tool bar's New Outbox button is gated on the new message dialog, and CreateSms also
    // checks devices before anything opens.
    m_gate.Require(create, FormMode::NewSms);
    connect(create, &QAction::triggered, this, &TVMessageCommands::CreateSms);
    QAction *addBlocked = explorer.GetSmsToolAction(SmsToolButton::AddBlocked);
    m_gate.Require(addBlocked, FormMode::AddBlockedNumbers);
    connect(addBlocked, &QAction::triggered, this, [this] {
        // A new key each time: every click opens a dialog of its own.
        m_window.OpenDocumentWindow(FormMode::AddBlockedNumbers, &m_window, {}, TVUtil::NewGUIDText());
    });
}

void TVMessageCommands::OpenSelectedSms(TVDataGrid &grid)
{
    // The search grid reads from the search view, every other grid from the folders view.
    TVDBItemList_DisplaySMSInbox &view =
        &grid == &m_explorer.GetSearchGrid() ? m_explorer.GetViews().Search() : m_explorer.GetViews().Folders();
    // Without an open browse on that view nothing opens.
    if (!view.IsBrowseOpen())
        return;
    // Unused code: a row that is not selected opens nothing.
    int code = 16;
    const int row = grid.CurrentRow();
    // SMSTYPE is read only when the current row is selected; an invalid or null value keeps the
    // default code.
    if (grid.IsCurrentRowSelected()) {
        const QVariant type = grid.Value(row, QStringLiteral("SMSTYPE"));
        if (type.isValid() && !type.isNull())
            code = type.toInt();
    }
    // ModeForSmsType turns the code into the form mode, so a message opens in the mode its type
    // calls for.
    OpenSmsFromGrid(TVSmsCommandRules::ModeForSmsType(code), grid);
}

void TVMessageCommands::OpenSmsFromGrid(FormMode mode, TVDataGrid &grid)
{
    // The grid's state is gathered here so OpenRequestFor alone decides the document list and key
    // from it.
    TVSmsCommandRules::GridRows rows;
    const int current = grid.CurrentRow();
    rows.currentSelected = grid.IsCurrentRowSelected();
    rows.currentSmsId = grid.Value(current, QStringLiteral("SMSID"));
    rows.currentOutboxId = grid.Value(current, QStringLiteral("OUTBOXID"));
    // At most 9999 selected SMSIDs travel with the request.
    rows.selectedSmsIds = grid.SelectedValues(QStringLiteral("SMSID"), 9999);
    const TVSmsCommandRules::OpenRequest request = TVSmsCommandRules::OpenRequestFor(mode, rows);
    m_window.OpenDocumentWindow(mode, &m_window, request.list, request.key);
}

bool TVMessageCommands::ApplyFolderCommand(TVDataGrid &grid, FolderCommand command)
{
    QStringList ids;
    QStringList types;
    // Ids and types are read as pairs, one pair per selected row, up to kMaxRows rows.
    grid.SelectedValuePairs(QStringLiteral("SMSID"), QStringLiteral("SMSTYPE"), kMaxRows, ids, types);
    // The selection is cleared before the question, so it is gone even when the answer is No or
    // nothing was selected.
    grid.ClearSelection();
    const int count = static_cast<int>(ids.size());
    // With no row selected nothing is asked and false comes back.
    if (count < 1)
        return false;
    // DeleteForGood gets its own question; Delete and Restore share one, told apart by the restore
    // flag.
    const TVSmsCommandRules::Question question =
        command == FolderCommand::DeleteForGood
            ? TVSmsCommandRules::DeleteForGood(count)
            : TVSmsCommandRules::DeleteOrRestore(count, command == FolderCommand::Restore);
    // No is the default button, and any answer other than Yes stops here.
    if (MessageBox::warning(&m_window, question.text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No,
                            question.caption) != QMessageBox::Yes)
        return false;
    // The ids and types go over together as rows, applied on the explorer's database view.
    const TVChangeResult result = TVRecordChanges::ApplyToMessages(
        m_explorer.GetViews().Database(), command, TVRecordChanges::PairRows(ids, types));
    // The lists are asked to refresh before the result is checked, so they refresh whether the
    // change succeeded or not.
    m_window.RequestListRefresh(int(FolderCode::fcInbox));
    m_window.RequestListRefresh(int(FormMode::OpenOutboxSms));
    if (!result.ok) {
        // The error wording says restored only for Restore; Delete and DeleteForGood both say
        // deleted, and the caption stays the question's.
        MessageBox::error(&m_window,
                          (command == FolderCommand::Restore ? tr("The selected SMS could not be restored.")
                                                             : tr("The selected SMS could not be deleted.")) +
                              u'\n' + result.error.text,
                          QMessageBox::Ok, QMessageBox::Ok, question.caption);
        return false;
    }
    return true;
}

bool TVMessageCommands::DeleteOrRestoreSms(TVDataGrid &grid, bool restore)
{
    return ApplyFolderCommand(grid, restore ? FolderCommand::Restore : FolderCommand::Delete);
}

bool TVMessageCommands::DeleteSmsForever(TVDataGrid &grid)
{
    return ApplyFolderCommand(grid, FolderCommand::DeleteForGood);
}

void TVMessageCommands::ViewSmsHistory()
{
    // Up to kMaxHistoryNumbers numbers of the selected folder rows, joined by commas: rows with
    // 111 and 222 give "111,222" as the mobile number filter.
    const QStringList numbers =
        m_explorer.GetFolderGrid().SelectedValues(QStringLiteral("MOBILENUMBER"), kMaxHistoryNumbers);
    TVSearchSMSParam param;
    // Only the inbox bit is set, so the history lists received messages only.
    param.SetFolderMask(TVFolderCodes::Bit(fcInbox));
    param.SetMobileNumber(numbers.join(u','));
    m_window.RunSmsSearch(param, false);
}

void TVMessageCommands::BlockSelectedSenders()
{
    // The blocked-number area may be absent; then nothing happens, just as with no selection.
    TVBlockedNumbersArea *blocked = m_explorer.GetBlockedNumbersArea();
    const QStringList numbers =
        m_explorer.GetFolderGrid().SelectedValues(QStringLiteral("MOBILENUMBER"), kMaxBlockedSenders);
    if (blocked && !numbers.isEmpty())
        blocked->BlockSenders(numbers);
}

void TVMessageCommands::CreateSms()
{
    // Without configured devices the check tells the user and nothing opens.
    if (!m_window.CheckDevicesConfigured(tr("Create New SMS Outbox")))
        return;
    // The folder grid's state is passed along as for any other open.
    OpenSmsFromGrid(FormMode::NewSms, m_explorer.GetFolderGrid());
}

void TVMessageCommands::UpdateFolderMenu()
{
    TVDataGrid &grid = m_explorer.GetFolderGrid();
    // While the folders view has no open browse the menu keeps its previous enabling.
    if (!m_explorer.GetViews().Folders().IsBrowseOpen())
        return;
    // An empty grid drops any leftover selection, so the selection-based commands disable below.
    if (grid.RowCount() == 0)
        grid.ClearSelection();
    const bool trash = m_window.GetCurrentView() == ExplorerView::Deleted;
    const bool inbox = m_window.GetCurrentView() == ExplorerView::Inbox;
    const bool selected = grid.HasSelection();
    // Reply and history show only in the inbox view; Restore shows only in the Deleted view.
    m_reply->setVisible(!trash && inbox);
    m_history->setVisible(!trash && inbox);
    m_restore->setVisible(trash);
    // Restore is enabled only in the Deleted view and only with a selection.
    m_restore->setEnabled(trash && selected);
    // Add to Blocked shows only when the blocked-number area exists.
    m_addToBlocked->setVisible(m_explorer.GetBlockedNumbersArea() != nullptr);
    // Each of these follows the selection, whether it is shown or hidden.
    for (QAction *action : {m_open, m_forward, m_reply, m_history, m_delete, m_addToBlocked})
        action->setEnabled(selected);
    m_selectAll->setEnabled(grid.RowCount() > 0);
}

void TVMessageCommands::UpdateSearchMenu()
{
    TVDataGrid &grid = m_explorer.GetSearchGrid();
    // Unlike the folder menu, the search menu hides its three commands while the search view has
    // no open browse.
    const bool open = m_explorer.GetViews().Search().IsBrowseOpen();
    for (QAction *action : {m_searchOpen, m_searchDelete, m_searchSelectAll})
        action->setVisible(open);
    if (!open)
        return;
    // As in the folder menu, an empty grid loses any leftover selection first.
    if (grid.RowCount() == 0)
        grid.ClearSelection();
    m_searchOpen->setEnabled(grid.HasSelection());
    m_searchDelete->setEnabled(grid.HasSelection());
    m_searchSelectAll->setEnabled(grid.RowCount() > 0);
}
