// The recipient list of the message window: adding from the source pages
// (contacts, groups, a typed number, imported numbers), removing, and the
// search boxes of the source pages.

#include "core/messages/contact.h"
#include "core/messages/outbox_recipient.h"
#include "core/util.h"
#include "desktop/data/form/formutil.h"
#include "desktop/data/grid/memorytable.h"
#include "desktop/data/grid/offlinedataset_phonenumber.h"
#include "desktop/data/grid/offlinedataset_recipient.h"
#include "desktop/dialogs/messages/formsms.h"
#include "desktop/dialogs/messages/grid_columns_view.h"
#include "desktop/data/importexport/mobile_number_import.h"
#include "desktop/data/mobile_number.h"
#include "desktop/dialogs/messages/message_choices.h"
#include "desktop/dialogs/progress/formprogress.h"
#include "desktop/main/modal/file_dialog.h"
#include "desktop/main/modal/message_box.h"

#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>

namespace {

// Gives an empty list when the grid has no selection model, for example before a model is set, so
// callers then add or delete nothing.
QList<int> SelectedRows(const QTableView &grid)
{
    return grid.selectionModel() ? TVFormUtil::SelectedRows(*grid.selectionModel()) : QList<int>();
}

} // namespace

// The error uses the window title as its caption. An empty result tells every caller to stop
// before touching any list.
std::optional<int> TFormSMS::RecipientCopies()
{
    const std::optional<int> copies = ParseRecipientCopies(m_ui.EditRecipientCopy->text());
    if (!copies)
        MessageBox::error(this, tr("Copy must be a whole number from 1 to 9999."), MessageBox::Button::Ok,
                          MessageBox::Button::NoButton, windowTitle());
    return copies;
}

// FromTyped turns the typed text into a number, or gives none. On failure the error quotes the raw
// typed text and nothing is added.
void TFormSMS::AddNumberRecipient(int copies)
{
    const std::optional<QString> number = TVMobileNumber::FromTyped(m_ui.EditMobileNumberAdd->text());
    if (!number) {
        MessageBox::error(this, InvalidMobileNumberText(m_ui.EditMobileNumberAdd->text()), MessageBox::Button::Ok,
                          MessageBox::Button::NoButton, windowTitle());
        return;
    }
    AddNumber(*number, copies);
}

void TFormSMS::AddNumber(const QString &number, int copies)
{
    TGOutboxRecipient recipient;
    recipient.SetRecipientType(rtMobileNumber);
    recipient.SetRecipient(number);
    recipient.SetCopy(copies);
    // Refused when the number is no phone number or is listed already.
    m_recipients->AddUniqueItem(recipient);
}

// The copy count is checked once, before the page is looked at, so an invalid count cancels the
// add on every source page, the Number page included.
void TFormSMS::AddSelectedRecipients()
{
    const std::optional<int> copies = RecipientCopies();
    if (!copies)
        return;
    QWidget *page = m_ui.PageControlContactSource->currentWidget();
    if (page == m_ui.TabSheetContact) {
        m_recipients->AddFromGridSelection(*m_contactSource->Model(), SelectedRows(*m_ui.DBGridContact),
                                           QStringLiteral("CONTACTID"), QStringLiteral("CONTACTNAME"),
                                           QStringLiteral("MOBILENUMBER"), rtContact, *copies);
    } else if (page == m_ui.TabSheetGroup) {
        // Groups have no mobile number column, so an empty field name is passed in its place.
        m_recipients->AddFromGridSelection(*m_groupSource->Model(), SelectedRows(*m_ui.DBGridGroup),
                                           QStringLiteral("CONTACTGROUPID"), QStringLiteral("CONTACTNAME"), QString(),
                                           rtContactGroup, *copies);
    } else if (page == m_ui.TabSheetNumber) {
        AddNumberRecipient(*copies);
    } else if (page == m_ui.TabSheetImport) {
        TVItemList contacts;
        // Imported rows are turned into items, and only TGContact items are added; each one goes
        // through AddNumber, so numbers already listed are refused.
        m_numbers->SelectedRowsToList(SelectedRows(*m_ui.DBGridImport), contacts);
        for (int i = 0; i < contacts.GetCount(); ++i) {
            if (const auto *contact = dynamic_cast<const TGContact *>(contacts.GetItem(i)))
                AddNumber(contact->GetMobileNumber(), *copies);
        }
    }
    // Tab captions are refreshed even when nothing was added.
    UpdateTabCaptions();
}

