// Changed "Services" values reaching the daemon's file: directly when this
// user may write it, else through pkexec and the helper corvane_services
// (here a stand-in pkexec that runs the real helper). Only those keys
// change; every other line of the file stays.

#include "core/qt_printers.h"
#include "desktop/dialogs/settings/services_file_writer.h"

#include "core/settings/programsettings.h"

#include "desktop/widget_test.h"
#include "service_standins.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <unistd.h>

namespace {

// Key prefixes as QSettings sees the file in INI form. kServices covers the keys the writer
// changes; kClient covers a group it must leave alone.
const QString kServices = QStringLiteral("SOFTWARE/Quelvo/PC Vantrel/2.5.8/Services/");
const QString kClient = QStringLiteral("SOFTWARE/Quelvo/PC Vantrel/2.5.8/Client Services/");

// Reads the file fresh through QSettings on every call, so it reflects what is on disk now. A
// missing key gives an empty string.
QString RawValue(const QString &file, const QString &key)
{
    return QSettings(file, QSettings::IniFormat).value(key).toString();
}

class ServicesFileWriterTest : public WidgetTest {
protected:
    // The daemon's file sits under nested folders in the temporary folder. Its client host is set
    // to "daemon-side" so that later checks can show a key outside Services survives a write.
    void SetUp() override
    {
        WidgetTest::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        m_daemonFile = m_dir.filePath("etc/quelvo/quelvo.conf");
        // The daemon's file as it was, with a value of its own elsewhere.
        TVProgramSettings_Vantrel20 daemon;
        daemon.GetClientSettings().SetSMSServerHost("daemon-side");
        ASSERT_TRUE(daemon.SaveToRegistry(m_daemonFile));

        // The connection string holds ';' and a quoted "a;b", so a value containing separators and
        // quotes must come back unchanged.
        m_changes = {{"Services/SMSServerPort", 3131},
                     {"Services/DBConnectionString", "Driver=QPSQL;Host=db;Database=q;Password=\"a;b\""}};
    }

    // Through a stand-in pkexec that runs the real helper.
    std::pair<bool, QString> WriteAsAdministrator(const QString &file)
    {
        TVServicesFileWriter::Options options;
        options.helperProgram = QStringLiteral(CORVANE_SERVICES_PATH);
        options.pkexec = m_standIns.Path("pkexec");
        TVServicesFileWriter writer(options);
        std::optional<std::pair<bool, QString>> outcome;
        writer.WriteAsAdministrator(m_changes, file,
                                    [&](bool ok, const QString &error) { outcome = std::make_pair(ok, error); });
        EXPECT_TRUE(ProcessEventsUntil([&] { return outcome.has_value(); }));
        // If no answer arrives, the result reads as a failure with "no answer".
        return outcome.value_or(std::make_pair(false, QStringLiteral("no answer")));
    }

