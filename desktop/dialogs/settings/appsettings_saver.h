#pragma once

#include "desktop/dialogs/settings/appsettings_values.h"
#include "desktop/dialogs/settings/service_controller.h"
#include "desktop/dialogs/settings/services_file_writer.h"
#include "desktop/main/modal/message_box.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QWidget;
class TVProgramSettings_Vantrel20;

// What the settings window is given besides its context: how it reaches
// systemd and the daemon's file. Tests point both at stand-ins.
struct TVAppSettingsOptions {
    // Unset: TVServiceControlOptions::For(the window's settings).
    std::optional<TVServiceControlOptions> service;
    // Unset: TVServicesFileWriter::DefaultOptions().
    std::optional<TVServicesFileWriter::Options> writer;
    // The file the daemon reads; unset: TVServicesFileWriter::DaemonFile().
    std::optional<QString> daemonFile;
    // Whether this user may write that file; unset: TVServicesFileWriter::CanWrite.
    std::function<bool(const QString &)> canWriteDaemonFile;
};

// "Save and Apply" of the settings window, from the values the window
// gathered to the last service step: writes them into a copy of the live
// settings, saves that copy to the program's file with every step checked
// and only then takes it over; after a question that names the file and
// the keys, puts the "Services" values the user changed in this save into
// the daemon's file, key by key where they stand (through pkexec when this
// user may not write it), never the built-in link password nor an empty
// one; installs or
// removes the service as the window's check box asks, offering the matching
// mode on the way; and has a running daemon take the new settings. Every
// question goes through MessageBox over the window, one after the other;
// the service commands run as child processes, so nothing waits.
//
// The saver holds no widgets: it reads and shows through its Window.
class TVAppSettingsSaver : public QObject {
    Q_OBJECT
public:
    // What the saver needs of the window it saves for.
    class Window {
    public:
        // The values the controls hold now: a switch of mode offered on the
        // way is saved with them.
        virtual TVAppSettingsValues CurrentValues() const = 0;
        // Whether the user wants the service installed, once the window
        // shows the state found on the system; nullopt before.
        virtual std::optional<bool> WantedService() const = 0;
        // The values after a switch of mode.
        virtual void ShowValues(const TVAppSettingsValues &values) = 0;
        // A service state read on the way.
        virtual void ShowServiceState(int state) = 0;
        // The user's choice, kept in view while it is carried out.
        virtual void ShowWantedService(bool installed) = 0;
        // The service may have changed: its state is read anew.
        virtual void RefreshServiceState() = 0;
        // A save under way, with what it does now.
        virtual void SetBusy(bool busy, const QString &text = {}) = 0;
        // Every step is done; restartEngine: the main window's engine (or
        // its link to the daemon) starts anew.
        virtual void SaveFinished(bool restartEngine) = 0;

    protected:
        ~Window() = default;
    };

    // live: the main window's settings, taken over once saved. The
    // questions and failures stand over parent.
    TVAppSettingsSaver(TVProgramSettings_Vantrel20 &live, const TVAppSettingsOptions &options, Window &window,
                       QWidget *parent);

    TVServiceController &GetServiceController() { return *m_controller; }

    // Saves the values and starts the steps that follow. False when the
    // program's file could not be written: that is shown, the live settings
    // stay as they were and nothing else is done.
    bool Save(const TVAppSettingsValues &values);
    // Drops the save under way: the commands still running are killed and
    // their answers never come.
    void Cancel();

private:
    using Next = std::function<void()>;

    bool SaveOwnFile(const TVAppSettingsValues &values);
    QString DaemonFile() const;
    // The program's own file is the daemon's too (QUELVO_CONFIG names one
    // file for both).
    bool SharesDaemonFile(const TVProgramSettings_Vantrel20 &settings) const;
    void WriteDaemonFile(Next next);
    void ServiceStep(Next next);
    void InstallService(Next next);
    void UninstallService(Next next);
    void SwitchToServiceMode();
    void SwitchToStandAlone(Next next);
    void ShowAndSaveAgain(const TVAppSettingsValues &values);
    void FinishSave();
    void Finished();
    bool Confirm(const QString &question, MessageBox::Button defaultButton = MessageBox::Button::NoButton);
    void ShowFailure(const QString &text);

    TVProgramSettings_Vantrel20 &m_live;
    TVAppSettingsOptions m_options;
    Window &m_window;
    QWidget *m_parent;
    TVServiceController *m_controller; // child
    TVServicesFileWriter *m_writer;    // child

    // The save under way.
    TVSettingsRestart m_restart;
    TVDaemonFileChanges m_daemonChanges;
    bool m_daemonHasServices = false;
    bool m_justInstalled = false;
};
