/*
 * Checks that Assign copies every value that reaches a saved file, and that saving only the
 * Services group rewrites just that group's keys. Both checks compare whole files key by key.
 * fileValues turns an INI file into a map from full key to text, and fillAll gives every setter a
 * value, so a field that is not carried over shows up as a differing key. A third test puts a
 * folder at the file's path to force a write failure in the Services save.
 */
#include "core/settings/programsettings.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QSettings>
#include <QTemporaryDir>

namespace {

// Full group of this build with a trailing slash, so adding a relative name such as
// "Services/SMSServerPort" gives the same key text that QSettings::allKeys returns.
const QString kGroup = QStringLiteral("SOFTWARE/Quelvo/PC Vantrel/2.5.8/");

// Every value of the file, by full key.
QMap<QString, QString> fileValues(const QString &path)
{
    // Values are read as text, so flags and numbers compare by how they are written, and a missing
    // file gives an empty map. QMap keeps its keys sorted, so two maps are equal only when they
    // hold the same keys with the same text.
    QSettings settings(path, QSettings::IniFormat);
    QMap<QString, QString> values;
    for (const QString &key : settings.allKeys())
        values.insert(key, settings.value(key).toString());
    return values;
}

// Different from the defaults in every value that has a setter.
void fillAll(TVProgramSettings_Vantrel20 &s)
{
    // Scope is set so the copy test can check that Assign carries it; that test reads the scope
    // from the object.
    s.SetScope(TVSettingsScope::User);
    s.SetInstallDir("/opt/quelvo/");
    s.SetReplySMSDefaultDeviceCode("GSM1");
    s.SetNewSMSDefaultDeviceCode("GSM2");
    s.SetReplySMSMode(1);
    s.SetGUITextAlignment(2);
    s.SetGUIBiDiMode(3);
    s.SetGUIParentBiDiMode(false);
    s.SetGUIFont("Noto Sans");
    s.SetGUIParentFont(true);
    s.SetIconTrayMode(1);
    s.SetWindowsServiceMode(true);
    s.SetEnableVisualNotification(false);
    s.SetEnableSoundlNotification(true);
    s.SetSoundNotificationMediaFile("/usr/share/sounds/bell.wav");
    s.SetSMSProfileID("{P1}");
    s.SetUseCustomSMSProfile(true);
    s.SetGUIFontSize(11);
    s.SetGUISMSDatabaseRefreshOnChanged(false);
    // The getters return references, so these edits change the server and client parts held by s
    // itself.
    TVCorvaneSettings_Server &server = s.GetServerSettings();
    server.SetSMSServerPort(3030);
    server.SetConnectPassword("server-secret");
    server.SetLogFileName("/var/log/quelvo/gw.log");
    server.SetEnableLog(false);
    server.GetDBConnectionSettings().SetConnectionString("Driver=QPSQL;Host=db;Password=x");
    server.GetDBConnectionSettings().SetCommandTimeout(31);
    server.GetDBConnectionSettings().SetConnectionTimeout(8);
    server.GetDBConnectionSettings().SetLoginPrompt(true);
    TVCorvaneSettings_Client &client = s.GetClientSettings();
    client.SetSMSServerHost("gw.example");
    client.SetSMSServerPort(4040);
    client.SetConnectPassword("client-secret");
    client.SetClientConnectMode(1);
    client.GetDBConnectionSettings().SetConnectionString("Driver=QSQLITE;Database=/tmp/c.db");
    client.GetDBConnectionSettings().SetCommandTimeout(5);
    client.GetDBConnectionSettings().SetConnectionTimeout(3);
}

TEST(TVProgramSettingsCopy, AssignCopiesEveryStoredValueAndTheScope)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TVProgramSettings_Vantrel20 original;
    fillAll(original);
    TVProgramSettings_Vantrel20 copy;
    // copy is built separately and then assigned, so any value it ends up sharing with original
    // must come through Assign.
    copy.Assign(original);

    // The scope is checked on the object; the saved files below cover the stored values.
    EXPECT_EQ(copy.GetScope(), TVSettingsScope::User);
    ASSERT_TRUE(original.SaveToRegistry(dir.filePath("original.conf")));
    ASSERT_TRUE(copy.SaveToRegistry(dir.filePath("copy.conf")));
    const QMap<QString, QString> written = fileValues(dir.filePath("original.conf"));
    // Saving both objects and comparing the files key by key catches any stored field that Assign
    // leaves out.
    EXPECT_EQ(fileValues(dir.filePath("copy.conf")), written);
    // The comparison means something only when the values are not defaults.
    TVProgramSettings_Vantrel20 defaults;
    // If fillAll left every value at its default, the equality above would hold even for an Assign
    // that copied nothing.
    ASSERT_TRUE(defaults.SaveToRegistry(dir.filePath("defaults.conf")));
    EXPECT_NE(fileValues(dir.filePath("defaults.conf")), written);

