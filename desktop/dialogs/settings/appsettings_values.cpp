/*
 * Moves settings between the program settings object and the flat value set of the settings
 * window, and works out what a save changes. Read copies values out under the settings lock. Apply
 * writes them back, with rules for optional and dependent fields. Decide picks which restart a
 * changed connection string or mode needs. ChangedValues and TVDaemonFileChanges::Of compare two
 * settings objects key by key to find the service values bound for the daemon's file.
 */
#include "desktop/dialogs/settings/appsettings_values.h"

#include "core/settings/programsettings.h"

namespace {
constexpr int kHighestPort = 65535;
} // namespace

TVAppSettingsValues TVAppSettingsValues::Read(const TVProgramSettings_Vantrel20 &settings)
{
    // The lock is held for the whole read, so the values come from one state of the settings.
    auto lock = settings.Lock();
    TVAppSettingsValues v;
    const TVCorvaneSettings_Server &server = settings.GetServerSettings();
    v.serverConnectionString = server.GetDBConnectionSettings().GetConnectionString();
    v.enableLog = server.GetEnableLog();
    v.logFileName = server.GetLogFileName();
    v.serverPort = server.GetSMSServerPort();
    v.serverPassword = server.GetConnectPassword();
    v.serviceMode = settings.GetWindowsServiceMode();
    const TVCorvaneSettings_Client &client = settings.GetClientSettings();
    v.clientHost = client.GetSMSServerHost();
    v.clientPort = client.GetSMSServerPort();
    v.clientPassword = client.GetConnectPassword();
    // A nonzero mode means the client overrides the database; Apply writes 1 or 0 back.
    v.clientOverrideDatabase = client.GetClientConnectMode() != 0;
    v.clientConnectionString = client.GetDBConnectionSettings().GetConnectionString();
    v.newSMSDevice = settings.GetNewSMSDefaultDeviceCode();
    v.replyWithDefaultDevice = settings.GetReplySMSMode() != 0;
    v.replyDevice = settings.GetReplySMSDefaultDeviceCode();
    v.useCustomProfile = settings.GetUseCustomSMSProfile();
    v.profileId = settings.GetSMSProfileID();
    v.minimizeToTray = settings.GetIconTrayMode() != 0;
    v.visualNotification = settings.GetEnableVisualNotification();
    v.soundNotification = settings.GetEnableSoundlNotification();
    v.soundFile = settings.GetSoundNotificationMediaFile();
    return v;
}

void TVAppSettingsValues::Apply(TVProgramSettings_Vantrel20 &settings) const
{
    auto lock = settings.Lock();
    TVCorvaneSettings_Server &server = settings.GetServerSettings();
    server.GetDBConnectionSettings().SetConnectionString(serverConnectionString);
    server.SetEnableLog(enableLog);
    server.SetLogFileName(logFileName);
    server.SetConnectPassword(serverPassword);
    server.SetSMSServerPort(serverPort);
    settings.SetWindowsServiceMode(serviceMode);
    TVCorvaneSettings_Client &client = settings.GetClientSettings();
    client.SetSMSServerPort(clientPort);
    client.SetConnectPassword(clientPassword);
    client.SetSMSServerHost(clientHost);
    client.SetClientConnectMode(clientOverrideDatabase ? 1 : 0);
    client.GetDBConnectionSettings().SetConnectionString(clientConnectionString);
    // An unset device leaves the stored code as it was.
    if (newSMSDevice)
        settings.SetNewSMSDefaultDeviceCode(*newSMSDevice);
    // Mode 0 leaves the reply device alone; with mode 1 the device is written only when one is
    // given.
    if (!replyWithDefaultDevice) {
        settings.SetReplySMSMode(0);
    } else {
        settings.SetReplySMSMode(1);
        if (replyDevice)
            settings.SetReplySMSDefaultDeviceCode(*replyDevice);
    }
    // Cases: wanted with id "a" sets both; not wanted clears the flag; wanted with an empty id
    // clears it; wanted with no id leaves the flag and id as stored.
    if (useCustomProfile && profileId && !profileId->isEmpty()) {
        settings.SetSMSProfileID(*profileId);
        settings.SetUseCustomSMSProfile(true);
    } else if (!useCustomProfile || profileId) {
        settings.SetUseCustomSMSProfile(false);
    }
    settings.SetIconTrayMode(minimizeToTray ? 1 : 0);
    settings.SetEnableVisualNotification(visualNotification);
    settings.SetEnableSoundlNotification(soundNotification);
    // Sound on with an empty file stores the empty name and turns sound off again.
    if (soundNotification) {
        settings.SetSoundNotificationMediaFile(soundFile);
        if (soundFile.isEmpty())
            settings.SetEnableSoundlNotification(false);
    }
}

