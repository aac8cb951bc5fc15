// The settings the daemon starts with: a named file must be there and whole,
// no value is silently replaced by a default, and the link password never
// fails open.

#include "service/daemon/daemon_settings.h"

#include "core/settings/programsettings.h"
#include "daemon_process.h"
#include "qt_printers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

#include <unistd.h>

namespace {

using namespace daemontest;

// Every usable row starts with this header; a file that holds only another version's header is
// refused by naming the version it lacks.
const QByteArray kSection = "[SOFTWARE/Quelvo/PC Vantrel/2.5.8]\n";

// One file the loader is given, and what it must make of it.
struct SettingsCase {
    const char *name;
    // The file's text; "<missing>" leaves it out, "<folder>" makes a folder.
    QByteArray content;
    // True as if the file was named explicitly, false as for the default path; a missing default
    // file runs on defaults, while a missing named one is an error.
    bool named;
    // Part of the error; empty: the settings are usable.
    const char *error;
    // Usable: the address the link listens on.
    const char *address = "";
    // Usable: the event code of the first note (0: none expected).
    int noteCode = 0;
};

// Makes gtest show a failing row by its name.
void PrintTo(const SettingsCase &c, std::ostream *os) { *os << c.name; }

// A file with its own password and a non-loopback address: usable, with no note.
const QByteArray kGood = kSection + "Services\\ConnectPassword=s3cret-pass\n"
                                    "Services\\SMSServerAddress=10.1.2.3\n";

const SettingsCase kCases[] = {
    {"NamedFileThatIsMissing", "<missing>", true, "does not exist"},
    {"DefaultFileThatIsMissingRunsLocallyOnDefaults", "<missing>", false, "", "127.0.0.1", 101},
    {"FileThatIsAFolder", "<folder>", true, "cannot read the settings file"},
    {"DefaultFileThatCannotBeReadIsAnErrorToo", "<folder>", false, "cannot read the settings file"},
    {"NotASettingsFile", "\x7f" "ELF\x02\x01\x01 binary", true, "holds no settings for version 2.5.8"},
    {"OnlyAnotherVersion", "[SOFTWARE/Quelvo/PC Vantrel/2.5.7]\nServices\\SMSServerPort=2100\n", true,
     "holds no settings for version 2.5.8"},
    {"PasswordCutAtASemicolon", kSection + "Services\\SMSServerPort=2100\nServices\\ConnectPassword=my;secret\n", true,
     "line 3: Services/ConnectPassword: the value holds an unquoted \";\""},
    {"ConnectionStringCutAtASemicolon",
     kSection + "Services\\ConnectPassword=pw\nServices\\DBConnectionString=Driver=QPSQL;Host=db\n", false,
     "line 3: Services/DBConnectionString"},
    {"UnbalancedQuote", kSection + "Services\\DBConnectionString=\"Driver=QSQLITE;Database=/x.db\n", true,
     "line 2: Services/DBConnectionString: the value opens a double quote that is never closed"},
    {"PortThatIsNoNumber", kSection + "Services\\SMSServerPort=twenty\n", true, "line 2: Services/SMSServerPort: not a whole number"},
    {"PortOutOfRange", kSection + "Services\\ConnectPassword=pw\nServices\\SMSServerPort=70000\n", true,
     "line 3: Services/SMSServerPort: 70000 is not a TCP port (1 to 65535)"},
    {"AddressThatIsNone", kSection + "Services\\ConnectPassword=pw\nServices\\SMSServerAddress=gateway\n", true,
     "line 3: Services/SMSServerAddress: \"gateway\" is not an IP address"},
    {"AddressOutOfRange", kSection + "Services\\SMSServerAddress=127.0.0.300\nServices\\ConnectPassword=pw\n", true,
     "line 2: Services/SMSServerAddress: \"127.0.0.300\" is not an IP address"},
    {"MistypedAddressKey", kSection + "Services\\ConnectPassword=pw\nServices\\SMSServerAdress=127.0.0.1\n", true,
     "line 3: Services/SMSServerAdress: no such setting; did you mean Services/SMSServerAddress?"},
    {"MistypedPortKey", kSection + "Services\\SMSServerPrt=2100\nServices\\ConnectPassword=pw\n", false,
     "line 2: Services/SMSServerPrt: no such setting; did you mean Services/SMSServerPort?"},
    {"PortOutsideItsGroup", kSection + "SMSServerPort=2100\nServices\\ConnectPassword=pw\n", true,
     "line 2: SMSServerPort: no such setting; did you mean Services/SMSServerPort?"},
    {"MistypedConnectionStringKey",
     kSection + "Services\\ConnectPassword=pw\nServices\\DBConectionString=\"Driver=QSQLITE;Database=/x.db\"\n", true,
     "line 3: Services/DBConectionString: no such setting; did you mean Services/DBConnectionString?"},
    {"KeyGivenTwice",
     kSection + "Services\\SMSServerPort=2100\nServices\\ConnectPassword=pw\nServices\\SMSServerPort=2200\n", true,
     "line 4: Services/SMSServerPort: given twice (also on line 2)"},
    {"UnknownDriver",
     kSection + "Services\\ConnectPassword=pw\nServices\\DBConnectionString=\"Driver=QMYSQL;Database=gw\"\n", true,
     "line 3: Services/DBConnectionString: unknown driver \"QMYSQL\""},
    {"UnknownConnectionStringKey",
     kSection + "Services\\ConnectPassword=pw\nServices\\DBConnectionString=\"Driver=QSQLITE;Databse=/x.db\"\n", true,
     "line 3: Services/DBConnectionString: unknown key \"Databse\""},
    {"UnknownKeyAfterAPasswordIsNotEchoed",
     kSection + "Services\\ConnectPassword=pw\n"
                "Services\\DBConnectionString=\"Driver=QPSQL;Database=gw;Password=a;secret=1\"\n", true,
     "line 3: Services/DBConnectionString: an unknown key after the password"},
    // Whether the server answers is the engine's to find out, and to retry.
    {"ServerThatMayBeUnreachableIsTheEnginesToTry",
     kSection + "Services\\ConnectPassword=pw\nServices\\SMSServerAddress=\n"
                "Services\\DBConnectionString=\"Driver=QPSQL;Host=192.0.2.1;Database=gw;User=gw;Password=\\\"x;y\\\"\"\n",
     true, ""},
    // The keys of the desktop program's own settings sit in the same file.
    {"DesktopKeysAreKnown",
     kSection + "WindowsServiceMode=1\nIconTrayMode=1\nServices\\ConnectPassword=pw\nServices\\SMSServerAddress=\n"
                "Client%20Services\\SMSServerHost=gw\nClient%20Services\\GUIFontSize=9\n",
     true, ""},
    {"EmptyPassword", kSection + "Services\\ConnectPassword=\n", true,
     "line 2: Services/ConnectPassword: the password of the service link is empty"},
    {"BlankPasswordAfterOtherKeys", kSection + "Services\\SMSServerPort=2100\nServices\\ConnectPassword=\"  \"\n", true,
     "line 3: Services/ConnectPassword: the password of the service link is empty"},
    {"NegativeCommandTimeout", kSection + "Services\\ConnectPassword=pw\nServices\\DBCommandTimeout=-5\n", true,
     "line 3: Services/DBCommandTimeout: -5 is not a time-out in seconds (1 to 86400)"},
    {"ZeroConnectionTimeout", kSection + "Services\\DBConnectionTimeout=0\nServices\\ConnectPassword=pw\n", true,
     "line 2: Services/DBConnectionTimeout: 0 is not a time-out in seconds (1 to 86400)"},
    {"CommandTimeoutBeyondADay", kSection + "Services\\ConnectPassword=pw\nServices\\DBCommandTimeout=3000000\n", true,
     "line 3: Services/DBCommandTimeout: 3000000 is not a time-out in seconds (1 to 86400)"},
    {"OwnTimeouts", kSection + "Services\\ConnectPassword=pw\nServices\\SMSServerAddress=\n"
                                 "Services\\DBCommandTimeout=60\nServices\\DBConnectionTimeout=1\n", true, "", ""},
    {"DefaultPasswordOnAllAddressesListensLocallyOnly", kSection + "Services\\SMSServerPort=2100\n", true, "",
     "127.0.0.1", 1451},
    {"DefaultPasswordOnAnOpenAddressIsRefused", kSection + "Services\\SMSServerAddress=0.0.0.0\n", true,
     "accepted only on a loopback address"},
    {"DefaultPasswordOnLoopbackIsAccepted", kSection + "Services\\SMSServerAddress=::1\n", true, "", "::1", 1451},
    {"OwnPasswordOnAnyAddress", kGood, true, "", "10.1.2.3"},
    {"QuotedPasswordWithASemicolon",
     kSection + "Services\\ConnectPassword=\"my;secret\"\nServices\\SMSServerAddress=\n", true, "", ""},
};

class DaemonSettingsLoad : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(DaemonSettingsLoad, StartsOnlyOnSettingsItCanTrust)
{
    const SettingsCase &c = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("quelvo.conf"));
    // "<folder>" makes the path a directory, so reading it as a file fails; "<missing>" writes
    // nothing.
    if (c.content == "<folder>")
        ASSERT_TRUE(QDir().mkpath(path));
    else if (c.content != "<missing>")
        WriteFile(path, c.content);

