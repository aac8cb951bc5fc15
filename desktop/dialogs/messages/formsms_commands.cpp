// The commands on an open message window: answering, forwarding, history and
// contact of a received message; resending and the send-log pop-up of a
// stored one; template tags, symbols and character-set checks; the coding
// choice with the counter; a file sent as binary content; saving a received
// message's content.

#include "core/messages/contact.h"
#include "core/messages/gsms.h"
#include "core/util.h"
#include "desktop/data/form/formutil.h"
#include "desktop/data/grid/model_fields.h"
#include "desktop/data/grid/offlinedataset_recipient.h"
#include "desktop/data/views/search_sms_param.h"
#include "desktop/dialogs/messages/formsms.h"
#include "desktop/dialogs/messages/grid_columns_view.h"
#include "desktop/dialogs/messages/message_choices.h"
#include "desktop/dialogs/messages/sms_counter.h"
#include "desktop/main/modal/file_dialog.h"
#include "desktop/main/modal/message_box.h"
#include "desktop/main/window_interfaces.h"
#include "store/db/db_connection.h"
#include "store/dbitemlist_contact.h"
#include "store/outboxlog_view.h"
#include "store/sendqueue_adapter.h"

#include <QAction>
#include <QActionGroup>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QTableView>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// A header's part count is one octet: a message of more parts cannot be
// sent, so a larger file is refused before it is read.
constexpr qint64 kMaxBinaryBytes = 255 * 134;

bool IsChecked(const QAction *action) { return action && action->isChecked(); }

} // namespace

QString TFormSMS::GetMessageText() const
{
    // toPlainText would turn a no-break space into a blank; the raw text
    // keeps it and only the block separators need turning into LF.
    QString text = m_ui.MemoMessage->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, u'\n');
    text.replace(QChar::LineSeparator, u'\n');
    return text;
}

void TFormSMS::OpenDocument(FormMode mode, const QStringList &parameters, const QString &key)
{
    if (TVMainWindowCalls *main = MainForm())
        main->OpenDocumentWindow(mode, this, parameters, key);
}

// ---- Received message --------------------------------------------------------

void TFormSMS::ToolButtonMMReplyClick()
{
    QStringList parameters;
    if (m_parts.GetCount() > 0)
        parameters << m_parts.GetItem(0)->GetID();
    parameters << m_ui.EditSMSInboxMobileNumber->text();
    OpenDocument(FormMode::Reply, parameters, QString());
}

void TFormSMS::ToolButtonMMForwardClick() { OpenDocument(FormMode::Forward, {}, GetKey()); }

void TFormSMS::ToolButtonMMHistoryClick()
{
    TVSearchSMSParam search;
    search.SetFolderMask(TVFolderCodes::Bit(0));
    search.SetMobileNumber(m_ui.EditSMSInboxMobileNumber->text());
    if (TVMainWindowCalls *main = MainForm())
        main->RunSmsSearch(search, false);
}

void TFormSMS::ToolButtonMMAddContactClick()
{
    OpenDocument(FormMode::NewContact, {m_ui.EditSMSInboxMobileNumber->text()}, QString());
}

void TFormSMS::EditContactNameClick()
{
    TVDBItemList_Contact contacts;
    contacts.SetConnection(Db());
    TGContact contact;
    contact.SetMobileNumber(m_ui.EditFrom->text());
    if (!contact.GetMobileNumber().isEmpty() && contacts.FindByMobileNumber(&contact))
        OpenDocument(FormMode::OpenContact, {}, contact.GetID());
}

// ---- Stored message and its send log -----------------------------------------------

void TFormSMS::Resend(bool sent, bool unfinished)
{
    // All or nothing inside the adapter; the log grid shows the new state at
    // its next refresh.
    TVDBItemList_SMSOutboxRecipient queue;
    queue.SetConnection(Db());
    queue.Resend(GetKey(), sent, unfinished);
}

