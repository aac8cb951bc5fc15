// The settings window as the user drives it, on a real database, against
// stand-ins of systemctl, pkexec and the daemon: what it shows, what "Save
// and Apply" writes to which file, what it restarts, the service check box,
// and backup and restore.

#include "core/qt_printers.h"
#include "core/manual_clock.h"
#include "core/mailbox/gsmobjectcontainer.h"
#include "core/mailbox/serverlog.h"
#include "desktop/dialogs/progress/formprogress.h"
#include "desktop/dialogs/settings/formappsettings.h"
#include "desktop/dialogs/settings/service_state.h"
#include "desktop/main/dialog_registry.h"
#include "desktop/main/heartbeat/heartbeat.h"
#include "desktop/main/mainwindow.h"
#include "store/db/db_connection.h"
#include "store/db/db_transaction.h"

#include "core/scoped_env.h"
#include "dialog_database_fixture.h"
#include "service_standins.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>
#include <QPointer>
#include <QTimer>
#include <QTabWidget>
#include <QTreeWidget>

#include <algorithm>
#include <optional>

namespace {

// Group prefix that Raw puts before every key; the hand-written daemon files below use it as their
// section name, so Raw(file, "Services/SMSServerPort") reads the line "Services\SMSServerPort=..."
// under that section.
const QString kKey = QStringLiteral("SOFTWARE/Quelvo/PC Vantrel/2.5.8/");

// Fixture for every settings-window test: each run gets its own temporary folder, config home,
// main window on a manual clock, and m_standIns recording service calls, on the database the
// parameterized suite supplies.
class AppSettingsDialogTest : public DialogDatabaseTest {
protected:
    // The order matters: the database comes first, paths and environment next, then the main
    // window and its context, and the dialog options last, because Open reads all of them.
    void SetUp() override
    {
        DialogDatabaseTest::SetUp();
        // A skipped backend or a failed database set-up leaves nothing to build the window on, so
        // the rest of SetUp is not run.
        if (IsSkipped() || HasFatalFailure())
            return;
        // OwnFile, DaemonFile and the config home are all paths inside this folder, so a missing
        // folder would send writes elsewhere.
        ASSERT_TRUE(m_files.isValid());
        // Pointing the config home into the temporary folder is what makes the window's own file
        // land at OwnFile, home/quelvo/quelvo.conf.
        m_home.emplace("XDG_CONFIG_HOME", m_files.filePath("home"));
        // Held in an optional like m_home, so TearDown can end it after the window and dialog are
        // gone and before the base fixture tears down.
        m_config.emplace(TVSettingsLocation::EnvironmentVariable(), QString());
        m_settings.SetScope(TVSettingsScope::User);
        // The dialog shows this string in EditServerConnectionString, which the first test
        // compares against ConnectionString().
        m_settings.GetServerSettings().GetDBConnectionSettings().SetConnectionString(ConnectionString());

        TVMainWindowOptions windowOptions;
        // The window runs on m_clock rather than wall time, so stopwatch marks depend only on the
        // test.
        windowOptions.clock = &m_clock;
        m_window = std::make_unique<TForm1>(m_registry, windowOptions);
        // The dialog reaches the main window and the mailbox through m_context; the backup and
        // restore test reads its notices from m_mailbox.
        m_context.SetMainForm(m_window.get());
        m_context.SetContainer(&m_mailbox);
        m_clock.Advance(std::chrono::seconds(5));
        // Baseline for EngineRestartRequested: only a later mark of the engine-restart stopwatch
        // counts as a restart asked for during the test.
        m_restartMark = RestartStopwatch().GetMarkTime();

        // With the options from m_standIns, the dialog's service calls are recorded in
        // m_standIns.Calls(), which the tests search for systemctl and pkexec lines.
        m_options.service = m_standIns.Options();
        // The daemon's file is written through this helper, run under the recorded pkexec; the
        // pkexec test expects a call starting "pkexec <helper> --from ".
        TVServicesFileWriter::Options writer;
        writer.helperProgram = QStringLiteral(CORVANE_SERVICES_PATH);
        writer.pkexec = m_standIns.Path("pkexec");
        m_options.writer = writer;
        // Inside the temporary folder, so a test can check whether a save created, changed or left
        // alone the daemon's file.
        m_options.daemonFile = DaemonFile();
    }

    // Teardown runs in reverse: the dialog goes before the window it was opened against, both go
    // before the environment they read is reset, and the base fixture is last.
    void TearDown() override
    {
        m_dialog.reset();
        m_window.reset();
        m_config.reset();
        m_home.reset();
        DialogDatabaseTest::TearDown();
    }

    QString OwnFile() const { return m_files.filePath("home/quelvo/quelvo.conf"); }
    QString DaemonFile() const { return m_files.filePath("etc/quelvo/quelvo.conf"); }

    // The dialog is only created here, so a test can change m_settings or m_options first, as the
    // pkexec tests do with canWriteDaemonFile.
    TFormAppSettings &Open()
    {
        m_dialog = TForm0::Create<TFormAppSettings>(nullptr, {}, {}, FormMode::AppSettings, &m_context, m_options);
        EXPECT_TRUE(m_dialog->IsReady());
        m_dialog->show();
        // The service check box text and GetServiceState depend on the first service query, so
        // Open waits for it; EXPECT rather than ASSERT lets the test go on and report more.
        EXPECT_TRUE(ProcessEventsUntil([&] { return m_dialog->IsServiceStateKnown(); }));
        return *m_dialog;
    }

    // Clicks "Save and Apply" and waits until everything it started is done.
    void Save()
    {
        Click(*m_dialog, "ButtonSave");
        // A save may start writes, reloads, installs and further questions; waiting until the
        // dialog is no longer busy lets the test read results that are complete.
        EXPECT_TRUE(ProcessEventsUntil([&] { return !m_dialog->IsBusy(); }));
    }

