#pragma once

#include "desktop/main/form0.h"

#include <QObject>
#include <QString>

#include <memory>

class QAction;
class QWidget;
class TForm1;
class TVDialogGate;
class TVExplorer;
class TVExportCommands;
class TVMessageCommands;
class TVPhonebookCommands;
class TVTaskCommands;

// The window's commands: menus, tool bars, pop-up menus and their handlers,
// in areas of their own (messages, phonebook, tasks, export) plus the window's own:
// File > Settings and Exit, Help > About, the imports, and the check that a
// GSM device is configured, which guards the commands that create outgoing
// messages. Every action carries an object name ("action" + the command)
// for tests and shortcuts. A command that opens a dialog is gated: without
// a registered dialog it stays disabled.
class TVMainCommands : public QObject {
    Q_OBJECT
public:
    explicit TVMainCommands(TForm1 &window);
    ~TVMainCommands() override;

    TVDialogGate &GetGate() const { return *m_gate; }
    TVMessageCommands &GetMessageCommands() const { return *m_messages; }
    TVPhonebookCommands &GetPhonebookCommands() const { return *m_phonebook; }
    TVTaskCommands &GetTaskCommands() const { return *m_tasks; }
    TVExportCommands &GetExportCommands() const { return *m_export; }

    // True when the SMSSERVICE table lists at least one device; false also
    // when it cannot be read.
    bool HasConfiguredDevices();
    // HasConfiguredDevices; when false it says "GSM Devices is not set.
    // Please set the GSM Devices" under the caption and shows the devices
    // and tasks view, where devices are added.
    bool CheckDevicesConfigured(const QString &caption);

    // The imports, each behind the devices check: outbox messages from a
    // spreadsheet file or from a database, contacts from a spreadsheet file.
    void ImportSmsFromFile();
    void ImportSmsFromDatabase();
    void ImportContactsFromFile();

private:
    void OpenAppSettings();
    void ShowAbout();
    // Runs the import dialog of the mode on the file (or none) modally.
    void RunImport(FormMode mode, const QString &key);
    // The devices check, then the file, then the import dialog of the mode.
    void ImportFromFile(const QString &caption, const QString &filter, FormMode mode);

    TForm1 &m_window;
    TVExplorer &m_explorer;
    TVDialogGate *m_gate;
    QAction *m_appSettings;
    std::unique_ptr<QWidget> m_about;
    std::unique_ptr<TVMessageCommands> m_messages;
    std::unique_ptr<TVPhonebookCommands> m_phonebook;
    std::unique_ptr<TVTaskCommands> m_tasks;
    std::unique_ptr<TVExportCommands> m_export;
};
