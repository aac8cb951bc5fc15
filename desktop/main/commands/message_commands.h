#pragma once

#include "desktop/main/commands/sms_command_rules.h"

#include <QObject>

class QAction;
class QMenu;
class TForm1;
class TVDataGrid;
class TVDialogGate;
class TVExplorer;

// The commands on messages: the pop-up menus of the folder grid
// (PopupMenuDisplaySMS) and of the search grid (PopupMenuSearchSMS), double
// clicks on both, and the message tool bar's "New Outbox" and "Add
// Blocked". Opening, creating, replying and forwarding go through the
// document windows; a command whose dialog is not registered stays
// disabled.
class TVMessageCommands : public QObject {
    Q_OBJECT
public:
    TVMessageCommands(TForm1 &window, TVExplorer &explorer, TVDialogGate &gate, QObject *parent);

    QMenu *GetFolderMenu() const { return m_folderMenu; }
    QMenu *GetSearchMenu() const { return m_searchMenu; }

    // Opens the current row of a message grid in the mode its folder calls
    // for; nothing when the current row is not selected.
    void OpenSelectedSms(TVDataGrid &grid);
    void OpenSmsFromGrid(FormMode mode, TVDataGrid &grid);
    // Asks, then moves (or, in the trash folders, removes) the selected
    // messages; the selection is cleared either way. False when nothing was
    // asked or the answer was No, or the change failed (then it says so).
    bool DeleteOrRestoreSms(TVDataGrid &grid, bool restore);
    // Delete in the trash: asks, then removes the selected deleted messages
    // for good.
    bool DeleteSmsForever(TVDataGrid &grid);
    // The search page with the received messages of the selected senders.
    void ViewSmsHistory();
    // "Add to Blocked Number...": blocks the senders of the selected
    // messages through the window's blocked-number page.
    void BlockSelectedSenders();
    // "New Outbox": a new message, once devices are configured.
    void CreateSms();

    // The enabling of the two pop-up menus for the grids' state now.
    void UpdateFolderMenu();
    void UpdateSearchMenu();

private:
    bool ApplyFolderCommand(TVDataGrid &grid, TVSmsCommandRules::FolderCommand command);

    TForm1 &m_window;
    TVExplorer &m_explorer;
    TVDialogGate &m_gate;
    QMenu *m_folderMenu;
    QMenu *m_searchMenu;
    QAction *m_open;
    QAction *m_reply;
    QAction *m_forward;
    QAction *m_delete;
    QAction *m_restore;
    QAction *m_selectAll;
    QAction *m_refresh;
    QAction *m_history;
    QAction *m_addToBlocked;
    QAction *m_searchOpen;
    QAction *m_searchDelete;
    QAction *m_searchSelectAll;
};
