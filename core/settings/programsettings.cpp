/*
 * Holds the program's settings behind a lock and moves them to and from an INI file through
 * QSettings. The base class builds a group path from the product title and version, and guards a
 * few shared fields. The derived class adds the main values plus server and client service
 * settings, each with its own database connection settings. Loading checks the file, reads values
 * into the target under its lock, then records warnings and refusals. Saving goes through
 * SaveInto, which writes the flat list from GetValues, gives the file back to its owner and group,
 * and narrows its access rights.
 */
#include "core/settings/programsettings.h"

#include <QFile>
#include <QSettings>

#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// These are subgroups below the settings group. Key paths join them to value names with "/".
const QString kServicesGroup = QStringLiteral("Services");
const QString kClientServicesGroup = QStringLiteral("Client Services");

// Value names of the main key.
const QString kInstallDir = QStringLiteral("InstallDir");
const QString kReplySMSDefaultDeviceCode = QStringLiteral("ReplySMSDefaultDeviceCode");
const QString kNewSMSDefaultDeviceCode = QStringLiteral("NewSMSDefaultDeviceCode");
const QString kReplySMSMode = QStringLiteral("ReplySMSMode");
const QString kGUITextAlignment = QStringLiteral("GUITextAlignment");
const QString kGUIBiDiMode = QStringLiteral("GUIBiDiMode");
const QString kGUIParentBiDiMode = QStringLiteral("GUIParentBiDiMode");
const QString kGUIFont = QStringLiteral("GUIFont");
const QString kGUIParentFont = QStringLiteral("GUIParentFont");
const QString kIconTrayMode = QStringLiteral("IconTrayMode");
const QString kWindowsServiceMode = QStringLiteral("WindowsServiceMode");
const QString kEnableVisualNotification = QStringLiteral("EnableVisualNotification");
// The name is spelt as the files store it; a different spelling would leave existing values
// unread.
const QString kEnableSoundlNotification = QStringLiteral("EnableSoundlNotification");
const QString kSoundNotificationMediaFile = QStringLiteral("SoundNotificationMediaFile");

// Value names of both service groups.
const QString kSMSServerPort = QStringLiteral("SMSServerPort");
const QString kConnectPassword = QStringLiteral("ConnectPassword");
const QString kDBConnectionString = QStringLiteral("DBConnectionString");
const QString kDBConnectionTimeout = QStringLiteral("DBConnectionTimeout");
const QString kDBCommandTimeout = QStringLiteral("DBCommandTimeout");
const QString kDBLoginPrompt = QStringLiteral("DBLoginPrompt");
const QString kLogFileName = QStringLiteral("LogFileName");
const QString kEnableLog = QStringLiteral("EnableLog");
const QString kSMSServerHost = QStringLiteral("SMSServerHost");
const QString kClientConnectMode = QStringLiteral("ClientConnectMode");
const QString kSMSProfileID = QStringLiteral("SMSProfileID");
const QString kUseCustomSMSProfile = QStringLiteral("UseCustomSMSProfile");
const QString kGUIFontSize = QStringLiteral("GUIFontSize");
const QString kGUISMSDatabaseEnabledLimitDisplay = QStringLiteral("GUISMSDatabaseEnabledLimitDisplay");
const QString kGUISMSDatabaseLimitDisplayCount = QStringLiteral("GUISMSDatabaseLimitDisplayCount");
const QString kGUISMSDatabaseRefreshOnChanged = QStringLiteral("GUISMSDatabaseRefreshOnChanged");

// Flags are stored as 1 or 0, not as true or false.
int flagValue(bool on) { return on ? 1 : 0; }

// These values sit directly under the settings group. KnownKeys lists them as they are and gives
// the keys of the two service groups their group prefix.
const QStringList kMainKeys = {kInstallDir,       kReplySMSDefaultDeviceCode, kNewSMSDefaultDeviceCode,
                               kReplySMSMode,     kGUITextAlignment,          kGUIBiDiMode,
                               kGUIParentBiDiMode, kGUIFont,                  kGUIParentFont,
                               kIconTrayMode,     kWindowsServiceMode,        kEnableVisualNotification,
                               kEnableSoundlNotification, kSoundNotificationMediaFile};
