/*
 * Tests loading and saving of TVProgramSettings_Vantrel20 against INI files that QSettings reads
 * and writes in temporary folders. Helpers write whole files or single values under this build's
 * group, read raw values back and mask file modes, so each test can set up hand-written input and
 * check what lands on disk. The tests cover names derived from the version, failed loads keeping
 * defaults, round trips, the rules for odd raw values and unquoted semicolons, separate keys per
 * build, file permissions, where the file is found, and the database snapshot.
 */
#include "core/settings/programsettings.h"
#include "scoped_env.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <functional>
#include <optional>

namespace {

// A later build of the same product, to show that builds keep apart.
class OtherBuildSettings : public TVProgramSettings_Vantrel20 {
public:
    // Passing 3, 0, 1 to the base constructor gives this build its own group and its own derived
    // names, as the identity test shows.
    OtherBuildSettings() : TVProgramSettings_Vantrel20(3, 0, 1) {}
};

void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    // The file is truncated, so each call replaces the whole content. A failed ASSERT here returns
    // from this helper only.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A missing or unreadable file gives an empty array, which then differs from any non-empty
    // content it is compared with.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes raw values under the 2.5.8 key of a file, as an administrator would.
void writeRawValues(const QString &path, const QList<QPair<QString, QVariant>> &values)
{
    QSettings settings(path, QSettings::IniFormat);
    // Names may contain slashes, such as "Client Services/GUIFontSize", which QSettings stores as
    // nested groups below this build's key.
    settings.beginGroup(QStringLiteral("SOFTWARE/Quelvo/PC Vantrel/2.5.8"));
    for (const auto &[name, value] : values)
        settings.setValue(name, value);
    settings.endGroup();
    // sync writes the file before the test loads it, and the status check catches a write
    // QSettings could not finish.
    settings.sync();
    ASSERT_EQ(settings.status(), QSettings::NoError);
}

// Owner, group and other bits only (Qt's "user" bits repeat the owner's).
QFileDevice::Permissions modeBits(const QString &path)
{
    const QFileDevice::Permissions posix = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
        | QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
        | QFileDevice::WriteOther | QFileDevice::ExeOther;
    // Masking to the nine owner, group and other bits lets a test compare a mode exactly, for
    // example owner read and write only for 0600.
    return QFile::permissions(path) & posix;
}

QString rawValue(const QString &path, const QString &name)
{
    QSettings settings(path, QSettings::IniFormat);
    // An absent value gives an empty string, because a null QVariant converts to empty text.
    return settings.value(QStringLiteral("SOFTWARE/Quelvo/PC Vantrel/2.5.8/") + name).toString();
}

void expectDefaults(const TVProgramSettings_Vantrel20 &s)
{
    // These are the values a freshly built object of this build holds. Tests that expect a load to
    // change nothing compare against them.
    EXPECT_EQ(s.GetServerSettings().GetSMSServerPort(), 2026);
    EXPECT_EQ(s.GetClientSettings().GetSMSServerPort(), 2026);
    EXPECT_EQ(s.GetClientSettings().GetSMSServerHost(), "localhost");
    EXPECT_EQ(s.GetServerSettings().GetConnectPassword(), "KWTLORBAX580");
    EXPECT_EQ(s.GetServerSettings().GetLogFileName(), "QUELVO258_LOG.txt");
    EXPECT_TRUE(s.GetServerSettings().GetEnableLog());
    EXPECT_EQ(s.GetServerSettings().GetDBConnectionSettings().GetCommandTimeout(), 14);
    EXPECT_EQ(s.GetServerSettings().GetDBConnectionSettings().GetConnectionTimeout(), 7);
    EXPECT_EQ(s.GetClientSettings().GetDBConnectionSettings().GetCommandTimeout(), 14);
    EXPECT_EQ(s.GetGUIFontSize(), 8);
    EXPECT_EQ(s.GetGUIFont(), "Tahoma");
    EXPECT_TRUE(s.GetGUIParentBiDiMode());
    EXPECT_TRUE(s.GetEnableVisualNotification());
    EXPECT_FALSE(s.GetEnableSoundlNotification());
    EXPECT_FALSE(s.GetWindowsServiceMode());
    EXPECT_TRUE(s.GetGUISMSDatabaseRefreshOnChanged());
    EXPECT_FALSE(s.GetGUISMSDatabaseEnabledLimitDisplay());
    EXPECT_EQ(s.GetGUISMSDatabaseLimitDisplayCount(), 2000);
    EXPECT_EQ(s.GetInstallDir(), "");
}

TEST(TVProgramSettings, IdentityAndNamesComeFromTheVersion)
{
    TVProgramSettings_Vantrel20 settings;
    EXPECT_EQ(settings.GetProductTitle(), "PC Vantrel");
    EXPECT_EQ(settings.GetVersionText(), "2.5.8");
    // The registry key path uses backslashes with a leading one, while the QSettings group uses
    // slashes. Both end in the version text.
    EXPECT_EQ(settings.GetRegistryKeyPath(), "\\SOFTWARE\\Quelvo\\PC Vantrel\\2.5.8");
    EXPECT_EQ(settings.GetSettingsGroup(), "SOFTWARE/Quelvo/PC Vantrel/2.5.8");
    // The service name ends in all three version digits and the executable name in the first two,
    // as the 3.0.1 build below shows with 301 and 30.
    EXPECT_EQ(settings.GetServiceName(), "QUELVO258");
    EXPECT_EQ(settings.GetServiceExeName(), "QUELVO25.EXE");
    EXPECT_EQ(settings.GetMaxDeviceCount(), 64);
    EXPECT_TRUE(settings.GetTasksEnabled());

    OtherBuildSettings other;
    EXPECT_EQ(other.GetRegistryKeyPath(), "\\SOFTWARE\\Quelvo\\PC Vantrel\\3.0.1");
    EXPECT_EQ(other.GetServiceName(), "QUELVO301");
    EXPECT_EQ(other.GetServiceExeName(), "QUELVO30.EXE");
    // The default log file name follows the build's service name, so it changes with the version
    // too.
    EXPECT_EQ(other.GetServerSettings().GetLogFileName(), "QUELVO301_LOG.txt");
}

TEST(TVProgramSettings, LoadWithoutFileOrKeyFailsAndKeepsDefaults)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString missing = dir.filePath("none.conf");
    const QString otherKeyOnly = dir.filePath("other.conf");
    // This file holds only a 2.5.7 key, a sibling of this build's key. "%20" is how QSettings
    // escapes the space of a key in INI form.
    writeFile(otherKeyOnly, "[SOFTWARE]\nQuelvo\\PC%20Vantrel\\2.5.7\\GUIFontSize=11\n");
    const QString malformed = dir.filePath("broken.conf");
    // The section header lacks its closing bracket, so the file cannot be parsed as INI.
    writeFile(malformed, "[SOFTWARE\nQuelvo\\PC%20Vantrel\\2.5.8\\GUIFontSize=11\n");

