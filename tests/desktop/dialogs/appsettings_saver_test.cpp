// The settings saver on its own, with a window that only records: a save
// the program's file refuses leaves everything else alone, and a save the
// window dropped half-way (closed while a command ran) never comes back.
// The settings window's journeys cover the steps of a save that goes on.

#include "core/qt_printers.h"
#include "desktop/dialogs/settings/appsettings_saver.h"

#include "core/scoped_env.h"
#include "core/settings/programsettings.h"
#include "core/settings/settingsfile.h"
#include "desktop/widget_test.h"
#include "event_wait.h"
#include "service_standins.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <optional>

namespace {

class RecordingWindow final : public TVAppSettingsSaver::Window {
public:
    TVAppSettingsValues CurrentValues() const override { return values; }
    std::optional<bool> WantedService() const override { return std::nullopt; }
    void ShowValues(const TVAppSettingsValues &shown) override { values = shown; }
    void ShowServiceState(int) override {}
    void ShowWantedService(bool) override {}
    void RefreshServiceState() override {}
    void SetBusy(bool isBusy, const QString &text) override
    {
        busy = isBusy;
        busyText = text;
        ++busyCalls;
    }
    void SaveFinished(bool restartEngine) override { finished = restartEngine; }

    TVAppSettingsValues values;
    bool busy = false;
    QString busyText;
    int busyCalls = 0;
    std::optional<bool> finished;
};

class AppSettingsSaverTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        ASSERT_TRUE(m_files.isValid());
        m_config.emplace(TVSettingsLocation::EnvironmentVariable(), OwnFile());
        m_settings.SetScope(TVSettingsScope::User);
        m_options.service = m_standIns.Options();
        m_options.daemonFile = DaemonFile();
    }

    void TearDown() override
    {
        m_config.reset();
        WidgetTest::TearDown();
    }

    QString OwnFile() const { return m_files.filePath("own/quelvo.conf"); }
    QString DaemonFile() const { return m_files.filePath("daemon.conf"); }

    QTemporaryDir m_files;
    std::optional<ScopedEnv> m_config;
    ServiceStandIns m_standIns;
    TVProgramSettings_Vantrel20 m_settings;
    TVAppSettingsOptions m_options;
    RecordingWindow m_window;
};

TEST_F(AppSettingsSaverTest, AProgramsFileThatCannotBeWrittenLeavesTheDaemonsFileAndTheServiceAlone)
{
    // Where the settings folder should be lies a plain file.
    QFile blocker(m_files.filePath("own"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    m_standIns.SetInstalled(true, "active");
    TVAppSettingsSaver saver(m_settings, m_options, m_window, nullptr);
    TVAppSettingsValues values = TVAppSettingsValues::Read(m_settings);
    values.serverPort = 3131; // a "Services" value: the daemon's file would get it
    values.serverPassword = "new-secret";

    MessageBox::setNextAnswer(QMessageBox::Ok);
    EXPECT_FALSE(saver.Save(values));
    ASSERT_EQ(MessageBox::calls().size(), 1);
    EXPECT_EQ(MessageBox::calls()[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(MessageBox::calls()[0].text.contains(OwnFile())) << MessageBox::calls()[0].text.toStdString();
    EXPECT_EQ(m_settings.GetServerSettings().GetSMSServerPort(), 2026) << "the live settings are untouched";
    EXPECT_FALSE(QFile::exists(DaemonFile())) << "nothing half-saved";
    EXPECT_TRUE(m_standIns.Calls().isEmpty()) << m_standIns.Calls().join('\n').toStdString();
    EXPECT_EQ(m_window.busyCalls, 0);
    EXPECT_FALSE(m_window.finished);
}

TEST_F(AppSettingsSaverTest, ASaveCancelledWhileTheDaemonReloadsNeverFinishes)
{
    m_settings.SetWindowsServiceMode(true);
    m_standIns.SetInstalled(true, "active");
    m_standIns.Fail("hang-reload", "");
    // Left alone, the hanging reload would be reported once its minute is
    // over; the time-out is longer, so that only the cancel ends it.
    m_options.service->controlTimeout = std::chrono::minutes(5);
    TVAppSettingsSaver saver(m_settings, m_options, m_window, nullptr);
    TVAppSettingsValues values = TVAppSettingsValues::Read(m_settings);
    values.serverPassword = "new-secret";

    MessageBox::setNextAnswer(QMessageBox::Yes); // the daemon's file too
    ASSERT_TRUE(saver.Save(values));
    ASSERT_TRUE(ProcessEventsUntil([&] { return m_standIns.HangStarted("reload"); }))
        << m_standIns.Calls().join('\n').toStdString();
    EXPECT_TRUE(m_window.busy);
    EXPECT_EQ(m_window.busyText, "The SMS service takes the new settings...");
    saver.Cancel();
    // The reload ends with the save, and what its end left behind is handled.
    ASSERT_TRUE(ProcessEventsUntil([&] { return m_standIns.HangEnded("reload"); }, 120000));
    ASSERT_TRUE(ProcessPostedEvents());
    EXPECT_FALSE(m_window.finished) << "the dropped save came back";
    EXPECT_EQ(MessageBox::calls().size(), 1) << "nothing after the question";
}

} // namespace