    const TVDaemonSettings settings = TVDaemonSettings::Load(path, c.named);
    // A row with error text must be refused with that text inside the message.
    if (*c.error) {
        EXPECT_FALSE(settings.IsUsable());
        EXPECT_TRUE(settings.error.contains(QLatin1String(c.error))) << settings.error.toStdString();
        // Several rows put "secret" in a password or after a connection-string password, so this
        // catches the loader quoting a value it must keep out of the message.
        EXPECT_FALSE(settings.error.contains(QStringLiteral("secret"))) << "a password reached the message";
        return;
    }
    ASSERT_TRUE(settings.IsUsable()) << settings.error.toStdString();
    // The address is compared as text, so "" expects the empty value the file gave, not a default.
    EXPECT_EQ(settings.link.GetAddressText(), QLatin1String(c.address));
    if (c.noteCode) {
        ASSERT_FALSE(settings.notes.isEmpty());
        EXPECT_EQ(settings.notes.first().code, c.noteCode);
    } else {
        // Streamed only when the check fails, that is when the list is non-empty, so first() is
        // never called on an empty list.
        EXPECT_TRUE(settings.notes.isEmpty()) << settings.notes.first().text.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Files, DaemonSettingsLoad, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(DaemonSettingsLoad, LogFileGoesIntoTheLogFolderWhenOnlyANameIsGiven)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("quelvo.conf"));
    // The log file is given as a bare name with no folder.
    WriteFile(path, kGood + "Services\\LogFileName=gw.log\n");
    const TVDaemonSettings settings = TVDaemonSettings::Load(path, true);
    ASSERT_TRUE(settings.IsUsable()) << settings.error.toStdString();
    // The bare name must become absolute; the tests pin only its ending, not the base folder.
    EXPECT_TRUE(QFileInfo(settings.GetLogFileName()).isAbsolute()) << settings.GetLogFileName().toStdString();
    EXPECT_TRUE(settings.GetLogFileName().endsWith(QStringLiteral("/quelvo/gw.log")));
}

