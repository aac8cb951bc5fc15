/*
 * Builds and runs the contact window. SetupUi creates the edits, tabs and Save button. SetupForm
 * loads the contact for OpenContact, or fills a new id and an optional number for NewContact, and
 * only then marks the document open and ready. ShowContact and ReadContact copy between the edits
 * and a TGContact field by field. Save validates through TVPhonebookTexts, checks the number
 * against other contacts, inserts or updates through TVDBItemList_Contact, posts a phonebook event
 * to the core container and closes. An event filter on the number box warns about an invalid
 * number when the user leaves the box.
 */
#include "desktop/dialogs/contacts/contact.h"

#include "core/mailbox/gsmobjectcontainer.h"
#include "core/mailbox/serverlog.h"
#include "core/messages/contact.h"
#include "core/util.h"
#include "desktop/dialogs/contacts/phonebook_texts.h"
#include "desktop/main/coreprop.h"
#include "desktop/main/modal/message_box.h"
#include "store/dbitemlist_contact.h"

#include <QFocusEvent>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Title of every message box this window shows.
QString Caption()
{
    return TFormContact::tr("Phonebook Contact");
}

// Adds a named, empty page to the tab widget and returns it so the caller can give it a layout.
QWidget *NewSheet(const QString &name, QTabWidget *pages, const QString &title)
{
    auto *sheet = new QWidget(pages);
    sheet->setObjectName(name);
    pages->addTab(sheet, title);
    return sheet;
}

} // namespace

TFormContact::TFormContact(const Args &args) : TVDocumentForm(args)
{
    SetupUi();
}

TFormContact::~TFormContact() = default;

// Every edit box is made here, so each one is capped at MaxFieldLength characters and carries the
// given object name.
QLineEdit *TFormContact::AddEdit(const QString &name)
{
    auto *edit = new QLineEdit(this);
    edit->setObjectName(name);
    edit->setMaxLength(MaxFieldLength);
    return edit;
}

void TFormContact::SetupUi()
{
    setObjectName(QStringLiteral("FormContact"));
    setWindowTitle(tr("New Contact"));
    // A dialog with only a title bar, system menu and close button; no minimise or maximise button
    // is requested.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    resize(316, 395);

    auto *layout = new QVBoxLayout(this);
    auto *top = new QFormLayout;
    m_editContactName = AddEdit(QStringLiteral("EditContactName"));
    top->addRow(tr("Contact name :"), m_editContactName);
    m_editMobileNumber = AddEdit(QStringLiteral("EditMobileNumber"));
    top->addRow(tr("Mobile number:"), m_editMobileNumber);
    layout->addLayout(top);

    m_pageControlMain = new QTabWidget(this);
    m_pageControlMain->setObjectName(QStringLiteral("PageControlMain"));

    auto *details = new QFormLayout(NewSheet(QStringLiteral("TabSheetDetails"), m_pageControlMain, tr("Details")));
    const auto detail = [&](QLineEdit *&edit, const char *name, const QString &label) {
        edit = AddEdit(QString::fromLatin1(name));
        details->addRow(label, edit);
    };
    detail(m_editFirstName, "EditFirstName", tr("First name :"));
    detail(m_editLastName, "EditLastName", tr("Last name :"));
    detail(m_editTitle, "EditTitle", tr("Title :"));
    detail(m_editOrganization, "EditOrganization", tr("Organization :"));
    detail(m_editEmail, "EditEmail", tr("E-mail :"));
    detail(m_editStreetAddress, "EditStreetAddress", tr("Street address :"));
    detail(m_editCity, "EditCity", tr("City :"));
    detail(m_editZIPCode, "EditZIPCode", tr("ZIP code :"));
    detail(m_editCountry, "EditCountry", tr("Country :"));

    auto *additional = new QFormLayout(
        NewSheet(QStringLiteral("TabSheetAdditionalField"), m_pageControlMain, tr("Additional Field")));
    for (int i = 0; i < 5; ++i) {
        m_editField[i] = AddEdit(QStringLiteral("EditField%1").arg(i + 1));
        additional->addRow(tr("Field %1 :").arg(i + 1), m_editField[i]);
    }

    auto *idLayout = new QFormLayout(NewSheet(QStringLiteral("TabSheetContactID"), m_pageControlMain, tr("ContactID")));
    m_editGUID = AddEdit(QStringLiteral("EditGUID"));
    // The id is shown but never typed. It comes from SetupForm or a loaded contact, and in Save it
    // decides between update and insert.
    m_editGUID->setReadOnly(true);
    m_editGUID->setEnabled(false);
    idLayout->addRow(tr("Contact GUID :"), m_editGUID);
    layout->addWidget(m_pageControlMain, 1);

    m_buttonSave = new QPushButton(tr("Save"), this);
    m_buttonSave->setObjectName(QStringLiteral("ButtonSave"));
    // Keeps Save from becoming the dialog's default button, so Enter in an edit box does not save.
    m_buttonSave->setAutoDefault(false);
    layout->addWidget(m_buttonSave, 0, Qt::AlignRight);

    connect(m_buttonSave, &QPushButton::clicked, this, &TFormContact::ButtonSaveClick);
    connect(m_editContactName, &QLineEdit::textChanged, this, &TFormContact::EditContactNameChange);
    // The number box is checked through eventFilter when it loses focus, not on each keystroke.
    m_editMobileNumber->installEventFilter(this);
}

