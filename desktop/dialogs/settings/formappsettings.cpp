/*
 * Runs the settings window. Device and profile lists are loaded from the window's own database,
 * then values are moved between the controls and TVAppSettingsValues. The window also handles the
 * service check box, the buttons beside the fields, backup and restore, and the start of a save.
 * SetupForm creates the saver, loads the lists before the values so the combo boxes can select,
 * and then asks for the service state. After the port check, a save is handed to the saver, which
 * reports back through the Window overrides (SetBusy, ShowValues, SaveFinished). m_busy is shared
 * by save, service operations and backup: it blocks a second start, and closing while busy cancels
 * the running step.
 */
#include "desktop/dialogs/settings/formappsettings.h"

#include "core/mailbox/gsmobjectcontainer.h"
#include "core/mailbox/serverlog.h"
#include "core/open_database_files.h"
#include "core/settings/programsettings.h"
#include "core/settings/smsdefaultsettings.h"
#include "desktop/data/backup/appbackupandrestore.h"
#include "desktop/dialogs/common/grid_columns_proxy.h"
#include "desktop/dialogs/progress/formprogress.h"
#include "desktop/dialogs/settings/formdbconnection.h"
#include "desktop/dialogs/settings/log_file_location.h"
#include "desktop/dialogs/settings/service_state.h"
#include "desktop/main/coreprop.h"
#include "desktop/main/modal/file_dialog.h"
#include "desktop/main/modal/message_box.h"
#include "desktop/main/sound_player.h"
#include "desktop/main/window_interfaces.h"
#include "store/dbitemlist_smsdefaultsettings.h"
#include "store/dbitemlist_smsservicesettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Selects the item with the text; none when there is no such item.
void SelectText(QComboBox *box, const QString &text) { box->setCurrentIndex(box->findText(text)); }

} // namespace

TFormAppSettings::TFormAppSettings(const Args &args, const TVAppSettingsOptions &options)
    : TForm0(args), m_options(options)
{
    // Only the controls are built here; nothing is loaded until SetupForm runs.
    SetupUi();
}

TFormAppSettings::~TFormAppSettings() = default;

// ---------------------------------------------------------------------------
// Set-up and loading

void TFormAppSettings::SetupForm()
{
    // Without a core or settings object the window stays empty and m_saver stays null, which
    // done() checks.
    TVProgramSettings_Vantrel20 *settings = GetCoreProp() ? GetCoreProp()->GetSettings() : nullptr;
    if (!settings)
        return;
    m_saver = new TVAppSettingsSaver(*settings, m_options, *this, this);
    m_pages->setCurrentIndex(ServicePage);
    m_tree->expandAll();
    m_tree->setCurrentItem(m_tree->topLevelItem(0));
    for (QComboBox *box : {m_newSMSDevice, m_replyDevice, m_profile})
        box->model()->sort(0);
    LoadControls();
    SetReady();
    RefreshServiceState();
}

void TFormAppSettings::LoadControls()
{
    const TVProgramSettings_Vantrel20 &settings = *GetCoreProp()->GetSettings();
    // Lists come first because ValuesToControls selects items by text, and only in lists that
    // loaded.
    LoadLists();
    ValuesToControls(TVAppSettingsValues::Read(settings));
}

void TFormAppSettings::LoadLists()
{
    // The window's own connection, on this thread; both tables are short.
    const QSqlDatabase db = GetCoreProp()->Database();
    // With no valid database both loaded flags stay false, so a save leaves the device codes and
    // profile id as stored.
    if (!db.isValid())
        return;
    TVDBItemList_SMSServiceSettings devices;
    devices.SetConnection(db);
    QStringList codes;
    // If the codes cannot be read, m_devicesLoaded stays false and the device values stay nullopt.
    if (devices.GetKeys(codes)) {
        m_newSMSDevice->addItems(codes);
        m_replyDevice->addItems(codes);
        m_newSMSDevice->model()->sort(0);
        m_replyDevice->model()->sort(0);
        m_devicesLoaded = true;
    }

    m_profiles = std::make_unique<TVDBItemList_SMSDefaultSettings>();
    m_profiles->SetConnection(db);
    QStringList ids;
    if (m_profiles->GetKeys(ids)) {
        // A profile that fails to load is left out. Profiles are keyed by name, so for two
        // profiles with the same name the later id replaces the earlier one.
        for (const QString &id : std::as_const(ids)) {
            TVSMSDefaultSettings profile;
            profile.SetID(id);
            if (m_profiles->Load(&profile))
                m_profileIds.insert(profile.GetSMSProfileName(), id);
        }
        // QMap keeps its keys in order, so the names come in sorted; the sort after it keeps the
        // box in step with the others.
        m_profile->addItems(m_profileIds.keys());
        m_profile->model()->sort(0);
        m_profilesLoaded = true;
        // The grid only shows when browsing opens; the combo box works either way.
        if (m_profiles->OpenBrowse()) {
            TVGridColumns columns;
            TVDBItemList_SMSDefaultSettings::SetGridColumns(columns);
            TVGridColumnsProxy::Show(*m_profileGrid, *m_profiles->GetDataSet(), columns);
        }
    }
}