const QStringList kDatabaseKeys = {kDBConnectionString, kDBConnectionTimeout, kDBCommandTimeout, kDBLoginPrompt};
// The database keys belong to both service groups, so the same names appear twice under different
// prefixes.
const QStringList kServicesKeys = QStringList{kSMSServerPort, kConnectPassword, kLogFileName, kEnableLog} + kDatabaseKeys;
const QStringList kClientServicesKeys = QStringList{kSMSServerHost,
                                                    kSMSServerPort,
                                                    kConnectPassword,
                                                    kClientConnectMode,
                                                    kSMSProfileID,
                                                    kUseCustomSMSProfile,
                                                    kGUIFontSize,
                                                    kGUISMSDatabaseEnabledLimitDisplay,
                                                    kGUISMSDatabaseLimitDisplayCount,
                                                    kGUISMSDatabaseRefreshOnChanged}
    + kDatabaseKeys;

// Each value starts from the current setting and reaches the setter only when the read returns
// true. Otherwise the setter is not called and the old value stays.
void readDatabase(const TVSettingsValueReader &reader, TVDBConnectionSettings &db)
{
    QString text = db.GetConnectionString();
    if (reader.ReadText(kDBConnectionString, text))
        db.SetConnectionString(text);
    int number = db.GetCommandTimeout();
    if (reader.ReadInteger(kDBCommandTimeout, number))
        db.SetCommandTimeout(number);
    number = db.GetConnectionTimeout();
    if (reader.ReadInteger(kDBConnectionTimeout, number))
        db.SetConnectionTimeout(number);
    bool flag = db.GetLoginPrompt();
    if (reader.ReadFlag(kDBLoginPrompt, flag))
        db.SetLoginPrompt(flag);
}

// Both service groups use the same key names for port and password, so one helper serves both.
void readLink(const TVSettingsValueReader &reader, TVWindowsServiceSettings &link)
{
    int port = link.GetSMSServerPort();
    if (reader.ReadInteger(kSMSServerPort, port))
        link.SetSMSServerPort(port);
    QString password = link.GetConnectPassword();
    if (reader.ReadText(kConnectPassword, password))
        link.SetConnectPassword(password);
}

} // namespace

// ---------------------------------------------------------------------------

TVProgramSettings::TVProgramSettings(const QString &productTitle, int major, int minor, int build)
    : m_versionMajor(major), m_versionMinor(minor), m_versionBuild(build), m_productTitle(productTitle)
{
    // The path is a fixed prefix followed by the product title and the version text, joined by
    // backslashes. GetSettingsGroup turns it into an INI group.
    m_registryKeyPath = QStringLiteral("\\SOFTWARE\\Quelvo\\") + m_productTitle + u'\\' + GetVersionText();
}

TVProgramSettings::~TVProgramSettings() = default;

QString TVProgramSettings::GetVersionText() const
{
    // Example: 2, 0 and 15 give "2.0.15".
    return QStringLiteral("%1.%2.%3").arg(m_versionMajor).arg(m_versionMinor).arg(m_versionBuild);
}

QString TVProgramSettings::GetSettingsGroup() const
{
    // Backslashes become "/" and leading slashes are removed, so QSettings sees nested groups.
    // Example: \A\B\1.2.3 becomes A/B/1.2.3.
    QString group = m_registryKeyPath;
    group.replace(u'\\', u'/');
    while (group.startsWith(u'/'))
        group.remove(0, 1);
    return group;
}

QString TVProgramSettings::GetInstallDir() const
{
    auto lock = Lock();
    // The returned copy is made before lock is destroyed.
    return m_installDir;
}

void TVProgramSettings::SetInstallDir(const QString &value)
{
    auto lock = Lock();
    m_installDir = value;
}

QString TVProgramSettings::GetLastErrorText() const
{
    auto lock = Lock();
    return m_lastErrorText;
}

void TVProgramSettings::SetLastErrorText(const QString &text)
{
    auto lock = Lock();
    m_lastErrorText = text;
}

QStringList TVProgramSettings::GetLoadWarnings() const
{
    auto lock = Lock();
    return m_loadWarnings;
}

// Each successful load replaces the whole list rather than adding to it.
void TVProgramSettings::SetLoadWarnings(const QStringList &warnings)
{
    auto lock = Lock();
    m_loadWarnings = warnings;
}

QList<TVSettingsRefusal> TVProgramSettings::GetLoadRefusals() const
{
    auto lock = Lock();
    return m_loadRefusals;
}

void TVProgramSettings::SetLoadRefusals(const QList<TVSettingsRefusal> &refusals)
{
    auto lock = Lock();
    m_loadRefusals = refusals;
}

// ---------------------------------------------------------------------------

