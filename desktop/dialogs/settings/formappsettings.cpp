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
#include "desktop/main/mainwindow.h"
#include "desktop/main/modal/file_dialog.h"
#include "desktop/main/modal/message_box.h"
#include "desktop/main/sound_player.h"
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

constexpr int kPortDigits = 5;
constexpr int kPasswordLength = 32;

// The pages, in the order of the tree's nodes 1 to 4 (node 0 shows the first).
enum Page { ServicePage = 0, SMSSettingsPage = 1, NotificationPage = 2, BackupPage = 3 };

QString ConfirmationCaption() { return QCoreApplication::translate("TFormAppSettings", "Confirmation"); }

template <class Widget>
Widget *Named(Widget *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QLineEdit *PortEdit(const char *name, QWidget *parent)
{
    auto *edit = Named(new QLineEdit(parent), name);
    edit->setMaxLength(kPortDigits);
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    return edit;
}

QLineEdit *PasswordEdit(const char *name, QWidget *parent)
{
    auto *edit = Named(new QLineEdit(parent), name);
    edit->setMaxLength(kPasswordLength);
    edit->setEchoMode(QLineEdit::Password);
    return edit;
}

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
// Layout

void TFormAppSettings::SetupUi()
{
    setObjectName(QStringLiteral("FormAppSettings"));
    setWindowTitle(tr("Settings"));
    resize(760, 560);

    m_tree = Named(new QTreeWidget(this), "TreeViewSettings");
    m_tree->setHeaderHidden(true);
    auto *root = new QTreeWidgetItem(m_tree, {tr("Application Settings")});
    for (const QString &child : {tr("SMS Service"), tr("SMS Settings(GUI)"), tr("Notification(GUI)"),
                                 tr("Backup/Restore Quelvo Database")})
        new QTreeWidgetItem(root, {child});
    m_tree->setMaximumWidth(230);

    m_pages = Named(new QTabWidget(this), "PageControlSettings");
    m_pages->tabBar()->hide();
    m_pages->addTab(BuildServicePage(), tr("SMS Service"));
    m_pages->addTab(BuildSMSSettingsPage(), tr("SMS Settings"));
    m_pages->addTab(BuildNotificationPage(), tr("Notification"));
    m_pages->addTab(BuildBackupPage(), tr("Backup/Restore"));

    m_progress = Named(new QLabel(this), "LabelProgress");
    m_save = Named(new QPushButton(tr("Save and Apply"), this), "ButtonSave");
    m_save->setDefault(true);
    auto *cancel = Named(new QPushButton(tr("Cancel"), this), "ButtonCancel");
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_progress, 1);
    buttons->addWidget(m_save);
    buttons->addWidget(cancel);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *top = new QHBoxLayout;
    top->addWidget(m_tree);
    top->addWidget(m_pages, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);

    ConnectHandlers();
}

