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
#include <QCoreApplication>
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

QString ConfirmationCaption() { return QCoreApplication::translate("TFormAppSettings", "Confirmation"); }

// Selects the item with the text; none when there is no such item.
void SelectText(QComboBox *box, const QString &text) { box->setCurrentIndex(box->findText(text)); }

} // namespace

TFormAppSettings::TFormAppSettings(const Args &args, const TVAppSettingsOptions &options)
    : TForm0(args), m_options(options)
{
    SetupUi();
}

TFormAppSettings::~TFormAppSettings() = default;

// ---------------------------------------------------------------------------
// Set-up and loading

void TFormAppSettings::SetupForm()
{
    TVProgramSettings_Vantrel20 *settings = GetCoreProp() ? GetCoreProp()->GetSettings() : nullptr;
    if (!settings)
        return;
    m_controller =
        new TVServiceController(m_options.service.value_or(TVServiceControlOptions::For(*settings)), this);
    m_writer = new TVServicesFileWriter(m_options.writer.value_or(TVServicesFileWriter::DefaultOptions()), this);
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
    LoadLists();
    ValuesToControls(TVAppSettingsValues::Read(settings));
}

void TFormAppSettings::LoadLists()
{
    // The window's own connection, on this thread; both tables are short.
    const QSqlDatabase db = GetCoreProp()->Database();
    if (!db.isValid())
        return;
    TVDBItemList_SMSServiceSettings devices;
    devices.SetConnection(db);
    QStringList codes;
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
        for (const QString &id : std::as_const(ids)) {
            TVSMSDefaultSettings profile;
            profile.SetID(id);
            if (m_profiles->Load(&profile))
                m_profileIds.insert(profile.GetSMSProfileName(), id);
        }
        m_profile->addItems(m_profileIds.keys());
        m_profile->model()->sort(0);
        m_profilesLoaded = true;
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
        SelectText(m_newSMSDevice, v.newSMSDevice.value_or(QString()));
        SelectText(m_replyDevice, v.replyDevice.value_or(QString()));
    }
    (v.replyWithDefaultDevice ? m_replyDefaultDevice : m_replySameDevice)->setChecked(true);
    if (m_profilesLoaded) {
        SelectText(m_profile, m_profileIds.key(v.profileId.value_or(QString())));
        m_useCustomProfile->setChecked(v.useCustomProfile);
    }
    m_minimizeToTray->setChecked(v.minimizeToTray);
    m_visualNotification->setChecked(v.visualNotification);
    m_soundNotification->setChecked(v.soundNotification);
    m_soundFile->setText(v.soundFile);
    UpdateEnabling();
}

TVAppSettingsValues TFormAppSettings::ControlsToValues() const
{
    TVAppSettingsValues v;
    v.serverConnectionString = m_serverConnectionString->text();
    v.enableLog = m_enableLog->isChecked();
    v.logFileName = m_logFile->text();
    v.serverPassword = m_serverPassword->text();
    v.serverPort = ParsePortNumber(m_serverPort->text()).value_or(0);
    v.serviceMode = m_serviceMode->isChecked();
    v.clientPort = ParsePortNumber(m_clientPort->text()).value_or(0);
    v.clientPassword = m_clientPassword->text();
    v.clientHost = m_clientHost->text();
    v.clientOverrideDatabase = m_clientOverride->isChecked();
    v.clientConnectionString = m_clientConnectionString->text();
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
    m_controller->QueryState([this](int state, const QString &) {
        m_serviceStateKnown = true;
        m_serviceInstalled->setEnabled(!m_busy);
        ShowServiceState(state);
    });
}

void TFormAppSettings::ShowServiceState(int state)
{
    m_serviceState = state;
    m_serviceInstalled->setChecked(state != ServiceNotFound);
    m_serviceInstalled->setText(TVServiceStateText::CheckBoxCaption(state));
}

// ---------------------------------------------------------------------------
// Buttons beside the fields

void TFormAppSettings::CreateConnectionString(QLineEdit *edit)
{
    TFormDBConnection::EditInBox(this, GetCoreProp(), *edit);
}