TVProgramSettings_Vantrel20::TVProgramSettings_Vantrel20()
    : TVProgramSettings_Vantrel20(DefaultVersionMajor, DefaultVersionMinor, DefaultVersionBuild)
{
}

TVProgramSettings_Vantrel20::TVProgramSettings_Vantrel20(int major, int minor, int build)
    : TVProgramSettings(QStringLiteral("PC Vantrel"), major, minor, build)
{
    // The service name carries all three version numbers; the executable name carries only major
    // and minor. Example: 2, 0 and 15 give a service name ending in 2015 and an executable ending
    // in 20.EXE.
    m_serviceName = QStringLiteral("QUELVO%1%2%3").arg(major).arg(minor).arg(build);
    m_serviceExeName = QStringLiteral("QUELVO%1%2.EXE").arg(major).arg(minor);
    m_serverSettings = std::make_unique<TVCorvaneSettings_Server>();
    m_clientSettings = std::make_unique<TVCorvaneSettings_Client>();
    // This must come after the server settings are created, because it dereferences them.
    m_serverSettings->SetLogFileName(GetDefaultLogFileName());
}

TVProgramSettings_Vantrel20::~TVProgramSettings_Vantrel20()
{
    m_serverSettings.reset();
    m_clientSettings.reset();
}

TVSettingsScope TVProgramSettings_Vantrel20::GetScope() const
{
    // The scope is read under the lock because both the load path and the save path are taken from
    // it.
    auto lock = Lock();
    return m_scope;
}

void TVProgramSettings_Vantrel20::SetScope(TVSettingsScope scope)
{
    auto lock = Lock();
    m_scope = scope;
}

bool TVProgramSettings_Vantrel20::LoadFromLocalMachine()
{
    // Loads into this object from the path the scope gives for reading. Saving asks separately for
    // the path for writing.
    return LoadFromRegistry(TVSettingsLocation::PathForReading(GetScope()), *this);
}

bool TVProgramSettings_Vantrel20::SaveToLocalMachine()
{
    return SaveToRegistry(TVSettingsLocation::PathForWriting(GetScope()));
}

QStringList TVProgramSettings_Vantrel20::KnownKeys()
{
    // Example: ConnectPassword is listed twice, as Services/ConnectPassword and as Client
    // Services/ConnectPassword.
    QStringList keys = kMainKeys;
    for (const QString &key : kServicesKeys)
        keys << kServicesGroup + u'/' + key;
    for (const QString &key : kClientServicesKeys)
        keys << kClientServicesGroup + u'/' + key;
    return keys;
}

// Loads from a file given by the caller instead of the scope's path.
bool TVProgramSettings_Vantrel20::Load(const QString &fileName) { return LoadFromRegistry(fileName, *this); }

bool TVProgramSettings_Vantrel20::LoadFromRegistry(const QString &fileName, TVProgramSettings_Vantrel20 &target)
{
    // On failure, target is untouched, the error text gets the reason and the file name, and the
    // previous warnings and refusals are kept.
    const TVSettingsFile::Status status = TVSettingsFile::CheckReadable(fileName);
    if (status != TVSettingsFile::Status::Ok) {
        SetLastErrorText(TVSettingsFile::StatusText(status) + QStringLiteral(": ") + fileName);
        return false;
    }
    QSettings settings(fileName, QSettings::IniFormat);
    settings.beginGroup(GetSettingsGroup());
    // A group with no keys is a failure. The group includes the title and version, so a file
    // written for another title or version is refused instead of giving all defaults.
    if (settings.allKeys().isEmpty()) {
        SetLastErrorText(QStringLiteral("no settings for ") + GetRegistryKeyPath() + QStringLiteral(" in ") + fileName);
        return false;
    }
    // ScanValues reads the file separately from QSettings; each reader below gets its result along
    // with the lists it fills.
    const TVSettingsScan scan = TVSettingsFile::ScanValues(fileName);
    QStringList warnings;
    QList<TVSettingsRefusal> refusals;
    {
        // target's lock is held only while reading values. The status setters run after it is
        // released.
        auto lock = target.Lock();
        LoadValues(settings, scan, warnings, refusals, target);
    }
    // Success clears the error text and replaces the earlier warnings and refusals.
    SetLastErrorText(QString());
    SetLoadWarnings(warnings);
    SetLoadRefusals(refusals);
    return true;
}