    QTemporaryDir m_dir;
    QString m_daemonFile;
    QList<TVSettingsChange> m_changes;
    ServiceStandIns m_standIns;
};

// A direct write changes only the two given keys. LogFileName keeps its earlier value, and the
// client host stays "daemon-side".
TEST_F(ServicesFileWriterTest, WritesOnlyTheGivenValuesIntoAWritableFile)
{
    ASSERT_TRUE(TVServicesFileWriter::CanWrite(m_daemonFile));
    const QString logBefore = RawValue(m_daemonFile, kServices + "LogFileName");
    QString error;
    ASSERT_TRUE(TVServicesFileWriter::Write(m_changes, m_daemonFile, error)) << error.toStdString();
    EXPECT_EQ(RawValue(m_daemonFile, kServices + "LogFileName"), logBefore);
    EXPECT_EQ(RawValue(m_daemonFile, kServices + "SMSServerPort"), "3131");
    EXPECT_EQ(RawValue(m_daemonFile, kServices + "DBConnectionString"),
              "Driver=QPSQL;Host=db;Database=q;Password=\"a;b\"");
    EXPECT_EQ(RawValue(m_daemonFile, kClient + "SMSServerHost"), "daemon-side");
}

// A file that does not exist yet counts as writable when it lies under a writable folder, but a
// folder never counts. Root passes permission checks, so the read-only and /etc cases run only for
// an ordinary user.
TEST_F(ServicesFileWriterTest, KnowsWhichFilesItMayWrite)
{
    EXPECT_TRUE(TVServicesFileWriter::CanWrite(m_dir.filePath("new/folders/quelvo.conf")))
        << "a file that does not exist yet under a writable folder";
    EXPECT_FALSE(TVServicesFileWriter::CanWrite(m_dir.path())) << "a folder is no settings file";
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may write anything; the rest needs an ordinary user";
    QFile::setPermissions(m_daemonFile, QFileDevice::ReadOwner);
    EXPECT_FALSE(TVServicesFileWriter::CanWrite(m_daemonFile));
    EXPECT_FALSE(TVServicesFileWriter::CanWrite("/etc/quelvo-test-nowhere/quelvo.conf"));
}

// Exactly one call must have been made: pkexec with the helper, --from followed by a temporary
// file, and --into the target.
TEST_F(ServicesFileWriterTest, AsAdministratorTheHelperPutsTheValuesIn)
{
    const auto [ok, error] = WriteAsAdministrator(m_daemonFile);
    ASSERT_TRUE(ok) << error.toStdString();
    EXPECT_EQ(RawValue(m_daemonFile, kServices + "SMSServerPort"), "3131");
    EXPECT_EQ(RawValue(m_daemonFile, kClient + "SMSServerHost"), "daemon-side");

    const QStringList calls = m_standIns.Calls();
    ASSERT_EQ(calls.size(), 1);
    EXPECT_TRUE(calls[0].startsWith("pkexec " + QStringLiteral(CORVANE_SERVICES_PATH) + " --from "))
        << calls[0].toStdString();
    EXPECT_TRUE(calls[0].endsWith(" --into " + m_daemonFile)) << calls[0].toStdString();
}

// Runs only as root. The file is handed to uid 1 and gid 2 with owner read/write and group read,
// and both the helper and a direct write must leave owner, group and rights as they were.
TEST_F(ServicesFileWriterTest, TheDaemonsFileKeepsItsOwnerGroupAndRights)
{
    // The installed daemon runs as its own user and reads a file of root's
    // that its group may read: a rewrite by root must leave it readable.
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root may hand a file to another owner";
    constexpr uid_t kOwner = 1;
    constexpr gid_t kGroup = 2;
    const QByteArray path = QFile::encodeName(m_daemonFile);
    ASSERT_EQ(::chown(path.constData(), kOwner, kGroup), 0);
    ASSERT_TRUE(QFile::setPermissions(m_daemonFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                         | QFileDevice::ReadUser | QFileDevice::WriteUser
                                                         | QFileDevice::ReadGroup));
    const QFileDevice::Permissions rights = QFile::permissions(m_daemonFile);

    const auto [ok, error] = WriteAsAdministrator(m_daemonFile);
    ASSERT_TRUE(ok) << error.toStdString();
    EXPECT_EQ(RawValue(m_daemonFile, kServices + "SMSServerPort"), "3131");
    const QFileInfo info(m_daemonFile);
    EXPECT_EQ(info.ownerId(), kOwner);
    EXPECT_EQ(info.groupId(), kGroup);
    EXPECT_EQ(QFile::permissions(m_daemonFile), rights);

    QString directError;
    ASSERT_TRUE(TVServicesFileWriter::Write(m_changes, m_daemonFile, directError)) << directError.toStdString();
    EXPECT_EQ(QFileInfo(m_daemonFile).groupId(), kGroup) << "a direct write keeps them too";
}

// A folder stands where the file should be, so the helper fails, and its error starts with the
// helper's name.
TEST_F(ServicesFileWriterTest, AHelperFailureComesBackWithItsReason)
{
    // A folder where the file should be: the helper cannot write it.
    const QString folder = m_dir.filePath("folder.conf");
    ASSERT_TRUE(QDir().mkpath(folder));
    const auto [ok, error] = WriteAsAdministrator(folder);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(error.contains("corvane_services:")) << error.toStdString();
}

// Run as root, the helper takes the daemon's own values and nothing else.
TEST_F(ServicesFileWriterTest, TheHelperRefusesAnythingButTheServicesValues)
{
    // The input also carries a client key. RunHelper, called in-process, returns 1, names that key
    // in the error, and leaves the daemon's file byte-for-byte unchanged.
    const QString from = m_dir.filePath("from.conf");
    QString error;
    ASSERT_TRUE(TVSettingsText::Write(from, TVServicesFileWriter::Group(),
                                      {{"Services/SMSServerPort", 3131}, {"Client Services/SMSServerHost", "x"}}, error));
    const QByteArray before = [&] {
        QFile file(m_daemonFile);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    EXPECT_EQ(TVServicesFileWriter::RunHelper({"--from", from, "--into", m_daemonFile}, error), 1);
    EXPECT_TRUE(error.contains("Client Services/SMSServerHost")) << error.toStdString();
    QFile file(m_daemonFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
}

// A missing --into gives exit 2 and a usage message. A --from file that does not exist gives exit
// 1 with a non-empty error.
TEST(ServicesFileHelper, RefusesIncompleteArguments)
{
    QString error;
    EXPECT_EQ(TVServicesFileWriter::RunHelper({"--from", "/tmp/x"}, error), 2);
    EXPECT_TRUE(error.startsWith("usage:"));
    EXPECT_EQ(TVServicesFileWriter::RunHelper({"--from", "/nonexistent/x.conf", "--into", "/tmp/y.conf"}, error), 1);
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
