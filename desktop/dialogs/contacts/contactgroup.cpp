/*
 * Builds and runs the group window: a Properties tab with the name and a member grid, a Details
 * tab with the group's contact fields, and a read-only id tab. The members live in m_members and
 * are shown through the m_memberTitles proxy. SetupForm loads a stored group, or collects picked
 * contacts for a new one. ButtonEditMemberClick lets the user change the members in a
 * source/destination picker. ButtonOKClick writes the group and its members through m_groups.
 * After a failed store it reports a name clash if another group holds the name, and otherwise the
 * database error.
 */
#include "desktop/dialogs/contacts/contactgroup.h"

#include "core/mailbox/gsmobjectcontainer.h"
#include "core/mailbox/serverlog.h"
#include "core/messages/contact.h"
#include "core/util.h"
#include "desktop/dialogs/common/column_titles.h"
#include "desktop/dialogs/contacts/group_members.h"
#include "desktop/dialogs/contacts/phonebook_texts.h"
#include "desktop/dialogs/sourcedest/formsourcedest.h"
#include "desktop/dialogs/sourcedest/sdcomponent.h"
#include "desktop/main/coreprop.h"
#include "desktop/main/modal/message_box.h"
#include "store/dbitemlist_contact.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Title of every message box this window shows.
QString Caption()
{
    return TFormContactGroup::tr("Phonebook Group");
}

// Unlike the contact window, edit boxes made here get no length limit.
QLineEdit *NamedEdit(const QString &name, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    return edit;
}

} // namespace

TFormContactGroup::TFormContactGroup(const Args &args)
    : TVDocumentForm(args), m_members(new TVGroupMemberDataSet(this)), m_memberTitles(new TVColumnTitles(this))
{
    SetupUi();
}

TFormContactGroup::~TFormContactGroup() = default;

