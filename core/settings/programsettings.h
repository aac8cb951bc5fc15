#pragma once

#include "core/base.h"
#include "core/settings/dbconnectionsettings.h"
#include "core/settings/servicesettings.h"
#include "core/settings/settingsfile.h"
#include "core/settings/settings_text.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>

// Identity of the build (product title and version) and the names formed
// from it. Abstract: TVProgramSettings_Vantrel20 is the class programs use.
//
// Each program creates its own object and loads it; nothing announces a save
// to other objects, so an object sees a change when it loads again. An owner
// that hands its object to a database connection thread relies on the lock:
// loading, saving, every setter of this object and the snapshot reads take it.
// The "Services" and "Client Services" parts are reached directly; whoever
// edits them while another thread reads the object holds Lock() meanwhile.
class TVProgramSettings : public TVBase {
public:
    TVProgramSettings(const TVProgramSettings &) = delete;
    TVProgramSettings &operator=(const TVProgramSettings &) = delete;
    ~TVProgramSettings() override;

    // Writes every stored value into the given INI file. True when all were
    // written and the file was saved; otherwise false with GetLastErrorText().
    virtual bool SaveToRegistry(const QString &fileName) = 0;

    const QString &GetProductTitle() const { return m_productTitle; }
    int GetVersionMajor() const { return m_versionMajor; }
    int GetVersionMinor() const { return m_versionMinor; }
    int GetVersionBuild() const { return m_versionBuild; }
    // "2.5.8"
    QString GetVersionText() const;
    // "\SOFTWARE\Quelvo\PC Vantrel\2.5.8": the key tree, kept as groups of the
    // settings file, so two builds keep apart in one file.
    const QString &GetRegistryKeyPath() const { return m_registryKeyPath; }
    // The same path as a QSettings group: "SOFTWARE/Quelvo/PC Vantrel/2.5.8".
    QString GetSettingsGroup() const;

    // Folder of the program files; callers append a file name directly.
    QString GetInstallDir() const;
    void SetInstallDir(const QString &value);

    // The text of the last failed load or save; empty after a success.
    QString GetLastErrorText() const;
    // Values the last successful load refused for their form in the file
    // (one line each, for the log); the fields kept their previous values.
    QStringList GetLoadWarnings() const;
    // Every value the last successful load could not take (cut, unclosed
    // quote, wrong kind), with its line: the daemon refuses to start on any.
    QList<TVSettingsRefusal> GetLoadRefusals() const;

    [[nodiscard]] std::unique_lock<std::recursive_mutex> Lock() const
    {
        return std::unique_lock<std::recursive_mutex>(m_lock);
    }

protected:
    TVProgramSettings(const QString &productTitle, int major, int minor, int build);
    void SetLastErrorText(const QString &text);
    void SetLoadWarnings(const QStringList &warnings);
    void SetLoadRefusals(const QList<TVSettingsRefusal> &refusals);

    QString m_installDir;
    mutable std::recursive_mutex m_lock;

private:
    int m_versionMajor;
    int m_versionMinor;
    int m_versionBuild;
    QString m_productTitle;
    QString m_registryKeyPath;
    QString m_lastErrorText;
    QStringList m_loadWarnings;
    QList<TVSettingsRefusal> m_loadRefusals;
};

// What a database connection thread needs, read in one go under the lock.
struct TVProgramSettingsDBSnapshot {
    bool windowsServiceMode = false;
    int clientConnectMode = 0;
    TVDBConnectionSettings serverDB;
    TVDBConnectionSettings clientDB;
};

class TVProgramSettings_Vantrel20 : public TVProgramSettings {
public:
    static constexpr int DefaultVersionMajor = 2;
    static constexpr int DefaultVersionMinor = 5;
    static constexpr int DefaultVersionBuild = 8;

    // Defaults only; nothing is read here.
    TVProgramSettings_Vantrel20();
    ~TVProgramSettings_Vantrel20() override;

    bool SaveToRegistry(const QString &fileName) override;
    // Writes only the "Services" group (the engine's and the daemon's part)
    // into the file and leaves every other value there as it is; the same
    // checks as SaveToRegistry. How the settings window hands its edits of
    // that group to the daemon, whose file is not the window's own.
    bool SaveServicesToRegistry(const QString &fileName);
    // Makes this object a copy of other: every value and the scope; the
    // identity (product title, version and the names formed from them) stays
    // this object's own. Editors work on such a copy and take it over only
    // once it was saved.
    void Assign(const TVProgramSettings_Vantrel20 &other);
    // Reads this object's key path in the given file into target. False when
    // the file or the key path cannot be read; then nothing changes. Values
    // that are absent or of the wrong kind keep what target holds.
    virtual bool LoadFromRegistry(const QString &fileName, TVProgramSettings_Vantrel20 &target);
    virtual bool Load(const QString &fileName);

    // The file of this object's scope: QUELVO_CONFIG when set, otherwise the
    // system file for System and the user file (falling back to the system
    // file for reading) for User. System unless set otherwise.
    TVSettingsScope GetScope() const;
    void SetScope(TVSettingsScope scope);
    bool LoadFromLocalMachine();
    bool SaveToLocalMachine();

    // Every value this object reads or writes, as a path below the version's
    // group ("Services/SMSServerPort"): a key of the file outside this list is
    // one no part of the program takes.
    static QStringList KnownKeys();
    // Every value SaveToRegistry writes, in its order, as paths below the
    // version's group: what a writer that changes single keys compares.
    QList<TVSettingsChange> GetValues() const;
    // "Services", and the path of its link password ("Services/ConnectPassword").
    static QString ServicesGroupName();
    static QString ConnectPasswordKey();