QWidget *TFormAppSettings::BuildServicePage()
{
    auto *page = Named(new QWidget(m_pages), "TabSheetCorvane");

    auto *database = new QGroupBox(tr("SMS Database"), page);
    m_serverConnectionString = Named(new QLineEdit(database), "EditServerConnectionString");
    auto *createServerString = Named(new QPushButton(tr("..."), database), "ButtonServerCreateConnectionString");
    connect(createServerString, &QPushButton::clicked, this, [this] { CreateConnectionString(m_serverConnectionString); });
    m_enableLog = Named(new QCheckBox(tr("Enable Log"), database), "CheckBoxServerLogFile");
    m_logFileLabel = Named(new QLabel(tr("Log File :"), database), "LabelServerLogFile");
    m_logFile = Named(new QLineEdit(database), "EditServerLogFile");
    m_chooseLogFile = Named(new QPushButton(tr("..."), database), "ButtonServerSaveLogFile");
    m_viewLogFile = Named(new QPushButton(tr("View"), database), "ButtonServerViewLogFile");
    auto *databaseLayout = new QGridLayout(database);
    databaseLayout->addWidget(new QLabel(tr("Connection String :"), database), 0, 0);
    databaseLayout->addWidget(m_serverConnectionString, 0, 1);
    databaseLayout->addWidget(createServerString, 0, 2);
    databaseLayout->addWidget(m_enableLog, 1, 1);
    databaseLayout->addWidget(m_logFileLabel, 2, 0);
    databaseLayout->addWidget(m_logFile, 2, 1);
    auto *logButtons = new QHBoxLayout;
    logButtons->addWidget(m_chooseLogFile);
    logButtons->addWidget(m_viewLogFile);
    databaseLayout->addLayout(logButtons, 2, 2);

    auto *service = new QGroupBox(tr("SMS Service"), page);
    m_serverPort = PortEdit("EditWindowsServicePortNumber", service);
    m_serverPassword = PasswordEdit("EditWindowsServicePassword", service);
    m_serviceInstalled = Named(new QCheckBox(TVServiceStateText::CheckBoxCaption(ServiceNotFound), service),
                               "CheckBoxWindowsServiceInstalled");
    m_serviceInstalled->setEnabled(false);
    auto *serviceLayout = new QFormLayout(service);
    serviceLayout->addRow(tr("Port Number :"), m_serverPort);
    serviceLayout->addRow(tr("Password :"), m_serverPassword);
    serviceLayout->addRow(m_serviceInstalled);

    auto *mode = Named(new QGroupBox(tr("GUI Mode"), page), "RadioGroupGUIMode");
    m_standAlone = Named(new QRadioButton(tr("Stand Alone"), mode), "RadioButtonGUIModeStandAlone");
    m_serviceMode =
        Named(new QRadioButton(tr("Connect to Corvane systemd service"), mode), "RadioButtonConnecToWindowsService");
    m_clientGroup = Named(new QGroupBox(tr("Connection Settings"), mode), "GroupBoxGUIModeConnectionSettings");
    m_clientHostLabel = Named(new QLabel(tr("Server IP Address :"), m_clientGroup), "LabelGUIModeServerIPAddress");
    m_clientHost = Named(new QLineEdit(m_clientGroup), "EditGUIModeServerIPAddress");
    m_clientPortLabel = Named(new QLabel(tr("Port Number :"), m_clientGroup), "LabelGUIModePortNumber");
    m_clientPort = PortEdit("EditGUIModePortNumber", m_clientGroup);
    m_clientPasswordLabel = Named(new QLabel(tr("Password :"), m_clientGroup), "LabelGUIModePassword");
    m_clientPassword = PasswordEdit("EditGUIModePassword", m_clientGroup);
    m_clientOverride = Named(new QCheckBox(tr("Override SMS Database Settings"), m_clientGroup),
                             "CheckBoxGUIModeOverrideSMSDatabaseSettings");
    m_clientConnectionStringLabel =
        Named(new QLabel(tr("Connection String :"), m_clientGroup), "LabelGUIModeConnectionString");
    m_clientConnectionString = Named(new QLineEdit(m_clientGroup), "EditGUIModeConnectionString");
    m_clientCreateConnectionString =
        Named(new QPushButton(tr("..."), m_clientGroup), "ButtonGUIModeCreateConnectionString");
    connect(m_clientCreateConnectionString, &QPushButton::clicked, this,
            [this] { CreateConnectionString(m_clientConnectionString); });
    auto *clientLayout = new QGridLayout(m_clientGroup);
    clientLayout->addWidget(m_clientHostLabel, 0, 0);
    clientLayout->addWidget(m_clientHost, 0, 1, 1, 2);
    clientLayout->addWidget(m_clientPortLabel, 1, 0);
    clientLayout->addWidget(m_clientPort, 1, 1, 1, 2);
    clientLayout->addWidget(m_clientPasswordLabel, 2, 0);
    clientLayout->addWidget(m_clientPassword, 2, 1, 1, 2);
    clientLayout->addWidget(m_clientOverride, 3, 1, 1, 2);
    clientLayout->addWidget(m_clientConnectionStringLabel, 4, 0);
    clientLayout->addWidget(m_clientConnectionString, 4, 1);
    clientLayout->addWidget(m_clientCreateConnectionString, 4, 2);
    auto *modeLayout = new QVBoxLayout(mode);
    modeLayout->addWidget(m_standAlone);
    modeLayout->addWidget(m_serviceMode);
    modeLayout->addWidget(m_clientGroup);

    auto *layout = new QVBoxLayout(page);
    layout->addWidget(database);
    layout->addWidget(service);
    layout->addWidget(mode);
    layout->addStretch();
    return page;
}

