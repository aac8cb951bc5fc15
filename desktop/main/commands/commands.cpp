/*
 * Builds the main window's File and Help menus, the outbox import entries under the explorer's
 * exchange menu, and the contact page's import drop-down. It then hands the message, phonebook,
 * task and export commands to their own objects, which share the window, explorer and gate. Each
 * action that opens a dialog is registered with the gate under its form mode. Import commands
 * first require a configured device, then ask for a file where one is needed. Finally they open
 * the import dialog through the dialog registry.
 */
#include "desktop/main/commands/commands.h"

#include "desktop/main/commands/export_commands.h"
#include "desktop/main/commands/message_commands.h"
#include "desktop/main/commands/named_action.h"
#include "desktop/main/commands/phonebook_commands.h"
#include "desktop/main/commands/task_commands.h"
#include "desktop/main/dialog_registry.h"
#include "desktop/main/explorer/explorer.h"
#include "desktop/main/mainwindow.h"
#include "desktop/main/modal/file_dialog.h"
#include "desktop/main/modal/message_box.h"
#include "desktop/main/views/main_pages.h"
#include "desktop/main/views/window_views.h"
#include "desktop/main/window_interfaces.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>

TVMainCommands::TVMainCommands(TForm1 &window)
    : QObject(&window)
    , m_window(window)
    , m_explorer(window.GetExplorer())
    , m_gate(new TVDialogGate(window.GetDialogRegistry(), this))
{
    QMenu *file = window.menuBar()->addMenu(tr("&File"));
    file->setObjectName(QStringLiteral("menuFile"));

    m_appSettings = file->addAction(tr("Settings"));
    m_appSettings->setObjectName(QStringLiteral("actionAppSettings"));
    connect(m_appSettings, &QAction::triggered, this, &TVMainCommands::OpenAppSettings);
    m_gate->Require(m_appSettings, FormMode::AppSettings);

    file->addSeparator();
    QAction *exit = file->addAction(tr("Exit"));
    exit->setObjectName(QStringLiteral("actionExit"));
    // Exit closes the main window just as its close button would.
    connect(exit, &QAction::triggered, &window, &QWidget::close);

    QMenu *help = window.menuBar()->addMenu(tr("&Help"));
    help->setObjectName(QStringLiteral("menuHelp"));
    QAction *about = help->addAction(tr("About"));
    about->setObjectName(QStringLiteral("actionAboutQuelvo"));
    m_gate->Require(about, DesktopWindow::About);
    connect(about, &QAction::triggered, this, &TVMainCommands::ShowAbout);

    // Imports of outbox messages hang under the message tool bar's import
    // button; the contact import has a drop-down of its own on the contact
    // page.
    QMenu *exchange = m_explorer.GetExchangeMenu();
    QAction *smsFromFile = AddNamedAction(exchange, QStringLiteral("actionImportSmsFromFile"),
                                     tr("From MS Excel (*.xls, *.xlsx) ..."));
    QAction *smsFromDatabase = AddNamedAction(exchange, QStringLiteral("actionImportSmsFromDatabase"), tr("From Database..."));
    m_gate->Require(smsFromFile, FormMode::ImportSmsFromFile);
    m_gate->Require(smsFromDatabase, FormMode::ImportSmsFromDatabase);
    connect(smsFromFile, &QAction::triggered, this, &TVMainCommands::ImportSmsFromFile);
    connect(smsFromDatabase, &QAction::triggered, this, &TVMainCommands::ImportSmsFromDatabase);

    // Each sub-command object takes the window, explorer and gate built above, so the gate must
    // exist before them.
    m_messages = std::make_unique<TVMessageCommands>(window, m_explorer, *m_gate, this);
    m_phonebook = std::make_unique<TVPhonebookCommands>(window, m_explorer, *m_gate, this);
    m_tasks = std::make_unique<TVTaskCommands>(window, m_explorer, *m_gate, this);
    m_export = std::make_unique<TVExportCommands>(window, m_explorer, *m_gate, this);

    QToolBar *contactBar = m_explorer.GetContactPage().GetToolBar();
    auto *importContacts = new QMenu(contactBar);
    importContacts->setObjectName(QStringLiteral("PopupMenuImportContact"));
    QAction *contactsFromFile = AddNamedAction(importContacts, QStringLiteral("actionImportContactsFromFile"),
                                          tr("From MS Excel (*.xls, *.xlsx) ..."));
    m_gate->Require(contactsFromFile, FormMode::ImportContactsFromFile);
    connect(contactsFromFile, &QAction::triggered, this, &TVMainCommands::ImportContactsFromFile);
    QAction *importButton = contactBar->addAction(tr("Import Contact"));
    importButton->setObjectName(QStringLiteral("actionImportContact"));
    importButton->setMenu(importContacts);
    // The tool button only exists once the action is on the tool bar. InstantPopup opens the menu
    // on any click, and the action itself has no triggered handler.
    if (auto *button = qobject_cast<QToolButton *>(contactBar->widgetForAction(importButton))) {
        button->setObjectName(QStringLiteral("ToolButtonImportContact"));
        button->setPopupMode(QToolButton::InstantPopup);
    }
}