void TVProgramSettings_Vantrel20::LoadValues(QSettings &settings, const TVSettingsScan &scan, QStringList &warnings,
                                             QList<TVSettingsRefusal> &refusals,
                                             TVProgramSettings_Vantrel20 &target) const
{
    {
        // In this group the reader writes straight into target's fields. The service groups below
        // go through the setters instead.
        const TVSettingsValueReader reader(settings, &scan, &warnings, &refusals);
        reader.ReadText(kInstallDir, target.m_installDir);
        reader.ReadText(kReplySMSDefaultDeviceCode, target.m_replySMSDefaultDeviceCode);
        reader.ReadInteger(kReplySMSMode, target.m_replySMSMode);
        reader.ReadText(kNewSMSDefaultDeviceCode, target.m_newSMSDefaultDeviceCode);
        reader.ReadInteger(kGUITextAlignment, target.m_guiTextAlignment);
        reader.ReadInteger(kGUIBiDiMode, target.m_guiBiDiMode);
        reader.ReadFlag(kGUIParentBiDiMode, target.m_guiParentBiDiMode);
        reader.ReadText(kGUIFont, target.m_guiFont);
        reader.ReadFlag(kGUIParentFont, target.m_guiParentFont);
        reader.ReadInteger(kIconTrayMode, target.m_iconTrayMode);
        reader.ReadFlag(kEnableVisualNotification, target.m_enableVisualNotification);
        reader.ReadFlag(kEnableSoundlNotification, target.m_enableSoundlNotification);
        reader.ReadText(kSoundNotificationMediaFile, target.m_soundNotificationMediaFile);
        // Absent, the flag keeps what the object reports, not the bare field.
        bool serviceMode = target.GetWindowsServiceMode();
        reader.ReadFlag(kWindowsServiceMode, serviceMode);
        target.m_windowsServiceMode = serviceMode;
    }

    // Each group gets a new reader, built after beginGroup, so its keys are read relative to that
    // group.
    settings.beginGroup(kServicesGroup);
    {
        const TVSettingsValueReader reader(settings, &scan, &warnings, &refusals);
        TVCorvaneSettings_Server &server = *target.m_serverSettings;
        // The server's database settings are filled in place through the reference the server
        // returns.
        readDatabase(reader, server.GetDBConnectionSettings());
        readLink(reader, server);
        QString logFileName = server.GetLogFileName();
        if (reader.ReadText(kLogFileName, logFileName))
            server.SetLogFileName(logFileName);
        bool enableLog = server.GetEnableLog();
        if (reader.ReadFlag(kEnableLog, enableLog))
            server.SetEnableLog(enableLog);
    }
    // This leaves the services group before the client group is entered; without it, client keys
    // would be looked up below Services.
    settings.endGroup();

    settings.beginGroup(kClientServicesGroup);
    {
        const TVSettingsValueReader reader(settings, &scan, &warnings, &refusals);
        TVCorvaneSettings_Client &client = *target.m_clientSettings;
        QString host = client.GetSMSServerHost();
        if (reader.ReadText(kSMSServerHost, host))
            client.SetSMSServerHost(host);
        readLink(reader, client);
        int connectMode = client.GetClientConnectMode();
        if (reader.ReadInteger(kClientConnectMode, connectMode))
            client.SetClientConnectMode(connectMode);
        readDatabase(reader, client.GetDBConnectionSettings());
        // These client-group keys fill fields of this object, not of the client settings.
        reader.ReadText(kSMSProfileID, target.m_smsProfileID);
        reader.ReadFlag(kUseCustomSMSProfile, target.m_useCustomSMSProfile);
        reader.ReadInteger(kGUIFontSize, target.m_guiFontSize);
        reader.ReadFlag(kGUISMSDatabaseRefreshOnChanged, target.m_guiSMSDatabaseRefreshOnChanged);
        // GUISMSDatabaseEnabledLimitDisplay and GUISMSDatabaseLimitDisplayCount
        // are written for older desktop builds and deliberately not read.
    }
    settings.endGroup();
}

bool TVProgramSettings_Vantrel20::SaveToRegistry(const QString &fileName)
{
    // Writes every value that GetValues lists.
    return SaveInto(fileName, &TVProgramSettings_Vantrel20::SaveValues);
}

