// The layout of the settings window: the page tree, the four pages and the
// handlers of their controls. Loading and the handlers' work are in
// formappsettings.cpp; saving and the service steps in appsettings_saver.cpp.

#include "desktop/dialogs/settings/formappsettings.h"

#include "desktop/dialogs/settings/service_state.h"

#include <QCheckBox>
#include <QComboBox>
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
#include <QVBoxLayout>

namespace {

// Five digits are enough for any TCP port up to 65535; the edit caps the length, and the range is
// checked elsewhere.
constexpr int kPortDigits = 5;
// Longest password the service and client password boxes accept.
constexpr int kPasswordLength = 32;

// Returns the same pointer with its own static type, so a widget can be created, named and stored
// in a typed member in one expression.
template <class Widget>
Widget *Named(Widget *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// The validator pattern has `*`, so an empty box is valid and any run of digits up to kPortDigits
// passes. The validator is parented to the edit, so Qt deletes it together with the edit.
QLineEdit *PortEdit(const char *name, QWidget *parent)
{
    auto *edit = Named(new QLineEdit(parent), name);
    edit->setMaxLength(kPortDigits);
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    return edit;
}

// Masks the typed text and caps it at kPasswordLength characters.
QLineEdit *PasswordEdit(const char *name, QWidget *parent)
{
    auto *edit = Named(new QLineEdit(parent), name);
    edit->setMaxLength(kPasswordLength);
    edit->setEchoMode(QLineEdit::Password);
    return edit;
}

} // namespace

// ---------------------------------------------------------------------------
// Layout

void TFormAppSettings::SetupUi()
{
    // The pages must be built before ConnectHandlers runs at the end, because it connects to
    // members that only the Build functions create. Called any earlier, it would connect null
    // pointers.
    setObjectName(QStringLiteral("FormAppSettings"));
    setWindowTitle(tr("Settings"));
    resize(760, 560);

    m_tree = Named(new QTreeWidget(this), "TreeViewSettings");
    m_tree->setHeaderHidden(true);
    // Tree nodes are numbered 0 for this root and 1 to 4 for the children in this order.
    // ShowOnlyPage's table depends on that order, so reordering or inserting children means
    // editing that table too.
    auto *root = new QTreeWidgetItem(m_tree, {tr("Application Settings")});
    for (const QString &child : {tr("SMS Service"), tr("SMS Settings(GUI)"), tr("Notification(GUI)"),
                                 tr("Backup/Restore Quelvo Database")})
        new QTreeWidgetItem(root, {child});
    m_tree->setMaximumWidth(230);

    m_pages = Named(new QTabWidget(this), "PageControlSettings");
    // With the tab bar hidden, the tree is the only way to switch pages.
    m_pages->tabBar()->hide();
    // Tabs get indices in the order they are added. ShowOnlyPage passes Page values straight to
    // setCurrentIndex, so this order must agree with those values.
    m_pages->addTab(BuildServicePage(), tr("SMS Service"));
    m_pages->addTab(BuildSMSSettingsPage(), tr("SMS Settings"));
    m_pages->addTab(BuildNotificationPage(), tr("Notification"));
    m_pages->addTab(BuildBackupPage(), tr("Backup/Restore"));

    // The progress label takes stretch 1 in the button row, which pushes Save and Cancel to the
    // right edge.
    m_progress = Named(new QLabel(this), "LabelProgress");
    m_save = Named(new QPushButton(tr("Save and Apply"), this), "ButtonSave");
    // As the default button, Save is pressed by Enter anywhere in the dialog. Its handler,
    // SaveClicked, is connected in ConnectHandlers.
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
    // The tree keeps its 230-pixel maximum width, and the page area takes all the remaining width
    // through its stretch of 1.
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);

    ConnectHandlers();
}