void TFormAppSettings::ValuesToControls(const TVAppSettingsValues &v)
{
    m_serverConnectionString->setText(v.serverConnectionString);
    m_enableLog->setChecked(v.enableLog);
    m_logFile->setText(v.logFileName);
    m_serverPassword->setText(v.serverPassword);
    m_serverPort->setText(QString::number(v.serverPort));
    m_clientOverride->setChecked(v.clientOverrideDatabase);
    m_clientConnectionString->setText(v.clientConnectionString);
    (v.serviceMode ? m_serviceMode : m_standAlone)->setChecked(true);
    m_clientHost->setText(v.clientHost);
    m_clientPort->setText(QString::number(v.clientPort));
    m_clientPassword->setText(v.clientPassword);
    if (m_devicesLoaded) {
        // A code that is not in the list makes findText return -1, leaving no item selected.
        SelectText(m_newSMSDevice, v.newSMSDevice.value_or(QString()));
        SelectText(m_replyDevice, v.replyDevice.value_or(QString()));
    }
    (v.replyWithDefaultDevice ? m_replyDefaultDevice : m_replySameDevice)->setChecked(true);
    if (m_profilesLoaded) {
        // The stored id is turned back into its profile name. An id with no loaded profile gives
        // an empty name.
        SelectText(m_profile, m_profileIds.key(v.profileId.value_or(QString())));
        // The check box is set only with the profiles loaded, because a custom profile needs a
        // chosen profile.
        m_useCustomProfile->setChecked(v.useCustomProfile);
    }
    m_minimizeToTray->setChecked(v.minimizeToTray);
    m_visualNotification->setChecked(v.visualNotification);
    m_soundNotification->setChecked(v.soundNotification);
    m_soundFile->setText(v.soundFile);
    // Runs last, after every control holds its value, because enabling depends on the check boxes
    // and radio buttons.
    UpdateEnabling();
}

TVAppSettingsValues TFormAppSettings::ControlsToValues() const
{
    TVAppSettingsValues v;
    v.serverConnectionString = m_serverConnectionString->text();
    v.enableLog = m_enableLog->isChecked();
    v.logFileName = m_logFile->text();
    v.serverPassword = m_serverPassword->text();
    // A port that does not parse becomes 0. SaveClicked rejects such text before the values are
    // saved.
    v.serverPort = ParsePortNumber(m_serverPort->text()).value_or(0);
    v.serviceMode = m_serviceMode->isChecked();
    v.clientPort = ParsePortNumber(m_clientPort->text()).value_or(0);
    v.clientPassword = m_clientPassword->text();
    v.clientHost = m_clientHost->text();
    v.clientOverrideDatabase = m_clientOverride->isChecked();
    v.clientConnectionString = m_clientConnectionString->text();
    // Without the lists, these fields stay nullopt, so Apply leaves the stored codes alone.
    if (m_devicesLoaded) {
        v.newSMSDevice = m_newSMSDevice->currentText();
        v.replyDevice = m_replyDevice->currentText();
    }
    v.replyWithDefaultDevice = m_replyDefaultDevice->isChecked();
    v.useCustomProfile = m_useCustomProfile->isChecked();
    if (m_profilesLoaded)
        v.profileId = m_profile->currentIndex() < 0 ? QString() : m_profileIds.value(m_profile->currentText());
    v.minimizeToTray = m_minimizeToTray->isChecked();
    v.visualNotification = m_visualNotification->isChecked();
    v.soundNotification = m_soundNotification->isChecked();
    v.soundFile = m_soundFile->text();
    return v;
}

// ---------------------------------------------------------------------------
// The service check box