namespace {

std::optional<std::pair<uid_t, gid_t>> fileOwners(const QString &fileName)
{
    // If stat fails (for example, when the file does not exist yet), no owners are recorded and
    // nothing is given back after the save.
    struct stat info {};
    if (::stat(QFile::encodeName(fileName).constData(), &info) != 0)
        return std::nullopt;
    return std::make_pair(info.st_uid, info.st_gid);
}

bool giveBack(const QString &fileName, const std::pair<uid_t, gid_t> &owners)
{
    const std::optional<std::pair<uid_t, gid_t>> now = fileOwners(fileName);
    // chown is skipped when owner and group already match, so a save by the owner itself needs no
    // right to change ownership.
    if (now == owners)
        return true;
    return ::chown(QFile::encodeName(fileName).constData(), owners.first, owners.second) == 0;
}

} // namespace

bool TVProgramSettings_Vantrel20::SaveServicesToRegistry(const QString &fileName)
{
    // Writes only the Services/ values. Other keys already in the file keep their values.
    return SaveInto(fileName, &TVProgramSettings_Vantrel20::SaveServicesValues);
}

bool TVProgramSettings_Vantrel20::SaveInto(const QString &fileName,
                                           void (TVProgramSettings_Vantrel20::*write)(QSettings &) const)
{
    // The lock is held for the whole save, so every written value comes from one state of the
    // object.
    auto lock = Lock();
    // QSettings writes a new file and renames it over the old one, so the
    // file would change hands to whoever saves it: the daemon's file, which
    // root owns and the service's group reads, would become unreadable to
    // the service after root saved it.
    const std::optional<std::pair<uid_t, gid_t>> owners = fileOwners(fileName);
    QString errorText;
    if (TVSettingsFile::PrepareForWriting(fileName, &errorText) != TVSettingsFile::Status::Ok) {
        SetLastErrorText(errorText);
        return false;
    }
    {
        // Scoped so that QSettings is destroyed, and its writing finished, before ownership and
        // access rights are set.
        QSettings settings(fileName, QSettings::IniFormat);
        if (settings.status() != QSettings::NoError) {
            // Rewriting a file QSettings could not parse would drop whatever
            // it did not understand: leave a hand-edited file to its editor.
            SetLastErrorText(QStringLiteral("settings file malformed, not overwritten: ") + fileName);
            return false;
        }
        if (!settings.isWritable()) {
            SetLastErrorText(QStringLiteral("settings file not writable: ") + fileName);
            return false;
        }
        // Values go under the same group path that loading reads from.
        settings.beginGroup(GetSettingsGroup());
        (this->*write)(settings);
        settings.endGroup();
        // sync writes now, so the status can be checked here instead of being lost in the
        // destructor.
        settings.sync();
        if (settings.status() != QSettings::NoError) {
            SetLastErrorText(QStringLiteral("cannot write settings file: ") + fileName);
            return false;
        }
    }
    // If no owners were recorded, this step is skipped and the file keeps whatever owner the save
    // gave it.
    if (owners && !giveBack(fileName, *owners)) {
        SetLastErrorText(QStringLiteral("cannot give the settings file back to its owner and group: ") + fileName);
        return false;
    }
    // This runs last, after ownership has been given back.
    if (!TVSettingsFile::RestrictPermissions(fileName)) {
        SetLastErrorText(QStringLiteral("cannot restrict the access rights of ") + fileName);
        return false;
    }
    SetLastErrorText(QString());
    return true;
}

