/*
 * Sets up the contact and group pages: a New button on each page's tool bar, a pop-up menu on each
 * grid, double clicks, the search boxes, and their handlers. Opening or creating goes to the
 * window's OpenDocumentWindow, either with the first selected row's id as key or with a list of
 * selected values. Deletes ask for confirmation, change the records through TVRecordChanges on the
 * database view and then bring the list up to date. Refresh marks the heartbeat's Contacts and
 * Groups stopwatches instead of reading again here; the menus set their enabling when about to
 * show.
 */
#include "desktop/main/commands/phonebook_commands.h"

#include "desktop/data/form/formutil.h"
#include "desktop/data/views/search_sms_param.h"
#include "desktop/main/commands/named_action.h"
#include "desktop/main/commands/record_changes.h"
#include "desktop/main/commands/sms_command_rules.h"
#include "desktop/main/dialog_registry.h"
#include "desktop/main/explorer/explorer.h"
#include "desktop/main/heartbeat/heartbeat.h"
#include "desktop/main/mainwindow.h"
#include "desktop/main/modal/message_box.h"
#include "desktop/main/views/data_grid.h"
#include "desktop/main/views/main_pages.h"
#include "desktop/main/views/window_views.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QToolBar>

namespace {

// Selected ids deleted in one command at most.
constexpr int kMaxDeleteRows = 9999;
// Selected rows handed to a new outbox message at most.
constexpr int kMaxMessageRows = 1000000;
constexpr int kMaxGroupMembers = 99999;
// Numbers taken into one contact history search; the message grid's history takes up to 100.
constexpr int kMaxHistoryNumbers = 10;

// Columns the contact search box matches; the list is a function-local static built on the first
// call.
const QStringList &ContactSearchFields()
{
    static const QStringList fields = {QStringLiteral("CONTACTNAME"), QStringLiteral("MOBILENUMBER"),
                                       QStringLiteral("LASTNAME"), QStringLiteral("FIRSTNAME")};
    return fields;
}

} // namespace