    for (const QString &path : {missing, otherKeyOnly, malformed}) {
        SCOPED_TRACE(path.toStdString());
        TVProgramSettings_Vantrel20 settings;
        // For each of the three files, Load returns false with error text, and every value that
        // expectDefaults checks stays as constructed.
        EXPECT_FALSE(settings.Load(path));
        EXPECT_FALSE(settings.GetLastErrorText().isEmpty());
        expectDefaults(settings);
    }
}

TEST(TVProgramSettings, SavedValuesLoadBackIntoAFreshObject)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("etc/quelvo/quelvo.conf"); // folders are created

    TVProgramSettings_Vantrel20 saved;
    saved.SetInstallDir("/opt/quelvo/");
    saved.SetReplySMSDefaultDeviceCode("GSM1");
    saved.SetNewSMSDefaultDeviceCode("GSM2");
    saved.SetReplySMSMode(2);
    saved.SetGUITextAlignment(1);
    saved.SetGUIBiDiMode(3);
    saved.SetGUIParentBiDiMode(false);
    // The font text has a comma, double quotes and a non-ASCII letter, and the server password
    // below has a semicolon, an equals sign, a comma and a quote. All of them must survive INI
    // quoting on the way out and back.
    saved.SetGUIFont(QString::fromUtf8("Noto Sans, \"Ümlaut\""));
    saved.SetGUIParentFont(true);
    saved.SetIconTrayMode(1);
    saved.SetWindowsServiceMode(true);
    saved.SetEnableVisualNotification(false);
    saved.SetEnableSoundlNotification(true);
    saved.SetSoundNotificationMediaFile("/usr/share/sounds/a b.wav");
    saved.SetSMSProfileID("{6F1D2C1A-0000-4000-8000-000000000001}");
    saved.SetUseCustomSMSProfile(true);
    saved.SetGUIFontSize(12);
    saved.SetGUISMSDatabaseRefreshOnChanged(false);
    TVCorvaneSettings_Server &server = saved.GetServerSettings();
    // Server and client ports differ, 3030 and 4040, so a value read into the wrong sub-object
    // would show.
    server.SetSMSServerPort(3030);
    server.SetConnectPassword("p;a=s,s\"word");
    server.SetLogFileName("/var/log/quelvo/gateway.log");
    server.SetEnableLog(false);
    server.GetDBConnectionSettings().SetConnectionString("Driver=QPSQL;Host=db;Password=x;y");
    server.GetDBConnectionSettings().SetCommandTimeout(30);
    server.GetDBConnectionSettings().SetConnectionTimeout(9);
    server.GetDBConnectionSettings().SetLoginPrompt(true);
    TVCorvaneSettings_Client &client = saved.GetClientSettings();
    client.SetSMSServerHost("gateway.example");
    client.SetSMSServerPort(4040);
    client.SetConnectPassword("OTHER1");
    client.SetClientConnectMode(1);
    client.GetDBConnectionSettings().SetConnectionString("Driver=QSQLITE;Database=/tmp/x.db");
    client.GetDBConnectionSettings().SetCommandTimeout(5);
    client.GetDBConnectionSettings().SetConnectionTimeout(3);
    ASSERT_TRUE(saved.SaveToRegistry(path)) << saved.GetLastErrorText().toStdString();

    TVProgramSettings_Vantrel20 loaded;
    ASSERT_TRUE(loaded.Load(path)) << loaded.GetLastErrorText().toStdString();
    EXPECT_EQ(loaded.GetInstallDir(), saved.GetInstallDir());
    EXPECT_EQ(loaded.GetReplySMSDefaultDeviceCode(), "GSM1");
    EXPECT_EQ(loaded.GetNewSMSDefaultDeviceCode(), "GSM2");
    EXPECT_EQ(loaded.GetReplySMSMode(), 2);
    EXPECT_EQ(loaded.GetGUITextAlignment(), 1);
    EXPECT_EQ(loaded.GetGUIBiDiMode(), 3);
    EXPECT_FALSE(loaded.GetGUIParentBiDiMode());
    EXPECT_EQ(loaded.GetGUIFont(), saved.GetGUIFont());
    EXPECT_TRUE(loaded.GetGUIParentFont());
    EXPECT_EQ(loaded.GetIconTrayMode(), 1);
    EXPECT_TRUE(loaded.GetWindowsServiceMode());
    EXPECT_FALSE(loaded.GetEnableVisualNotification());
    EXPECT_TRUE(loaded.GetEnableSoundlNotification());
    EXPECT_EQ(loaded.GetSoundNotificationMediaFile(), saved.GetSoundNotificationMediaFile());
    EXPECT_EQ(loaded.GetSMSProfileID(), saved.GetSMSProfileID());
    EXPECT_TRUE(loaded.GetUseCustomSMSProfile());
    EXPECT_EQ(loaded.GetGUIFontSize(), 12);
    EXPECT_FALSE(loaded.GetGUISMSDatabaseRefreshOnChanged());

    const TVCorvaneSettings_Server &lserver = loaded.GetServerSettings();
    EXPECT_EQ(lserver.GetSMSServerPort(), 3030);
    EXPECT_EQ(lserver.GetConnectPassword(), server.GetConnectPassword());
    EXPECT_EQ(lserver.GetLogFileName(), server.GetLogFileName());
    EXPECT_FALSE(lserver.GetEnableLog());
    EXPECT_EQ(lserver.GetDBConnectionSettings().GetConnectionString(), "Driver=QPSQL;Host=db;Password=x;y");
    EXPECT_EQ(lserver.GetDBConnectionSettings().GetCommandTimeout(), 30);
    EXPECT_EQ(lserver.GetDBConnectionSettings().GetConnectionTimeout(), 9);
    EXPECT_TRUE(lserver.GetDBConnectionSettings().GetLoginPrompt());
    const TVCorvaneSettings_Client &lclient = loaded.GetClientSettings();
    EXPECT_EQ(lclient.GetSMSServerHost(), "gateway.example");
    EXPECT_EQ(lclient.GetSMSServerPort(), 4040);
    EXPECT_EQ(lclient.GetConnectPassword(), "OTHER1");
    EXPECT_EQ(lclient.GetClientConnectMode(), 1);
    EXPECT_EQ(lclient.GetDBConnectionSettings().GetConnectionString(), "Driver=QSQLITE;Database=/tmp/x.db");
    EXPECT_EQ(lclient.GetDBConnectionSettings().GetCommandTimeout(), 5);
    EXPECT_EQ(lclient.GetDBConnectionSettings().GetConnectionTimeout(), 3);
    // Only the server's login prompt was set, so the client's must still be false and not taken
    // from the server.
    EXPECT_FALSE(lclient.GetDBConnectionSettings().GetLoginPrompt());

    // Flags are stored as 0/1 and the write-only values are present.
    EXPECT_EQ(rawValue(path, "WindowsServiceMode"), "1");
    EXPECT_EQ(rawValue(path, "EnableVisualNotification"), "0");
    // The two limit-display values are written with their defaults, 2000 and 0, although Load
    // never reads them, as the next test shows.
    EXPECT_EQ(rawValue(path, "Client Services/GUISMSDatabaseLimitDisplayCount"), "2000");
    EXPECT_EQ(rawValue(path, "Client Services/GUISMSDatabaseEnabledLimitDisplay"), "0");
}