void TFormAppSettings::ChooseLogFile()
{
    const QString file = FileDialog::getSaveFileName(this, tr("Text Files (*.txt)|*.txt"), QStringLiteral("*.txt"));
    raise();
    if (file.isEmpty())
        return;
    QFile text(file);
    if (!text.exists() || !text.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QFile empty(file);
        if (!empty.open(QIODevice::WriteOnly | QIODevice::Truncate))
            MessageBox::error(this, tr("The log file %1 cannot be created: %2").arg(file, empty.errorString()));
    }
    m_logFile->setText(file);
}

void TFormAppSettings::ViewLogFile()
{
    const QString file = TVLogFileLocation::Resolve(m_logFile->text());
    if (!QFileInfo(file).isFile()) {
        MessageBox::error(this, tr("The log file %1 does not exist (yet).").arg(file));
        return;
    }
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
    if (m_busy)
        return;
    const QString filter = tr("Quelvo Backup|*.qvbk");
    const QString file = restore ? FileDialog::getOpenFileName(this, filter)
                                 : FileDialog::getSaveFileName(this, filter, TVAppBackupAndRestore::DefaultSuffix);
    raise();
    if (file.isEmpty())
        return;
    auto job = std::make_unique<TVAppBackupAndRestore>();
    job->SetSMSFolders((restore ? m_restoreSMS : m_backupSMS)->isChecked());
    job->SetPhonebook((restore ? m_restorePhonebook : m_backupPhonebook)->isChecked());
    job->SetGSMDevices((restore ? m_restoreDevices : m_backupDevices)->isChecked());
    job->SetTasks((restore ? m_restoreTasks : m_backupTasks)->isChecked());
    // The database the window shows: the engine's, or in service mode with
    // an override the window's own.
    const TVProgramSettingsDBSnapshot db = GetCoreProp()->GetSettings()->GetDBSnapshot();
    job->SetConnectionString(db.windowsServiceMode && db.clientConnectMode != 0 ? db.clientDB.GetConnectionString()
                                                                                : db.serverDB.GetConnectionString());
    job->SetMode(restore ? BackupMode::Restore : BackupMode::Backup);
    job->SetFileName(file);
    job->GetStatus().SetTitle(restore ? tr("Restore Progress") : tr("Backup Progress"));

    SetBusy(true);
    auto *window = new TFormProgress(this, std::move(job));
    connect(window, &QDialog::finished, this, [this, window, restore] { BackupJobClosed(window, restore); });
    window->open();
}

void TFormAppSettings::BackupJobClosed(TFormProgress *window, bool restore)
{
    raise();
    SetBusy(false);
    TVProgressStatus &status = window->GetStatus();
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
    m_serviceInstalled->setEnabled(!busy && m_serviceStateKnown);
    m_progress->setText(text);
}

void TFormAppSettings::ShowFailure(const QString &text) { MessageBox::error(this, text); }

bool TFormAppSettings::CheckPortFields()
{
    const std::pair<QLineEdit *, QString> ports[] = {
        {m_serverPort, tr("The port number of the SMS service")},
        {m_clientPort, tr("The port number of the connection to the SMS service")}};
    for (const auto &[edit, name] : ports) {
        if (!ParsePortNumber(edit->text())) {
            ShowFailure(tr("%1 must be a number from 1 to 65535.").arg(name));
            m_tree->setCurrentItem(m_tree->topLevelItem(0)->child(0));
            edit->setFocus();
            edit->selectAll();
            return false;
        }
    }
    return true;
}

bool TFormAppSettings::SaveOwnFile(const TVAppSettingsValues &values)
{
    TVProgramSettings_Vantrel20 &live = *GetCoreProp()->GetSettings();
    TVProgramSettings_Vantrel20 edited;
    edited.Assign(live);
    values.Apply(edited);
    const QString file = TVServicesFileWriter::OwnFile(edited);
    if (!edited.SaveToRegistry(file)) {
        ShowFailure(tr("The settings could not be saved to %1:\n%2").arg(file, edited.GetLastErrorText()));
        return false;
    }
    live.Assign(edited);
    return true;
}

