// The settings window's rules without a window: what a save restarts, how
// the edited values are stored, ports, systemd states and captions, the
// connection strings the connection dialog builds, the log file's place.

#include "core/qt_printers.h"
#include "core/settings/programsettings.h"
#include "desktop/dialogs/settings/appsettings_values.h"
#include "desktop/dialogs/settings/connection_form.h"
#include "desktop/dialogs/settings/log_file_location.h"
#include "desktop/dialogs/settings/service_state.h"

#include "row_name.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <ostream>

namespace {

struct RestartCase {
    const char *name;
    QString oldString;
    QString newString;
    bool oldServiceMode;
    bool newServiceMode;
    TVSettingsRestart expected;
};

void PrintTo(const RestartCase &c, std::ostream *os) { *os << c.name; }

class SettingsRestart : public ::testing::TestWithParam<RestartCase> {};

// Decide compares the state before and after a save and returns two flags: engine for the
// in-process engine and service for the background service. The rows below show which of the two a
// change asks for.
TEST_P(SettingsRestart, DependsOnTheDatabaseAndTheMode)
{
    const RestartCase &c = GetParam();
    const TVSettingsRestart restart = TVSettingsRestart::Decide(c.oldString, c.newString, c.oldServiceMode,
                                                                c.newServiceMode);
    EXPECT_EQ(restart.engine, c.expected.engine);
    EXPECT_EQ(restart.service, c.expected.service);
}

// kA and kB differ only in the database path, so a row that goes from one to the other stands for
// "the database changed".
const QString kA = QStringLiteral("Driver=QSQLITE;Database=/a.db");
const QString kB = QStringLiteral("Driver=QSQLITE;Database=/b.db");

// An unchanged string and mode restart nothing. A changed database restarts the engine while
// staying stand-alone, but the service while staying in service mode. Any switch of mode restarts
// the engine, and both change together restart both. The lowercased row shows the strings are
// compared with case, so a change of case alone counts as a new database.
INSTANTIATE_TEST_SUITE_P(
    Rows, SettingsRestart,
    ::testing::Values(RestartCase{"nothing changed, stand-alone", kA, kA, false, false, {false, false}},
                      RestartCase{"nothing changed, service mode", kA, kA, true, true, {false, false}},
                      RestartCase{"database changed, stand-alone", kA, kB, false, false, {true, false}},
                      RestartCase{"database changed, service mode", kA, kB, true, true, {false, true}},
                      RestartCase{"database compared exactly", kA, kA.toLower(), false, false, {true, false}},
                      RestartCase{"to service mode", kA, kA, false, true, {true, false}},
                      RestartCase{"to stand-alone", kA, kA, true, false, {true, false}},
                      RestartCase{"database changed on the way to service mode", kA, kB, false, true, {true, true}}),
    RowName<RestartCase>);

// One row: the text typed into a port field and the port it must give, or nullopt when the text is
// rejected.
struct PortCase {
    const char *name;
    QString text;
    std::optional<int> expected;
};

void PrintTo(const PortCase &c, std::ostream *os) { *os << c.name; }

class PortField : public ::testing::TestWithParam<PortCase> {};

TEST_P(PortField, TakesOnlyANumberFrom1To65535)
{
    EXPECT_EQ(ParsePortNumber(GetParam().text), GetParam().expected);
}

// Accepted are 1 to 65535, with leading zeros allowed, so "02026" gives 2026. Rejected are 0,
// 65536, letters, empty text, a leading plus sign, a blank inside the digits, and an eleven-digit
// number too large for an int.
INSTANTIATE_TEST_SUITE_P(Rows, PortField,
                         ::testing::Values(PortCase{"usual", "2026", 2026}, PortCase{"lowest", "1", 1},
                                           PortCase{"highest", "65535", 65535}, PortCase{"leading zeros", "02026", 2026},
                                           PortCase{"zero", "0", std::nullopt},
                                           PortCase{"above the range", "65536", std::nullopt},
                                           PortCase{"letters", "abc", std::nullopt},
                                           PortCase{"empty", "", std::nullopt},
                                           PortCase{"sign", "+80", std::nullopt},
                                           PortCase{"blank inside", "20 26", std::nullopt},
                                           PortCase{"too long to be a number", "99999999999", std::nullopt}),
                         RowName<PortCase>);

// edit changes the values read from the settings before they are applied, and check looks at the
// settings object after Apply has written into it.
struct StoreCase {
    const char *name;
    std::function<void(TVAppSettingsValues &)> edit;
    std::function<void(const TVProgramSettings_Vantrel20 &)> check;
};

void PrintTo(const StoreCase &c, std::ostream *os) { *os << c.name; }

class SettingsStore : public ::testing::TestWithParam<StoreCase> {};

TEST_P(SettingsStore, KeepsTheRulesOfEachValue)
{
    // Non-default device codes, profile and sound file are seeded first, so a row can tell a value
    // Apply kept from one it overwrote.
    TVProgramSettings_Vantrel20 settings;
    settings.SetNewSMSDefaultDeviceCode("KEEP-NEW");
    settings.SetReplySMSDefaultDeviceCode("KEEP-REPLY");
    settings.SetSMSProfileID("{KEPT}");
    settings.SetUseCustomSMSProfile(true);
    settings.SetSoundNotificationMediaFile("/kept.wav");
    // Read, edit and Apply run in this order on the same settings object, so whatever Apply leaves
    // alone still holds the seeded value when check runs.
    TVAppSettingsValues values = TVAppSettingsValues::Read(settings);
    GetParam().edit(values);
    values.Apply(settings);
    GetParam().check(settings);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SettingsStore,
    ::testing::Values(
        StoreCase{"values read are stored back unchanged", [](TVAppSettingsValues &) {},
                  [](const TVProgramSettings_Vantrel20 &s) {
                      EXPECT_EQ(s.GetNewSMSDefaultDeviceCode(), "KEEP-NEW");
                      EXPECT_EQ(s.GetSMSProfileID(), "{KEPT}");
                      EXPECT_TRUE(s.GetUseCustomSMSProfile());
                      // Nothing set the server port, yet 2026 comes back; that is the value this
                      // round trip yields from a freshly constructed settings object.
                      EXPECT_EQ(s.GetServerSettings().GetSMSServerPort(), 2026);
                  }},
        StoreCase{"sound on without a file is stored off",
                  [](TVAppSettingsValues &v) {
                      // Sound on with an empty file name: Apply stores the switch off and writes
                      // the empty name over the seeded file.
                      v.soundNotification = true;
                      v.soundFile.clear();
                  },
                  [](const TVProgramSettings_Vantrel20 &s) {
                      EXPECT_FALSE(s.GetEnableSoundlNotification());
                      EXPECT_EQ(s.GetSoundNotificationMediaFile(), "");
                  }},
        StoreCase{"sound off keeps the file",
                  [](TVAppSettingsValues &v) {
                      // With sound off the edited file name is not written, so the seeded
                      // "/kept.wav" is still there.
                      v.soundNotification = false;
                      v.soundFile = "/other.wav";
                  },
                  [](const TVProgramSettings_Vantrel20 &s) {
                      EXPECT_FALSE(s.GetEnableSoundlNotification());
                      EXPECT_EQ(s.GetSoundNotificationMediaFile(), "/kept.wav");
                  }},
        StoreCase{"sound on with a file",
                  [](TVAppSettingsValues &v) {
                      v.soundNotification = true;
                      v.soundFile = "/bell.wav";
                  },
                  [](const TVProgramSettings_Vantrel20 &s) {
                      EXPECT_TRUE(s.GetEnableSoundlNotification());
                      EXPECT_EQ(s.GetSoundNotificationMediaFile(), "/bell.wav");
                  }},
        StoreCase{"custom profile without a chosen profile is stored off",
                  [](TVAppSettingsValues &v) {
                      v.useCustomProfile = true;
                      // The optional holds a null string, meaning the profiles were read but none
                      // is chosen, so the custom-profile flag is stored off. Compare the reset()
                      // row below.
                      v.profileId = QString();
                  },
                  [](const TVProgramSettings_Vantrel20 &s) { EXPECT_FALSE(s.GetUseCustomSMSProfile()); }},
        StoreCase{"custom profile with a chosen profile",
                  [](TVAppSettingsValues &v) {
                      v.useCustomProfile = true;
                      v.profileId = QString("{P2}");
                  },
                  [](const TVProgramSettings_Vantrel20 &s) {
                      EXPECT_TRUE(s.GetUseCustomSMSProfile());
                      EXPECT_EQ(s.GetSMSProfileID(), "{P2}");
                  }},
        StoreCase{"profiles not read: the stored choice stays",
                  [](TVAppSettingsValues &v) {
                      v.useCustomProfile = true;
                      // An empty optional tells Apply the profile list was never read, so both the
                      // flag and the seeded "{KEPT}" are left as they were.
                      v.profileId.reset();
                  },
                  [](const TVProgramSettings_Vantrel20 &s) {
                      EXPECT_TRUE(s.GetUseCustomSMSProfile());
                      EXPECT_EQ(s.GetSMSProfileID(), "{KEPT}");
                  }},
        StoreCase{"devices not read: the stored codes stay",
                  [](TVAppSettingsValues &v) {
                      // Both device optionals are empty, as when the device list was never read.
                      // The reply mode still becomes 1, but neither seeded code is overwritten.
                      v.newSMSDevice.reset();
                      v.replyWithDefaultDevice = true;
                      v.replyDevice.reset();
                  },
                  [](const TVProgramSettings_Vantrel20 &s) {
                      EXPECT_EQ(s.GetNewSMSDefaultDeviceCode(), "KEEP-NEW");
                      EXPECT_EQ(s.GetReplySMSMode(), 1);
                      EXPECT_EQ(s.GetReplySMSDefaultDeviceCode(), "KEEP-REPLY");
                  }},
        StoreCase{"reply with the same device keeps the default device code",
                  [](TVAppSettingsValues &v) {
                      // Reply mode 0 means replying with the same device; in that mode replyDevice
                      // is not stored and "KEEP-REPLY" stays.
                      v.replyWithDefaultDevice = false;
                      v.replyDevice = QString("GSM9");
                  },
                  [](const TVProgramSettings_Vantrel20 &s) {
                      EXPECT_EQ(s.GetReplySMSMode(), 0);
                      EXPECT_EQ(s.GetReplySMSDefaultDeviceCode(), "KEEP-REPLY");
                  }},
        StoreCase{"reply with the default device stores it",
                  [](TVAppSettingsValues &v) {
                      v.replyWithDefaultDevice = true;
                      v.replyDevice = QString("GSM9");
                  },
                  [](const TVProgramSettings_Vantrel20 &s) {
                      EXPECT_EQ(s.GetReplySMSMode(), 1);
                      EXPECT_EQ(s.GetReplySMSDefaultDeviceCode(), "GSM9");
                  }},
        StoreCase{"the override box is the client connect mode",
                  [](TVAppSettingsValues &v) {
                      // The override box maps to client connect mode 1, the client's own
                      // connection string is stored, and serviceMode ends up in the
                      // Windows-service-mode flag.
                      v.clientOverrideDatabase = true;
                      v.clientConnectionString = "Driver=QSQLITE;Database=/c.db";
                      v.serviceMode = true;
                  },
                  [](const TVProgramSettings_Vantrel20 &s) {
                      EXPECT_EQ(s.GetClientSettings().GetClientConnectMode(), 1);
                      EXPECT_EQ(s.GetClientSettings().GetDBConnectionSettings().GetConnectionString(),
                                "Driver=QSQLITE;Database=/c.db");
                      EXPECT_TRUE(s.GetWindowsServiceMode());
                  }}),
    RowName<StoreCase>);

TEST(SettingsStore, OnlyTheServicesValuesCountAsTheDaemonsPart)
{
    TVProgramSettings_Vantrel20 a;
    TVProgramSettings_Vantrel20 b;
    // Two freshly constructed settings objects compare equal.
    EXPECT_FALSE(ServicesGroupDiffers(a, b));
    // The main new-SMS device code, the client's port and the service-mode flag all lie outside
    // the server group, so changing them does not make the groups differ.
    b.SetNewSMSDefaultDeviceCode("GSM1");
    b.GetClientSettings().SetSMSServerPort(4000);
    b.SetWindowsServiceMode(true);
    EXPECT_FALSE(ServicesGroupDiffers(a, b)) << "main key and client values are the window's own";
    // Each edit touches exactly one server value, covering the port, password, log name, log
    // switch, connection string and command timeout.
    const std::function<void(TVProgramSettings_Vantrel20 &)> edits[] = {
        [](auto &s) { s.GetServerSettings().SetSMSServerPort(3000); },
        [](auto &s) { s.GetServerSettings().SetConnectPassword("x"); },
        [](auto &s) { s.GetServerSettings().SetLogFileName("x.log"); },
        [](auto &s) { s.GetServerSettings().SetEnableLog(false); },
        [](auto &s) { s.GetServerSettings().GetDBConnectionSettings().SetConnectionString("Driver=QSQLITE"); },
        [](auto &s) { s.GetServerSettings().GetDBConnectionSettings().SetCommandTimeout(99); },
    };
    // Each edit gets its own fresh object, so any single server value is shown to be enough on its
    // own to make the group differ.
    for (const auto &edit : edits) {
        TVProgramSettings_Vantrel20 c;
        edit(c);
        EXPECT_TRUE(ServicesGroupDiffers(a, c));
    }
}

// One row: the text systemctl show printed, the service state it should map to, and the check box
// caption for that state.
struct StateCase {
    const char *name;
    QString output;
    int state;
    QString caption;
};

void PrintTo(const StateCase &c, std::ostream *os) { *os << c.name; }

class SystemdState : public ::testing::TestWithParam<StateCase> {};

TEST_P(SystemdState, MapsToTheServiceStateAndCaption)
{
    const StateCase &c = GetParam();
    const int state = TVServiceStateText::FromShowOutput(c.output);
    EXPECT_EQ(state, c.state);
    EXPECT_EQ(TVServiceStateText::CheckBoxCaption(state), c.caption);
    // IsInstalled holds for every parsed state except ServiceNotFound.
    EXPECT_EQ(TVServiceStateText::IsInstalled(state), state != ServiceNotFound);
}

// The caption ends in a blank so that the state text in parentheses follows it directly. States
// without a text leave the bare caption.
const QString kCaption = QStringLiteral("Install Corvane as systemd service ");

// A LoadState of not-found, or no output at all, means not installed. ActiveState active or
// reloading maps to running, activating to start pending, deactivating to stop pending, and
// inactive or failed to stopped. masked still counts as installed. The order of the keys, leading
// blanks and CR line ends do not change the result.
INSTANTIATE_TEST_SUITE_P(
    Rows, SystemdState,
    ::testing::Values(
        StateCase{"not installed", "LoadState=not-found\nActiveState=inactive\n", ServiceNotFound, kCaption},
        StateCase{"nothing read", "", ServiceNotFound, kCaption},
        StateCase{"running", "LoadState=loaded\nActiveState=active\n", ServiceRunning, kCaption + "(Started)"},
        StateCase{"reloading runs", "ActiveState=reloading\nLoadState=loaded\n", ServiceRunning,
                  kCaption + "(Started)"},
        StateCase{"starting", "LoadState=loaded\nActiveState=activating\n", ServiceStartPending,
                  kCaption + "(Starting)"},
        StateCase{"stopping has no text", "LoadState=loaded\nActiveState=deactivating\n", ServiceStopPending,
                  kCaption},
        StateCase{"stopped", "LoadState=loaded\nActiveState=inactive\n", ServiceStopped, kCaption + "(Stopped)"},
        StateCase{"failed counts as stopped", "LoadState=loaded\nActiveState=failed\n", ServiceStopped,
                  kCaption + "(Stopped)"},
        StateCase{"masked but there", "LoadState=masked\nActiveState=inactive\n", ServiceStopped,
                  kCaption + "(Stopped)"},
        StateCase{"blanks and CR", "  LoadState=loaded\r\n  ActiveState=active\r\n", ServiceRunning,
                  kCaption + "(Started)"}),
    RowName<StateCase>);

// These states never come from systemd output but still have their own texts. State 0 has an empty
// text, and 0 and 8 both count as not installed.
TEST(SystemdState, StatesWithoutASystemdCounterpartKeepTheirTexts)
{
    EXPECT_EQ(TVServiceStateText::StateText(ServiceContinuePending), "Starting");
    EXPECT_EQ(TVServiceStateText::StateText(ServicePausePending), "Pausing");
    EXPECT_EQ(TVServiceStateText::StateText(ServicePaused), "Paused");
    EXPECT_EQ(TVServiceStateText::StateText(0), "");
    EXPECT_FALSE(TVServiceStateText::IsInstalled(0));
    EXPECT_FALSE(TVServiceStateText::IsInstalled(8));
}

// One row: the input string, the fields FromString must fill, and the string ToString must write
// back.
struct ConnectionCase {
    const char *name;
    QString text;
    TVDBDriver driver;
    QString sqliteFile;
    QString host;
    int port;
    QString database;
    QString user;
    QString password;
    QString written; // what the form writes back
};

void PrintTo(const ConnectionCase &c, std::ostream *os) { *os << c.name; }

class ConnectionFormRows : public ::testing::TestWithParam<ConnectionCase> {};

TEST_P(ConnectionFormRows, ReadsTheFieldsAndWritesAStringThatMeansTheSame)
{
    const ConnectionCase &c = GetParam();
    const TVConnectionForm form = TVConnectionForm::FromString(c.text);
    EXPECT_EQ(form.driver, c.driver);
    EXPECT_EQ(form.sqliteFile, c.sqliteFile);
    EXPECT_EQ(form.host, c.host);
    EXPECT_EQ(form.port, c.port);
    EXPECT_EQ(form.database, c.database);
    EXPECT_EQ(form.user, c.user);
    EXPECT_EQ(form.password, c.password);
    EXPECT_EQ(form.ToString(), c.written);

    // The store reads the written string as the same connection.
    const TVDBConnectionStringResult parsed = ParseDBConnectionString(form.ToString());
    // ASSERT stops this row when the written string does not parse, and prints the parser's own
    // error text.
    ASSERT_TRUE(parsed.params.has_value()) << parsed.error.toStdString();
    EXPECT_EQ(parsed.params->driver, c.driver);
    // For PostgreSQL the password and database must survive the round trip. For SQLite only a
    // non-empty file is compared, since the empty row writes an empty string.
    if (c.driver == TVDBDriver::PostgreSQL) {
        EXPECT_EQ(parsed.params->password, c.password);
        EXPECT_EQ(parsed.params->database, c.database);
    } else if (!c.sqliteFile.isEmpty()) {
        EXPECT_EQ(parsed.params->database, c.sqliteFile);
    }
}

// Empty input is SQLite with every field empty and is written back empty. Other key spellings such
// as driver=postgresql, server, dbname, uid and pwd are read, then written with the standard keys.
// A port of 0 is left out. A value holding ; or a quote is wrapped in double quotes with inner
// quotes doubled, so a;b"c becomes "a;b""c". Unknown keys like Schema come after the known ones. A
// quoted file name keeps its quotes, so its trailing blanks survive.
INSTANTIATE_TEST_SUITE_P(
    Rows, ConnectionFormRows,
    ::testing::Values(
        ConnectionCase{"empty is the default SQLite file", "", TVDBDriver::SQLite, "", "", 0, "", "", "", ""},
        ConnectionCase{"SQLite file", "Driver=QSQLITE;Database=/var/lib/quelvo/q.db", TVDBDriver::SQLite,
                       "/var/lib/quelvo/q.db", "", 0, "", "", "", "Driver=QSQLITE;Database=/var/lib/quelvo/q.db"},
        ConnectionCase{"PostgreSQL with every field",
                       "Driver=QPSQL;Host=db;Port=5433;Database=quelvo;User=gw;Password=secret",
                       TVDBDriver::PostgreSQL, "", "db", 5433, "quelvo", "gw", "secret",
                       "Driver=QPSQL;Host=db;Port=5433;Database=quelvo;User=gw;Password=secret"},
        ConnectionCase{"other spellings of the keys", "driver=postgresql;server=db;dbname=q;uid=u;pwd=p",
                       TVDBDriver::PostgreSQL, "", "db", 0, "q", "u", "p",
                       "Driver=QPSQL;Host=db;Database=q;User=u;Password=p"},
        ConnectionCase{"a password with ; and quotes is quoted",
                       "Driver=QPSQL;Database=q;Password=\"a;b\"\"c\"", TVDBDriver::PostgreSQL, "", "", 0, "q", "",
                       "a;b\"c", "Driver=QPSQL;Database=q;Password=\"a;b\"\"c\""},
        ConnectionCase{"keys without a field are kept",
                       "Driver=QPSQL;Database=q;Schema=gw;ConnectTimeout=5", TVDBDriver::PostgreSQL, "", "", 0, "q",
                       "", "", "Driver=QPSQL;Database=q;Schema=gw;ConnectTimeout=5"},
        ConnectionCase{"a file name with blanks at the end", "Driver=QSQLITE;Database=\"/tmp/a b \"",
                       TVDBDriver::SQLite, "/tmp/a b ", "", 0, "", "", "", "Driver=QSQLITE;Database=\"/tmp/a b \""}),
    RowName<ConnectionCase>);

// Resolve returns an absolute path unchanged. A bare name resolves into the service folder once a
// file of that name exists there, and otherwise into the current working directory.
TEST(LogFileLocation, ABareNameIsWhereTheServiceWritesItOrInTheWorkingFolder)
{
    QTemporaryDir service;
    ASSERT_TRUE(service.isValid());
    EXPECT_EQ(TVLogFileLocation::Resolve("/var/log/x.log", service.path()), "/var/log/x.log");
    // No gw.log exists in the service folder yet, so the bare name resolves against the working
    // directory.
    EXPECT_EQ(TVLogFileLocation::Resolve("gw.log", service.path()), QDir::current().absoluteFilePath("gw.log"));
    QFile written(service.filePath("gw.log"));
    // Opening for writing creates the file, and from then on the same bare name resolves into the
    // service folder; QTemporaryDir removes the folder when the test ends.
    ASSERT_TRUE(written.open(QIODevice::WriteOnly));
    EXPECT_EQ(TVLogFileLocation::Resolve("gw.log", service.path()), service.filePath("gw.log"));
}

} // namespace