TEST(TVProgramSettings, WriteOnlyValuesAreNeverRead)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("quelvo.conf");
    // Values that differ from the defaults are planted under the two write-only names.
    writeRawValues(path, {{"Client Services/GUISMSDatabaseEnabledLimitDisplay", 1},
                          {"Client Services/GUISMSDatabaseLimitDisplayCount", 50}});
    TVProgramSettings_Vantrel20 settings;
    ASSERT_TRUE(settings.Load(path));
    // Load ignores both values, so the defaults remain.
    EXPECT_FALSE(settings.GetGUISMSDatabaseEnabledLimitDisplay());
    EXPECT_EQ(settings.GetGUISMSDatabaseLimitDisplayCount(), 2000);
}

// One hand-written value per row and what the loaded object must hold.
struct RawValueCase {
    // name becomes part of the test name through the generator given to INSTANTIATE_TEST_SUITE_P,
    // so each name must be unique and usable as an identifier.
    const char *name;
    const char *valueName; // relative to the 2.5.8 key
    QVariant raw;
    // check receives the loaded object and makes the row's own expectations.
    std::function<void(const TVProgramSettings_Vantrel20 &)> check;
};

// A row is shown by its name.
void PrintTo(const RawValueCase &row, std::ostream *os) { *os << row.name; }

