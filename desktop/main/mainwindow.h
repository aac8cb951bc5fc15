#pragma once

// The desktop program's main window.
//
// TForm1 stays thin. It owns the run-time context that every area and every
// dialog shares (settings, mailbox, the window's database connection, the
// TVCoreProp handed to dialogs, the dialog registry it was given) and hands
// each area of the window to a class of its own, in a folder of its own, with
// a header the other areas include:
//
//   heartbeat/  TVHeartbeat     periodic tick, engine start and stop (the
//                               in-process engine or the service link client),
//                               the window's database connection, event pump,
//                               refresh stopwatches, status bar, tray
//   explorer/   TVExplorer      explorer tree, page control and views, message
//                               search page, document windows
//   commands/   TVMainCommands  menus, tool bars, pop-up menus and their
//                               handlers; commands without a registered dialog
//                               are disabled through TVDialogGate
//   link/                       the service link client, created and ticked by
//                               the heartbeat
//   export/                     export of found messages, run by a command
//
// Areas reach each other only through the public operations of TForm1, which
// forward to the area doing the work; dialogs reach the same operations
// through TVCoreProp::GetMainForm. The window never includes a dialog header:
// it creates dialogs through the TVDialogRegistry filled at start-up.
// Everything here runs on the main thread.

#include "core/mailbox/gsmobjectcontainer.h"
#include "core/settings/programsettings.h"
#include "desktop/main/coreprop.h"
#include "desktop/main/explorer/explorer_view.h"
#include "desktop/main/form0.h"
#include "store/db/db_connection.h"

#include <QMainWindow>
#include <QString>
#include <QStringList>

#include <memory>

class TVClock;
class TVDialogRegistry;
class TVExplorer;
class TVHeartbeat;
class TVMainCommands;
class TVSearchSMSParam;

// What a test or the program's entry may choose about a main window.
struct TVMainWindowOptions {
    // Paces the stopwatches; the system clock when null.
    const TVClock *clock = nullptr;
};

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(const TVDialogRegistry &dialogs, const TVMainWindowOptions &options = {},
                    QWidget *parent = nullptr);
    ~TForm1() override;

    // ---- Shared run-time context -----------------------------------------
    TVCoreProp &GetCoreProp() { return m_coreProp; }
    TVProgramSettings_Vantrel20 &GetSettings() { return m_settings; }
    TVGSMObjectContainer &GetMailbox() { return m_mailbox; }
    TVDBConnection &GetConnection() { return m_connection; }
    const TVDialogRegistry &GetDialogRegistry() const { return m_dialogs; }

    TVHeartbeat &GetHeartbeat() { return *m_heartbeat; }
    TVExplorer &GetExplorer() { return *m_explorer; }
    TVMainCommands &GetCommands() { return *m_commands; }

    // ---- Operations that dialogs and areas call ----------------------------

    // The next tick stops and starts the engine (and reloads the settings).
    void RequestEngineRestart();
    // Pins the stopwatch of the list a folder kind or FormMode names
    // (RefreshStopwatches::ForRefreshKind); the next tick reloads it.
    void RequestListRefresh(int kind);
    // Puts the parameters into the search page, shows it and runs the search.
    void RunSmsSearch(const TVSearchSMSParam &param, bool showRecipients);
    // Opens the document window of a FormMode, or brings the open one with
    // the same kind and key forward. The dialog copies the parameter list.
    void OpenDocumentWindow(FormMode mode, QWidget *owner, const QStringList &parameters, const QString &key);
    void ShowView(ExplorerView view);
    ExplorerView GetCurrentView() const;
    // True when at least one GSM device is configured; otherwise says so
    // under the caption and shows the devices view.
    bool CheckDevicesConfigured(const QString &caption);
    bool HasConfiguredDevices();

private:
    const TVDialogRegistry &m_dialogs;
    TVProgramSettings_Vantrel20 m_settings;
    TVGSMObjectContainer m_mailbox;
    TVDBConnection m_connection;
    TVCoreProp m_coreProp;

    // Created in this order and freed in reverse, before the context above
    // that they use (they are also QObject children of the window, for
    // findChild; freeing one takes it out of the window's children).
    std::unique_ptr<TVHeartbeat> m_heartbeat;
    std::unique_ptr<TVExplorer> m_explorer;
    std::unique_ptr<TVMainCommands> m_commands;
};
