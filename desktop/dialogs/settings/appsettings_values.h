#pragma once

#include "core/settings/settings_text.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class TVProgramSettings_Vantrel20;

// What the settings window edits, as plain values: read from a settings
// object when the window opens, written into a copy of it when the user
// saves. The window's controls and these values map one to one; the rules
// of how a value is stored live in Apply, free of widgets.
struct TVAppSettingsValues {
    // "Services": the engine's (and the daemon's) database, log and link.
    QString serverConnectionString;
    bool enableLog = true;
    QString logFileName;
    int serverPort = 2026;
    QString serverPassword;

    // Main key: the window runs the engine itself or follows the daemon.
    bool serviceMode = false;

    // "Client Services": how the window reaches the daemon.
    QString clientHost;
    int clientPort = 2026;
    QString clientPassword;
    bool clientOverrideDatabase = false;
    QString clientConnectionString;

    // Default devices; nullopt when the device list could not be read, so
    // the stored code stays as it was.
    std::optional<QString> newSMSDevice;
    bool replyWithDefaultDevice = false;
    std::optional<QString> replyDevice;

    // The custom SMS profile: on only with a profile chosen; profileId is
    // nullopt when the profiles could not be read (the stored id stays).
    bool useCustomProfile = false;
    std::optional<QString> profileId;

    bool minimizeToTray = false;
    bool visualNotification = true;
    bool soundNotification = false;
    QString soundFile;

    static TVAppSettingsValues Read(const TVProgramSettings_Vantrel20 &settings);
    // Sound on with no file is stored off (the file name stays); the reply
    // device is stored only when the default device is used; a custom
    // profile without a chosen profile is stored off.
    void Apply(TVProgramSettings_Vantrel20 &settings) const;
};

// What must restart after a save.
struct TVSettingsRestart {
    bool engine = false;  // the window's engine or its link to the daemon
    bool service = false; // the daemon takes the new settings

    bool operator==(const TVSettingsRestart &) const = default;

    // A changed "Services" connection string restarts the daemon in service
    // mode (as now stored) and the window's own engine otherwise; switching
    // between stand-alone and service mode restarts the window's engine.
    static TVSettingsRestart Decide(const QString &oldServerConnectionString, const QString &newServerConnectionString,
                                    bool oldServiceMode, bool newServiceMode);
};

// A TCP port as typed: 1 to 65535 and digits only, else nullopt.
std::optional<int> ParsePortNumber(const QString &text);

// Whether two settings objects hold different "Services" values (the part
// the daemon reads).
bool ServicesGroupDiffers(const TVProgramSettings_Vantrel20 &a, const TVProgramSettings_Vantrel20 &b);

// The values that differ between two settings objects (before and after a
// save), as paths below the version's group, with the new value.
QList<TVSettingsChange> ChangedValues(const TVProgramSettings_Vantrel20 &before,
                                      const TVProgramSettings_Vantrel20 &after);

// What of a save goes into the daemon's file: only the "Services" values
// the user changed in it. The link password is held back when it is the
// built-in one (public, so the daemon would listen on this machine only,
// or refuse another address) or empty (the daemon would not start); its
// key is then listed in withheld.
struct TVDaemonFileChanges {
    QList<TVSettingsChange> changes;
    QStringList withheld;

    static TVDaemonFileChanges Of(const TVProgramSettings_Vantrel20 &before, const TVProgramSettings_Vantrel20 &after);
    // "Services\SMSServerPort": a path as the file writes it.
    static QString FileKey(const QString &path);
};