class TVProgramSettingsRawValues : public ::testing::TestWithParam<RawValueCase> {};

TEST_P(TVProgramSettingsRawValues, LoadAppliesTheKeepRule)
{
    const RawValueCase &c = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath("quelvo.conf");
    // A marker value so the key exists even when the row's own value is odd.
    writeRawValues(path, {{"IconTrayMode", 1}, {c.valueName, c.raw}});
    TVProgramSettings_Vantrel20 settings;
    ASSERT_TRUE(settings.Load(path)) << settings.GetLastErrorText().toStdString();
    // Checking the marker proves the file was read, so a row's check cannot pass just because
    // nothing loaded.
    EXPECT_EQ(settings.GetIconTrayMode(), 1);
    c.check(settings);
}

// An integer or text that does not parse keeps what the object already held, which on a fresh
// object is the default. Any non-zero flag reads as on, so 5 gives true and 0 gives false.
const RawValueCase kRawValueCases[] = {
    {"FlagOfFiveIsOn", "EnableSoundlNotification", QStringLiteral("5"),
     [](const TVProgramSettings_Vantrel20 &s) { EXPECT_TRUE(s.GetEnableSoundlNotification()); }},
    {"FlagOfZeroIsOff", "EnableVisualNotification", QStringLiteral("0"),
     [](const TVProgramSettings_Vantrel20 &s) { EXPECT_FALSE(s.GetEnableVisualNotification()); }},
    {"ServiceModeOfOne", "WindowsServiceMode", QStringLiteral("1"),
     [](const TVProgramSettings_Vantrel20 &s) { EXPECT_TRUE(s.GetWindowsServiceMode()); }},
    {"TextUnderIntegerKeepsIt", "Services/DBCommandTimeout", QStringLiteral("fourteen"),
     [](const TVProgramSettings_Vantrel20 &s) {
         // Text where an integer belongs keeps 14, the default command timeout.
         EXPECT_EQ(s.GetServerSettings().GetDBConnectionSettings().GetCommandTimeout(), 14);
     }},
    {"NumberWithJunkKeepsIt", "Client Services/SMSServerPort", QStringLiteral("20x26"),
     [](const TVProgramSettings_Vantrel20 &s) { EXPECT_EQ(s.GetClientSettings().GetSMSServerPort(), 2026); }},
    {"EmptyIntegerKeepsIt", "Client Services/GUIFontSize", QStringLiteral(""),
     [](const TVProgramSettings_Vantrel20 &s) { EXPECT_EQ(s.GetGUIFontSize(), 8); }},
    {"BlanksAroundANumber", "ReplySMSMode", QStringLiteral(" 3 "),
     [](const TVProgramSettings_Vantrel20 &s) { EXPECT_EQ(s.GetReplySMSMode(), 3); }},
    {"DwordAboveIntWraps", "GUIBiDiMode", QStringLiteral("4294967295"),
     [](const TVProgramSettings_Vantrel20 &s) { EXPECT_EQ(s.GetGUIBiDiMode(), -1); }},
    {"BeyondDwordKeepsIt", "GUITextAlignment", QStringLiteral("4294967296"),
     [](const TVProgramSettings_Vantrel20 &s) { EXPECT_EQ(s.GetGUITextAlignment(), 0); }},
    {"BinaryTextKeepsIt", "GUIFont", QByteArray("\x01\x02", 2),
     [](const TVProgramSettings_Vantrel20 &s) { EXPECT_EQ(s.GetGUIFont(), "Tahoma"); }},
    {"EmptyTextEmpties", "Services/LogFileName", QStringLiteral(""),
     [](const TVProgramSettings_Vantrel20 &s) { EXPECT_EQ(s.GetServerSettings().GetLogFileName(), ""); }},
};