void TFormContact::SetupForm()
{
    m_pageControlMain->setCurrentIndex(0);

    if (GetMode() == FormMode::OpenContact) {
        TVDBItemList_Contact phonebook;
        // Without core properties, a default-constructed QSqlDatabase is passed, and Qt treats it
        // as invalid.
        phonebook.SetConnection(GetCoreProp() ? GetCoreProp()->Database() : QSqlDatabase());
        TGContact contact;
        contact.SetID(GetKey());
        // A missing key, or a contact that does not load, returns before SetDocumentState and
        // SetReady, so the window is neither opened nor ready.
        if (GetKey().isEmpty() || !phonebook.Load(&contact))
            return;
        ShowContact(contact);
    } else if (GetMode() == FormMode::NewContact) {
        // A new id for the contact; Save inserts rather than updates when RecordExists finds no
        // row with it.
        m_editGUID->setText(TVUtil::NewGUIDText());
        if (!GetParameters().isEmpty()) {
            // A new contact for a sender's number: a sender that is a name
            // rather than a number gets no contact.
            const QString number = GetParameters().first();
            m_editMobileNumber->setText(number);
            if (!TVUtil::IsPhoneNumber(number))
                return;
        }
    } else {
        // Any other mode leaves the window not ready.
        return;
    }
    // Reached only for a loaded contact, or for a new one whose given number, if any, is a phone
    // number.
    SetDocumentState(DocumentState::Open);
    SetReady();
}

void TFormContact::ShowContact(const TGContact &contact)
{
    // Mirrors ReadContact field for field; a field added to one must be added to the other.
    m_editContactName->setText(contact.GetContactName());
    m_editMobileNumber->setText(contact.GetMobileNumber());
    m_editFirstName->setText(contact.GetFirstName());
    m_editLastName->setText(contact.GetLastName());
    m_editTitle->setText(contact.GetTitle());
    m_editOrganization->setText(contact.GetOrganization());
    m_editEmail->setText(contact.GetEmail());
    m_editStreetAddress->setText(contact.GetStreetAddress());
    m_editCity->setText(contact.GetCity());
    m_editZIPCode->setText(contact.GetZipCode());
    m_editCountry->setText(contact.GetCountry());
    m_editField[0]->setText(contact.GetField1());
    m_editField[1]->setText(contact.GetField2());
    m_editField[2]->setText(contact.GetField3());
    m_editField[3]->setText(contact.GetField4());
    m_editField[4]->setText(contact.GetField5());
    m_editGUID->setText(contact.GetID());
}

void TFormContact::ReadContact(TGContact &contact) const
{
    contact.SetContactName(m_editContactName->text());
    contact.SetMobileNumber(m_editMobileNumber->text());
    contact.SetFirstName(m_editFirstName->text());
    contact.SetLastName(m_editLastName->text());
    contact.SetTitle(m_editTitle->text());
    contact.SetOrganization(m_editOrganization->text());
    contact.SetEmail(m_editEmail->text());
    contact.SetStreetAddress(m_editStreetAddress->text());
    contact.SetCity(m_editCity->text());
    contact.SetZipCode(m_editZIPCode->text());
    contact.SetCountry(m_editCountry->text());
    contact.SetField1(m_editField[0]->text());
    contact.SetField2(m_editField[1]->text());
    contact.SetField3(m_editField[2]->text());
    contact.SetField4(m_editField[3]->text());
    contact.SetField5(m_editField[4]->text());
    // The id comes from the read-only box, so an opened contact is written back to its own row.
    contact.SetID(m_editGUID->text());
}