    // A copy is independent of its original.
    copy.GetServerSettings().SetSMSServerPort(5050);
    // 3030 is the port fillAll gave the original, and it must survive the change made through the
    // copy, so the two must not share server settings.
    EXPECT_EQ(original.GetServerSettings().GetSMSServerPort(), 3030);
}

TEST(TVProgramSettingsCopy, SavingTheServicesGroupLeavesTheRestOfTheFileAlone)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("etc/quelvo/quelvo.conf");
    // The daemon's file as it was: its own values everywhere, and another
    // build's key that this build never touches.
    {
        TVProgramSettings_Vantrel20 daemon;
        daemon.SetNewSMSDefaultDeviceCode("DAEMON-DEVICE");
        daemon.GetClientSettings().SetSMSServerHost("daemon-host");
        daemon.GetServerSettings().SetSMSServerPort(2026);
        // The object saves the whole file first. Then the raw QSettings adds a key of build 3.0.1
        // and writes it when it is destroyed at the end of this block, before the file is read
        // into before.
        ASSERT_TRUE(daemon.SaveToRegistry(path));
        QSettings raw(path, QSettings::IniFormat);
        raw.setValue("SOFTWARE/Quelvo/PC Vantrel/3.0.1/Services/SMSServerPort", 7000);
    }
    const QMap<QString, QString> before = fileValues(path);

    TVProgramSettings_Vantrel20 edited;
    fillAll(edited);
    // edited differs from the file in most values, so any key outside the Services group that this
    // save wrote would show up as a change below.
    ASSERT_TRUE(edited.SaveServicesToRegistry(path)) << edited.GetLastErrorText().toStdString();

    const QMap<QString, QString> after = fileValues(path);
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        // Only this build's Services keys may change. The 3.0.1 Services key does not start with
        // kGroup, so it is compared like every other key.
        if (it.key().startsWith(kGroup + "Services/"))
            continue;
        EXPECT_EQ(after.value(it.key()), it.value()) << "only the Services group changes";
    }
    // The Services keys now hold the server values fillAll set in edited, with EnableLog false
    // written as 0.
    EXPECT_EQ(after.value(kGroup + "Services/SMSServerPort"), "3030");
    EXPECT_EQ(after.value(kGroup + "Services/ConnectPassword"), "server-secret");
    EXPECT_EQ(after.value(kGroup + "Services/LogFileName"), "/var/log/quelvo/gw.log");
    EXPECT_EQ(after.value(kGroup + "Services/EnableLog"), "0");
    EXPECT_EQ(after.value(kGroup + "Services/DBConnectionString"), "Driver=QPSQL;Host=db;Password=x");
    EXPECT_EQ(after.value(kGroup + "Services/DBCommandTimeout"), "31");

    // What the daemon reads back.
    TVProgramSettings_Vantrel20 daemon;
    // A full load sees the new server port next to the device code and client host the daemon
    // saved, even though fillAll set those differently in edited.
    ASSERT_TRUE(daemon.Load(path));
    EXPECT_EQ(daemon.GetServerSettings().GetSMSServerPort(), 3030);
    EXPECT_EQ(daemon.GetNewSMSDefaultDeviceCode(), "DAEMON-DEVICE");
    EXPECT_EQ(daemon.GetClientSettings().GetSMSServerHost(), "daemon-host");
}

TEST(TVProgramSettingsCopy, SavingTheServicesGroupReportsAFileThatCannotBeWritten)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A folder where the file should be: nothing can be written there.
    const QString path = dir.filePath("quelvo.conf");
    // mkpath makes a directory at the file's own path, so no settings file can be written there.
    ASSERT_TRUE(QDir().mkpath(path));
    TVProgramSettings_Vantrel20 edited;
    EXPECT_FALSE(edited.SaveServicesToRegistry(path));
    // The failure must come with error text as well as a false return.
    EXPECT_FALSE(edited.GetLastErrorText().isEmpty());
}

} // namespace