INSTANTIATE_TEST_SUITE_P(Rows, TVProgramSettingsRawValues, ::testing::ValuesIn(kRawValueCases),
                         [](const ::testing::TestParamInfo<RawValueCase> &info) { return info.param.name; });

TEST(TVProgramSettings, HandWrittenFileWithUnquotedCommasAndMissingValues)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("quelvo.conf");
    // Written by hand without quotes: QSettings would normally read "gate,way.log" as a list of
    // two strings, yet the loaded name must be the whole text.
    writeFile(path, "[SOFTWARE]\n"
                    "Quelvo\\PC%20Vantrel\\2.5.8\\Services\\LogFileName=gate,way.log\n"
                    "Quelvo\\PC%20Vantrel\\2.5.8\\EnableVisualNotification=5\n");
    TVProgramSettings_Vantrel20 settings;
    // Set before loading so the check below can tell a kept value from one reset to the default.
    settings.SetGUIFont("Kept");
    ASSERT_TRUE(settings.Load(path));
    EXPECT_EQ(settings.GetServerSettings().GetLogFileName(), "gate,way.log");
    EXPECT_EQ(settings.GetGUIFont(), "Kept"); // absent text keeps its value
    // 5 under a flag is read as on.
    EXPECT_TRUE(settings.GetEnableVisualNotification());

    // Saved back, the flag is normalised to 1.
    ASSERT_TRUE(settings.SaveToRegistry(path));
    EXPECT_EQ(rawValue(path, "EnableVisualNotification"), "1");
}