void TFormAppSettings::RefreshServiceState()
{
    // The answer comes later through the callback. Only then is the box enabled, and only if
    // nothing is running.
    m_saver->GetServiceController().QueryState([this](int state, const QString &) {
        m_serviceStateKnown = true;
        m_serviceInstalled->setEnabled(!m_busy);
        ShowServiceState(state);
    });
}

void TFormAppSettings::ShowServiceState(int state)
{
    m_serviceState = state;
    // Any state other than ServiceNotFound shows as installed.
    m_serviceInstalled->setChecked(state != ServiceNotFound);
    m_serviceInstalled->setText(TVServiceStateText::CheckBoxCaption(state));
}

std::optional<bool> TFormAppSettings::WantedService() const
{
    // Until the first answer arrives, the box holds no real state, so the saver gets nullopt and
    // must not act on it.
    if (!m_serviceStateKnown)
        return std::nullopt;
    return m_serviceInstalled->isChecked();
}

void TFormAppSettings::ShowWantedService(bool installed) { m_serviceInstalled->setChecked(installed); }

// ---------------------------------------------------------------------------
// Buttons beside the fields

void TFormAppSettings::CreateConnectionString(QLineEdit *edit)
{
    TFormDBConnection::EditInBox(this, GetCoreProp(), *edit);
}

void TFormAppSettings::ChooseLogFile()
{
    const QString file = FileDialog::getSaveFileName(this, tr("Text Files (*.txt)|*.txt"), QStringLiteral("*.txt"));
    // Brings the settings window back to the front after the file dialog.
    raise();
    if (file.isEmpty())
        return;
    QFile text(file);
    // A file that is missing or cannot be read is created empty. The name is put into the field
    // even if creating it fails, after the error is shown.
    if (!text.exists() || !text.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QFile empty(file);
        if (!empty.open(QIODevice::WriteOnly | QIODevice::Truncate))
            MessageBox::error(this, tr("The log file %1 cannot be created: %2").arg(file, empty.errorString()));
    }
    m_logFile->setText(file);
}

void TFormAppSettings::ViewLogFile()
{
    // The typed name is resolved to a full path before it is checked and opened.
    const QString file = TVLogFileLocation::Resolve(m_logFile->text());
    if (!QFileInfo(file).isFile()) {
        MessageBox::error(this, tr("The log file %1 does not exist (yet).").arg(file));
        return;
    }
    // A non-empty refusal text stops the file from being opened and is shown as it is.
    if (const QString refusal = TVOpenDatabaseFiles::Refusal(file); !refusal.isEmpty()) {
        MessageBox::error(this, refusal);
        return;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(file)))
        MessageBox::error(this, tr("No program to show %1 was found.").arg(file));
}

void TFormAppSettings::ChooseSoundFile()
{
    const QString file = FileDialog::getOpenFileName(this, tr("WAV Files (*.wav)|*.wav"));
    raise();
    if (!file.isEmpty())
        m_soundFile->setText(file);
}

void TFormAppSettings::PlaySoundFile()
{
    QString error;
    if (!TVSoundPlayer::Play(m_soundFile->text(), error))
        MessageBox::error(this, error);
}

// ---------------------------------------------------------------------------
// Backup and restore

void TFormAppSettings::RunBackupJob(bool restore)
{
    // Only one save, service step or job may run at a time.
    if (m_busy)
        return;
    const QString filter = tr("Quelvo Backup|*.qvbk");
    const QString file = restore ? FileDialog::getOpenFileName(this, filter)
                                 : FileDialog::getSaveFileName(this, filter, TVAppBackupAndRestore::DefaultSuffix);
    raise();
    if (file.isEmpty())
        return;
    auto job = std::make_unique<TVAppBackupAndRestore>();
    // Each setting is taken from the restore boxes when restoring and from the backup boxes when
    // backing up.
    job->SetSMSFolders((restore ? m_restoreSMS : m_backupSMS)->isChecked());
    job->SetPhonebook((restore ? m_restorePhonebook : m_backupPhonebook)->isChecked());
    job->SetGSMDevices((restore ? m_restoreDevices : m_backupDevices)->isChecked());
    job->SetTasks((restore ? m_restoreTasks : m_backupTasks)->isChecked());
    // The database the window shows: the engine's, or in service mode with
    // an override the window's own.
    const TVProgramSettingsDBSnapshot db = GetCoreProp()->GetSettings()->GetDBSnapshot();
    // For example, in service mode with clientConnectMode 1 the job uses the client database; in
    // stand-alone mode it always uses the server database.
    job->SetConnectionString(db.windowsServiceMode && db.clientConnectMode != 0 ? db.clientDB.GetConnectionString()
                                                                                : db.serverDB.GetConnectionString());
    job->SetMode(restore ? BackupMode::Restore : BackupMode::Backup);
    job->SetFileName(file);
    job->GetStatus().SetTitle(restore ? tr("Restore Progress") : tr("Backup Progress"));

    // Stays busy until the progress window closes and BackupJobClosed clears the flag.
    SetBusy(true);
    auto *window = new TFormProgress(this, std::move(job));
    // The window pointer is kept in the handler and released at the end of BackupJobClosed.
    connect(window, &QDialog::finished, this, [this, window, restore] { BackupJobClosed(window, restore); });
    window->open();
}