void TFormAppSettings::SaveClicked()
{
    if (m_busy || !CheckPortFields())
        return;
    TVProgramSettings_Vantrel20 &live = *GetCoreProp()->GetSettings();
    const QString oldConnectionString = live.GetServerSettings().GetDBConnectionSettings().GetConnectionString();
    const bool oldServiceMode = live.GetWindowsServiceMode();
    TVProgramSettings_Vantrel20 before;
    before.Assign(live);

    const TVAppSettingsValues values = ControlsToValues();
    if (!SaveOwnFile(values))
        return;
    m_restart = TVSettingsRestart::Decide(oldConnectionString, values.serverConnectionString, oldServiceMode,
                                          live.GetWindowsServiceMode());
    m_servicesChanged = ServicesGroupDiffers(before, live);
    m_daemonHasServices = false;
    m_justInstalled = false;
    SetBusy(true);
    WriteDaemonFile([this] { ServiceStep([this] { FinishSave(); }); });
}

void TFormAppSettings::WriteDaemonFile(Next next)
{
    const TVProgramSettings_Vantrel20 &live = *GetCoreProp()->GetSettings();
    const QString daemonFile = m_options.daemonFile.value_or(TVServicesFileWriter::DaemonFile());
    if (!m_servicesChanged) {
        next();
        return;
    }
    if (daemonFile == TVServicesFileWriter::OwnFile(live)) {
        m_daemonHasServices = true;
        next();
        return;
    }
    const bool writable = m_options.canWriteDaemonFile ? m_options.canWriteDaemonFile(daemonFile)
                                                       : TVServicesFileWriter::CanWrite(daemonFile);
    if (writable) {
        QString error;
        m_daemonHasServices = TVServicesFileWriter::Write(live, daemonFile, error);
        if (!m_daemonHasServices)
            ShowFailure(tr("The SMS service settings could not be saved to %1, which the service reads:\n%2")
                            .arg(daemonFile, error));
        next();
        return;
    }
    const MessageBox::Button answer = MessageBox::question(
        this,
        tr("The SMS service reads its settings from %1, which you may not change. Save the SMS service settings "
           "there as administrator?")
            .arg(daemonFile),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, ConfirmationCaption());
    if (answer != QMessageBox::Yes) {
        next();
        return;
    }
    SetBusy(true, tr("Saving the SMS service settings..."));
    m_writer->WriteAsAdministrator(live, daemonFile, [this, daemonFile, next](bool ok, const QString &error) {
        m_daemonHasServices = ok;
        if (!ok)
            ShowFailure(tr("The SMS service settings could not be saved to %1:\n%2").arg(daemonFile, error));
        next();
    });
}

void TFormAppSettings::ServiceStep(Next next)
{
    // Acts on the box only once it showed the state found on the system.
    if (!m_serviceStateKnown) {
        next();
        return;
    }
    if (m_serviceInstalled->isChecked())
        InstallService(next);
    else
        UninstallService(next);
}

void TFormAppSettings::InstallService(Next next)
{
    m_controller->QueryState([this, next](int state, const QString &) {
        ShowServiceState(state);
        m_serviceInstalled->setChecked(true);
        if (state != ServiceNotFound) {
            next();
            return;
        }
        if (MessageBox::question(this,
                                 tr("Install and Start Quelvo PC Corvane as systemd service on 'localhost'?"),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton,
                                 ConfirmationCaption()) != QMessageBox::Yes) {
            next();
            return;
        }
        SetBusy(true, tr("Installing the SMS service..."));
        m_controller->Install([this, next](bool ok, const QString &error) {
            if (!ok)
                ShowFailure(tr("The SMS service could not be installed and started:\n%1").arg(error));
            m_controller->QueryState([this, ok, next](int state, const QString &) {
                ShowServiceState(state);
                if (ok) {
                    // Started just now with the settings saved before.
                    m_justInstalled = true;
                    if (SwitchToServiceMode()) {
                        m_restart.service = true;
                        StoreAndSaveAgain();
                    }
                }
                next();
            });
        });
    });
}