void TFormContactGroup::SetupUi()
{
    setObjectName(QStringLiteral("FormContactGroup"));
    setWindowTitle(tr("New Group"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    resize(385, 440);

    auto *layout = new QVBoxLayout(this);
    m_pageControlMain = new QTabWidget(this);
    m_pageControlMain->setObjectName(QStringLiteral("PageControlMain"));

    auto *properties = new QWidget(m_pageControlMain);
    properties->setObjectName(QStringLiteral("TabSheetProperties"));
    auto *propertiesLayout = new QVBoxLayout(properties);
    auto *nameBox = new QGroupBox(tr("Group Name"), properties);
    auto *nameLayout = new QVBoxLayout(nameBox);
    m_editGroupName = NamedEdit(QStringLiteral("EditGroupName"), nameBox);
    nameLayout->addWidget(m_editGroupName);
    propertiesLayout->addWidget(nameBox);
    auto *memberBox = new QGroupBox(tr("Members"), properties);
    auto *memberLayout = new QVBoxLayout(memberBox);
    m_dbGridMember = new QTableView(memberBox);
    m_dbGridMember->setObjectName(QStringLiteral("DBGridMember"));
    memberLayout->addWidget(m_dbGridMember, 1);
    m_buttonEditMember = new QPushButton(tr("Edit"), memberBox);
    m_buttonEditMember->setObjectName(QStringLiteral("ButtonEditMember"));
    m_buttonEditMember->setAutoDefault(false);
    memberLayout->addWidget(m_buttonEditMember, 0, Qt::AlignRight);
    propertiesLayout->addWidget(memberBox, 1);
    m_pageControlMain->addTab(properties, tr("Properties"));

    auto *detail = new QWidget(m_pageControlMain);
    detail->setObjectName(QStringLiteral("TabSheetDetail"));
    auto *detailLayout = new QFormLayout(detail);
    m_editPhoneNumber = NamedEdit(QStringLiteral("EditPhoneNumber"), detail);
    detailLayout->addRow(tr("Phone number :"), m_editPhoneNumber);
    m_editEmail = NamedEdit(QStringLiteral("EditEmail"), detail);
    detailLayout->addRow(tr("E-mail :"), m_editEmail);
    m_editStreetAddress = NamedEdit(QStringLiteral("EditStreetAddress"), detail);
    detailLayout->addRow(tr("Street Addres :"), m_editStreetAddress);
    m_editCity = NamedEdit(QStringLiteral("EditCity"), detail);
    detailLayout->addRow(tr("City :"), m_editCity);
    m_editZIPCode = NamedEdit(QStringLiteral("EditZIPCode"), detail);
    detailLayout->addRow(tr("ZIP code :"), m_editZIPCode);
    m_editCountry = NamedEdit(QStringLiteral("EditCountry"), detail);
    detailLayout->addRow(tr("Country :"), m_editCountry);
    m_pageControlMain->addTab(detail, tr("Details"));

    auto *idSheet = new QWidget(m_pageControlMain);
    idSheet->setObjectName(QStringLiteral("TabSheetGroupID"));
    auto *idSheetLayout = new QVBoxLayout(idSheet);
    auto *idBox = new QGroupBox(tr("Group ID"), idSheet);
    auto *idLayout = new QVBoxLayout(idBox);
    m_editGroupID = NamedEdit(QStringLiteral("EditGroupID"), idBox);
    m_editGroupID->setReadOnly(true);
    m_editGroupID->setEnabled(false);
    idLayout->addWidget(m_editGroupID);
    idSheetLayout->addWidget(idBox);
    idSheetLayout->addStretch(1);
    m_pageControlMain->addTab(idSheet, tr("Group ID"));
    layout->addWidget(m_pageControlMain, 1);

    m_buttonOK = new QPushButton(tr("Save"), this);
    m_buttonOK->setObjectName(QStringLiteral("ButtonOK"));
    m_buttonOK->setAutoDefault(false);
    layout->addWidget(m_buttonOK, 0, Qt::AlignRight);

    // The grid reads the members through the titles proxy; its columns stay unsized until
    // SetupMemberGrid runs from SetupForm.
    m_memberTitles->setSourceModel(m_members->GetDataSet());
    m_dbGridMember->setModel(m_memberTitles);
    m_dbGridMember->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_dbGridMember->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_dbGridMember->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_dbGridMember->verticalHeader()->hide();

    connect(m_buttonOK, &QPushButton::clicked, this, &TFormContactGroup::ButtonOKClick);
    connect(m_buttonEditMember, &QPushButton::clicked, this, &TFormContactGroup::ButtonEditMemberClick);
    connect(m_editGroupName, &QLineEdit::textChanged, this, &TFormContactGroup::EditGroupNameChange);
}

void TFormContactGroup::SetupMemberGrid(QTableView &grid)
{
    // Only the name and number fields of the member data set show; ApplyTo hides every other
    // column.
    m_memberTitles->SetColumns({{QStringLiteral("CONTACTNAME"), tr("Name"), 160},
                                {QStringLiteral("MOBILENUMBER"), tr("Mobile Number"), 160}});
    m_memberTitles->ApplyTo(grid);
}

QSqlDatabase TFormContactGroup::Database() const
{
    // Without core properties this is a default QSqlDatabase, which isValid reports as invalid.
    return GetCoreProp() ? GetCoreProp()->Database() : QSqlDatabase();
}

void TFormContactGroup::SetupForm()
{
    m_pageControlMain->setCurrentIndex(0);
    // The columns are set before any early return, so even a window that fails to load shows the
    // proper titles.
    SetupMemberGrid(*m_dbGridMember);

    const QSqlDatabase db = Database();
    // With no database the form returns before any document state is set, and it is not ready.
    if (!db.isValid())
        return;
    m_groups.SetConnection(db);

    if (GetMode() == FormMode::OpenContactGroup) {
        TGContactGroup group;
        group.SetID(GetKey());
        // A group that does not load leaves the window not ready, so it is marked Finished below.
        if (!GetKey().isEmpty() && m_groups.Load(&group)) {
            ShowGroup(group);
            SetReady();
        }
    } else if (GetMode() == FormMode::NewContactGroup) {
        // First members picked in the contact grid; a contact that does not
        // load, has no name or number, or is given twice is left out.
        TVDBItemList_Contact phonebook;
        phonebook.SetConnection(db);
        for (const QString &id : GetParameters()) {
            TGContact contact;
            contact.SetID(id);
            if (phonebook.Load(&contact))
                m_members->AddUniqueItem(contact);
        }
        // A new id; Save inserts when RecordExists finds no row with it.
        m_editGroupID->setText(TVUtil::NewGUIDText());
        SetReady();
    }
    // Ready means open. Any other outcome finishes the document so the main window can free it.
    SetDocumentState(IsReady() ? DocumentState::Open : DocumentState::Finished);
}

void TFormContactGroup::ShowGroup(const TGContactGroup &group)
{
    // The group's own name, address and phone are held in a contact record of its own.
    const TGContact &g = group.GetGroupContact();
    m_editGroupName->setText(g.GetContactName());
    m_editGroupID->setText(group.GetID());
    m_editCity->setText(g.GetCity());
    m_editCountry->setText(g.GetCountry());
    m_editEmail->setText(g.GetEmail());
    m_editPhoneNumber->setText(g.GetMobileNumber());
    m_editStreetAddress->setText(g.GetStreetAddress());
    m_editZIPCode->setText(g.GetZipCode());
    // Null entries in the stored member list are skipped.
    const TVItemList_Contact &members = group.GetMembers();
    for (int i = 0; i < members.GetCount(); ++i) {
        if (const TGContact *member = members.GetItem(i))
            m_members->AddStoredMember(*member);
    }
    // Selects the first member so the grid has a current row.
    if (m_memberTitles->rowCount() > 0)
        m_dbGridMember->setCurrentIndex(m_memberTitles->index(0, 0));
}

void TFormContactGroup::ReadGroup(TGContactGroup &group) const
{
    TGContact &g = group.GetGroupContact();
    g.SetContactName(m_editGroupName->text());
    group.SetID(m_editGroupID->text());
    g.SetCity(m_editCity->text());
    g.SetCountry(m_editCountry->text());
    g.SetEmail(m_editEmail->text());
    g.SetMobileNumber(m_editPhoneNumber->text());
    g.SetStreetAddress(m_editStreetAddress->text());
    g.SetZipCode(m_editZIPCode->text());
    m_members->SaveToList(group.GetMembers());
}

void TFormContactGroup::ButtonOKClick()
{
    // Every member row is saved, also those a search in the picker hid.
    m_members->GetDataSet()->SetFiltered(false);
    TGContactGroup group;
    ReadGroup(group);

    // Set again because SetupForm may have returned before giving m_groups a connection.
    m_groups.SetConnection(Database());
    const bool exists = m_groups.RecordExists(group.GetID());
    // The adapter stores the row and rewrites the members as one unit.
    const bool saved =
        !m_groups.GetLastError().IsError() && (exists ? m_groups.Update(&group) : m_groups.Insert(&group));
    if (saved) {
        if (GetCoreProp() && GetCoreProp()->GetContainer())
            GetCoreProp()->GetContainer()->AddResult(std::make_unique<TVGSMServerLogEventDB>(dctContactGroups));
        close();
        return;
    }

    // Copied before FindByName, which runs on the same adapter and could replace the last error.
    const TVDBError failure = m_groups.GetLastError();
    const QString &name = group.GetGroupContact().GetContactName();
    bool usedByAnother = false;
    if (!name.isEmpty()) {
        TGContactGroup holder;
        holder.GetGroupContact().SetContactName(name);
        // A name clash counts only when the holder is a different group; the group's own stored
        // row does not.
        usedByAnother = m_groups.FindByName(&holder) && holder.GetID() != group.GetID();
    }
    // An empty text means the name gave no reason, so the stored database error is shown instead.
    QString text = TVPhonebookTexts::GroupSaveError(name, usedByAnother);
    if (text.isEmpty())
        text = TVPhonebookTexts::GroupStoreFailed(failure);
    MessageBox::error(this, text, MessageBox::Button::Ok, MessageBox::Button::NoButton, Caption());
}

void TFormContactGroup::ButtonEditMemberClick()
{
    const QSqlDatabase db = Database();
    // Without a database the picker does not open at all.
    if (!db.isValid())
        return;
    m_phonebook.SetConnection(db);
    // A phonebook that does not open leaves an empty source: the members
    // can still be removed.
    m_phonebook.OpenBrowse();
    TVBrowseModel *contacts = m_phonebook.GetDataSet();
    // "Add all" takes every contact, not only those read so far.
    contacts->FetchAll();

    const TVGridColumns columns{{QStringLiteral("CONTACTNAME"), tr("Name"), 130},
                                {QStringLiteral("MOBILENUMBER"), tr("Mobile Number"), 130}};
    // Both picker sides get the same two columns and search on name and number, so a contact looks
    // the same on either side.
    const auto describe = [&columns](TVSDComponent &side, const QString &caption) {
        side.SetCaption(caption);
        for (const TVGridColumn &column : columns)
            side.AddColumn(column);
        side.AddSearchField(QStringLiteral("CONTACTNAME"));
        side.AddSearchField(QStringLiteral("MOBILENUMBER"));
    };

    TFormSourceDest picker(this);
    picker.setWindowTitle(tr("Group Members"));
    // The picker takes ownership of the source component; the destination lives on this stack
    // frame and is passed by pointer.
    auto source = std::make_unique<TVSDComponent>();
    describe(*source, tr("Contact"));
    source->SetDataSet(contacts);
    picker.AddSource(std::move(source));
    TVSDComponent_Destination destination;
    describe(destination, tr("Members"));
    destination.SetOfflineDataSet(m_members);
    picker.SetDestination(&destination);
    // The picker's outcome is not read; the grid below shows m_members as the picker left them.
    picker.ShowPicker();

    // A search in the picker does not hide members here.
    m_members->GetDataSet()->SetFiltered(false);
    // Selects the first member again, since the picker may have changed the rows.
    if (m_memberTitles->rowCount() > 0)
        m_dbGridMember->setCurrentIndex(m_memberTitles->index(0, 0));
}

void TFormContactGroup::EditGroupNameChange(const QString &text)
{
    // The title reads "Group - " followed by the name as typed.
    setWindowTitle(tr("Group - ") + text);
}