TEST(TVProgramSettings, UnquotedSemicolonInATextValueIsRefusedWithAWarning)
{
    // In an INI file ";" starts a comment: this connection string would be
    // read as "Driver=QPSQL" alone and silently lose host and password.
    QTemporaryDir dir;
    const QString path = dir.filePath("quelvo.conf");
    // Three values carry a semicolon: inside the unquoted server connection string, after the
    // closing quote of the client one, and after a blank on the log file name. The port has a
    // comment after its number.
    writeFile(path, "[SOFTWARE]\n"
                    "Quelvo\\PC%20Vantrel\\2.5.8\\Services\\DBConnectionString=Driver=QPSQL;Host=db;Password=x\n"
                    "Quelvo\\PC%20Vantrel\\2.5.8\\Client%20Services\\DBConnectionString=\"Driver=QPSQL;Host=db\" ; ok\n"
                    "Quelvo\\PC%20Vantrel\\2.5.8\\Services\\LogFileName=/var/log/quelvo.log ;note\n"
                    "Quelvo\\PC%20Vantrel\\2.5.8\\Services\\SMSServerPort=2100 ; numbers may carry a comment\n");
    TVProgramSettings_Vantrel20 settings;
    ASSERT_TRUE(settings.Load(path)) << settings.GetLastErrorText().toStdString();
    const TVCorvaneSettings_Server &server = settings.GetServerSettings();
    // The refused server values keep what the object held: an empty connection string and the
    // build's default log name. A number followed by a comment still loads as 2100.
    EXPECT_EQ(server.GetDBConnectionSettings().GetConnectionString(), "");
    EXPECT_EQ(server.GetLogFileName(), "QUELVO258_LOG.txt");
    EXPECT_EQ(server.GetSMSServerPort(), 2100);
    // The quoted value keeps its semicolon, and the comment after the closing quote is dropped.
    EXPECT_EQ(settings.GetClientSettings().GetDBConnectionSettings().GetConnectionString(), "Driver=QPSQL;Host=db");
    const QStringList warnings = settings.GetLoadWarnings();
    // There is one warning per refused text value, in file order. Each names its key, and none
    // repeats the refused text, so the password never reaches the warnings.
    ASSERT_EQ(warnings.size(), 2) << warnings.join("\n").toStdString();
    EXPECT_TRUE(warnings[0].contains("Services/DBConnectionString"));
    EXPECT_TRUE(warnings[1].contains("Services/LogFileName"));
    EXPECT_FALSE(warnings.join(' ').contains("Password=x"));

    // The program's own save quotes the value, and it loads whole.
    settings.GetServerSettings().GetDBConnectionSettings().SetConnectionString("Driver=QPSQL;Host=db;Password=x");
    // SaveToRegistry quotes the value, so it loads back whole and with no warnings.
    ASSERT_TRUE(settings.SaveToRegistry(path));
    TVProgramSettings_Vantrel20 reloaded;
    ASSERT_TRUE(reloaded.Load(path));
    EXPECT_EQ(reloaded.GetServerSettings().GetDBConnectionSettings().GetConnectionString(),
              "Driver=QPSQL;Host=db;Password=x");
    EXPECT_TRUE(reloaded.GetLoadWarnings().isEmpty());
}

TEST(TVProgramSettings, LoadDoesNotTouchTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("quelvo.conf");
    // A comment line is included because QSettings drops comments when it rewrites a file, so any
    // write during Load would change the bytes.
    writeFile(path, "[SOFTWARE]\nQuelvo\\PC%20Vantrel\\2.5.8\\Client%20Services\\GUIFontSize=11\n; a comment an editor left\n");
    const QByteArray before = readFile(path);
    TVProgramSettings_Vantrel20 settings;
    ASSERT_TRUE(settings.Load(path));
    EXPECT_EQ(settings.GetGUIFontSize(), 11);
    // Equal bytes show that Load never wrote the file back.
    EXPECT_EQ(readFile(path), before);
}