    TVPinTimer &RestartStopwatch()
    {
        // The window's heartbeat keeps one stopwatch per refresh kind; the dialog asks for an
        // engine restart by marking this one.
        return m_window->GetHeartbeat().GetStopwatches().Get(RefreshStopwatch::EngineRestart);
    }
    // True only when the mark is strictly later than the baseline taken in SetUp.
    bool EngineRestartRequested() { return RestartStopwatch().GetMarkTime().IsLaterThan(m_restartMark); }

    // A fresh QSettings is opened on each call, so edits made by the dialog since the last read
    // are seen; a missing file or key gives an empty string, as the WindowsServiceMode check on
    // the daemon's file relies on.
    static QString Raw(const QString &file, const QString &key)
    {
        return QSettings(file, QSettings::IniFormat).value(kKey + key).toString();
    }

    template <class Control>
    Control *Get(const char *name)
    {
        // Looks a control up by object name on the open dialog; call only after Open.
        return Find<Control>(*m_dialog, name);
    }

    // Typed key by key, so the field's validator sees each character, which is how letters are
    // kept out of the port field; an empty text just clears the field.
    void Type(const char *edit, const QString &text)
    {
        QLineEdit *line = Get<QLineEdit>(edit);
        line->clear();
        QTest::keyClicks(line, text);
    }

    // Checks the message box call at this position in the recorded order; a failed ASSERT here
    // ends only this helper, not the calling test.
    void ExpectQuestion(int index, const QString &text)
    {
        const QList<MessageBox::Call> calls = MessageBox::calls();
        ASSERT_GT(calls.size(), index);
        EXPECT_EQ(calls[index].text, text);
        EXPECT_EQ(calls[index].caption, "Confirmation");
        EXPECT_EQ(calls[index].icon, QMessageBox::Question);
    }

    // Deleted with its contents when the fixture is destroyed, after every file check is done.
    QTemporaryDir m_files;
    std::optional<ScopedEnv> m_home;
    std::optional<ScopedEnv> m_config;
    TVManualClock m_clock;
    TVDialogRegistry m_registry;
    TVGSMObjectContainer m_mailbox;
    std::unique_ptr<TForm1> m_window;
    TVTimeStamp m_restartMark;
    ServiceStandIns m_standIns;
    TVAppSettingsOptions m_options;
    std::unique_ptr<TFormAppSettings> m_dialog;
};

// All settings are set before Open, since the dialog shows what it reads when it is created.
TEST_P(AppSettingsDialogTest, ShowsTheSettingsTheDevicesAndTheServiceState)
{
    AddDevice("GSM1", "/dev/ttyUSB0", "{R1}");
    AddDevice("GSM2", "/dev/ttyUSB1", "{R2}");
    m_settings.GetServerSettings().SetSMSServerPort(3030);
    m_settings.GetServerSettings().SetEnableLog(false);
    m_settings.SetWindowsServiceMode(true);
    m_settings.GetClientSettings().SetSMSServerHost("gw.example");
    m_settings.SetNewSMSDefaultDeviceCode("GSM2");
    m_settings.SetReplySMSMode(1);
    m_settings.SetReplySMSDefaultDeviceCode("GSM1");
    // An installed and active service is expected to check the box and add "(Started)" to its
    // text.
    m_standIns.SetInstalled(true, "active");

    TFormAppSettings &dialog = Open();
    EXPECT_EQ(dialog.windowTitle(), "Settings");
    EXPECT_EQ(Get<QLineEdit>("EditServerConnectionString")->text(), ConnectionString());
    EXPECT_EQ(Get<QLineEdit>("EditWindowsServicePortNumber")->text(), "3030");
    EXPECT_FALSE(Get<QLineEdit>("EditServerLogFile")->isEnabled()) << "the log off disables its controls";
    EXPECT_TRUE(Get<QRadioButton>("RadioButtonConnecToWindowsService")->isChecked());
    EXPECT_TRUE(Get<QLineEdit>("EditGUIModeServerIPAddress")->isEnabled());
    EXPECT_EQ(Get<QLineEdit>("EditGUIModeServerIPAddress")->text(), "gw.example");
    EXPECT_FALSE(Get<QLineEdit>("EditGUIModeConnectionString")->isEnabled()) << "no override";
    QComboBox *newDevice = Get<QComboBox>("ComboBoxDefaultDeviceNewSMS");
    EXPECT_EQ(newDevice->count(), 2);
    EXPECT_EQ(newDevice->currentText(), "GSM2");
    EXPECT_TRUE(Get<QRadioButton>("RadioButtonDefaultDeviceReplySMSUseDefaultDevice")->isChecked());
    EXPECT_EQ(Get<QComboBox>("ComboBoxDefaultDeviceReplyUseSMSDefaultDevice")->currentText(), "GSM1");

    QCheckBox *service = Get<QCheckBox>("CheckBoxWindowsServiceInstalled");
    EXPECT_TRUE(service->isChecked());
    EXPECT_EQ(service->text(), "Install Corvane as systemd service (Started)");
    EXPECT_EQ(dialog.GetServiceState(), ServiceRunning);

    // The tree shows one page at a time.
    auto *tree = Get<QTreeWidget>("TreeViewSettings");
    auto *pages = Get<QTabWidget>("PageControlSettings");
    // The third child of the first tree item selects the notification page, and the top item
    // selects the first page.
    tree->setCurrentItem(tree->topLevelItem(0)->child(2));
    EXPECT_EQ(pages->currentWidget()->objectName(), "TabSheetNotification");
    tree->setCurrentItem(tree->topLevelItem(0));
    EXPECT_EQ(pages->currentWidget()->objectName(), "TabSheetCorvane");
}

// An unchanged save still writes the window's own file; the daemon's file is not created; every
// recorded service call is a state query.
TEST_P(AppSettingsDialogTest, SavingUnchangedSettingsWritesTheFileAndRestartsNothing)
{
    TFormAppSettings &dialog = Open();
    Save();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.GetDocumentState(), DocumentState::Finished);
    EXPECT_EQ(Raw(OwnFile(), "Services/DBConnectionString"), ConnectionString());
    EXPECT_FALSE(QFile::exists(DaemonFile())) << "nothing of the daemon's changed";
    EXPECT_FALSE(EngineRestartRequested());
    for (const QString &call : m_standIns.Calls())
        EXPECT_TRUE(call.startsWith("systemctl show")) << call.toStdString();
}