QWidget *TFormAppSettings::BuildSMSSettingsPage()
{
    auto *page = Named(new QWidget(m_pages), "TabSheetSMSSettings");

    auto *devices = new QGroupBox(tr("Default Device"), page);
    m_newSMSDevice = Named(new QComboBox(devices), "ComboBoxDefaultDeviceNewSMS");
    auto *reply = Named(new QGroupBox(tr("Reply SMS"), devices), "RadioGroupDefaultDeviceCodeReplySMS");
    m_replySameDevice =
        Named(new QRadioButton(tr("Use same device"), reply), "RadioButtonDefaultDeviceReplySMSUseSameDevice");
    m_replyDefaultDevice =
        Named(new QRadioButton(tr("Use default device"), reply), "RadioButtonDefaultDeviceReplySMSUseDefaultDevice");
    m_replyDeviceLabel = Named(new QLabel(tr("Default Device :"), reply), "LabelDefaultDeviceDefaultDevice");
    m_replyDevice = Named(new QComboBox(reply), "ComboBoxDefaultDeviceReplyUseSMSDefaultDevice");
    auto *replyLayout = new QGridLayout(reply);
    replyLayout->addWidget(m_replySameDevice, 0, 0, 1, 2);
    replyLayout->addWidget(m_replyDefaultDevice, 1, 0, 1, 2);
    replyLayout->addWidget(m_replyDeviceLabel, 2, 0);
    replyLayout->addWidget(m_replyDevice, 2, 1);
    auto *devicesLayout = new QFormLayout(devices);
    devicesLayout->addRow(tr("New SMS :"), m_newSMSDevice);
    devicesLayout->addRow(reply);

    // Kept, loaded and stored, but not shown.
    auto *profiles = Named(new QGroupBox(tr("SMS Profile"), page), "GroupBoxSMSProfile");
    m_useCustomProfile =
        Named(new QCheckBox(tr("Use custom SMS Profile"), profiles), "CheckBoxSMSProfileUseCustomProfile");
    m_profileLabel = Named(new QLabel(tr("SMS Profile :"), profiles), "LabelSMSProfileSMSProfile");
    m_profile = Named(new QComboBox(profiles), "ComboBoxSMSProfileSMSProfile");
    m_profileGrid = Named(new QTableView(profiles), "DBGridSMSProfile");
    m_profileGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto *profileLayout = new QGridLayout(profiles);
    profileLayout->addWidget(m_useCustomProfile, 0, 0, 1, 2);
    profileLayout->addWidget(m_profileLabel, 1, 0);
    profileLayout->addWidget(m_profile, 1, 1);
    profileLayout->addWidget(m_profileGrid, 2, 0, 1, 2);
    auto *profileButtons = new QHBoxLayout;
    for (const QString &caption : {tr("Add"), tr("Edit"), tr("Delete")})
        profileButtons->addWidget(new QPushButton(caption, profiles));
    profileLayout->addLayout(profileButtons, 3, 0, 1, 2);
    profiles->setVisible(false);

    auto *text = Named(new QGroupBox(tr("Text"), page), "GroupBoxText");
    m_customFontSize = Named(new QCheckBox(tr("Use custom font size"), text), "CheckBoxTextUseCustomFontSize");
    m_fontSizeLabel = Named(new QLabel(tr("Font Size :"), text), "LabelTextFontSize");
    m_fontSize = Named(new QComboBox(text), "ComboBoxTextFontSize");
    for (int size = 8; size <= 16; ++size)
        m_fontSize->addItem(QString::number(size));
    auto *textLayout = new QHBoxLayout(text);
    textLayout->addWidget(m_customFontSize);
    textLayout->addWidget(m_fontSizeLabel);
    textLayout->addWidget(m_fontSize);
    text->setVisible(false);

    auto *layout = new QVBoxLayout(page);
    layout->addWidget(devices);
    layout->addWidget(profiles);
    layout->addWidget(text);
    layout->addStretch();
    return page;
}