TEST(TVProgramSettings, BuildsKeepTheirOwnKeysInOneFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("quelvo.conf");
    TVProgramSettings_Vantrel20 current;
    current.GetServerSettings().SetSMSServerPort(1111);
    // Only this build's key is in the file at this point.
    ASSERT_TRUE(current.SaveToRegistry(path));

    OtherBuildSettings other;
    EXPECT_FALSE(other.Load(path)); // its key is not there yet
    // The failed load leaves the other build at its default port.
    EXPECT_EQ(other.GetServerSettings().GetSMSServerPort(), 2026);
    other.GetServerSettings().SetSMSServerPort(2222);
    // Saving the other build adds its own key next to this build's instead of replacing it.
    ASSERT_TRUE(other.SaveToRegistry(path));

    TVProgramSettings_Vantrel20 reloaded;
    ASSERT_TRUE(reloaded.Load(path));
    // Each build reads back only the port it saved: 1111 here and 2222 below.
    EXPECT_EQ(reloaded.GetServerSettings().GetSMSServerPort(), 1111);
    OtherBuildSettings otherReloaded;
    ASSERT_TRUE(otherReloaded.Load(path));
    EXPECT_EQ(otherReloaded.GetServerSettings().GetSMSServerPort(), 2222);
}

TEST(TVProgramSettings, LoadFromRegistryFillsAnotherTarget)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("quelvo.conf");
    writeRawValues(path, {{"Client Services/SMSServerHost", "10.0.0.9"}});
    TVProgramSettings_Vantrel20 reader;
    TVProgramSettings_Vantrel20 target;
    // LoadFromRegistry fills the object passed in, so reader keeps its default host.
    ASSERT_TRUE(reader.LoadFromRegistry(path, target));
    EXPECT_EQ(target.GetClientSettings().GetSMSServerHost(), "10.0.0.9");
    EXPECT_EQ(reader.GetClientSettings().GetSMSServerHost(), "localhost");
}

TEST(TVProgramSettings, SaveFailureIsReported)
{
    QTemporaryDir dir;
    const QString plainFile = dir.filePath("not-a-folder");
    writeFile(plainFile, "x");
    TVProgramSettings_Vantrel20 settings;
    // A regular file stands where a parent folder would have to be created, so the save fails and
    // leaves error text.
    EXPECT_FALSE(settings.SaveToRegistry(plainFile + "/quelvo.conf"));
    EXPECT_FALSE(settings.GetLastErrorText().isEmpty());

    // A folder where the file should be.
    const QString folder = dir.filePath("folder.conf");
    ASSERT_TRUE(QDir().mkpath(folder));
    // A directory at the file's own path also makes the save fail.
    EXPECT_FALSE(settings.SaveToRegistry(folder));
}

TEST(TVProgramSettings, SaveLeavesAMalformedFileAlone)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("quelvo.conf");
    const QByteArray broken = "[SOFTWARE\nQuelvo\\PC%20Vantrel\\2.5.8\\GUIFontSize=11\n";
    writeFile(path, broken);
    TVProgramSettings_Vantrel20 settings;
    // The save refuses a file it cannot parse rather than replacing it, so the bytes stay as they
    // were.
    EXPECT_FALSE(settings.SaveToRegistry(path));
    EXPECT_EQ(readFile(path), broken);
}