    // Names formed from the version.
    const QString &GetServiceName() const { return m_serviceName; }       // QUELVO258
    const QString &GetServiceExeName() const { return m_serviceExeName; } // QUELVO25.EXE
    QString GetDefaultLogFileName() const { return m_serviceName + QStringLiteral("_LOG.txt"); }

    int GetMaxDeviceCount() const { return m_maxDeviceCount; }
    bool GetTasksEnabled() const { return m_tasksEnabled; }
    bool GetServiceModeAllowed() const { return m_serviceModeAllowed; }

    TVCorvaneSettings_Server &GetServerSettings() { return *m_serverSettings; }
    const TVCorvaneSettings_Server &GetServerSettings() const { return *m_serverSettings; }
    TVCorvaneSettings_Client &GetClientSettings() { return *m_clientSettings; }
    const TVCorvaneSettings_Client &GetClientSettings() const { return *m_clientSettings; }

    // For the connection threads: mode flags and both database settings,
    // copied under the lock.
    TVProgramSettingsDBSnapshot GetDBSnapshot() const;

    // Main key.
    QString GetReplySMSDefaultDeviceCode() const;
    void SetReplySMSDefaultDeviceCode(const QString &value);
    QString GetNewSMSDefaultDeviceCode() const;
    void SetNewSMSDefaultDeviceCode(const QString &value);
    int GetReplySMSMode() const;
    void SetReplySMSMode(int value);
    int GetGUITextAlignment() const;
    void SetGUITextAlignment(int value);
    int GetGUIBiDiMode() const;
    void SetGUIBiDiMode(int value);
    bool GetGUIParentBiDiMode() const;
    void SetGUIParentBiDiMode(bool value);
    QString GetGUIFont() const;
    void SetGUIFont(const QString &value);
    bool GetGUIParentFont() const;
    void SetGUIParentFont(bool value);
    int GetIconTrayMode() const;
    void SetIconTrayMode(int value);
    // The stored flag, and only when the build allows service mode.
    bool GetWindowsServiceMode() const;
    void SetWindowsServiceMode(bool value);
    bool GetEnableVisualNotification() const;
    void SetEnableVisualNotification(bool value);
    // The value name keeps its historical spelling in the file.
    bool GetEnableSoundlNotification() const;
    void SetEnableSoundlNotification(bool value);
    QString GetSoundNotificationMediaFile() const;
    void SetSoundNotificationMediaFile(const QString &value);

    // "Client Services" values beside ClientSettings.
    QString GetSMSProfileID() const;
    void SetSMSProfileID(const QString &value);
    bool GetUseCustomSMSProfile() const;
    void SetUseCustomSMSProfile(bool value);
    int GetGUIFontSize() const;
    void SetGUIFontSize(int value);
    // Written on every save, never read back, never changed.
    bool GetGUISMSDatabaseEnabledLimitDisplay() const;
    int GetGUISMSDatabaseLimitDisplayCount() const;
    bool GetGUISMSDatabaseRefreshOnChanged() const;
    void SetGUISMSDatabaseRefreshOnChanged(bool value);

protected:
    // Another build of the same product: its own key path and names.
    TVProgramSettings_Vantrel20(int major, int minor, int build);

    void SetMaxDeviceCount(int value) { m_maxDeviceCount = value; }
    void SetTasksEnabled(bool value) { m_tasksEnabled = value; }
    void SetServiceModeAllowed(bool value) { m_serviceModeAllowed = value; }

private:
    void LoadValues(QSettings &settings, const TVSettingsScan &scan, QStringList &warnings,
                    QList<TVSettingsRefusal> &refusals, TVProgramSettings_Vantrel20 &target) const;
    void SaveValues(QSettings &settings) const;
    void SaveServicesValues(QSettings &settings) const;
    // Opens the file for writing, lets write fill this object's key path,
    // and checks every step.
    bool SaveInto(const QString &fileName, void (TVProgramSettings_Vantrel20::*write)(QSettings &) const);

    TVSettingsScope m_scope = TVSettingsScope::System;
    QString m_serviceName;
    QString m_serviceExeName;
    int m_maxDeviceCount = 64;
    bool m_tasksEnabled = true;
    bool m_serviceModeAllowed = true;

    std::unique_ptr<TVCorvaneSettings_Server> m_serverSettings;
    std::unique_ptr<TVCorvaneSettings_Client> m_clientSettings;

    QString m_replySMSDefaultDeviceCode;
    QString m_newSMSDefaultDeviceCode;
    int m_replySMSMode = 0;
    int m_guiTextAlignment = 0;
    int m_guiBiDiMode = 0;
    bool m_guiParentBiDiMode = true;
    QString m_guiFont = QStringLiteral("Tahoma");
    bool m_guiParentFont = false;
    int m_iconTrayMode = 0;
    bool m_windowsServiceMode = false;
    bool m_enableVisualNotification = true;
    bool m_enableSoundlNotification = false;
    QString m_soundNotificationMediaFile;

    QString m_smsProfileID;
    bool m_useCustomSMSProfile = false;
    int m_guiFontSize = 8;
    bool m_guiSMSDatabaseEnabledLimitDisplay = false;
    int m_guiSMSDatabaseLimitDisplayCount = 2000;
    bool m_guiSMSDatabaseRefreshOnChanged = true;
};