QWidget *TFormAppSettings::BuildNotificationPage()
{
    auto *page = Named(new QWidget(m_pages), "TabSheetNotification");
    auto *group = new QGroupBox(tr("Icon Tray and Event Notification"), page);
    m_minimizeToTray =
        Named(new QCheckBox(tr("Minimize GUI to tray icon"), group), "CheckBoxIconEventMinimizeGUIToTrayIcon");
    m_visualNotification = Named(new QCheckBox(tr("Display event notification on tray icon"), group),
                                 "CheckBoxIconEventDisplayEventNotificationOnTrayIcon");
    m_soundNotification = Named(new QCheckBox(tr("Enable sound on event notification"), group),
                                "CheckBoxIconEvenEnableSoundOnEventNotificaton");
    m_soundFileLabel = Named(new QLabel(tr("Sound File :"), group), "LabelIconEventSoundFile");
    m_soundFile = Named(new QLineEdit(group), "EditIconEventSoundFile");
    m_playSound = Named(new QPushButton(tr("Play"), group), "ButtonIconEventPlaySoundFile");
    m_chooseSound = Named(new QPushButton(tr("..."), group), "ButtonIconEventSaveSoundFile");
    auto *soundRow = new QHBoxLayout;
    soundRow->addWidget(m_soundFileLabel);
    soundRow->addWidget(m_soundFile, 1);
    soundRow->addWidget(m_chooseSound);
    soundRow->addWidget(m_playSound);
    auto *groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(m_minimizeToTray);
    groupLayout->addWidget(m_visualNotification);
    groupLayout->addWidget(m_soundNotification);
    groupLayout->addLayout(soundRow);
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(group);
    layout->addStretch();
    return page;
}

QWidget *TFormAppSettings::BuildBackupPage()
{
    auto *page = Named(new QWidget(m_pages), "TabSheetSettingRestore");
    const auto items = [page](const QString &title, QCheckBox *&sms, QCheckBox *&phonebook, QCheckBox *&devices,
                              QCheckBox *&tasks, const char *prefix, QPushButton *button) {
        auto *group = new QGroupBox(title, page);
        const auto box = [group, prefix](const QString &caption, const char *what) {
            auto *check = new QCheckBox(caption, group);
            check->setObjectName(QString::fromLatin1(prefix) + QString::fromLatin1(what));
            check->setChecked(true);
            return check;
        };
        sms = box(tr("SMS Folders"), "SMSFolder");
        phonebook = box(tr("Phonebook"), "Phonebook");
        devices = box(tr("GSM Device Settings"), "GSMDeviceSettings");
        tasks = box(tr("SMS Task Settings"), "TaskSettings");
        button->setParent(group);
        auto *layout = new QVBoxLayout(group);
        for (QCheckBox *check : {sms, phonebook, devices, tasks})
            layout->addWidget(check);
        layout->addWidget(button, 0, Qt::AlignRight);
        return group;
    };
    m_backup = Named(new QPushButton(tr("Create Backup...")), "ButtonCreateBackupBackgroundThread");
    m_restore = Named(new QPushButton(tr("Restore...")), "ButtonRestoreApps");
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(items(tr("Backup Items"), m_backupSMS, m_backupPhonebook, m_backupDevices, m_backupTasks,
                            "CheckBoxBackup", m_backup));
    layout->addWidget(items(tr("Restore Items"), m_restoreSMS, m_restorePhonebook, m_restoreDevices, m_restoreTasks,
                            "CheckBoxRestore", m_restore));
    layout->addStretch();
    return page;
}

