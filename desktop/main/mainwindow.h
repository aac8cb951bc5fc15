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
// Areas get from the window only the context they use (TVWindowContext) and
// reach each other through the connections the window makes; dialogs reach
// the window's operations through TVMainWindowCalls, which
// TVCoreProp::GetMainForm hands out. The window never includes a dialog header:
// it creates dialogs through the TVDialogRegistry filled at start-up.
// Everything here runs on the main thread.

#include "core/mailbox/gsmobjectcontainer.h"
#include "core/settings/programsettings.h"
#include "desktop/main/coreprop.h"
#include "desktop/main/explorer/explorer_view.h"
#include "desktop/main/form0.h"
#include "desktop/main/heartbeat/heartbeat.h"
#include "desktop/main/window_context.h"
#include "desktop/main/window_interfaces.h"
#include "store/db/db_connection.h"

#include <QMainWindow>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TVClock;
class TVDevicePage;
class TVDialogRegistry;
class TVExplorer;
class TVMainCommands;
class TVSearchSMSParam;
class TVTreeWidgetNodes;
class TVWindowFrame;

// What a test or the program's entry may choose about a main window.
struct TVMainWindowOptions {
    // Paces the stopwatches; the system clock when null.
    const TVClock *clock = nullptr;
    // The heartbeat's period, the window connection's and the in-process
    // engine's options.
    TVHeartbeatOptions heartbeat;
    // Plays the new-message sound file; a player of the desktop when empty.
    std::function<void(const QString &file)> playSound;
};

class TForm1 : public QMainWindow, public TVMainWindowCalls, public TVWindowContext {
    Q_OBJECT
public:
    explicit TForm1(const TVDialogRegistry &dialogs, const TVMainWindowOptions &options = {},
                    QWidget *parent = nullptr);
    ~TForm1() override;

    // ---- Shared run-time context -----------------------------------------
    TVCoreProp &GetCoreProp() override { return m_coreProp; }
    TVProgramSettings_Vantrel20 &GetSettings() override { return m_settings; }
    TVGSMObjectContainer &GetMailbox() override { return m_mailbox; }
    TVDBConnection &GetConnection() override { return m_connection; }
    const TVDialogRegistry &GetDialogRegistry() const override { return m_dialogs; }
    QMainWindow &GetMainWindow() override { return *this; }
    void ShowBalloon(const QString &title, const QString &text) override;
    void PlaySound(const QString &file) override;

    TVHeartbeat &GetHeartbeat() { return *m_heartbeat; }
    TVExplorer &GetExplorer() { return *m_explorer; }
    TVMainCommands &GetCommands() { return *m_commands; }
    TVDevicePage &GetDevicePage() { return *m_devicePage; }
    TVWindowFrame &GetFrame() { return *m_frame; }

    // ---- Operations that dialogs and areas call ----------------------------

    // TVMainWindowCalls. A list refresh pins the stopwatch
    // RefreshStopwatches::ForRefreshKind names.
    void RequestEngineRestart() override;
    void RequestListRefresh(int kind) override;
    void RunSmsSearch(const TVSearchSMSParam &param, bool showRecipients) override;
    void OpenDocumentWindow(FormMode mode, QWidget *owner, const QStringList &parameters,
                            const QString &key) override;
    void ShowView(ExplorerView view) override;
    QWidget *GetWindowWidget() override { return this; }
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
    std::unique_ptr<TVTreeWidgetNodes> m_nodes;
    std::unique_ptr<TVDevicePage> m_devicePage;
    std::unique_ptr<TVWindowFrame> m_frame;
};
