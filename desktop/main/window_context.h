#pragma once

// What the window's areas (the heartbeat, the explorer, the device page)
// take from the main window: the run-time context the window owns and shares,
// and nothing of the other areas. The window implements it; an area that
// needs another one is handed that one, or the window connects the two.
// Main thread only.

class QMainWindow;
class QString;
class TVCoreProp;
class TVDBConnection;
class TVDialogRegistry;
class TVGSMObjectContainer;
class TVProgramSettings_Vantrel20;

class TVWindowContext {
public:
    virtual ~TVWindowContext() = default;

    // The window as a widget: parent of the areas' widgets, its status bar,
    // its caption and the named controls the heartbeat enables.
    virtual QMainWindow &GetMainWindow() = 0;
    virtual TVProgramSettings_Vantrel20 &GetSettings() = 0;
    virtual TVGSMObjectContainer &GetMailbox() = 0;
    // The window's own database connection.
    virtual TVDBConnection &GetConnection() = 0;
    // The context handed to every dialog the areas open.
    virtual TVCoreProp &GetCoreProp() = 0;
    virtual const TVDialogRegistry &GetDialogRegistry() const = 0;
    // New messages arrived: the tray balloon and the notification sound.
    virtual void ShowBalloon(const QString &title, const QString &text) = 0;
    virtual void PlaySound(const QString &file) = 0;
};