// A new database and port ask once whether the daemon's file should change too; with Yes, only
// keys of the Services group reach it.
TEST_P(AppSettingsDialogTest, AnotherDatabaseInStandAloneModeRestartsTheWindowsEngineAndReachesTheDaemonsFile)
{
    Open();
    const QString other = "Driver=QSQLITE;Database=" + m_files.filePath("other.db");
    Type("EditServerConnectionString", other);
    Type("EditWindowsServicePortNumber", "3131");
    MessageBox::setNextAnswer(QMessageBox::Yes); // the daemon's file too
    Save();
    ASSERT_EQ(MessageBox::calls().size(), 1);
    EXPECT_TRUE(MessageBox::calls()[0].text.contains(DaemonFile()));
    EXPECT_EQ(m_dialog->result(), QDialog::Accepted);
    EXPECT_TRUE(EngineRestartRequested());
    EXPECT_EQ(m_settings.GetServerSettings().GetDBConnectionSettings().GetConnectionString(), other);
    EXPECT_EQ(Raw(OwnFile(), "Services/DBConnectionString"), other);
    EXPECT_EQ(Raw(DaemonFile(), "Services/DBConnectionString"), other);
    EXPECT_EQ(Raw(DaemonFile(), "Services/SMSServerPort"), "3131");
    EXPECT_EQ(Raw(DaemonFile(), "WindowsServiceMode"), "") << "only the Services group goes to the daemon's file";
    // No service is installed here, so nothing is reloaded even though the daemon's settings
    // changed.
    EXPECT_FALSE(m_standIns.Calls().contains("systemctl reload quelvo258.service")) << "no service runs";
}

// In service mode with an active service, new settings are passed on by a reload, and the window's
// link to the daemon is restarted through the stopwatch.
TEST_P(AppSettingsDialogTest, InServiceModeTheRunningDaemonTakesTheNewSettings)
{
    m_settings.SetWindowsServiceMode(true);
    m_standIns.SetInstalled(true, "active");
    Open();
    Type("EditServerConnectionString", "Driver=QSQLITE;Database=" + m_files.filePath("other.db"));
    MessageBox::setNextAnswer(QMessageBox::Yes); // the daemon's file too
    Save();
    EXPECT_EQ(m_dialog->result(), QDialog::Accepted);
    EXPECT_TRUE(m_standIns.Calls().contains("systemctl reload quelvo258.service"));
    EXPECT_FALSE(m_standIns.Calls().contains("systemctl stop quelvo258.service")) << "reloaded, not restarted";
    EXPECT_TRUE(EngineRestartRequested()) << "the window's link to the daemon starts anew";
}

// m_standIns is told to fail the reload with this message; the second message box must carry
// systemctl's own words.
TEST_P(AppSettingsDialogTest, AFailedReloadIsShownWithSystemctlsWords)
{
    m_standIns.SetInstalled(true, "active");
    m_standIns.Fail("fail-reload", "Job for quelvo258.service canceled.");
    Open();
    Type("EditWindowsServicePassword", "new-secret");
    MessageBox::setNextAnswer(QMessageBox::Yes); // the daemon's file too
    MessageBox::setNextAnswer(QMessageBox::Ok);
    Save();
    ASSERT_EQ(MessageBox::calls().size(), 2);
    EXPECT_TRUE(MessageBox::calls()[1].text.contains("Job for quelvo258.service canceled.")) << MessageBox::calls()[1].text.toStdString();
    // The daemon's file was still written, since the reload failed only after the write.
    EXPECT_EQ(Raw(DaemonFile(), "Services/ConnectPassword"), "new-secret");
}

// Letters are refused while typing; empty, 0 and 70000 get past the field but are refused at save,
// each with the range message, and the dialog stays open.
TEST_P(AppSettingsDialogTest, APortThatIsNotANumberIsRefusedAtTheField)
{
    Open();
    Type("EditWindowsServicePortNumber", "abc");
    EXPECT_EQ(Get<QLineEdit>("EditWindowsServicePortNumber")->text(), "") << "letters never enter the field";
    for (const QString &port : {QString(), QStringLiteral("0"), QStringLiteral("70000")}) {
        SCOPED_TRACE(port.toStdString());
        Type("EditWindowsServicePortNumber", port);
        MessageBox::setNextAnswer(QMessageBox::Ok);
        Save();
        EXPECT_TRUE(m_dialog->isVisible());
        EXPECT_TRUE(MessageBox::calls().last().text.contains("must be a number from 1 to 65535"));
    }
    // After three refused saves, no own file exists and the window's port is still 2026.
    EXPECT_FALSE(QFile::exists(OwnFile())) << "nothing was saved";
    EXPECT_EQ(m_settings.GetServerSettings().GetSMSServerPort(), 2026);
}

