// The settings the daemon starts with: a named file must be there and whole,
// no value is silently replaced by a default, and the link password never
// fails open.

#include "service/daemon/daemon_settings.h"

#include "daemon_process.h"
#include "qt_printers.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

namespace {

using namespace daemontest;

const QByteArray kSection = "[SOFTWARE/Quelvo/PC Vantrel/2.5.8]\n";

struct SettingsCase {
    const char *name;
    // The file's text; "<missing>" leaves it out, "<folder>" makes a folder.
    QByteArray content;
    bool named;
    // Part of the error; empty: the settings are usable.
    const char *error;
    // Usable: the address the link listens on.
    const char *address = "";
    // Usable: the event code of the first note (0: none expected).
    int noteCode = 0;
};

void PrintTo(const SettingsCase &c, std::ostream *os) { *os << c.name; }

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
    {"PortOutOfRange", kSection + "Services\\ConnectPassword=pw\nServices\\SMSServerPort=70000\n", true, "is not a TCP port"},
    {"AddressThatIsNone", kSection + "Services\\ConnectPassword=pw\nServices\\SMSServerAddress=gateway\n", true,
     "is not an IP address"},
    {"EmptyPassword", kSection + "Services\\ConnectPassword=\n", true, "ConnectPassword in the Services group"},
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
    if (c.content == "<folder>")
        ASSERT_TRUE(QDir().mkpath(path));
    else if (c.content != "<missing>")
        WriteFile(path, c.content);

    const TVDaemonSettings settings = TVDaemonSettings::Load(path, c.named);
    if (*c.error) {
        EXPECT_FALSE(settings.IsUsable());
        EXPECT_TRUE(settings.error.contains(QLatin1String(c.error))) << settings.error.toStdString();
        EXPECT_FALSE(settings.error.contains(QStringLiteral("secret"))) << "a password reached the message";
        return;
    }
    ASSERT_TRUE(settings.IsUsable()) << settings.error.toStdString();
    EXPECT_EQ(settings.link.GetAddressText(), QLatin1String(c.address));
    if (c.noteCode) {
        ASSERT_FALSE(settings.notes.isEmpty());
        EXPECT_EQ(settings.notes.first().code, c.noteCode);
    } else {
        EXPECT_TRUE(settings.notes.isEmpty()) << settings.notes.first().text.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Files, DaemonSettingsLoad, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(DaemonSettingsLoad, LogFileGoesIntoTheLogFolderWhenOnlyANameIsGiven)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("quelvo.conf"));
    WriteFile(path, kGood + "Services\\LogFileName=gw.log\n");
    const TVDaemonSettings settings = TVDaemonSettings::Load(path, true);
    ASSERT_TRUE(settings.IsUsable()) << settings.error.toStdString();
    EXPECT_TRUE(QFileInfo(settings.GetLogFileName()).isAbsolute()) << settings.GetLogFileName().toStdString();
    EXPECT_TRUE(settings.GetLogFileName().endsWith(QStringLiteral("/quelvo/gw.log")));
}

// The same rules end the real program with exit code 1 and the reason.
TEST(DaemonSettingsStart, RefusesToStartWithExitCodeOneAndTheReason)
{
    QTemporaryDir dir;
    const QString cut = dir.filePath(QStringLiteral("cut.conf"));
    WriteFile(cut, kSection + "Services\\ConnectPassword=my;secret\n");
    struct Row {
        const char *name;
        QStringList arguments;
        QStringList environment;
        QByteArray message;
    };
    const Row rows[] = {
        {"--config names a missing file", {"--config", dir.filePath("absent.conf")}, {}, "absent.conf does not exist"},
        {"QUELVO_CONFIG names a missing file", {}, {"QUELVO_CONFIG=" + dir.filePath("absent.conf")}, "does not exist"},
        {"a password cut at its semicolon", {"--config", cut}, {}, "line 2: Services/ConnectPassword"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QByteArray output;
        EXPECT_EQ(DaemonProcess::RunOnce(row.arguments, row.environment, &output), 1);
        EXPECT_TRUE(output.contains(row.message)) << output.toStdString();
        EXPECT_FALSE(output.contains("secret"));
    }
}

} // namespace