// Works like AddSelectedRecipients but takes every row. On the Number page it adds the single
// typed number, just as the selected-add does.
void TFormSMS::AddAllRecipients()
{
    const std::optional<int> copies = RecipientCopies();
    if (!copies)
        return;
    QWidget *page = m_ui.PageControlContactSource->currentWidget();
    if (page == m_ui.TabSheetContact) {
        // FetchAll runs before AddFromDataSet, because the add reads the model as it stands at
        // that moment.
        m_contactSource->FetchAll();
        m_recipients->AddFromDataSet(*m_contactSource->Model(), QStringLiteral("CONTACTID"),
                                     QStringLiteral("CONTACTNAME"), QStringLiteral("MOBILENUMBER"), rtContact, *copies);
    } else if (page == m_ui.TabSheetGroup) {
        m_groupSource->FetchAll();
        m_recipients->AddFromDataSet(*m_groupSource->Model(), QStringLiteral("CONTACTGROUPID"),
                                     QStringLiteral("CONTACTNAME"), QString(), rtContactGroup, *copies);
    } else if (page == m_ui.TabSheetNumber) {
        AddNumberRecipient(*copies);
    } else if (page == m_ui.TabSheetImport) {
        const QStringList numbers = m_numbers->GetDataSet()->FieldTexts(QStringLiteral("MOBILENUMBER"));
        // An import page without numbers skips the add call altogether.
        if (!numbers.isEmpty())
            m_recipients->AddNumbers(numbers, *copies);
    }
    UpdateTabCaptions();
}

void TFormSMS::ButtonRemoveSelectedClick()
{
    // The selected row numbers of the recipient grid index that grid's own data set, which is
    // where the rows are deleted.
    TVFormUtil::DeleteSelectedRows(*m_recipients->GetDataSet(), SelectedRows(*m_ui.DBGridRecipientList));
    UpdateTabCaptions();
}

void TFormSMS::ButtonRemoveAllClick()
{
    m_recipients->Reset();
    UpdateTabCaptions();
}

// One handler serves all three search boxes, and the box pointer picks the source. Contacts and
// groups go through their source's Search, while the import page filters its local data set on
// MOBILENUMBER only. Any other box only refreshes the captions.
void TFormSMS::SearchRecipientSource(QLineEdit *box)
{
    const QString text = box->text();
    if (box == m_ui.EditContactSearch)
        m_contactSource->Search(text);
    else if (box == m_ui.EditGroupSearch)
        m_groupSource->Search(text);
    else if (box == m_ui.EditImportSearch)
        TVFormUtil::FilterLike(*m_numbers->GetDataSet(), text, {QStringLiteral("MOBILENUMBER")});
    UpdateTabCaptions();
}

// ---- Numbers from a file -------------------------------------------------------------

void TFormSMS::ImportNumbersFromFile()
{
    // While m_importWindow is set, a second request starts no other import job.
    if (m_importWindow)
        return;
    const QString fileName = FileDialog::getOpenFileName(this, TVImportMobileNumber::FileFilter());
    // Brings the window back to the front after the file dialog closes, including when it was
    // cancelled.
    raise();
    if (fileName.isEmpty())
        return;
    // The job writes into a list of its own on its thread; the rows reach
    // the import page once the job has ended, so no grid reads a list
    // another thread writes.
    m_importedNumbers = std::make_unique<TGOfflineADODataSet_PhoneNumber>();
    auto job = std::make_unique<TVImportMobileNumber>();
    job->SetTarget(m_importedNumbers.get());
    job->SetFileName(fileName);
    // The progress window takes ownership of the job together with its pointer to
    // m_importedNumbers, so this list must outlive the job, and it is released only in
    // ImportedNumbersArrived.
    m_importWindow = new TFormProgress(this, std::move(job));
    // The window goes once the job's thread has ended (also after Stop),
    // and with it the job: then the numbers are read.
    connect(m_importWindow, &QObject::destroyed, this, &TFormSMS::ImportedNumbersArrived);
    // When the dialog finishes, it is told to release itself once its job is done; its destruction
    // then triggers ImportedNumbersArrived.
    connect(m_importWindow, &QDialog::finished, m_importWindow, &TFormProgress::ReleaseWhenDone);
    m_importWindow->open();
}

void TFormSMS::ImportedNumbersArrived()
{
    // Resetting the list after reading it makes any later call a no-op, so the same rows are never
    // added twice.
    if (!m_importedNumbers)
        return;
    TVItemList numbers;
    m_importedNumbers->SaveToList(numbers);
    m_importedNumbers.reset();
    // Numbers already listed are listed again: the file is what the user
    // chose to send to.
    m_numbers->AddItems(numbers, false);
    // Makes the first row current so the import grid has a current index once rows exist; an empty
    // or model-less grid is left as it is.
    if (QAbstractItemModel *rows = m_ui.DBGridImport->model(); rows && rows->rowCount() > 0)
        m_ui.DBGridImport->setCurrentIndex(rows->index(0, 0));
    UpdateTabCaptions();
}