// A plain file where the settings folder should be makes the own file unwritable, so the error
// must name OwnFile.
TEST_P(AppSettingsDialogTest, ASettingsFileThatCannotBeWrittenIsNamedAndTheDialogStaysOpen)
{
    // Where the settings folder should be lies a plain file.
    QFile blocker(m_files.filePath("home/quelvo"));
    ASSERT_TRUE(QDir().mkpath(m_files.filePath("home")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Open();
    Type("EditWindowsServicePortNumber", "3131");
    MessageBox::setNextAnswer(QMessageBox::Ok);
    Save();
    ASSERT_EQ(MessageBox::calls().size(), 1);
    EXPECT_TRUE(MessageBox::calls()[0].text.contains(OwnFile())) << MessageBox::calls()[0].text.toStdString();
    EXPECT_TRUE(m_dialog->isVisible());
    EXPECT_NE(m_dialog->GetDocumentState(), DocumentState::Finished);
    // A failed write leaves the window's settings and the engine as they were.
    EXPECT_EQ(m_settings.GetServerSettings().GetSMSServerPort(), 2026) << "the window's settings are untouched";
    EXPECT_FALSE(EngineRestartRequested());
}

// When the daemon's file may not be written directly, the same single question leads to a write
// through pkexec and the helper with --from.
TEST_P(AppSettingsDialogTest, ADaemonFileThisUserMayNotWriteIsSavedThroughPkexecWhenAsked)
{
    m_options.canWriteDaemonFile = [](const QString &) { return false; };
    Open();
    Type("EditWindowsServicePortNumber", "3232");
    MessageBox::setNextAnswer(QMessageBox::Yes);
    Save();
    ASSERT_EQ(MessageBox::calls().size(), 1);
    EXPECT_TRUE(MessageBox::calls()[0].text.contains(DaemonFile())) << "the question names the file";
    EXPECT_EQ(MessageBox::calls()[0].caption, "Confirmation");
    EXPECT_EQ(Raw(DaemonFile(), "Services/SMSServerPort"), "3232");
    const QStringList calls = m_standIns.Calls();
    EXPECT_TRUE(std::any_of(calls.cbegin(), calls.cend(), [](const QString &call) {
        return call.startsWith("pkexec " + QStringLiteral(CORVANE_SERVICES_PATH) + " --from ");
    })) << calls.join('\n').toStdString();
    EXPECT_EQ(m_dialog->result(), QDialog::Accepted);
}

// No to the daemon's file still saves the window's own file and accepts the dialog.
TEST_P(AppSettingsDialogTest, DecliningTheAdministratorLeavesTheDaemonsFileAlone)
{
    m_options.canWriteDaemonFile = [](const QString &) { return false; };
    Open();
    Type("EditWindowsServicePortNumber", "3232");
    MessageBox::setNextAnswer(QMessageBox::No);
    Save();
    EXPECT_FALSE(QFile::exists(DaemonFile()));
    EXPECT_EQ(Raw(OwnFile(), "Services/SMSServerPort"), "3232");
    EXPECT_EQ(m_dialog->result(), QDialog::Accepted);
}

// Checking the box leads to three questions, in order: write the daemon's file, install, switch to
// service mode; install must come before start, and no reload follows since the service started on
// the saved file.
TEST_P(AppSettingsDialogTest, CheckingTheBoxInstallsAndStartsTheServiceAndOffersServiceMode)
{
    Open();
    QCheckBox *service = Get<QCheckBox>("CheckBoxWindowsServiceInstalled");
    EXPECT_FALSE(service->isChecked());
    EXPECT_EQ(service->text(), "Install Corvane as systemd service ");
    Type("EditWindowsServicePortNumber", "3300");
    Type("EditWindowsServicePassword", "s3cret");
    service->click();
    MessageBox::setNextAnswer(QMessageBox::Yes); // the daemon's file too
    MessageBox::setNextAnswer(QMessageBox::Yes); // install
    MessageBox::setNextAnswer(QMessageBox::Yes); // switch to service mode
    Save();

    ASSERT_GE(MessageBox::calls().size(), 1);
    // The first question lists the changed keys in the file's own form, with a backslash.
    EXPECT_TRUE(MessageBox::calls()[0].text.contains("Services\\SMSServerPort")) << MessageBox::calls()[0].text.toStdString();
    EXPECT_TRUE(MessageBox::calls()[0].text.contains("Services\\ConnectPassword"));
    ExpectQuestion(1, "Install and Start Quelvo PC Corvane as systemd service on 'localhost'?");
    ExpectQuestion(2, "Switch GUI Mode Settings to 'Connect to Corvane systemd service' ?");
    const QStringList calls = m_standIns.Calls();
    const int install = calls.indexOf("pkexec " + m_standIns.Path("quelvo25") + " --install");
    ASSERT_GE(install, 0) << calls.join('\n').toStdString();
    EXPECT_GT(calls.indexOf("systemctl start quelvo258.service"), install);
    EXPECT_FALSE(calls.contains("systemctl reload quelvo258.service")) << "it started with the new settings";

    EXPECT_EQ(m_dialog->result(), QDialog::Accepted);
    EXPECT_TRUE(m_settings.GetWindowsServiceMode());
    // Switching to service mode moves the typed port and password to the client settings, with
    // localhost as host.
    EXPECT_EQ(m_settings.GetClientSettings().GetSMSServerPort(), 3300);
    EXPECT_EQ(m_settings.GetClientSettings().GetSMSServerHost(), "localhost");
    EXPECT_EQ(m_settings.GetClientSettings().GetConnectPassword(), "s3cret");
    EXPECT_EQ(Raw(OwnFile(), "WindowsServiceMode"), "1");
    EXPECT_EQ(Raw(DaemonFile(), "Services/SMSServerPort"), "3300") << "the daemon starts on the saved settings";
    EXPECT_TRUE(EngineRestartRequested());
    EXPECT_EQ(m_dialog->GetServiceState(), ServiceRunning);
}

// Unchecking the box asks to stop and uninstall, then to switch to stand-alone; stop must come
// before uninstall.
TEST_P(AppSettingsDialogTest, UncheckingTheBoxStopsAndRemovesTheServiceAndOffersStandAlone)
{
    m_settings.SetWindowsServiceMode(true);
    m_standIns.SetInstalled(true, "active");
    Open();
    Get<QCheckBox>("CheckBoxWindowsServiceInstalled")->click();
    MessageBox::setNextAnswer(QMessageBox::Yes); // stop and uninstall
    MessageBox::setNextAnswer(QMessageBox::Yes); // stand-alone
    Save();

    ExpectQuestion(0, "Stop and Uninstall Quelvo PC Corvane systemd service on 'localhost'?");
    ExpectQuestion(1, "Switch GUI Mode Settings to 'Stand Alone'?");
    const QStringList calls = m_standIns.Calls();
    const int stop = calls.indexOf("systemctl stop quelvo258.service");
    ASSERT_GE(stop, 0);
    EXPECT_GT(calls.indexOf("pkexec " + m_standIns.Path("quelvo25") + " --uninstall"), stop);
    EXPECT_FALSE(m_settings.GetWindowsServiceMode());
    EXPECT_EQ(Raw(OwnFile(), "WindowsServiceMode"), "0");
    EXPECT_TRUE(EngineRestartRequested());
    EXPECT_EQ(m_dialog->GetServiceState(), ServiceNotFound);
}

// With No to the install, the only recorded calls are state queries and the save still goes
// through.
TEST_P(AppSettingsDialogTest, AnsweringNoInstallsNothing)
{
    Open();
    Get<QCheckBox>("CheckBoxWindowsServiceInstalled")->click();
    MessageBox::setNextAnswer(QMessageBox::No);
    Save();
    EXPECT_EQ(MessageBox::calls().size(), 1);
    for (const QString &call : m_standIns.Calls())
        EXPECT_TRUE(call.startsWith("systemctl show")) << call.toStdString();
    EXPECT_EQ(m_dialog->result(), QDialog::Accepted);
}

// m_standIns makes the install fail with this message; the error box must show it, nothing is
// started and service mode is not switched on.
TEST_P(AppSettingsDialogTest, AFailedInstallationIsShownWithTheDaemonsWords)
{
    m_standIns.Fail("fail-install", "quelvo25: refusing to install a binary inside a build tree");
    Open();
    Get<QCheckBox>("CheckBoxWindowsServiceInstalled")->click();
    MessageBox::setNextAnswer(QMessageBox::Yes);
    MessageBox::setNextAnswer(QMessageBox::Ok);
    Save();
    ASSERT_EQ(MessageBox::calls().size(), 2);
    EXPECT_EQ(MessageBox::calls()[1].icon, QMessageBox::Critical);
    EXPECT_TRUE(MessageBox::calls()[1].text.contains("refusing to install a binary inside a build tree"));
    EXPECT_FALSE(m_standIns.Calls().contains("systemctl start quelvo258.service"));
    EXPECT_FALSE(m_settings.GetWindowsServiceMode()) << "no switch to a service that is not there";
    EXPECT_EQ(m_dialog->GetServiceState(), ServiceNotFound);
}

// Backup then restore, each finishing with its own message box; the restore puts back the device
// deleted in between.
TEST_P(AppSettingsDialogTest, BackupAndRestoreRunAsJobsAndTheRestoreRefreshesTheViews)
{
    AddDevice("GSM1", "/dev/ttyUSB0", "{R1}");
    const QString file = m_files.filePath("quelvo-backup.qvbk");
    Open();
    FileDialog::setNextFileName(file);
    MessageBox::setNextAnswer(QMessageBox::Ok);
    Click(*m_dialog, "ButtonCreateBackupBackgroundThread");
    ASSERT_TRUE(ProcessEventsUntil([&] { return MessageBox::calls().size() == 1; }));
    EXPECT_EQ(MessageBox::calls()[0].text, "Backup operation is finished successfully");
    EXPECT_TRUE(QFileInfo(file).size() > 0);

    Exec("DELETE FROM SMSSERVICE");
    FileDialog::setNextFileName(file);
    MessageBox::setNextAnswer(QMessageBox::Ok);
    Click(*m_dialog, "ButtonRestoreApps");
    ASSERT_TRUE(ProcessEventsUntil([&] { return MessageBox::calls().size() == 2; }));
    EXPECT_EQ(MessageBox::calls()[1].text, "Restore operation is finiched successfully");
    EXPECT_EQ(Count("SMSSERVICE", "DEVICECODE=?", {"GSM1"}), 1);

    TVItemList_GSMObject notices;
    m_mailbox.TakeAllResults(notices);
    QList<int> tables;
    for (int i = 0; i < notices.GetCount(); ++i)
        if (auto *notice = dynamic_cast<TVGSMServerLogEventDB *>(notices.GetItem(i)))
            tables << notice->GetTable();
    // The restore must post database log notices for exactly these tables, in this order.
    EXPECT_EQ(tables, (QList<int>{2, 3, 0, 1}));

    // The job windows go once their jobs ended; a cancelled file choice
    // starts none.
    ASSERT_TRUE(ProcessEventsUntil([&] { return m_dialog->findChildren<TFormProgress *>().isEmpty(); }));
    // An empty file name, as a cancelled chooser returns, must not open a progress window.
    FileDialog::setNextFileName(QString());
    Click(*m_dialog, "ButtonCreateBackupBackgroundThread");
    EXPECT_TRUE(m_dialog->findChildren<TFormProgress *>().isEmpty());
}

// A job held up by another user of the database still leaves the window's
// thread to its events: a timer on it keeps firing and the progress window
// keeps showing, and the window's views (a connection of their own) still
// read the inbox that the restore has already refilled, while the job is
// known to be waiting; once the other user lets go, the job ends as usual.
// The test's own connection holds the lock:
// on PostgreSQL one on TASKLOG that the backup's read and the restore's
// emptying wait for; on SQLite the write lock, which only the restore needs.
TEST_P(AppSettingsDialogTest, TheWindowHandlesItsEventsWhileAJobWaitsForTheDatabase)
{
    // The backup must write this row out and the restore must bring it back; it is checked after
    // the loop.
    AddDevice("GSM1", "/dev/ttyUSB0", "{R1}");
    Exec("INSERT INTO TASKLOG (TASKLOGID, TASKNAME) VALUES ('{L1}', 'nightly')");
    // This inbox row is what the views connection must still read while a job waits.
    Exec("INSERT INTO INBOX (INBOXID, SMSTYPE, ANUMBER, SMSMESSAGE) VALUES ('{I1}', 0, '+4915', 'see you at ten')");
    TVDBConnection views; // bounded by a short time-out: a lock wait fails
    ASSERT_TRUE(views.Open(ConnectionString() + QStringLiteral(";CommandTimeout=1"), QStringLiteral("views")))
        << views.GetLastError().text.toStdString();
    const QString file = m_files.filePath("held.qvbk");
    Open();
    FileDialog::setNextFileName(file);
    MessageBox::setNextAnswer(QMessageBox::Ok);
    Click(*m_dialog, "ButtonCreateBackupBackgroundThread");
    ASSERT_TRUE(ProcessEventsUntil([&] { return MessageBox::calls().size() == 1; }));
    ASSERT_EQ(MessageBox::calls()[0].text, "Backup operation is finished successfully");
    ASSERT_TRUE(ProcessEventsUntil([&] { return m_dialog->findChildren<TFormProgress *>().isEmpty(); }));

    // Each job with the PostgreSQL lock mode that holds it and the message it ends with; the
    // backup only waits on PostgreSQL, so on SQLite it is skipped.
    const struct {
        const char *button;
        const char *lock; // PostgreSQL
        const char *done;
        bool onSQLite;
    } jobs[] = {{"ButtonCreateBackupBackgroundThread", "ACCESS EXCLUSIVE", "Backup operation is finished successfully",
                 false},
                {"ButtonRestoreApps", "SHARE", "Restore operation is finiched successfully", true}};
    for (const auto &job : jobs) {
        SCOPED_TRACE(job.button);
        if (!IsPostgreSQL() && !job.onSQLite)
            continue;
        // Number of message boxes before this job, so that "no new box yet" and "exactly one new
        // box" can be checked.
        const qsizetype shown = MessageBox::calls().size();
        // The test's own open transaction holds the lock; the optional lets the test end it at a
        // chosen point by resetting it.
        std::optional<TVDBTransaction> holder(std::in_place, Db());
        ASSERT_TRUE(holder->IsActive()) << holder->GetError().text.toStdString();
        if (IsPostgreSQL())
            Exec(QStringLiteral("LOCK TABLE TASKLOG IN %1 MODE").arg(QString::fromLatin1(job.lock)));

        FileDialog::setNextFileName(file);
        MessageBox::setNextAnswer(QMessageBox::Ok);
        Click(*m_dialog, job.button);
        // Exactly one progress window right after the click shows that the job was started and the
        // click returned without waiting for it.
        const QList<TFormProgress *> windows = m_dialog->findChildren<TFormProgress *>();
        ASSERT_EQ(windows.size(), 1);
        // The window goes by itself once its job has ended.
        const QPointer<TFormProgress> progress = windows.first();
        const auto waiting = [&] {
            // SQLite cannot tell; the job cannot end before the lock goes.
            return !IsPostgreSQL() ||
                   Scalar("SELECT COUNT(*) FROM pg_locks WHERE NOT granted AND relation = 'tasklog'::regclass").toInt() > 0;
        };
        // Counting timeouts of a timer that lives on the window's thread shows that events were
        // handled while the job waited.
        int ticks = 0;
        QTimer timer;
        timer.setInterval(std::chrono::milliseconds(20));
        QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
        // The timer only starts once the job is known to wait, so its ten ticks of 20 ms, about
        // 200 ms, all fall inside the wait.
        ASSERT_TRUE(ProcessEventsUntil([&] { return waiting(); }));
        timer.start();
        ASSERT_TRUE(ProcessEventsUntil([&] { return ticks >= 10; }));
        EXPECT_TRUE(waiting()) << "the job waited all along";
        ASSERT_FALSE(progress.isNull()) << "the job ended while the table was held";
        EXPECT_FALSE(progress->GetStatus().GetFinished());
        EXPECT_TRUE(progress->isVisible());
        EXPECT_EQ(MessageBox::calls().size(), shown);
        // Read through the views connection with its one-second time-out: a query held up by the
        // lock would fail instead of hanging.
        QSqlQuery read(views.Database());
        EXPECT_TRUE(read.exec(QStringLiteral("SELECT SMSMESSAGE FROM INBOX WHERE SMSMESSAGE LIKE '%at ten%'")) &&
                    read.next())
            << read.lastError().text().toStdString();
        // Ends the query before the lock goes, so the views connection holds nothing open.
        read.finish();

        holder.reset(); // lets go of the lock
        // Up to 60 seconds for the job to finish once the lock has gone.
        ASSERT_TRUE(ProcessEventsUntil([&] { return MessageBox::calls().size() == shown + 1; }, 60000));
        EXPECT_EQ(MessageBox::calls().last().text, job.done);
        ASSERT_TRUE(ProcessEventsUntil([&] { return m_dialog->findChildren<TFormProgress *>().isEmpty(); }));
    }
    // After both jobs the logged row and the device are present once.
    EXPECT_EQ(Count("TASKLOG", "TASKLOGID=?", {"{L1}"}), 1);
    EXPECT_EQ(Count("SMSSERVICE", "DEVICECODE=?", {"GSM1"}), 1);
}

// The log and sound choosers use these filters; a newly chosen log file is created empty, and a
// missing file is reported when viewing or playing it.
TEST_P(AppSettingsDialogTest, TheLogAndSoundFilesAreChosenThroughTheFileDialog)
{
    Open();
    const QString log = m_files.filePath("gateway-log.txt");
    FileDialog::setNextFileName(log);
    Click(*m_dialog, "ButtonServerSaveLogFile");
    EXPECT_EQ(FileDialog::calls().last().filter, "Text Files (*.txt)|*.txt");
    EXPECT_TRUE(QFileInfo(log).isFile()) << "a log file chosen anew is created empty";
    EXPECT_EQ(Get<QLineEdit>("EditServerLogFile")->text(), log);

    const QString missing = m_files.filePath("never-written.txt");
    Type("EditServerLogFile", missing);
    MessageBox::setNextAnswer(QMessageBox::Ok);
    Click(*m_dialog, "ButtonServerViewLogFile");
    EXPECT_TRUE(MessageBox::calls().last().text.contains(missing));

    Get<QCheckBox>("CheckBoxIconEvenEnableSoundOnEventNotificaton")->click();
    EXPECT_TRUE(Get<QLineEdit>("EditIconEventSoundFile")->isEnabled());
    FileDialog::setNextFileName(m_files.filePath("bell.wav"));
    Click(*m_dialog, "ButtonIconEventSaveSoundFile");
    EXPECT_EQ(FileDialog::calls().last().filter, "WAV Files (*.wav)|*.wav");
    EXPECT_EQ(Get<QLineEdit>("EditIconEventSoundFile")->text(), m_files.filePath("bell.wav"));
    MessageBox::setNextAnswer(QMessageBox::Ok);
    Click(*m_dialog, "ButtonIconEventPlaySoundFile");
    // The sound file was chosen but never created, so playing it reports that it does not exist.
    EXPECT_TRUE(MessageBox::calls().last().text.contains("does not exist")) << "the file was never there";

    MessageBox::setNextAnswer(QMessageBox::Yes); // the log file goes to the daemon's file too
    Save();
    // The log file name is in the Services group, so the daemon question names it.
    EXPECT_TRUE(MessageBox::calls().last().text.contains("Services\\LogFileName"));
    EXPECT_TRUE(m_settings.GetEnableSoundlNotification());
    EXPECT_EQ(m_settings.GetSoundNotificationMediaFile(), m_files.filePath("bell.wav"));
    EXPECT_EQ(m_settings.GetServerSettings().GetLogFileName(), missing);
}

// Typing "*" into the file name box of the log file's chooser and pressing
// Enter asks for a pattern, not for a file: nothing is created, the user is
// told, and the field keeps its name.
TEST_P(AppSettingsDialogTest, AWildcardTypedAsTheLogFilesNameCreatesNothing)
{
    // The chooser is driven as a real QFileDialog through the runner; fileNameEdit is the object
    // name of the file name field in Qt's own file dialog.
    Open();
    const QString before = Get<QLineEdit>("EditServerLogFile")->text();
    FileDialog::setDialogRunner([&](QFileDialog &dialog, const FileDialog::Call &) {
        dialog.setDirectory(m_files.path());
        // open() does not block, so keys can be sent to the shown dialog.
        dialog.open();
        auto *name = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        EXPECT_NE(name, nullptr);
        if (!name)
            return int(QDialog::Rejected);
        QTest::keyClicks(name, QStringLiteral("*"));
        QTest::keyClick(name, Qt::Key_Return);
        // Accepted, or kept open as a filter would be: either way no longer
        // waited for after a while.
        if (!QTest::qWaitFor([&] { return !dialog.isVisible(); }, 5000))
            dialog.reject();
        return dialog.result();
    });
    MessageBox::setNextAnswer(QMessageBox::Ok);
    Click(*m_dialog, "ButtonServerSaveLogFile");
    // Clearing the runner stops later tests from typing into their choosers.
    FileDialog::setDialogRunner({});

    // Neither the bare pattern nor the pattern with the .txt filter may exist as a file.
    EXPECT_FALSE(QFileInfo::exists(m_files.filePath("*.txt"))) << "no file named after the pattern";
    EXPECT_FALSE(QFileInfo::exists(m_files.filePath("*")));
    EXPECT_EQ(Get<QLineEdit>("EditServerLogFile")->text(), before);
    ASSERT_EQ(MessageBox::calls().size(), 1);
    EXPECT_EQ(MessageBox::calls()[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(MessageBox::calls()[0].text.contains("wildcard")) << MessageBox::calls()[0].text.toStdString();
}

// The daemon's file has what scripts/run.sh and its administrator wrote:
// comments, its own link password and keys the window's file lacks. The
// window's own file has none of these. A save that changes one value asks
// first, naming the file and the key, and then changes that line alone.
TEST_P(AppSettingsDialogTest, TheDaemonsFileGetsOnlyTheKeyTheUserChangedAfterAQuestion)
{
    // A daemon file with comments, a link password of its own and a key the window's file lacks;
    // after the save it is compared with this text line by line.
    const QByteArray daemon =
        "; Quelvo gateway settings, written by scripts/run.sh. See \"Settings file\" in README.md.\n"
        "[SOFTWARE/Quelvo/PC Vantrel/2.5.8]\n"
        "Services\\DBConnectionString=\"Driver=QSQLITE;Database=/var/lib/quelvo/quelvo.db\"\n"
        "Services\\LogFileName=/var/log/quelvo/quelvo.log\n"
        "Services\\SMSServerPort=2026\n"
        "Services\\ConnectPassword=Zq77jVh4Ua3gPk0H\n"
        "; 127.0.0.1: only clients on this machine reach the service link.\n"
        "Services\\SMSServerAddress=127.0.0.1\n";
    // The daemon's folder does not exist yet in a fresh temporary folder.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(DaemonFile()).absolutePath()));
    {
        QFile file(DaemonFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(daemon);
    }
    // The window's own settings: its database, no link password (the
    // built-in one), its own log name.
    ASSERT_TRUE(m_settings.SaveToRegistry(OwnFile()));
    Open();
    const QString other = "Driver=QSQLITE;Database=" + m_files.filePath("other.db");
    Type("EditServerConnectionString", other);
    MessageBox::setNextAnswer(QMessageBox::Yes);
    Save();

    ASSERT_EQ(MessageBox::calls().size(), 1);
    const MessageBox::Call question = MessageBox::calls()[0];
    EXPECT_EQ(question.icon, QMessageBox::Question);
    EXPECT_TRUE(question.text.contains(DaemonFile())) << question.text.toStdString();
    EXPECT_TRUE(question.text.contains("Services\\DBConnectionString")) << question.text.toStdString();
    EXPECT_FALSE(question.text.contains("ConnectPassword")) << "the password was not changed";
    EXPECT_FALSE(question.text.contains("LogFileName"));

    QFile file(DaemonFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Splitting both texts on newlines keeps comment and blank lines, so an added, dropped or
    // moved line shows as a size or position mismatch.
    const QList<QByteArray> before = daemon.split('\n');
    const QList<QByteArray> after = file.readAll().split('\n');
    ASSERT_EQ(after.size(), before.size()) << "no line added or dropped";
    for (qsizetype i = 0; i < before.size(); ++i) {
        if (before[i].startsWith("Services\\DBConnectionString="))
            EXPECT_EQ(after[i], "Services\\DBConnectionString=\"" + other.toUtf8() + '"');
        else
            EXPECT_EQ(after[i], before[i]) << "line " << i + 1;
    }
    EXPECT_EQ(Raw(DaemonFile(), "Services/DBConnectionString"), other);
}

// The built-in link password is public: typed into the window, it goes to
// the window's own file but never into the daemon's, and the window says so.
TEST_P(AppSettingsDialogTest, TheBuiltInPasswordNeverReachesTheDaemonsFile)
{
    // The daemon's file holds a password of its own, which the save must not overwrite.
    const QByteArray daemon = "[SOFTWARE/Quelvo/PC Vantrel/2.5.8]\n"
                              "Services\\ConnectPassword=Zq77jVh4Ua3gPk0H\n";
    ASSERT_TRUE(QDir().mkpath(QFileInfo(DaemonFile()).absolutePath()));
    {
        QFile file(DaemonFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(daemon);
    }
    // The window starts with a different password, so typing the built-in one is a change the save
    // sees.
    m_settings.GetServerSettings().SetConnectPassword("a-password-of-its-own");
    Open();
    Type("EditWindowsServicePassword", TVWindowsServiceSettings::DefaultConnectPassword());
    Type("EditWindowsServicePortNumber", "3131");
    MessageBox::setNextAnswer(QMessageBox::Yes);
    Save();

    ASSERT_EQ(MessageBox::calls().size(), 1);
    EXPECT_TRUE(MessageBox::calls()[0].text.contains("Services\\SMSServerPort"));
    EXPECT_TRUE(MessageBox::calls()[0].text.contains("Services\\ConnectPassword is not written there"))
        << MessageBox::calls()[0].text.toStdString();
    // The daemon keeps its own password, the port change still reaches it, and the own file takes
    // the built-in password.
    EXPECT_EQ(Raw(DaemonFile(), "Services/ConnectPassword"), "Zq77jVh4Ua3gPk0H");
    EXPECT_EQ(Raw(DaemonFile(), "Services/SMSServerPort"), "3131");
    EXPECT_EQ(Raw(OwnFile(), "Services/ConnectPassword"), TVWindowsServiceSettings::DefaultConnectPassword());
}

// No is no: the daemon's file stays as it was, byte for byte.
TEST_P(AppSettingsDialogTest, AnsweringNoLeavesTheDaemonsFileAsItWas)
{
    // A comment line and a plain key are enough to show any rewrite, since the file is compared
    // byte for byte.
    const QByteArray daemon = "; by hand\n[SOFTWARE/Quelvo/PC Vantrel/2.5.8]\nServices\\SMSServerPort=2026\n";
    ASSERT_TRUE(QDir().mkpath(QFileInfo(DaemonFile()).absolutePath()));
    {
        QFile file(DaemonFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(daemon);
    }
    Open();
    Type("EditWindowsServicePortNumber", "3131");
    MessageBox::setNextAnswer(QMessageBox::No);
    Save();
    QFile file(DaemonFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), daemon);
    EXPECT_EQ(Raw(OwnFile(), "Services/SMSServerPort"), "3131") << "the window's own file has it";
    EXPECT_EQ(m_dialog->result(), QDialog::Accepted);
}

// Instantiates the fixture's TEST_P cases for the suite's databases; the IsPostgreSQL branches
// above show that both PostgreSQL and SQLite runs are expected.
QUELVO_DATABASE_SUITE(AppSettingsDialogTest);

} // namespace