QList<TVSettingsChange> TVProgramSettings_Vantrel20::GetValues() const
{
    auto lock = Lock();
    QList<TVSettingsChange> values;
    // put adds one path and value. Paths in the service groups carry their group prefix; main keys
    // have none.
    const auto put = [&values](const QString &path, const QVariant &value) { values.append({path, value}); };
    put(kInstallDir, m_installDir);
    put(kReplySMSDefaultDeviceCode, m_replySMSDefaultDeviceCode);
    put(kNewSMSDefaultDeviceCode, m_newSMSDefaultDeviceCode);
    put(kReplySMSMode, m_replySMSMode);
    put(kGUITextAlignment, m_guiTextAlignment);
    put(kGUIBiDiMode, m_guiBiDiMode);
    put(kGUIParentBiDiMode, flagValue(m_guiParentBiDiMode));
    put(kGUIFont, m_guiFont);
    put(kGUIParentFont, flagValue(m_guiParentFont));
    put(kIconTrayMode, m_iconTrayMode);
    // Stores the effective flag, which is false whenever service mode is not allowed, rather than
    // the raw field. Loading reads it back into the raw field.
    put(kWindowsServiceMode, flagValue(GetWindowsServiceMode()));
    put(kEnableVisualNotification, flagValue(m_enableVisualNotification));
    put(kEnableSoundlNotification, flagValue(m_enableSoundlNotification));
    put(kSoundNotificationMediaFile, m_soundNotificationMediaFile);

    // group already ends in "/" here, so the key name is appended directly.
    const auto database = [&put](const QString &group, const TVDBConnectionSettings &db) {
        put(group + kDBConnectionString, db.GetConnectionString());
        put(group + kDBConnectionTimeout, db.GetConnectionTimeout());
        put(group + kDBCommandTimeout, db.GetCommandTimeout());
        put(group + kDBLoginPrompt, flagValue(db.GetLoginPrompt()));
    };
    const QString services = kServicesGroup + u'/';
    const TVCorvaneSettings_Server &server = *m_serverSettings;
    put(services + kSMSServerPort, server.GetSMSServerPort());
    put(services + kConnectPassword, server.GetConnectPassword());
    put(services + kLogFileName, server.GetLogFileName());
    put(services + kEnableLog, flagValue(server.GetEnableLog()));
    database(services, server.GetDBConnectionSettings());

    const QString client = kClientServicesGroup + u'/';
    const TVCorvaneSettings_Client &link = *m_clientSettings;
    put(client + kSMSServerHost, link.GetSMSServerHost());
    put(client + kSMSServerPort, link.GetSMSServerPort());
    put(client + kConnectPassword, link.GetConnectPassword());
    put(client + kClientConnectMode, link.GetClientConnectMode());
    database(client, link.GetDBConnectionSettings());
    put(client + kSMSProfileID, m_smsProfileID);
    put(client + kUseCustomSMSProfile, flagValue(m_useCustomSMSProfile));
    put(client + kGUIFontSize, m_guiFontSize);
    put(client + kGUISMSDatabaseEnabledLimitDisplay, flagValue(m_guiSMSDatabaseEnabledLimitDisplay));
    put(client + kGUISMSDatabaseLimitDisplayCount, m_guiSMSDatabaseLimitDisplayCount);
    put(client + kGUISMSDatabaseRefreshOnChanged, flagValue(m_guiSMSDatabaseRefreshOnChanged));
    return values;
}

QString TVProgramSettings_Vantrel20::ServicesGroupName() { return kServicesGroup; }

// Example result: "Services/ConnectPassword", the path as GetValues and the file use it below the
// settings group.
QString TVProgramSettings_Vantrel20::ConnectPasswordKey() { return kServicesGroup + u'/' + kConnectPassword; }

void TVProgramSettings_Vantrel20::SaveValues(QSettings &settings) const
{
    // Builds the full list and writes every entry. GetValues takes the lock again while SaveInto
    // holds it.
    for (const TVSettingsChange &value : GetValues())
        settings.setValue(value.path, value.value);
}

void TVProgramSettings_Vantrel20::SaveServicesValues(QSettings &settings) const
{
    // Example: "Client Services/SMSServerPort" does not start with "Services/", so the client
    // values are left out.
    for (const TVSettingsChange &value : GetValues())
        if (value.path.startsWith(kServicesGroup + u'/'))
            settings.setValue(value.path, value.value);
}

namespace {

// Copies what both service kinds share: port, password and database settings. The database
// settings go through Assign, so the target keeps its own object.
void assignLink(TVWindowsServiceSettings &target, const TVWindowsServiceSettings &source)
{
    target.SetSMSServerPort(source.GetSMSServerPort());
    target.SetConnectPassword(source.GetConnectPassword());
    target.GetDBConnectionSettings().Assign(source.GetDBConnectionSettings());
}

} // namespace