TVPhonebookCommands::TVPhonebookCommands(TForm1 &window, TVExplorer &explorer, TVDialogGate &gate, QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_explorer(explorer)
    , m_contactMenu(new QMenu(&window))
    , m_groupMenu(new QMenu(&window))
{
    // Each page supplies its tool bar, grid and search box; the grids are captured by reference in
    // the lambdas below.
    TVGridPage &contacts = explorer.GetContactPage();
    TVGridPage &groups = explorer.GetGroupPage();
    TVDataGrid &contactGrid = *contacts.GetGrid();
    TVDataGrid &groupGrid = *groups.GetGrid();

    QAction *newContact = contacts.GetToolBar()->addAction(tr("New Contact"));
    newContact->setObjectName(QStringLiteral("actionContactNew"));
    // The tool button gets an object name of its own besides the action's, so it can be found as a
    // widget too.
    contacts.GetToolBar()->widgetForAction(newContact)->setObjectName(QStringLiteral("ToolButtonContactNew"));
    QAction *newGroup = groups.GetToolBar()->addAction(tr("New Group"));
    newGroup->setObjectName(QStringLiteral("actionNewContactGroup"));
    groups.GetToolBar()->widgetForAction(newGroup)->setObjectName(QStringLiteral("ToolButtonNewContactGroup"));

    m_contactMenu->setObjectName(QStringLiteral("PopupMenuContact"));
    m_contactOpen = AddNamedAction(m_contactMenu, QStringLiteral("actionContactOpen"), tr("Open..."));
    m_contactCreateSms = AddNamedAction(m_contactMenu, QStringLiteral("actionContactCreateSMS"), tr("Create New Outbox SMS"));
    m_contactNew = AddNamedAction(m_contactMenu, QStringLiteral("actionContactCreateNewContact"), tr("Create New Contact"));
    m_contactNewGroup = AddNamedAction(m_contactMenu, QStringLiteral("actionContactCreateNewGroup"), tr("Create New Group"));
    m_contactDelete = AddNamedAction(m_contactMenu, QStringLiteral("actionContactDelete"), tr("Delete"));
    m_contactHistory = AddNamedAction(m_contactMenu, QStringLiteral("actionContactSMSHistory"), tr("SMS History"));
    m_contactSelectAll = AddNamedAction(m_contactMenu, QStringLiteral("actionContactSelectAll"), tr("Select All"));
    QAction *contactRefresh = AddNamedAction(m_contactMenu, QStringLiteral("actionContactRefresh"), tr("Refresh"));

    m_groupMenu->setObjectName(QStringLiteral("PopupMenuContactGroup"));
    m_groupOpen = AddNamedAction(m_groupMenu, QStringLiteral("actionGroupOpen"), tr("Open..."));
    m_groupCreateSms = AddNamedAction(m_groupMenu, QStringLiteral("actionGroupCreateSMS"), tr("Create New Outbox SMS"));
    m_groupNew = AddNamedAction(m_groupMenu, QStringLiteral("actionGroupNew"), tr("Create New Group"));
    m_groupDelete = AddNamedAction(m_groupMenu, QStringLiteral("actionGroupDelete"), tr("Delete"));
    m_groupSelectAll = AddNamedAction(m_groupMenu, QStringLiteral("actionGroupSelectAll"), tr("Select All"));
    QAction *groupRefresh = AddNamedAction(m_groupMenu, QStringLiteral("actionGroupRefresh"), tr("Refresh"));

    // Each creating or opening action is gated on its dialog; the group's Create SMS needs
    // NewSmsToRecipients rather than NewSms.
    gate.Require(newContact, FormMode::NewContact);
    gate.Require(m_contactNew, FormMode::NewContact);
    gate.Require(m_contactOpen, FormMode::OpenContact);
    gate.Require(m_contactCreateSms, FormMode::NewSms);
    gate.Require(m_contactNewGroup, FormMode::NewContactGroup);
    gate.Require(newGroup, FormMode::NewContactGroup);
    gate.Require(m_groupNew, FormMode::NewContactGroup);
    gate.Require(m_groupOpen, FormMode::OpenContactGroup);
    gate.Require(m_groupCreateSms, FormMode::NewSmsToRecipients);

    connect(newContact, &QAction::triggered, this, [this] { OpenContactFromGrid(FormMode::NewContact); });
    connect(m_contactNew, &QAction::triggered, this, [this] { OpenContactFromGrid(FormMode::NewContact); });
    connect(m_contactOpen, &QAction::triggered, this, [this] { OpenContactFromGrid(FormMode::OpenContact); });
    // A double click on a contact opens it as the Open command does.
    connect(&contactGrid, &TVDataGrid::RowActivated, this, [this] { OpenContactFromGrid(FormMode::OpenContact); });
    connect(m_contactCreateSms, &QAction::triggered, this, [this, &contactGrid] {
        // Create SMS from contacts hands over the selected mobile numbers as the new message's
        // list.
        OpenWithSelection(FormMode::NewSms, contactGrid, QStringLiteral("MOBILENUMBER"), kMaxMessageRows);
    });
    connect(m_contactNewGroup, &QAction::triggered, this, [this, &contactGrid] {
        // A new group from contacts starts with the selected contact ids as its members, up to
        // kMaxGroupMembers.
        OpenWithSelection(FormMode::NewContactGroup, contactGrid, QStringLiteral("CONTACTID"), kMaxGroupMembers);
    });
    connect(m_contactDelete, &QAction::triggered, this, &TVPhonebookCommands::DeleteSelectedContacts);
    connect(m_contactHistory, &QAction::triggered, this, &TVPhonebookCommands::ViewContactHistory);
    connect(m_contactSelectAll, &QAction::triggered, &contactGrid, &TVDataGrid::SelectAllRows);
    connect(contactRefresh, &QAction::triggered, this, [this] {
        // Contact refresh marks both the Contacts and the Groups stopwatch; group refresh marks
        // only Groups.
        m_window.GetHeartbeat().GetStopwatches().Get(RefreshStopwatch::Contacts).Mark();
        m_window.GetHeartbeat().GetStopwatches().Get(RefreshStopwatch::Groups).Mark();
    });

    connect(newGroup, &QAction::triggered, this, [this] { OpenGroupFromGrid(FormMode::NewContactGroup); });
    connect(m_groupNew, &QAction::triggered, this, [this] { OpenGroupFromGrid(FormMode::NewContactGroup); });
    connect(m_groupOpen, &QAction::triggered, this, [this] { OpenGroupFromGrid(FormMode::OpenContactGroup); });
    connect(&groupGrid, &TVDataGrid::RowActivated, this, [this] { OpenGroupFromGrid(FormMode::OpenContactGroup); });
    connect(m_groupCreateSms, &QAction::triggered, this, [this, &groupGrid] {
        // A message to groups carries the selected group ids, not mobile numbers.
        OpenWithSelection(FormMode::NewSmsToRecipients, groupGrid, QStringLiteral("CONTACTGROUPID"), kMaxMessageRows);
    });
    connect(m_groupDelete, &QAction::triggered, this, &TVPhonebookCommands::DeleteSelectedGroups);
    connect(m_groupSelectAll, &QAction::triggered, &groupGrid, &TVDataGrid::SelectAllRows);
    connect(groupRefresh, &QAction::triggered, this,
            [this] { m_window.GetHeartbeat().GetStopwatches().Get(RefreshStopwatch::Groups).Mark(); });

    connect(m_contactMenu, &QMenu::aboutToShow, this, &TVPhonebookCommands::UpdateContactMenu);
    connect(m_groupMenu, &QMenu::aboutToShow, this, &TVPhonebookCommands::UpdateGroupMenu);
    connect(&contactGrid, &TVDataGrid::MenuRequested, m_contactMenu,
            [this](const QPoint &at) { m_contactMenu->popup(at); });
    connect(&groupGrid, &TVDataGrid::MenuRequested, m_groupMenu, [this](const QPoint &at) { m_groupMenu->popup(at); });

    // The search boxes filter the rows already listed, as typed.
    connect(contacts.GetSearchBox(), &QLineEdit::textChanged, this, [&contactGrid](const QString &text) {
        // Each change of text sets a new row filter on the grid model across the four contact
        // columns; the group box matches only CONTACTNAME.
        contactGrid.GetGridModel().SetRowFilter(TVFormUtil::LikeFilter(text, ContactSearchFields()));
    });
    connect(groups.GetSearchBox(), &QLineEdit::textChanged, this, [&groupGrid](const QString &text) {
        groupGrid.GetGridModel().SetRowFilter(TVFormUtil::LikeFilter(text, {QStringLiteral("CONTACTNAME")}));
    });
}

void TVPhonebookCommands::OpenWithSelection(FormMode mode, TVDataGrid &grid, const QString &field, int max)
{
    // The key is empty; the selection travels only as the list.
    m_window.OpenDocumentWindow(mode, &m_window, grid.SelectedValues(field, max), QString());
}

void TVPhonebookCommands::OpenContactFromGrid(FormMode mode)
{
    QString key;
    // Only Open needs a row: the first selected CONTACTID becomes the key, and with none selected
    // nothing opens; NewContact opens with an empty key.
    if (mode == FormMode::OpenContact) {
        const QStringList ids = m_explorer.GetContactPage().GetGrid()->SelectedValues(QStringLiteral("CONTACTID"), 1);
        if (ids.isEmpty())
            return;
        key = ids.first();
    }
    m_window.OpenDocumentWindow(mode, &m_window, {}, key);
}

void TVPhonebookCommands::OpenGroupFromGrid(FormMode mode)
{
    QString key;
    // Only Open needs a row: the first selected CONTACTGROUPID becomes the key, and with none
    // selected nothing opens.
    if (mode == FormMode::OpenContactGroup) {
        const QStringList ids =
            m_explorer.GetGroupPage().GetGrid()->SelectedValues(QStringLiteral("CONTACTGROUPID"), 1);
        if (ids.isEmpty())
            return;
        key = ids.first();
    }
    m_window.OpenDocumentWindow(mode, &m_window, {}, key);
}

bool TVPhonebookCommands::DeleteSelectedContacts()
{
    TVDataGrid &grid = *m_explorer.GetContactPage().GetGrid();
    const QStringList ids = grid.SelectedValues(QStringLiteral("CONTACTID"), kMaxDeleteRows);
    // The selection is cleared before the question, as in the message commands, so it is gone even
    // on No.
    grid.ClearSelection();
    if (ids.isEmpty())
        return false;
    // The question is worded for the number of selected contacts.
    const TVSmsCommandRules::Question question = TVSmsCommandRules::DeleteContacts(static_cast<int>(ids.size()));
    if (MessageBox::warning(&m_window, question.text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No,
                            question.caption) != QMessageBox::Yes)
        return false;
    TVWindowViews &views = m_explorer.GetViews();
    const TVChangeResult result = TVRecordChanges::DeleteContacts(views.Database(), ids);
    // Contacts are read again at once, whether the delete succeeded or not; groups instead wait
    // for the heartbeat.
    TVWindowViews::Requery(views.Contacts());
    if (!result.ok) {
        MessageBox::error(&m_window, tr("The selected contacts could not be deleted.") + u'\n' + result.error.text,
                          QMessageBox::Ok, QMessageBox::Ok, question.caption);
        return false;
    }
    return true;
}

bool TVPhonebookCommands::DeleteSelectedGroups()
{
    TVDataGrid &grid = *m_explorer.GetGroupPage().GetGrid();
    const QStringList ids = grid.SelectedValues(QStringLiteral("CONTACTGROUPID"), kMaxDeleteRows);
    grid.ClearSelection();
    if (ids.isEmpty())
        return false;
    const TVSmsCommandRules::Question question = TVSmsCommandRules::DeleteGroups(static_cast<int>(ids.size()));
    // deleted stays false when the answer is No or the delete fails.
    bool deleted = false;
    if (MessageBox::warning(&m_window, question.text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No,
                            question.caption) == QMessageBox::Yes) {
        // Only a Yes reaches the delete; a failure is told and leaves deleted false.
        const TVChangeResult result = TVRecordChanges::DeleteGroups(m_explorer.GetViews().Database(), ids);
        deleted = result.ok;
        if (!result.ok)
            MessageBox::error(&m_window, tr("The selected groups could not be deleted.") + u'\n' + result.error.text,
                              QMessageBox::Ok, QMessageBox::Ok, question.caption);
    }
    // The group list is read again at the next tick, whatever the answer.
    m_window.GetHeartbeat().GetStopwatches().Get(RefreshStopwatch::Groups).Mark();
    return deleted;
}

void TVPhonebookCommands::ViewContactHistory()
{
    const QStringList numbers =
        m_explorer.GetContactPage().GetGrid()->SelectedValues(QStringLiteral("MOBILENUMBER"), kMaxHistoryNumbers);
    TVSearchSMSParam param;
    // Contact history spans inbox, outbox and archive, where the message grid's history covers
    // only the inbox.
    param.SetFolderMask(TVFolderCodes::MaskOf({fcInbox, fcOutbox, fcArchive}));
    param.SetMobileNumber(numbers.join(u','));
    m_window.RunSmsSearch(param, true);
}

void TVPhonebookCommands::UpdateContactMenu()
{
    TVDataGrid &grid = *m_explorer.GetContactPage().GetGrid();
    // While the contacts view has no open browse the menu keeps its previous enabling.
    if (!m_explorer.GetViews().Contacts().IsBrowseOpen())
        return;
    if (grid.RowCount() == 0)
        grid.ClearSelection();
    const bool selected = grid.HasSelection();
    for (QAction *action : {m_contactOpen, m_contactCreateSms, m_contactDelete, m_contactNewGroup, m_contactHistory})
        action->setEnabled(selected);
    // New Contact follows the database connection, not the selection.
    m_contactNew->setEnabled(m_explorer.GetViews().IsConnected());
    m_contactSelectAll->setEnabled(grid.RowCount() > 0);
}

void TVPhonebookCommands::UpdateGroupMenu()
{
    TVDataGrid &grid = *m_explorer.GetGroupPage().GetGrid();
    // While the groups view has no open browse the menu keeps its previous enabling.
    if (!m_explorer.GetViews().Groups().IsBrowseOpen())
        return;
    if (grid.RowCount() == 0)
        grid.ClearSelection();
    const bool selected = grid.HasSelection();
    for (QAction *action : {m_groupOpen, m_groupCreateSms, m_groupDelete})
        action->setEnabled(selected);
    // New Group follows the database connection, not the selection.
    m_groupNew->setEnabled(m_explorer.GetViews().IsConnected());
    m_groupSelectAll->setEnabled(grid.RowCount() > 0);
}