// The same rules end the real program with exit code 1 and the reason; a
// file that names no log file has the reason logged in the log folder, which
// the test gives it (never the system's).
TEST(DaemonSettingsStart, RefusesToStartWithExitCodeOneAndTheReason)
{
    QTemporaryDir dir;
    const QString cut = dir.filePath(QStringLiteral("cut.conf"));
    WriteFile(cut, kSection + "Services\\ConnectPassword=my;secret\n");
    const QString mistyped = dir.filePath(QStringLiteral("mistyped.conf"));
    WriteFile(mistyped, kSection + "Services\\ConnectPassword=pw\nServices\\SMSServerAdress=127.0.0.1\n");
    const QString driver = dir.filePath(QStringLiteral("driver.conf"));
    WriteFile(driver, kSection + "Services\\ConnectPassword=pw\nServices\\DBConnectionString=\"Driver=QMYSQL;Database=gw\"\n");
    const QString logs = dir.filePath(QStringLiteral("logs"));
    // One run of the real binary: its arguments, extra environment, the reason expected in its
    // output, and whether that reason must also be in the log folder.
    struct Row {
        const char *name;
        QStringList arguments;
        QStringList environment;
        QByteArray message;
        bool logged = false;  // the reason also reaches the log folder
    };
    // The first two rows have no readable settings, so nothing is logged; the other three point
    // LOGS_DIRECTORY into the test's folder, and since their files name no log file, the reason is
    // written there.
    const Row rows[] = {
        {"--config names a missing file", {"--config", dir.filePath("absent.conf")}, {}, "absent.conf does not exist"},
        {"QUELVO_CONFIG names a missing file", {}, {"QUELVO_CONFIG=" + dir.filePath("absent.conf")}, "does not exist"},
        {"a password cut at its semicolon", {"--config", cut}, {"LOGS_DIRECTORY=" + logs}, "line 2: Services/ConnectPassword",
         true},
        {"a mistyped key", {"--config", mistyped}, {"LOGS_DIRECTORY=" + logs},
         "line 3: Services/SMSServerAdress: no such setting; did you mean Services/SMSServerAddress?", true},
        {"a driver it does not know", {"--config", driver}, {"LOGS_DIRECTORY=" + logs},
         "line 3: Services/DBConnectionString: unknown driver \"QMYSQL\"", true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QByteArray output;
        // Only exit code 1 passes, so the harness's negative codes for no start, time-out or crash
        // fail here too.
        EXPECT_EQ(DaemonProcess::RunOnce(row.arguments, row.environment, &output), 1);
        EXPECT_TRUE(output.contains(row.message)) << output.toStdString();
        // The tail of the password cut at its semicolon must never reach the output.
        EXPECT_FALSE(output.contains("secret"));
        if (row.logged) {
            // The three logged rows share this file, so it may hold earlier rows' reasons;
            // contains still finds each row's own.
            const QByteArray log = ReadFile(logs + QStringLiteral("/QUELVO258_LOG.txt"));
            EXPECT_TRUE(log.contains(row.message)) << log.toStdString();
        }
    }
}

// The desktop program saves all its values into the file it shares with the
// daemon: the daemon takes such a file.
TEST(DaemonSettingsLoad, TakesAFileTheDesktopProgramSaved)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("quelvo.conf"));
    // Saved by the desktop settings class itself, so the daemon must accept exactly what that
    // class writes.
    TVProgramSettings_Vantrel20 desktop;
    desktop.GetServerSettings().SetConnectPassword(QStringLiteral("pw"));
    // The password is quoted because it holds a semicolon inside a connection string, itself with
    // semicolons.
    desktop.GetServerSettings().GetDBConnectionSettings().SetConnectionString(
        QStringLiteral("Driver=QPSQL;Host=db;Database=gw;Password=\"a;b\""));
    desktop.SetWindowsServiceMode(true);
    ASSERT_TRUE(desktop.SaveToRegistry(path)) << desktop.GetLastErrorText().toStdString();
    const TVDaemonSettings settings = TVDaemonSettings::Load(path, true);
    EXPECT_TRUE(settings.IsUsable()) << settings.error.toStdString();
}

// A default file the daemon may not reach is an error, not a missing file:
// running on the built-in defaults would ignore what the file says.
TEST(DaemonSettingsLoad, DefaultFileInAFolderItMayNotEnterIsAnError)
{
    // Root enters the folder despite the missing execute bit, so the load would succeed and the
    // test would prove nothing.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root enters every folder";
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("closed"));
    ASSERT_TRUE(QDir().mkpath(folder));
    WriteFile(folder + QStringLiteral("/quelvo.conf"), kGood);
    // Without the owner's execute bit, the file inside cannot be opened even though the folder can
    // still be listed.
    ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    // Loaded as the default path, which still must not fall back to defaults when the file is
    // there but unreachable.
    const TVDaemonSettings settings = TVDaemonSettings::Load(folder + QStringLiteral("/quelvo.conf"), false);
    // Execute is restored right after Load and before any check, so the temporary folder can be
    // deleted afterwards.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_FALSE(settings.IsUsable());
    EXPECT_TRUE(settings.error.contains(QStringLiteral("cannot read the settings file"))) << settings.error.toStdString();
}

} // namespace