QWidget *TFormAppSettings::BuildServicePage()
{
    // The page is created as a child of m_pages, and addTab then takes it over. It stacks three
    // groups: database and log, the service's own port and password, and the GUI mode with client
    // connection settings.
    auto *page = Named(new QWidget(m_pages), "TabSheetCorvane");

    auto *database = new QGroupBox(tr("SMS Database"), page);
    m_serverConnectionString = Named(new QLineEdit(database), "EditServerConnectionString");
    auto *createServerString = Named(new QPushButton(tr("..."), database), "ButtonServerCreateConnectionString");
    // Each "..." button passes its own line edit to CreateConnectionString, so one handler serves
    // both the server box and the client box.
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
    // The box starts with the caption for ServiceNotFound until something sets the real state. It
    // is disabled, so it only reports the state and the user cannot toggle it.
    m_serviceInstalled = Named(new QCheckBox(TVServiceStateText::CheckBoxCaption(ServiceNotFound), service),
                               "CheckBoxWindowsServiceInstalled");
    m_serviceInstalled->setEnabled(false);
    auto *serviceLayout = new QFormLayout(service);
    serviceLayout->addRow(tr("Port Number :"), m_serverPort);
    serviceLayout->addRow(tr("Password :"), m_serverPassword);
    serviceLayout->addRow(m_serviceInstalled);

    // The two radio buttons share the mode group as parent, so Qt keeps them mutually exclusive.
    // The client group beside them holds no radios and does not join that exclusivity.
    auto *mode = Named(new QGroupBox(tr("GUI Mode"), page), "RadioGroupGUIMode");
    m_standAlone = Named(new QRadioButton(tr("Stand Alone"), mode), "RadioButtonGUIModeStandAlone");
    m_serviceMode =
        Named(new QRadioButton(tr("Connect to Corvane systemd service"), mode), "RadioButtonConnecToWindowsService");
    // UpdateEnabling enables this whole group, and everything in it, only while the service-mode
    // radio is checked.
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
    // The single-widget rows span columns 1 and 2, so they line up with the connection-string row,
    // whose "..." button sits in column 2.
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
    // The stretch keeps the three groups packed at the top instead of spread over the page's
    // height.
    layout->addStretch();
    return page;
}