void TFormContact::ButtonSaveClick()
{
    TVDBItemList_Contact phonebook;
    phonebook.SetConnection(GetCoreProp() ? GetCoreProp()->Database() : QSqlDatabase());
    TGContact contact;
    ReadContact(contact);

    // The number is free when no other contact has it; editing a contact
    // keeps its own number. A look-up that fails is reported as such, not
    // taken for a duplicate.
    bool numberFree = true;
    // An empty number is not looked up and counts as free.
    if (!contact.GetMobileNumber().isEmpty()) {
        TVItemList_Contact holders;
        TGContact probe;
        probe.SetMobileNumber(contact.GetMobileNumber());
        // LoadItems gets a probe carrying only the number. A NotFound error is the ordinary case
        // of no holder and falls through with numberFree still true.
        if (!phonebook.LoadItems(holders, true, &probe) && phonebook.GetLastError().kind != TVDBErrorKind::NotFound) {
            MessageBox::error(this, TVPhonebookTexts::ContactStoreFailed(phonebook.GetLastError()),
                              MessageBox::Button::Ok, MessageBox::Button::NoButton, Caption());
            return;
        }
        // Free only if every holder is this contact itself; e.g. holders with ids X and Y while
        // editing X gives false.
        for (int i = 0; i < holders.GetCount(); ++i)
            numberFree = numberFree && holders.GetItem(i)->GetID() == contact.GetID();
    }

    // An empty string means no objection. It is judged from the name, numberFree and the raw text
    // of the number box.
    const QString refusal =
        TVPhonebookTexts::ContactSaveError(contact.GetContactName(), numberFree, m_editMobileNumber->text());
    if (!refusal.isEmpty()) {
        MessageBox::error(this, refusal, MessageBox::Button::Ok, MessageBox::Button::NoButton, Caption());
        return;
    }

    // A failed existence check shows in GetLastError and stops the save before Insert or Update is
    // chosen.
    const bool exists = phonebook.RecordExists(contact.GetID());
    const bool saved = !phonebook.GetLastError().IsError() &&
                       (exists ? phonebook.Update(&contact) : phonebook.Insert(&contact));
    if (!saved) {
        MessageBox::error(this, TVPhonebookTexts::ContactStoreFailed(phonebook.GetLastError()), MessageBox::Button::Ok,
                          MessageBox::Button::NoButton, Caption());
        return;
    }
    // Posts a phonebook database event to the core container, when there is one, before closing.
    if (GetCoreProp() && GetCoreProp()->GetContainer())
        GetCoreProp()->GetContainer()->AddResult(std::make_unique<TVGSMServerLogEventDB>(dctPhonebook));
    // close() reaches TVDocumentForm::closeEvent, which finishes the document.
    close();
}

void TFormContact::EditMobileNumberExit()
{
    // A valid number passes silently. An invalid one only warns and leaves the focus where the
    // user moved it.
    if (TVUtil::IsPhoneNumber(m_editMobileNumber->text()))
        return;
    MessageBox::error(this, TVPhonebookTexts::InvalidMobileNumber(m_editMobileNumber->text()), MessageBox::Button::Ok,
                      MessageBox::Button::NoButton, Caption());
}

void TFormContact::EditContactNameChange(const QString &text)
{
    // The window title follows the name as typed, replacing "New Contact".
    setWindowTitle(text);
}

bool TFormContact::eventFilter(QObject *watched, QEvent *event)
{
    // Only the user moving on from the box checks it: not another window
    // taking the focus (the message box itself would), nor the window going.
    if (watched == m_editMobileNumber && event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::MouseFocusReason ||
            reason == Qt::ShortcutFocusReason)
            EditMobileNumberExit();
    }
    // The event always goes on to TForm0, so the focus change itself is never blocked.
    return TForm0::eventFilter(watched, event);
}