void TFormAppSettings::ConnectHandlers()
{
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        if (!item)
            return;
        QTreeWidgetItem *parent = item->parent();
        ShowOnlyPage(parent ? parent->indexOfChild(item) + 1 : 0);
    });
    for (QAbstractButton *button : std::initializer_list<QAbstractButton *>{
             m_enableLog, m_standAlone, m_serviceMode, m_clientOverride, m_replySameDevice, m_replyDefaultDevice,
             m_useCustomProfile, m_soundNotification, m_customFontSize})
        connect(button, &QAbstractButton::toggled, this, &TFormAppSettings::UpdateEnabling);
    connect(m_chooseLogFile, &QPushButton::clicked, this, &TFormAppSettings::ChooseLogFile);
    connect(m_viewLogFile, &QPushButton::clicked, this, &TFormAppSettings::ViewLogFile);
    connect(m_chooseSound, &QPushButton::clicked, this, &TFormAppSettings::ChooseSoundFile);
    connect(m_playSound, &QPushButton::clicked, this, &TFormAppSettings::PlaySoundFile);
    connect(m_backup, &QPushButton::clicked, this, [this] { RunBackupJob(false); });
    connect(m_restore, &QPushButton::clicked, this, [this] { RunBackupJob(true); });
    connect(m_save, &QPushButton::clicked, this, &TFormAppSettings::SaveClicked);
}

void TFormAppSettings::ShowOnlyPage(int node)
{
    static const Page pages[] = {ServicePage, ServicePage, SMSSettingsPage, NotificationPage, BackupPage};
    if (node >= 0 && node < int(std::size(pages)))
        m_pages->setCurrentIndex(pages[node]);
}

void TFormAppSettings::UpdateEnabling()
{
    const bool log = m_enableLog->isChecked();
    for (QWidget *w : std::initializer_list<QWidget *>{m_logFileLabel, m_logFile, m_chooseLogFile, m_viewLogFile})
        w->setEnabled(log);
    const bool client = m_serviceMode->isChecked();
    for (QWidget *w : std::initializer_list<QWidget *>{m_clientGroup, m_clientHostLabel, m_clientHost, m_clientPortLabel,
                                                       m_clientPort, m_clientPasswordLabel, m_clientPassword,
                                                       m_clientOverride})
        w->setEnabled(client);
    const bool override = client && m_clientOverride->isChecked();
    for (QWidget *w : std::initializer_list<QWidget *>{m_clientConnectionStringLabel, m_clientConnectionString,
                                                       m_clientCreateConnectionString})
        w->setEnabled(override);
    const bool replyDefault = m_replyDefaultDevice->isChecked();
    m_replyDeviceLabel->setEnabled(replyDefault);
    m_replyDevice->setEnabled(replyDefault);
    m_profileLabel->setEnabled(m_useCustomProfile->isChecked());
    m_profile->setEnabled(m_useCustomProfile->isChecked());
    const bool sound = m_soundNotification->isChecked();
    for (QWidget *w : std::initializer_list<QWidget *>{m_soundFileLabel, m_soundFile, m_playSound, m_chooseSound})
        w->setEnabled(sound);
    m_fontSizeLabel->setEnabled(m_customFontSize->isChecked());
    m_fontSize->setEnabled(m_customFontSize->isChecked());
}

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
        if (TForm1 *window = GetCoreProp()->GetMainForm())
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
