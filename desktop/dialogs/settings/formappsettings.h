#pragma once

#include "desktop/dialogs/settings/appsettings_saver.h"
#include "desktop/dialogs/settings/appsettings_values.h"
#include "desktop/main/form0.h"

#include <QMap>

#include <memory>
#include <optional>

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

// The "Settings" window (FormMode::AppSettings): the engine's database, log
// and link ("Services"), the window's mode (its own engine, or a client of
// the daemon) and its link to the daemon ("Client Services"), the default
// devices, the notifications, the daemon as a systemd service, and backup
// and restore.
//
// The window edits values of its own; "Save and Apply" checks the port
// fields and hands the values to its TVAppSettingsSaver, which saves them
// and carries out the service steps: a save that fails is shown and the
// window stays open with the edits. The window closes once every step is
// done.
class TFormAppSettings : public TForm0, private TVAppSettingsSaver::Window {
    Q_OBJECT
public:
    explicit TFormAppSettings(const Args &args, const TVAppSettingsOptions &options = {});
    ~TFormAppSettings() override;

    // The service state last read; -1 before the first answer.
    int GetServiceState() const { return m_serviceState; }
    bool IsServiceStateKnown() const { return m_serviceStateKnown; }
    // A save, a service operation or a backup is under way.
    bool IsBusy() const { return m_busy; }
    TVServiceController &GetServiceController() { return m_saver->GetServiceController(); }

    // The values the controls hold now.
    TVAppSettingsValues ControlsToValues() const;

    void done(int result) override;

protected:
    void SetupForm() override;

private:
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

    // What the saver reads and shows.
    TVAppSettingsValues CurrentValues() const override { return ControlsToValues(); }
    std::optional<bool> WantedService() const override;
    void ShowValues(const TVAppSettingsValues &values) override { ValuesToControls(values); }
    void ShowServiceState(int state) override;
    void ShowWantedService(bool installed) override;
    void RefreshServiceState() override;
    void SetBusy(bool busy, const QString &text = {}) override;
    void SaveFinished(bool restartEngine) override;

    void CreateConnectionString(QLineEdit *edit);
    void ChooseLogFile();
    void ViewLogFile();
    void ChooseSoundFile();
    void PlaySoundFile();
    void RunBackupJob(bool restore);
    void BackupJobClosed(TFormProgress *window, bool restore);

    // "Save and Apply".
    void SaveClicked();
    bool CheckPortFields();

    TVAppSettingsOptions m_options;
    TVAppSettingsSaver *m_saver = nullptr; // child
    std::unique_ptr<TVDBItemList_SMSDefaultSettings> m_profiles;

    int m_serviceState = -1;
    bool m_serviceStateKnown = false;
    bool m_busy = false;
    bool m_devicesLoaded = false;
    bool m_profilesLoaded = false;
    QMap<QString, QString> m_profileIds; // name -> SMSPROFILEID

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