QVariant TFormSMS::CurrentLogValue(const QString &field) const
{
    const int row = m_ui.DBGridSMSOutboxLog->currentIndex().row();
    if (row < 0 || !m_outboxLog->IsBrowseOpen())
        return {};
    return FieldValue(*m_outboxLog->GetDataSet(), row, field);
}

void TFormSMS::PopupMenuOutboxLogPopup()
{
    m_ui.CopyMobilenumbertoclipboard1->setEnabled(false);
    m_ui.AddContact1->setEnabled(false);
    const QVariant number = CurrentLogValue(QStringLiteral("MOBILENUMBER"));
    if (IsNullValue(number))
        return;
    m_ui.CopyMobilenumbertoclipboard1->setEnabled(true);
    if (!IsNullValue(CurrentLogValue(QStringLiteral("CONTACTNAME"))))
        return;
    TVDBItemList_Contact contacts;
    contacts.SetConnection(Db());
    m_ui.AddContact1->setEnabled(!contacts.MobileNumberExists(number.toString()));
}

void TFormSMS::CopyMobilenumbertoclipboard1Click()
{
    const QVariant number = CurrentLogValue(QStringLiteral("MOBILENUMBER"));
    if (!IsNullValue(number))
        QGuiApplication::clipboard()->setText(number.toString());
}

void TFormSMS::AddContact1Click()
{
    const QVariant number = CurrentLogValue(QStringLiteral("MOBILENUMBER"));
    if (!IsNullValue(number))
        OpenDocument(FormMode::NewContact, {number.toString()}, QString());
}

void TFormSMS::DBGridSMSOutboxLogTitleClick(int section)
{
    const QString field = m_logModel->FieldName(section);
    if (field.isEmpty() || !m_outboxLog->IsBrowseOpen())
        return;
    // The first click on a column sorts it descending, the next ascending.
    const QString descending = field + QStringLiteral(" DESC");
    m_outboxLog->SetIndexFieldNames(m_outboxLog->GetIndexFieldNames() == descending ? field + QStringLiteral(" ASC")
                                                                                     : descending);
    m_outboxLog->Reopen();
}

// ---- Counter and options -------------------------------------------------------------

void TFormSMS::UpdateCounter(bool showParts)
{
    TVSmsCounterInput input;
    input.longSMS = IsChecked(m_ui.LongSMS1);
    input.showParts = showParts;
    const QString text = GetMessageText();
    if (GetMode() == FormMode::ViewInboxSms) {
        input.text = text;
        input.coding = m_inboxCoding;
        input.storedParts = m_ui.ComboBoxInboxPDUSegment->count();
    } else {
        const bool binary = !m_binaryContent.isEmpty();
        input.coding = CounterCoding(ChosenCoding(IsChecked(m_ui.CodingItems[1]), IsChecked(m_ui.CodingItems[2]),
                                                  IsChecked(m_ui.CodingItems[3])),
                                     binary, text);
        input.text = binary ? m_binaryContent : text;
    }
    const TVSmsCount count = CountSms(input);
    m_ui.StatusBarPanels[1]->setText(count.codingText);
    m_ui.StatusBarPanels[2]->setText(count.countText);
}

void TFormSMS::MemoMessageChange() { UpdateCounter(!IsChecked(m_ui.UseVariable1)); }

void TFormSMS::CodingItemClick()
{
    EnsureCodingChecked();
    MemoMessageChange();
}

void TFormSMS::EnsureCodingChecked()
{
    if (!m_ui.CodingGroup->checkedAction())
        m_ui.CodingItems[0]->setChecked(true);
}

void TFormSMS::EnsurePriorityChecked()
{
    if (!m_ui.PriorityGroup->checkedAction())
        m_ui.PriorityItems[2]->setChecked(true);
}

// ---- Inserting text ----------------------------------------------------------------------