QWidget *TFormAppSettings::BuildSMSSettingsPage()
{
    auto *page = Named(new QWidget(m_pages), "TabSheetSMSSettings");

    auto *devices = new QGroupBox(tr("Default Device"), page);
    m_newSMSDevice = Named(new QComboBox(devices), "ComboBoxDefaultDeviceNewSMS");
    // The two reply radios are exclusive within this group. UpdateEnabling enables the device
    // label and combo only while "Use default device" is checked.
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
    // These controls still get enabling from UpdateEnabling, although the group is hidden.
    m_useCustomProfile =
        Named(new QCheckBox(tr("Use custom SMS Profile"), profiles), "CheckBoxSMSProfileUseCustomProfile");
    m_profileLabel = Named(new QLabel(tr("SMS Profile :"), profiles), "LabelSMSProfileSMSProfile");
    m_profile = Named(new QComboBox(profiles), "ComboBoxSMSProfileSMSProfile");
    // The grid is read-only; its rows cannot be edited in place.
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
    // Nine entries, "8" to "16", so the item at index i stands for size 8 + i; for example, index
    // 4 is size 12.
    for (int size = 8; size <= 16; ++size)
        m_fontSize->addItem(QString::number(size));
    auto *textLayout = new QHBoxLayout(text);
    textLayout->addWidget(m_customFontSize);
    textLayout->addWidget(m_fontSizeLabel);
    textLayout->addWidget(m_fontSize);
    // The text group is hidden like the profile group, but its controls exist, so the rest of the
    // class can still read and set them.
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
    // The row runs label, stretching file box, "..." and Play. UpdateEnabling disables all four
    // together while sound notification is off.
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
    // Builds one group of four check boxes. It writes each new box into the member passed by
    // reference and moves the given button into the group. The same code thus makes both the
    // backup and restore groups and their member pointers.
    const auto items = [page](const QString &title, QCheckBox *&sms, QCheckBox *&phonebook, QCheckBox *&devices,
                              QCheckBox *&tasks, const char *prefix, QPushButton *button) {
        auto *group = new QGroupBox(title, page);
        const auto box = [group, prefix](const QString &caption, const char *what) {
            auto *check = new QCheckBox(caption, group);
            // Object names join the prefix and item, so the backup SMS box becomes
            // "CheckBoxBackupSMSFolder" and the restore one "CheckBoxRestoreSMSFolder".
            check->setObjectName(QString::fromLatin1(prefix) + QString::fromLatin1(what));
            // Every item starts checked, so by default a backup or restore covers all four kinds
            // of data.
            check->setChecked(true);
            return check;
        };
        sms = box(tr("SMS Folders"), "SMSFolder");
        phonebook = box(tr("Phonebook"), "Phonebook");
        devices = box(tr("GSM Device Settings"), "GSMDeviceSettings");
        tasks = box(tr("SMS Task Settings"), "TaskSettings");
        // The buttons are created without a parent because their group exists only inside this
        // lambda. From here the group owns each button.
        button->setParent(group);
        auto *layout = new QVBoxLayout(group);
        for (QCheckBox *check : {sms, phonebook, devices, tasks})
            layout->addWidget(check);
        layout->addWidget(button, 0, Qt::AlignRight);
        return group;
    };
    // Both buttons must exist before the items calls below, which place them in their groups.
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
    // Only the new current item is used. A null item, for example when the tree is cleared, is
    // ignored. The root has no parent and gives node 0; a child gives its index plus one, so
    // "Notification(GUI)", child 2, gives node 3.
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        if (!item)
            return;
        QTreeWidgetItem *parent = item->parent();
        ShowOnlyPage(parent ? parent->indexOfChild(item) + 1 : 0);
    });
    // Every listed check box and radio triggers a full recompute. A radio pair emits toggled for
    // both the button turned off and the one turned on, so one click can run UpdateEnabling twice.
    // It rebuilds everything from the current checks, so the result is the same either way.
    for (QAbstractButton *button : std::initializer_list<QAbstractButton *>{
             m_enableLog, m_standAlone, m_serviceMode, m_clientOverride, m_replySameDevice, m_replyDefaultDevice,
             m_useCustomProfile, m_soundNotification, m_customFontSize})
        connect(button, &QAbstractButton::toggled, this, &TFormAppSettings::UpdateEnabling);
    connect(m_chooseLogFile, &QPushButton::clicked, this, &TFormAppSettings::ChooseLogFile);
    connect(m_viewLogFile, &QPushButton::clicked, this, &TFormAppSettings::ViewLogFile);
    connect(m_chooseSound, &QPushButton::clicked, this, &TFormAppSettings::ChooseSoundFile);
    connect(m_playSound, &QPushButton::clicked, this, &TFormAppSettings::PlaySoundFile);
    // The same job runner handles both buttons; the flag is false for a backup and true for a
    // restore.
    connect(m_backup, &QPushButton::clicked, this, [this] { RunBackupJob(false); });
    connect(m_restore, &QPushButton::clicked, this, [this] { RunBackupJob(true); });
    connect(m_save, &QPushButton::clicked, this, &TFormAppSettings::SaveClicked);
}

void TFormAppSettings::ShowOnlyPage(int node)
{
    // Indexed by tree node. Node 0, the root, and node 1, "SMS Service", both open the service
    // page; nodes 2 to 4 follow the children in order.
    static const Page pages[] = {ServicePage, ServicePage, SMSSettingsPage, NotificationPage, BackupPage};
    // A node outside the table leaves the current page unchanged.
    if (node >= 0 && node < int(std::size(pages)))
        m_pages->setCurrentIndex(pages[node]);
}

void TFormAppSettings::UpdateEnabling()
{
    // Each enabled state is derived from the current checks alone, so the order of these blocks
    // matters only where one value feeds another, as client does for override.
    const bool log = m_enableLog->isChecked();
    for (QWidget *w : std::initializer_list<QWidget *>{m_logFileLabel, m_logFile, m_chooseLogFile, m_viewLogFile})
        w->setEnabled(log);
    const bool client = m_serviceMode->isChecked();
    // The connection-string controls below are children of m_clientGroup too, so disabling the
    // group disables them whatever the override box says.
    for (QWidget *w : std::initializer_list<QWidget *>{m_clientGroup, m_clientHostLabel, m_clientHost, m_clientPortLabel,
                                                       m_clientPort, m_clientPasswordLabel, m_clientPassword,
                                                       m_clientOverride})
        w->setEnabled(client);
    // In stand-alone mode the connection-string controls stay off even when the override box is
    // checked; for example, client false and override checked gives false.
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