void TFormAppSettings::BackupJobClosed(TFormProgress *window, bool restore)
{
    raise();
    SetBusy(false);
    TVProgressStatus &status = window->GetStatus();
    // A stop is checked first, so a stopped job is reported as stopped and not as failed.
    if (status.GetStopRequested()) {
        MessageBox::information(this, restore ? tr("Restore operation has been stopped.")
                                              : tr("Backup operation has been stopped."));
    } else if (status.GetSucceeded()) {
        if (restore) {
            MessageBox::information(this, tr("Restore operation is finiched successfully"));
            if (TVGSMObjectContainer *mailbox = GetCoreProp()->GetContainer()) {
                // Contacts, groups, inbox, outbox: the views reload.
                for (const int table : {2, 3, 0, 1})
                    mailbox->AddResult(std::make_unique<TVGSMServerLogEventDB>(table));
            }
        } else {
            MessageBox::information(this, tr("Backup operation is finished successfully"));
        }
    } else {
        // A failure with no error text shows no message.
        const QString error = static_cast<TVAppBackupAndRestore &>(window->GetJob()).GetErrorText();
        if (!error.isEmpty())
            MessageBox::error(this, (restore ? tr("Restore failed: %1") : tr("Backup failed: %1")).arg(error));
    }
    window->ReleaseWhenDone();
}

// ---------------------------------------------------------------------------
// Save and Apply

void TFormAppSettings::SetBusy(bool busy, const QString &text)
{
    m_busy = busy;
    m_save->setEnabled(!busy);
    m_backup->setEnabled(!busy);
    m_restore->setEnabled(!busy);
    // The service box also stays disabled until the service state is known.
    m_serviceInstalled->setEnabled(!busy && m_serviceStateKnown);
    m_progress->setText(text);
}

bool TFormAppSettings::CheckPortFields()
{
    const std::pair<QLineEdit *, QString> ports[] = {
        {m_serverPort, tr("The port number of the SMS service")},
        {m_clientPort, tr("The port number of the connection to the SMS service")}};
    for (const auto &[edit, name] : ports) {
        // "0", "65536" and "80a" all fail the check.
        if (!ParsePortNumber(edit->text())) {
            MessageBox::error(this, tr("%1 must be a number from 1 to 65535.").arg(name));
            // Moves to the page under the first node's first child before focusing the bad field,
            // then selects its text so it can be typed over.
            m_tree->setCurrentItem(m_tree->topLevelItem(0)->child(0));
            edit->setFocus();
            edit->selectAll();
            return false;
        }
    }
    return true;
}

void TFormAppSettings::SaveClicked()
{
    // A save that is already running, or a bad port, stops here before any values are read.
    if (m_busy || !CheckPortFields())
        return;
    // A save that fails is shown there; the window stays open with the edits.
    m_saver->Save(ControlsToValues());
}

void TFormAppSettings::SaveFinished(bool restartEngine)
{
    // An engine restart is asked for only if there is a main window.
    if (restartEngine) {
        if (TVMainWindowCalls *window = GetCoreProp()->GetMainForm())
            window->RequestEngineRestart();
    }
    SetDocumentState(DocumentState::Finished);
    accept();
}

void TFormAppSettings::done(int result)
{
    // The m_saver check covers a window whose SetupForm returned early.
    if (m_busy && m_saver) {
        // Closed while a command ran: it is killed, its answer never comes.
        m_saver->Cancel();
        SetBusy(false);
    }
    TForm0::done(result);
}