void TFormSMS::InsertAtCaret(const QString &text)
{
    // At the start of a selection, which stays in the text.
    QTextCursor cursor = m_ui.MemoMessage->textCursor();
    cursor.setPosition(cursor.selectionStart());
    cursor.insertText(text);
    m_ui.MemoMessage->setTextCursor(cursor);
}

void TFormSMS::CharacterCheckGSM7Bit()
{
    QString text;
    for (int index = 0; index < 127; ++index)
        text += QChar(TGSMS::GetGSMChar(index));
    InsertAtCaret(text);
}

void TFormSMS::CharacterCheck8Bit()
{
    QString text;
    for (int code = 0; code < 256; ++code)
        text += QChar(static_cast<char16_t>(code));
    InsertAtCaret(text);
}

// ---- Files ---------------------------------------------------------------------------------

void TFormSMS::ToolButtonBinarySMSClick()
{
    const QString name = FileDialog::getOpenFileName(this, QString());
    if (name.isEmpty())
        return;
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) {
        MessageBox::error(this, tr("The file \"%1\" cannot be read: %2").arg(name, file.errorString()),
                          MessageBox::Button::Ok, MessageBox::Button::NoButton, windowTitle());
        return;
    }
    if (file.size() > kMaxBinaryBytes) {
        MessageBox::error(this,
                          tr("The file \"%1\" has %2 bytes; at most %3 bytes can be sent as one message.")
                              .arg(name)
                              .arg(file.size())
                              .arg(kMaxBinaryBytes),
                          MessageBox::Button::Ok, MessageBox::Button::NoButton, windowTitle());
        return;
    }
    const QByteArray bytes = file.readAll();
    if (bytes.isEmpty()) {
        MessageBox::error(this, tr("The file \"%1\" is empty.").arg(name), MessageBox::Button::Ok,
                          MessageBox::Button::NoButton, windowTitle());
        return;
    }
    // The message is stored as text; a PostgreSQL text value cannot hold a
    // zero byte, so such a file could never reach the modem unchanged.
    if (bytes.contains('\0') && DBDriverOf(Db()) == TVDBDriver::PostgreSQL) {
        MessageBox::error(this,
                          tr("The file \"%1\" holds zero bytes, which the message store of this database "
                             "(PostgreSQL) cannot keep.")
                              .arg(name),
                          MessageBox::Button::Ok, MessageBox::Button::NoButton, windowTitle());
        return;
    }
    // One character per byte, so every byte value comes back unchanged when
    // the message is stored and written into the PDUs as 8-bit data.
    m_binaryContent = QString::fromLatin1(bytes);
    m_ui.MemoMessage->setPlainText(tr("(Binary content: ") + name + QLatin1Char(')'));
    m_ui.MemoMessage->setReadOnly(true);
    MessageBox::information(this, tr("%1 Bytes").arg(m_binaryContent.size()), MessageBox::Button::Ok,
                            MessageBox::Button::NoButton, windowTitle());
}

void TFormSMS::SaveContentToFile()
{
    const QString name = FileDialog::getSaveFileName(this, QString());
    if (name.isEmpty())
        return;
    QByteArray content;
    if (m_ui.EditInboxTextEncoding->text() == QLatin1String("1")) {
        // 8-bit data: the undecoded bytes of every part, in part order.
        for (int i = 0; i < m_parts.GetCount(); ++i) {
            bool isDeliver = false;
            content += TVUtil::HexToBytes(m_parts.GetItem(i)->GetUndecodedText(isDeliver));
        }
    } else {
        QString text = GetMessageText();
        if (!text.isEmpty() && !text.endsWith(u'\n'))
            text += u'\n';
        content = text.toUtf8();
    }
    QSaveFile file(name);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit())
        MessageBox::error(this, tr("The file \"%1\" cannot be written: %2").arg(name, file.errorString()),
                          MessageBox::Button::Ok, MessageBox::Button::NoButton, windowTitle());
}