TEST(TVProgramSettings, SavedFileIsClosedToOthers)
{
    QTemporaryDir dir;
    const QString fresh = dir.filePath("new/quelvo.conf");
    TVProgramSettings_Vantrel20 settings;
    // A new file is created readable and writable by its owner only, mode 0600, and the missing
    // folder on its path is created too.
    ASSERT_TRUE(settings.SaveToRegistry(fresh));
    EXPECT_EQ(modeBits(fresh), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Saving again keeps the mode.
    ASSERT_TRUE(settings.SaveToRegistry(fresh));
    EXPECT_EQ(modeBits(fresh), QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    // An existing world-readable file loses the access of others but keeps
    // group read (a daemon group may read it).
    const QString open = dir.filePath("open.conf");
    writeFile(open, "");
    // 0664: owner and group may read and write, others may read.
    ASSERT_TRUE(QFile::setPermissions(open, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                                | QFileDevice::WriteGroup | QFileDevice::ReadOther));
    ASSERT_TRUE(settings.SaveToRegistry(open));
    // After the save the mode is 0640: others lose read and the group loses write, but group read
    // stays.
    EXPECT_EQ(modeBits(open),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
}

TEST(TVSettingsLocation, EnvironmentNamesTheFileForEveryScope)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("from-env.conf");
    // With the variable naming a file, every scope reads that one file, and the user scope also
    // writes it.
    ScopedEnv env(TVSettingsLocation::EnvironmentVariable(), path);
    EXPECT_EQ(TVSettingsLocation::PathForReading(TVSettingsScope::System), path);
    EXPECT_EQ(TVSettingsLocation::PathForReading(TVSettingsScope::User), path);
    EXPECT_EQ(TVSettingsLocation::PathForWriting(TVSettingsScope::User), path);

    TVProgramSettings_Vantrel20 saved;
    saved.SetIconTrayMode(4);
    // Saving and loading on the local machine go through the same resolved path, so tray mode 4
    // comes back.
    ASSERT_TRUE(saved.SaveToLocalMachine());
    TVProgramSettings_Vantrel20 loaded;
    ASSERT_TRUE(loaded.LoadFromLocalMachine());
    EXPECT_EQ(loaded.GetIconTrayMode(), 4);
}

TEST(TVSettingsLocation, UserScopeFallsBackToTheSystemFileForReading)
{
    QTemporaryDir dir;
    ScopedEnv env(TVSettingsLocation::EnvironmentVariable(), QString());
    // The variable is given an empty value and XDG_CONFIG_HOME points to the temporary folder, so
    // the expected user file lies in a folder below it.
    ScopedEnv xdg("XDG_CONFIG_HOME", dir.path());
    const QString user = dir.filePath("quelvo/quelvo.conf");
    EXPECT_EQ(TVSettingsLocation::UserFilePath(), user);
    EXPECT_EQ(TVSettingsLocation::PathForReading(TVSettingsScope::System), "/etc/quelvo/quelvo.conf");
    // Before the user file exists, reading in the user scope falls back to the system file, while
    // writing in that scope still targets the user file.
    EXPECT_EQ(TVSettingsLocation::PathForReading(TVSettingsScope::User), "/etc/quelvo/quelvo.conf");
    EXPECT_EQ(TVSettingsLocation::PathForWriting(TVSettingsScope::User), user);

    TVProgramSettings_Vantrel20 desktop;
    desktop.SetScope(TVSettingsScope::User);
    // Saving in the user scope creates the user file and its folder, and from then on reading in
    // that scope finds it.
    ASSERT_TRUE(desktop.SaveToLocalMachine()) << desktop.GetLastErrorText().toStdString();
    EXPECT_TRUE(QFileInfo::exists(user));
    EXPECT_EQ(TVSettingsLocation::PathForReading(TVSettingsScope::User), user);
}

TEST(TVProgramSettings, SnapshotCopiesTheDatabaseChoice)
{
    TVProgramSettings_Vantrel20 settings;
    settings.SetWindowsServiceMode(true);
    settings.GetClientSettings().SetClientConnectMode(2);
    settings.GetServerSettings().GetDBConnectionSettings().SetConnectionString("Driver=QSQLITE;Database=a.db");
    settings.GetClientSettings().GetDBConnectionSettings().SetConnectionTimeout(21);
    // The snapshot holds copies of the service mode, the connect mode and both database settings,
    // so changing the server connection string afterwards does not reach it.
    const TVProgramSettingsDBSnapshot snapshot = settings.GetDBSnapshot();
    settings.GetServerSettings().GetDBConnectionSettings().SetConnectionString("changed later");
    EXPECT_TRUE(snapshot.windowsServiceMode);
    EXPECT_EQ(snapshot.clientConnectMode, 2);
    // This is still the string from before the later change.
    EXPECT_EQ(snapshot.serverDB.GetConnectionString(), "Driver=QSQLITE;Database=a.db");
    EXPECT_EQ(snapshot.clientDB.GetConnectionTimeout(), 21);
}

} // namespace