TVMainCommands::~TVMainCommands() = default;

void TVMainCommands::OpenAppSettings()
{
    std::unique_ptr<TForm0> dialog = m_window.GetDialogRegistry().CreateForm(
        FormMode::AppSettings, &m_window, QStringList(), QString(), &m_window.GetCoreProp());
    // When the registry gives no dialog, nothing opens.
    if (dialog)
        ExecWhenReady(*dialog);
}

void TVMainCommands::ShowAbout()
{
    // One about window for the life of the main window.
    if (!m_about)
        m_about = m_window.GetDialogRegistry().CreateWindow(DesktopWindow::About, &m_window, &m_window.GetCoreProp());
    // The registry returns a generic window; only an about window gets ShowAbout with the current
    // settings.
    if (auto *about = dynamic_cast<TVAboutWindow *>(m_about.get()))
        about->ShowAbout(m_window.GetSettings());
}

bool TVMainCommands::HasConfiguredDevices()
{
    return m_explorer.GetViews().HasDevices();
}

bool TVMainCommands::CheckDevicesConfigured(const QString &caption)
{
    if (HasConfiguredDevices())
        return true;
    // After the error, the window switches to the devices and tasks view, where the devices can be
    // set.
    MessageBox::error(&m_window, tr("GSM Devices is not set. Please set the GSM Devices"), QMessageBox::Ok,
                      QMessageBox::Ok, caption);
    m_window.ShowView(ExplorerView::DevicesAndTasks);
    return false;
}

void TVMainCommands::RunImport(FormMode mode, const QString &key)
{
    std::unique_ptr<TForm0> dialog =
        m_window.GetDialogRegistry().CreateForm(mode, &m_window, QStringList(), key, &m_window.GetCoreProp());
    if (dialog)
        ExecWhenReady(*dialog);
}

void TVMainCommands::ImportFromFile(const QString &caption, const QString &filter, FormMode mode)
{
    if (!CheckDevicesConfigured(caption))
        return;
    const QString file = FileDialog::getOpenFileName(&m_window, filter);
    // The main window is raised and activated again after the file dialog returns, even when no
    // file was chosen. An empty file name opens no import.
    m_window.raise();
    m_window.activateWindow();
    if (!file.isEmpty())
        RunImport(mode, file);
}

namespace {
// Both imports read either workbook format.
const QString kWorkbookFilter = QStringLiteral("XLS/XLSX Files|*.xls;*.xlsx");
} // namespace

void TVMainCommands::ImportSmsFromFile()
{
    // Both file imports use one filter and differ only in caption and form mode.
    ImportFromFile(tr("Import SMS Outbox"), kWorkbookFilter, FormMode::ImportSmsFromFile);
}

void TVMainCommands::ImportSmsFromDatabase()
{
    // The database import needs no file, only configured devices.
    if (CheckDevicesConfigured(tr("Import SMS Outbox")))
        RunImport(FormMode::ImportSmsFromDatabase, QString());
}

void TVMainCommands::ImportContactsFromFile()
{
    ImportFromFile(tr("Import Phonebook Contact"), kWorkbookFilter, FormMode::ImportContactsFromFile);
}