void TVProgramSettings_Vantrel20::Assign(const TVProgramSettings_Vantrel20 &other)
{
    if (&other == this)
        return;
    // Both locks at once, in an order that two opposite assignments cannot
    // deadlock on.
    std::scoped_lock locks(m_lock, other.m_lock);
    m_installDir = other.m_installDir;
    m_scope = other.m_scope;
    m_maxDeviceCount = other.m_maxDeviceCount;
    m_tasksEnabled = other.m_tasksEnabled;
    m_serviceModeAllowed = other.m_serviceModeAllowed;

    // Server and client settings are copied field by field into the objects this one owns; the
    // owning pointers themselves are not changed.
    assignLink(*m_serverSettings, *other.m_serverSettings);
    m_serverSettings->SetLogFileName(other.m_serverSettings->GetLogFileName());
    m_serverSettings->SetEnableLog(other.m_serverSettings->GetEnableLog());
    assignLink(*m_clientSettings, *other.m_clientSettings);
    m_clientSettings->SetSMSServerHost(other.m_clientSettings->GetSMSServerHost());
    m_clientSettings->SetClientConnectMode(other.m_clientSettings->GetClientConnectMode());

    m_replySMSDefaultDeviceCode = other.m_replySMSDefaultDeviceCode;
    m_newSMSDefaultDeviceCode = other.m_newSMSDefaultDeviceCode;
    m_replySMSMode = other.m_replySMSMode;
    m_guiTextAlignment = other.m_guiTextAlignment;
    m_guiBiDiMode = other.m_guiBiDiMode;
    m_guiParentBiDiMode = other.m_guiParentBiDiMode;
    m_guiFont = other.m_guiFont;
    m_guiParentFont = other.m_guiParentFont;
    m_iconTrayMode = other.m_iconTrayMode;
    // The raw field is copied. Because m_serviceModeAllowed was copied above,
    // GetWindowsServiceMode gives the same answer on both objects.
    m_windowsServiceMode = other.m_windowsServiceMode;
    m_enableVisualNotification = other.m_enableVisualNotification;
    m_enableSoundlNotification = other.m_enableSoundlNotification;
    m_soundNotificationMediaFile = other.m_soundNotificationMediaFile;

    m_smsProfileID = other.m_smsProfileID;
    m_useCustomSMSProfile = other.m_useCustomSMSProfile;
    m_guiFontSize = other.m_guiFontSize;
    m_guiSMSDatabaseEnabledLimitDisplay = other.m_guiSMSDatabaseEnabledLimitDisplay;
    m_guiSMSDatabaseLimitDisplayCount = other.m_guiSMSDatabaseLimitDisplayCount;
    m_guiSMSDatabaseRefreshOnChanged = other.m_guiSMSDatabaseRefreshOnChanged;
}

TVProgramSettingsDBSnapshot TVProgramSettings_Vantrel20::GetDBSnapshot() const
{
    // Taken under the lock, so service mode, connect mode and both database settings come from one
    // moment.
    auto lock = Lock();
    TVProgramSettingsDBSnapshot snapshot;
    snapshot.windowsServiceMode = GetWindowsServiceMode();
    snapshot.clientConnectMode = m_clientSettings->GetClientConnectMode();
    // These are copies made by the defaulted copy assignment, so the snapshot does not change when
    // the settings change later.
    snapshot.serverDB = m_serverSettings->GetDBConnectionSettings();
    snapshot.clientDB = m_clientSettings->GetDBConnectionSettings();
    return snapshot;
}

// Accessors: each takes the lock, so a connection thread never sees half a write.

QString TVProgramSettings_Vantrel20::GetReplySMSDefaultDeviceCode() const
{
    auto lock = Lock();
    return m_replySMSDefaultDeviceCode;
}

void TVProgramSettings_Vantrel20::SetReplySMSDefaultDeviceCode(const QString &value)
{
    auto lock = Lock();
    m_replySMSDefaultDeviceCode = value;
}

QString TVProgramSettings_Vantrel20::GetNewSMSDefaultDeviceCode() const
{
    auto lock = Lock();
    return m_newSMSDefaultDeviceCode;
}

void TVProgramSettings_Vantrel20::SetNewSMSDefaultDeviceCode(const QString &value)
{
    auto lock = Lock();
    m_newSMSDefaultDeviceCode = value;
}

int TVProgramSettings_Vantrel20::GetReplySMSMode() const
{
    auto lock = Lock();
    return m_replySMSMode;
}

void TVProgramSettings_Vantrel20::SetReplySMSMode(int value)
{
    auto lock = Lock();
    m_replySMSMode = value;
}

int TVProgramSettings_Vantrel20::GetGUITextAlignment() const
{
    auto lock = Lock();
    return m_guiTextAlignment;
}

void TVProgramSettings_Vantrel20::SetGUITextAlignment(int value)
{
    auto lock = Lock();
    m_guiTextAlignment = value;
}

int TVProgramSettings_Vantrel20::GetGUIBiDiMode() const
{
    auto lock = Lock();
    return m_guiBiDiMode;
}

void TVProgramSettings_Vantrel20::SetGUIBiDiMode(int value)
{
    auto lock = Lock();
    m_guiBiDiMode = value;
}