void TFormAppSettings::UninstallService(Next next)
{
    m_controller->QueryState([this, next](int state, const QString &) {
        ShowServiceState(state);
        m_serviceInstalled->setChecked(false);
        if (!TVServiceStateText::IsInstalled(state)) {
            next();
            return;
        }
        if (MessageBox::question(this,
                                 tr("Stop and Uninstall Quelvo PC Corvane systemd service on 'localhost'?"),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton,
                                 ConfirmationCaption()) != QMessageBox::Yes) {
            m_restart.service = false;
            next();
            return;
        }
        SetBusy(true, tr("Stopping and removing the SMS service..."));
        m_controller->Uninstall([this, next](bool ok, const QString &error) {
            m_restart.service = false;
            if (!ok) {
                ShowFailure(tr("The SMS service could not be stopped and removed:\n%1").arg(error));
                RefreshServiceState();
                next();
                return;
            }
            SwitchToStandAlone(next);
        });
    });
}

bool TFormAppSettings::SwitchToServiceMode()
{
    if (m_serviceMode->isChecked())
        return false;
    if (MessageBox::question(this, tr("Switch GUI Mode Settings to 'Connect to Corvane systemd service' ?"),
                             QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton,
                             ConfirmationCaption()) != QMessageBox::Yes)
        return false;
    m_serviceMode->setChecked(true);
    m_clientPort->setText(m_serverPort->text());
    m_clientHost->setText(QStringLiteral("localhost"));
    m_clientPassword->setText(m_serverPassword->text());
    return true;
}

void TFormAppSettings::SwitchToStandAlone(Next next)
{
    if (m_standAlone->isChecked()) {
        RefreshServiceState();
        next();
        return;
    }
    m_controller->WaitForState([](int state) { return state == ServiceNotFound; },
                               [this, next](int state, const QString &) {
                                   ShowServiceState(state);
                                   if (state == ServiceNotFound &&
                                       MessageBox::question(this, tr("Switch GUI Mode Settings to 'Stand Alone'?"),
                                                            QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton,
                                                            ConfirmationCaption()) == QMessageBox::Yes) {
                                       m_standAlone->setChecked(true);
                                       m_restart.engine = true;
                                       StoreAndSaveAgain();
                                   }
                                   next();
                               });
}

void TFormAppSettings::StoreAndSaveAgain() { SaveOwnFile(ControlsToValues()); }

void TFormAppSettings::FinishSave()
{
    const bool reload = (m_restart.service || m_daemonHasServices) && !m_justInstalled;
    if (!reload) {
        RequestRestartsAndClose();
        return;
    }
    m_controller->QueryState([this](int state, const QString &) {
        if (state != ServiceRunning) {
            RequestRestartsAndClose();
            return;
        }
        SetBusy(true, tr("The SMS service takes the new settings..."));
        m_controller->Reload([this](bool ok, const QString &error) {
            if (!ok)
                ShowFailure(tr("The SMS service could not take the new settings:\n%1").arg(error));
            RequestRestartsAndClose();
        });
    });
}

void TFormAppSettings::RequestRestartsAndClose()
{
    SetBusy(false);
    if (m_restart.engine || m_restart.service) {
        if (TVMainWindowCalls *window = GetCoreProp()->GetMainForm())
            window->RequestEngineRestart();
    }
    SetDocumentState(DocumentState::Finished);
    accept();
}

void TFormAppSettings::done(int result)
{
    if (m_busy && m_controller) {
        // Closed while a command ran: it is killed, its answer never comes.
        const TVServiceControlOptions options = m_controller->GetOptions();
        delete m_controller;
        m_controller = new TVServiceController(options, this);
        delete m_writer;
        m_writer = new TVServicesFileWriter(m_options.writer.value_or(TVServicesFileWriter::DefaultOptions()), this);
        SetBusy(false);
    }
    TForm0::done(result);
}
