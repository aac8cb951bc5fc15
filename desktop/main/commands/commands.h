#pragma once

#include <QObject>
#include <QString>

class QAction;
class TForm1;
class TVDialogGate;

// The window's commands: menus, tool bars, pop-up menus and their handlers.
// Every action carries an object name ("action" + the command) for tests and
// shortcuts. A command that opens a dialog is gated: without a registered
// dialog it stays disabled.
//
// So far: File > Settings (the application settings dialog) and File > Exit.
class TVMainCommands : public QObject {
    Q_OBJECT
public:
    explicit TVMainCommands(TForm1 &window);

    TVDialogGate &GetGate() const { return *m_gate; }

    // Not built yet: false, nothing shown.
    bool HasConfiguredDevices();
    bool CheckDevicesConfigured(const QString &caption);

private:
    void OpenAppSettings();

    TForm1 &m_window;
    TVDialogGate *m_gate;
    QAction *m_appSettings;
};