bool TVProgramSettings_Vantrel20::GetGUIParentBiDiMode() const
{
    auto lock = Lock();
    return m_guiParentBiDiMode;
}

void TVProgramSettings_Vantrel20::SetGUIParentBiDiMode(bool value)
{
    auto lock = Lock();
    m_guiParentBiDiMode = value;
}

QString TVProgramSettings_Vantrel20::GetGUIFont() const
{
    auto lock = Lock();
    return m_guiFont;
}

void TVProgramSettings_Vantrel20::SetGUIFont(const QString &value)
{
    auto lock = Lock();
    m_guiFont = value;
}

bool TVProgramSettings_Vantrel20::GetGUIParentFont() const
{
    auto lock = Lock();
    return m_guiParentFont;
}

void TVProgramSettings_Vantrel20::SetGUIParentFont(bool value)
{
    auto lock = Lock();
    m_guiParentFont = value;
}

int TVProgramSettings_Vantrel20::GetIconTrayMode() const
{
    auto lock = Lock();
    return m_iconTrayMode;
}

void TVProgramSettings_Vantrel20::SetIconTrayMode(int value)
{
    auto lock = Lock();
    m_iconTrayMode = value;
}

bool TVProgramSettings_Vantrel20::GetEnableVisualNotification() const
{
    auto lock = Lock();
    return m_enableVisualNotification;
}

void TVProgramSettings_Vantrel20::SetEnableVisualNotification(bool value)
{
    auto lock = Lock();
    m_enableVisualNotification = value;
}

bool TVProgramSettings_Vantrel20::GetEnableSoundlNotification() const
{
    auto lock = Lock();
    return m_enableSoundlNotification;
}

void TVProgramSettings_Vantrel20::SetEnableSoundlNotification(bool value)
{
    auto lock = Lock();
    m_enableSoundlNotification = value;
}

QString TVProgramSettings_Vantrel20::GetSoundNotificationMediaFile() const
{
    auto lock = Lock();
    return m_soundNotificationMediaFile;
}

void TVProgramSettings_Vantrel20::SetSoundNotificationMediaFile(const QString &value)
{
    auto lock = Lock();
    m_soundNotificationMediaFile = value;
}

QString TVProgramSettings_Vantrel20::GetSMSProfileID() const
{
    auto lock = Lock();
    return m_smsProfileID;
}

void TVProgramSettings_Vantrel20::SetSMSProfileID(const QString &value)
{
    auto lock = Lock();
    m_smsProfileID = value;
}

bool TVProgramSettings_Vantrel20::GetUseCustomSMSProfile() const
{
    auto lock = Lock();
    return m_useCustomSMSProfile;
}

void TVProgramSettings_Vantrel20::SetUseCustomSMSProfile(bool value)
{
    auto lock = Lock();
    m_useCustomSMSProfile = value;
}

int TVProgramSettings_Vantrel20::GetGUIFontSize() const
{
    auto lock = Lock();
    return m_guiFontSize;
}

void TVProgramSettings_Vantrel20::SetGUIFontSize(int value)
{
    auto lock = Lock();
    m_guiFontSize = value;
}

bool TVProgramSettings_Vantrel20::GetGUISMSDatabaseRefreshOnChanged() const
{
    auto lock = Lock();
    return m_guiSMSDatabaseRefreshOnChanged;
}

void TVProgramSettings_Vantrel20::SetGUISMSDatabaseRefreshOnChanged(bool value)
{
    auto lock = Lock();
    m_guiSMSDatabaseRefreshOnChanged = value;
}

bool TVProgramSettings_Vantrel20::GetWindowsServiceMode() const
{
    auto lock = Lock();
    // Service mode counts only while it is allowed. The setter stores the raw value, so a stored
    // true takes effect again once service mode is allowed.
    return m_windowsServiceMode && m_serviceModeAllowed;
}

void TVProgramSettings_Vantrel20::SetWindowsServiceMode(bool value)
{
    auto lock = Lock();
    m_windowsServiceMode = value;
}

bool TVProgramSettings_Vantrel20::GetGUISMSDatabaseEnabledLimitDisplay() const
{
    auto lock = Lock();
    // Getter only. The value is saved by GetValues and copied by Assign, but loading does not read
    // it.
    return m_guiSMSDatabaseEnabledLimitDisplay;
}

int TVProgramSettings_Vantrel20::GetGUISMSDatabaseLimitDisplayCount() const
{
    auto lock = Lock();
    return m_guiSMSDatabaseLimitDisplayCount;
}
