#pragma once

#include "desktop/dialogs/settings/appsettings_values.h"
#include "desktop/dialogs/settings/service_controller.h"
#include "desktop/dialogs/settings/services_file_writer.h"
#include "desktop/main/form0.h"

#include <QMap>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableView;
class QTreeWidget;
class TFormProgress;
class TVDBItemList_SMSDefaultSettings;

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

// The "Settings" window (FormMode::AppSettings): the engine's database, log
// and link ("Services"), the window's mode (its own engine, or a client of
// the daemon) and its link to the daemon ("Client Services"), the default
// devices, the notifications, the daemon as a systemd service, and backup
// and restore.
//
// The window edits values of its own; "Save and Apply" writes them into a
// copy of the main window's settings, saves that copy to the program's file
// with every step checked, and only then takes it over: a save that fails
// is shown and the window stays open with the edits. The "Services" group
// also goes to the daemon's file (through pkexec when this user may not
// write it) and a running daemon is asked to reload. Installing, removing,
// starting and stopping the service, and every question on the way, run
// one after the other without ever blocking the window.
class TFormAppSettings : public TForm0 {
    Q_OBJECT
public:
    explicit TFormAppSettings(const Args &args, const TVAppSettingsOptions &options = {});
    ~TFormAppSettings() override;

    // The service state last read; -1 before the first answer.
    int GetServiceState() const { return m_serviceState; }
    bool IsServiceStateKnown() const { return m_serviceStateKnown; }
    // A save, a service operation or a backup is under way.
    bool IsBusy() const { return m_busy; }
    TVServiceController &GetServiceController() { return *m_controller; }

    // The values the controls hold now.
    TVAppSettingsValues ControlsToValues() const;

    void done(int result) override;

protected:
    void SetupForm() override;

private:
    using Next = std::function<void()>;
    // The pages, in the order of the tree's nodes 1 to 4 (node 0 shows the first).
    enum Page { ServicePage = 0, SMSSettingsPage = 1, NotificationPage = 2, BackupPage = 3 };

    void SetupUi();
    QWidget *BuildServicePage();
    QWidget *BuildSMSSettingsPage();
    QWidget *BuildNotificationPage();
    QWidget *BuildBackupPage();
    void ConnectHandlers();

    void LoadControls();
    void LoadLists();
    void ValuesToControls(const TVAppSettingsValues &values);
    void ShowOnlyPage(int node);
    void UpdateEnabling();

    void RefreshServiceState();
    void ShowServiceState(int state);

    void CreateConnectionString(QLineEdit *edit);
    void ChooseLogFile();
    void ViewLogFile();
    void ChooseSoundFile();
    void PlaySoundFile();
    void RunBackupJob(bool restore);
    void BackupJobClosed(TFormProgress *window, bool restore);

    // "Save and Apply" and the steps it chains.
    void SaveClicked();
    bool CheckPortFields();
    bool SaveOwnFile(const TVAppSettingsValues &values);
    void WriteDaemonFile(Next next);
    void ServiceStep(Next next);
    void InstallService(Next next);
    void UninstallService(Next next);
    bool SwitchToServiceMode();
    void SwitchToStandAlone(Next next);
    void StoreAndSaveAgain();
    void FinishSave();
    void RequestRestartsAndClose();
    void ShowFailure(const QString &text);
    void SetBusy(bool busy, const QString &text = {});

    TVAppSettingsOptions m_options;
    TVServiceController *m_controller = nullptr; // child
    TVServicesFileWriter *m_writer = nullptr;    // child
    std::unique_ptr<TVDBItemList_SMSDefaultSettings> m_profiles;

    int m_serviceState = -1;
    bool m_serviceStateKnown = false;
    bool m_busy = false;
    bool m_devicesLoaded = false;
    bool m_profilesLoaded = false;
    QMap<QString, QString> m_profileIds; // name -> SMSPROFILEID
    // The save under way.
    TVSettingsRestart m_restart;
    bool m_servicesChanged = false;
    bool m_daemonHasServices = false;
    bool m_justInstalled = false;

    QTreeWidget *m_tree;
    QTabWidget *m_pages;
    QLineEdit *m_serverConnectionString;
    QCheckBox *m_enableLog;
    QLabel *m_logFileLabel;
    QLineEdit *m_logFile;
    QPushButton *m_chooseLogFile;
    QPushButton *m_viewLogFile;
    QLineEdit *m_serverPort;
    QLineEdit *m_serverPassword;
    QCheckBox *m_serviceInstalled;
    QRadioButton *m_standAlone;
    QRadioButton *m_serviceMode;
    QGroupBox *m_clientGroup;
    QLabel *m_clientHostLabel;
    QLineEdit *m_clientHost;
    QLabel *m_clientPortLabel;
    QLineEdit *m_clientPort;
    QLabel *m_clientPasswordLabel;
    QLineEdit *m_clientPassword;
    QCheckBox *m_clientOverride;
    QLabel *m_clientConnectionStringLabel;
    QLineEdit *m_clientConnectionString;
    QPushButton *m_clientCreateConnectionString;
    QComboBox *m_newSMSDevice;
    QRadioButton *m_replySameDevice;
    QRadioButton *m_replyDefaultDevice;
    QLabel *m_replyDeviceLabel;
    QComboBox *m_replyDevice;
    QCheckBox *m_useCustomProfile;
    QLabel *m_profileLabel;
    QComboBox *m_profile;
    QTableView *m_profileGrid;
    QCheckBox *m_customFontSize;
    QLabel *m_fontSizeLabel;
    QComboBox *m_fontSize;
    QCheckBox *m_minimizeToTray;
    QCheckBox *m_visualNotification;
    QCheckBox *m_soundNotification;
    QLabel *m_soundFileLabel;
    QLineEdit *m_soundFile;
    QPushButton *m_playSound;
    QPushButton *m_chooseSound;
    QCheckBox *m_backupSMS;
    QCheckBox *m_backupPhonebook;
    QCheckBox *m_backupDevices;
    QCheckBox *m_backupTasks;
    QCheckBox *m_restoreSMS;
    QCheckBox *m_restorePhonebook;
    QCheckBox *m_restoreDevices;
    QCheckBox *m_restoreTasks;
    QPushButton *m_backup;
    QPushButton *m_restore;
    QLabel *m_progress;
    QPushButton *m_save;
};