TVSettingsRestart TVSettingsRestart::Decide(const QString &oldServerConnectionString,
                                            const QString &newServerConnectionString, bool oldServiceMode,
                                            bool newServiceMode)
{
    TVSettingsRestart restart;
    // A changed connection string restarts the service in service mode and the engine otherwise; a
    // mode change always restarts the engine. Example: both changed, ending in service mode, gives
    // service and engine.
    if (oldServerConnectionString != newServerConnectionString) {
        if (newServiceMode)
            restart.service = true;
        else
            restart.engine = true;
    }
    if (oldServiceMode != newServiceMode)
        restart.engine = true;
    return restart;
}

std::optional<int> ParsePortNumber(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    // Only ASCII digits pass, so signs and spaces are refused.
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    bool ok = false;
    const int port = text.toInt(&ok);
    // ok is false when the digits overflow int, as with "99999999999". 0 and 65536 fall outside
    // 1..65535.
    if (!ok || port < 1 || port > kHighestPort)
        return std::nullopt;
    return port;
}

bool ServicesGroupDiffers(const TVProgramSettings_Vantrel20 &a, const TVProgramSettings_Vantrel20 &b)
{
    // Compares the five service fields the window holds, plus the two database timeouts and the
    // login prompt, which the window does not carry.
    const TVAppSettingsValues x = TVAppSettingsValues::Read(a);
    const TVAppSettingsValues y = TVAppSettingsValues::Read(b);
    const TVDBConnectionSettings &dbA = a.GetServerSettings().GetDBConnectionSettings();
    const TVDBConnectionSettings &dbB = b.GetServerSettings().GetDBConnectionSettings();
    return x.serverConnectionString != y.serverConnectionString || x.enableLog != y.enableLog ||
           x.logFileName != y.logFileName || x.serverPort != y.serverPort || x.serverPassword != y.serverPassword ||
           dbA.GetCommandTimeout() != dbB.GetCommandTimeout() ||
           dbA.GetConnectionTimeout() != dbB.GetConnectionTimeout() || dbA.GetLoginPrompt() != dbB.GetLoginPrompt();
}

QList<TVSettingsChange> ChangedValues(const TVProgramSettings_Vantrel20 &before,
                                      const TVProgramSettings_Vantrel20 &after)
{
    const QList<TVSettingsChange> old = before.GetValues();
    const QList<TVSettingsChange> now = after.GetValues();
    QList<TVSettingsChange> changed;
    // A key past the end of the old list, or a key at a shifted position, counts as changed. Keys
    // only in the old list are not reported.
    for (qsizetype i = 0; i < now.size(); ++i) {
        // Both lists come from the same writer, key for key.
        if (i >= old.size() || old[i].path != now[i].path || old[i].value != now[i].value)
            changed.append(now[i]);
    }
    return changed;
}

TVDaemonFileChanges TVDaemonFileChanges::Of(const TVProgramSettings_Vantrel20 &before,
                                            const TVProgramSettings_Vantrel20 &after)
{
    TVDaemonFileChanges result;
    const QString services = TVProgramSettings_Vantrel20::ServicesGroupName() + u'/';
    for (const TVSettingsChange &change : ChangedValues(before, after)) {
        if (!change.path.startsWith(services))
            continue;
        // An empty password or the built-in default goes to withheld, so neither reaches the
        // daemon's file.
        if (change.path == TVProgramSettings_Vantrel20::ConnectPasswordKey()) {
            const QString password = change.value.toString();
            if (password.isEmpty() || password == TVWindowsServiceSettings::DefaultConnectPassword()) {
                result.withheld.append(change.path);
                continue;
            }
        }
        result.changes.append(change);
    }
    return result;
}

QString TVDaemonFileChanges::FileKey(const QString &path)
{
    QString key = path;
    // Example: A/B becomes A\B.
    key.replace(u'/', u'\\');
    return key;
}
