/*
 * Runs the SMS message window in each of its modes: viewing a received message, composing,
 * replying, forwarding, opening a stored outbox message, editing a draft or template, and a task's
 * send properties. SetupForm creates the recipient, import, contact, group and send-log lists,
 * binds them to their grids and connects the handlers. It then hands over to per-mode setup, which
 * shows the right pages and widgets, loads data and sets m_ready, and m_ready decides whether the
 * document opens. Saving reads the widgets through ComposedMessage into BuildOutboxMaster and
 * TVOutboxMessageWriter. While a stored outbox message is shown, a timer requeries its send log.
 */
#include "desktop/dialogs/messages/formsms.h"

#include "core/mailbox/gsmobjectcontainer.h"
#include "core/mailbox/serverlog.h"
#include "core/messages/contact.h"
#include "core/messages/gsms_outbox_master.h"
#include "core/messages/outbox_recipient.h"
#include "core/messages/sms_tag.h"
#include "core/settings/programsettings.h"
#include "core/settings/smsdefaultsettings.h"
#include "desktop/data/form/formutil.h"
#include "desktop/data/grid/offlinedataset_phonenumber.h"
#include "desktop/data/grid/offlinedataset_recipient.h"
#include "desktop/dialogs/messages/grid_columns_view.h"
#include "desktop/dialogs/messages/message_choices.h"
#include "desktop/dialogs/progress/formprogress.h"
#include "desktop/main/coreprop.h"
#include "desktop/main/modal/message_box.h"
#include "desktop/main/window_interfaces.h"
#include "store/dbitemlist_contact.h"
#include "store/dbitemlist_contactgroup.h"
#include "store/dbitemlist_smsdefaultsettings.h"
#include "store/dbitemlist_smsservicesettings.h"
#include "store/inbox_adapter.h"
#include "store/outboxlog_view.h"
#include "store/outboxmaster_adapter.h"
#include "store/outboxrecipient_adapter.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <chrono>
#include <initializer_list>

namespace {

using namespace std::chrono_literals;

// Period of the send-log requery in ThreadedTimerMainTimer.
constexpr auto kLogRefreshPeriod = 3000ms;
// Parts read for one received message, and recipients for one stored one.
constexpr int kMaxInboxParts = 128;
// Upper limit on the recipients LoadStoredRecipients reads for one stored message.
constexpr int kMaxStoredRecipients = 1000000;
// Device list limit FillDevices uses when no program settings are available.
constexpr int kDefaultMaxDevices = 64;

// A null action reads as unchecked.
bool IsChecked(const QAction *action) { return action && action->isChecked(); }

} // namespace

// Only the widgets and the timer are made here. The timer's timeout is connected in
// ConnectHandlers, called from SetupForm.
TFormSMS::TFormSMS(const Args &args) : TForm0(args)
{
    SetupFormSMSUi(*this, m_ui);
    m_timer = new QTimer(this);
    m_timer->setInterval(kLogRefreshPeriod);
}

TFormSMS::~TFormSMS()
{
    // Stops the log refresh so that no requery runs while the window is torn down.
    m_timer->stop();
    // An import still running stops, and its window goes before the list
    // its job writes into.
    if (m_importWindow) {
        // Disconnecting first keeps the import window's signals from reaching this window while it
        // is deleted.
        disconnect(m_importWindow.data(), nullptr, this, nullptr);
        delete m_importWindow.data();
    }
    // Grids first: they still show the datasets freed below.
    for (QTableView *grid : {m_ui.DBGridRecipientList, m_ui.DBGridImport, m_ui.DBGridContact, m_ui.DBGridGroup,
                             m_ui.DBGridSMSOutboxLog})
        grid->setModel(nullptr);
}

QString TFormSMS::GetFolderName(int folder) { return MessageFolderName(folder); }

// Without core properties this returns a default QSqlDatabase, which is not a valid connection;
// the lists given it then have no working database.
QSqlDatabase TFormSMS::Db() const { return GetCoreProp() ? GetCoreProp()->Database() : QSqlDatabase(); }

TVMainWindowCalls *TFormSMS::MainForm() const { return GetCoreProp() ? GetCoreProp()->GetMainForm() : nullptr; }

// ---- Set-up ------------------------------------------------------------------

void TFormSMS::SetupForm()
{
    resize(706, 550);
    HideAllPages();
    m_ui.DateTimePickerScheduledDate->hide();
    m_ui.DateTimePickerScheduledTime->hide();
    // Stays false unless the mode's setup loads what it needs.
    m_ready = false;

    // The lists are created before ShowWithGridColumns binds the grids to their datasets.
    m_recipients = std::make_unique<TGOffLineADODataSet_OutboxRecipient>();
    m_numbers = std::make_unique<TGOfflineADODataSet_PhoneNumber>();
    m_contacts = std::make_unique<TVDBItemList_Contact>();
    m_groups = std::make_unique<TVDBItemList_ContactGroup>();
    m_outboxLog = std::make_unique<TVDBItemList_SMSOutboxLog>();
    const QSqlDatabase db = Db();
    m_contacts->SetConnection(db);
    m_groups->SetConnection(db);
    m_outboxLog->SetConnection(db);
    m_contactSource = std::make_unique<TVRecipientSource>(
        *m_contacts, QStringLiteral("PHONEBOOK"),
        QStringList{QStringLiteral("CONTACTNAME"), QStringLiteral("MOBILENUMBER"), QStringLiteral("EMAIL")});
    m_groupSource = std::make_unique<TVRecipientSource>(*m_groups, QStringLiteral("CONTACTGROUP"),
                                                        QStringList{QStringLiteral("CONTACTNAME")});
    ShowWithGridColumns(*m_ui.DBGridRecipientList, m_recipients->GetDataSet(), RecipientGridColumns());
    ShowWithGridColumns(*m_ui.DBGridImport, m_numbers->GetDataSet(), ImportGridColumns());
    ShowWithGridColumns(*m_ui.DBGridContact, m_contacts->GetDataSet(), ContactGridColumns());
    ShowWithGridColumns(*m_ui.DBGridGroup, m_groups->GetDataSet(), GroupGridColumns());
    TVGridColumns logColumns;
    TVDBItemList_SMSOutboxLog::SetGridColumns(logColumns);
    // The log model is kept so the timer can restore the current cell after a requery.
    m_logModel = ShowWithGridColumns(*m_ui.DBGridSMSOutboxLog, m_outboxLog->GetDataSet(), logColumns);
    // The display callback keeps a plain pointer to the log list. That list is a member of the
    // window, and the destructor detaches the grids before members are freed.
    m_logModel->SetDisplayText([log = m_outboxLog.get()](const QString &column, const QVariant &value) {
        return log->DisplayText(column, value);
    });
    // Handlers are connected before the mode setup runs. Text set during setup, such as the loaded
    // message, therefore already runs MemoMessageChange.
    ConnectHandlers();

    // EditDraft and EditTemplate run LoadOutboxMessage, which makes everything read-only, and then
    // SetupEditStored, which makes the message editable again; that order must hold. Reply adds
    // the senders after SetupCompose has filled the devices, so a sender's device can be selected.
    switch (GetMode()) {
    case FormMode::ViewInboxSms:
        SetupInboxView();
        break;
    case FormMode::NewSms:
    case FormMode::NewSmsToRecipients:
        SetupCompose();
        break;
    case FormMode::OpenOutboxSms:
        LoadOutboxMessage();
        break;
    case FormMode::Reply:
        SetupCompose();
        AddReplyRecipients();
        break;
    case FormMode::Forward:
        SetupCompose();
        LoadForwardText();
        break;
    case FormMode::EditDraft:
    case FormMode::EditTemplate:
        SetupCompose();
        LoadOutboxMessage();
        SetupEditStored();
        break;
    case FormMode::TaskSendProperties:
        SetupCompose();
        // This overrides the readiness SetupCompose computed, so the task window opens even
        // without a phonebook or devices.
        m_ready = true;
        break;
    default:
        break;
    }
    FitSize();
    UpdateCounter(!IsChecked(m_ui.UseVariable1));
    // A failed setup leaves the document Finished instead of Open, and SetReady is not called.
    SetDocumentState(m_ready ? DocumentState::Open : DocumentState::Finished);
    if (m_ready)
        SetReady();
}

void TFormSMS::ConnectHandlers()
{
    connect(m_ui.ToolButtonMMSend, &QToolButton::clicked, this, &TFormSMS::ToolButtonMMSendClick);
    connect(m_ui.ToolButtonMMSave, &QToolButton::clicked, this, &TFormSMS::ToolButtonMMSaveClick);
    // A draft is saved to folder 6 and a template to folder 3. Neither replaces a stored message.
    connect(m_ui.Draft1, &QAction::triggered, this, [this] { SaveAndClose(6, QString()); });
    connect(m_ui.emplate1, &QAction::triggered, this, [this] { SaveAndClose(3, QString()); });
    connect(m_ui.CheckBoxScheduled, &QCheckBox::clicked, this, &TFormSMS::CheckBoxScheduledClick);
    connect(m_ui.ComboBoxInboxPDUSegment, &QComboBox::activated, this, &TFormSMS::ShowInboxPart);

    connect(m_ui.ButtonAddSelected, &QPushButton::clicked, this, &TFormSMS::AddSelectedRecipients);
    connect(m_ui.ButtonMobileNumberAdd, &QPushButton::clicked, this, &TFormSMS::AddSelectedRecipients);
    connect(m_ui.EditMobileNumberAdd, &QLineEdit::returnPressed, this, &TFormSMS::AddSelectedRecipients);
    connect(m_ui.ButtonAddAll, &QPushButton::clicked, this, &TFormSMS::AddAllRecipients);
    connect(m_ui.ButtonRemoveSelected, &QPushButton::clicked, this, &TFormSMS::ButtonRemoveSelectedClick);
    connect(m_ui.ButtonRemoveAll, &QPushButton::clicked, this, &TFormSMS::ButtonRemoveAllClick);
    // A double-click in any source grid adds the selection, just as the Add button does.
    for (QTableView *grid : {m_ui.DBGridContact, m_ui.DBGridGroup, m_ui.DBGridImport})
        connect(grid, &QTableView::doubleClicked, this, &TFormSMS::AddSelectedRecipients);
    connect(m_ui.Button1, &QPushButton::clicked, this, &TFormSMS::ImportNumbersFromFile);
    for (QLineEdit *box : {m_ui.EditContactSearch, m_ui.EditGroupSearch, m_ui.EditImportSearch})
        connect(box, &QLineEdit::textEdited, this, [this, box] { SearchRecipientSource(box); });
    connect(m_timer, &QTimer::timeout, this, &TFormSMS::ThreadedTimerMainTimer);

    connect(m_ui.ToolButtonMMReply, &QToolButton::clicked, this, &TFormSMS::ToolButtonMMReplyClick);
    connect(m_ui.ToolButtonMMForward, &QToolButton::clicked, this, &TFormSMS::ToolButtonMMForwardClick);
    connect(m_ui.ToolButtonMMHistory, &QToolButton::clicked, this, &TFormSMS::ToolButtonMMHistoryClick);
    connect(m_ui.ToolButtonMMAddContact, &QToolButton::clicked, this, &TFormSMS::ToolButtonMMAddContactClick);
    connect(m_ui.ToolButtonMMViewContact, &QToolButton::clicked, this, &TFormSMS::EditContactNameClick);
    // The filter turns a left click on the read-only contact name into the same action as the View
    // Contact button.
    m_ui.EditContactName->installEventFilter(this);
    connect(m_ui.PMenuResendFailedOnly1, &QAction::triggered, this, [this] { Resend(false, true); });
    connect(m_ui.PMenuResendSentOnly1, &QAction::triggered, this, [this] { Resend(true, false); });
    connect(m_ui.PMenuResensAll1, &QAction::triggered, this, [this] { Resend(true, true); });
    connect(m_ui.PopupMenuOutboxLog, &QMenu::aboutToShow, this, &TFormSMS::PopupMenuOutboxLogPopup);
    // The click point comes in viewport coordinates and is mapped to global coordinates for the
    // popup.
    connect(m_ui.DBGridSMSOutboxLog, &QTableView::customContextMenuRequested, this, [this](const QPoint &at) {
        m_ui.PopupMenuOutboxLog->popup(m_ui.DBGridSMSOutboxLog->viewport()->mapToGlobal(at));
    });
    connect(m_ui.CopyMobilenumbertoclipboard1, &QAction::triggered, this,
            &TFormSMS::CopyMobilenumbertoclipboard1Click);
    connect(m_ui.AddContact1, &QAction::triggered, this, &TFormSMS::AddContact1Click);
    connect(m_ui.DBGridSMSOutboxLog->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &TFormSMS::DBGridSMSOutboxLogTitleClick);

    connect(m_ui.MemoMessage, &QPlainTextEdit::textChanged, this, &TFormSMS::MemoMessageChange);
    connect(m_ui.UseVariable1, &QAction::triggered, this, &TFormSMS::MemoMessageChange);
    connect(m_ui.LongSMS1, &QAction::triggered, this, &TFormSMS::MemoMessageChange);
    connect(m_ui.CodingGroup, &QActionGroup::triggered, this, &TFormSMS::CodingItemClick);
    connect(m_ui.PriorityGroup, &QActionGroup::triggered, this, &TFormSMS::EnsurePriorityChecked);
    // Tag and sign items carry the text they insert.
    for (QMenu *menu : {m_ui.PopupMenuVariableTag, m_ui.PopupMenuSymbol}) {
        // Items without data are left unconnected.
        for (QAction *item : menu->findChildren<QAction *>()) {
            if (item->data().isValid())
                connect(item, &QAction::triggered, this, [this, item] { InsertAtCaret(item->data().toString()); });
        }
    }
    connect(m_ui.CharacterCheclGSM7Bit2, &QAction::triggered, this, &TFormSMS::CharacterCheckGSM7Bit);
    connect(m_ui.CharacterCheckAnsiString8bit, &QAction::triggered, this, &TFormSMS::CharacterCheck8Bit);
    connect(m_ui.ToolButtonBinarySMS, &QToolButton::clicked, this, &TFormSMS::ToolButtonBinarySMSClick);
    connect(m_ui.ToolButtonSaveContent1, &QToolButton::clicked, this, &TFormSMS::SaveContentToFile);
}

// Every event still goes on to the base filter, so the click also reaches the line edit.
bool TFormSMS::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_ui.EditContactName && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
        EditContactNameClick();
    return TForm0::eventFilter(watched, event);
}

void TFormSMS::ShowPage(QWidget *page, bool visible)
{
    m_ui.PageControlMain->setTabVisible(m_ui.PageControlMain->indexOf(page), visible);
}

void TFormSMS::HideAllPages()
{
    // Every mode starts with all pages hidden and shows only its own.
    for (QWidget *page : {m_ui.TabSheetMessage, m_ui.TabSheetProperties, m_ui.TabSheetLog,
                          m_ui.TabSheetMainRecipientList})
        ShowPage(page, false);
    m_ui.ToolBarMessage->hide();
}

void TFormSMS::FitSize()
{
    // The layouts place the controls; the window only grows to what they
    // need on the pages shown.
    const QSize wanted = sizeHint();
    // The window only ever grows. For example, at width 706 with a hint of 650, the width stays
    // 706.
    resize(std::max(width(), wanted.width()), std::max(height(), wanted.height()));
}

void TFormSMS::SetOptionsEditable(bool editable)
{
    m_optionsEditable = editable;
    for (QAction *item : {m_ui.FlashSMS1, m_ui.LongSMS1, m_ui.UseVariable1, m_ui.DeliveryReport1, m_ui.Requestreply1})
        item->setEnabled(editable);
    // All priority items follow the editable state.
    for (QAction *item : m_ui.PriorityItems)
        item->setEnabled(editable);
    // The 7-bit and 8-bit items only ever show a stored choice.
    m_ui.CodingItems[0]->setEnabled(editable);
    m_ui.CodingItems[3]->setEnabled(editable);
}

// If the coding has a menu item, that item is checked. Otherwise the checked coding item is
// unchecked, so no coding shows as chosen.
void TFormSMS::CheckCodingItem(int coding)
{
    if (const std::optional<int> index = CodingChoiceIndex(coding))
        m_ui.CodingItems[static_cast<std::size_t>(*index)]->setChecked(true);
    else if (QAction *checked = m_ui.CodingGroup->checkedAction())
        checked->setChecked(false);
}

void TFormSMS::CheckPriorityItem(int priority)
{
    m_ui.PriorityItems[static_cast<std::size_t>(PriorityChoiceIndex(priority))]->setChecked(true);
}

void TFormSMS::SelectDevice(const QString &code)
{
    // An empty code selects nothing (index -1). A code missing from the list also gives -1 from
    // findText, so the selection is cleared.
    m_ui.ComboBoxDevice->setCurrentIndex(code.isEmpty() ? -1 : m_ui.ComboBoxDevice->findText(code));
}

// Works for any type with these getters; it is used for the message profile and for a stored
// outbox message.
template <class Options>
void TFormSMS::ShowOptions(const Options &options)
{
    m_ui.FlashSMS1->setChecked(options.GetFlashSMS());
    m_ui.LongSMS1->setChecked(options.GetLongSMS());
    m_ui.UseVariable1->setChecked(options.GetUseVariable());
    m_ui.DeliveryReport1->setChecked(options.GetStatusRequest());
    m_ui.Requestreply1->setChecked(options.GetRequestReply());
    CheckCodingItem(options.GetCharEncoding());
    CheckPriorityItem(options.GetPriority());
}

// ---- Received message -----------------------------------------------------

void TFormSMS::SetupInboxView()
{
    setWindowTitle(tr("Inbox"));
    for (QWidget *widget : std::initializer_list<QWidget *>{m_ui.ToolButtonMMReply, m_ui.ToolButtonMMForward,
                                                           m_ui.ToolButtonMMHistory, m_ui.ToolButtonMMAddContact,
                                                           m_ui.PanelDevice_Edit, m_ui.PanelFrom,
                                                           m_ui.ToolButtonSaveContent1})
        widget->show();
    m_ui.ToolButtonSeparator->hide();
    for (QWidget *widget : {m_ui.PanelSubject, m_ui.PanelDevice_ComboBox, m_ui.PanelScheduled})
        widget->hide();
    ShowPage(m_ui.TabSheetProperties, true);
    ShowPage(m_ui.TabSheetMessage, true);
    m_ui.PageControlMain->setCurrentWidget(m_ui.TabSheetMessage);
    m_ui.EditFrom->setReadOnly(true);
    m_ui.EditDevice->setReadOnly(true);
    m_ui.MemoMessage->setReadOnly(true);

    // A received message's options can only be looked at.
    SetOptionsEditable(false);
    m_ui.ToolBarMessage->show();
    for (QToolButton *button : {m_ui.ToolButtonVariable, m_ui.ToolButtonSymbol, m_ui.ToolButtonSendPriority})
        button->hide();
    m_ui.UseVariable1->setVisible(false);
    m_ui.CodingItems[0]->setVisible(false);
    m_ui.DeliveryReport1->setVisible(false);
    m_ui.Requestreply1->setVisible(false);

    QString folderName;
    TVDBItemList_SMSInbox inbox;
    inbox.SetConnection(Db());
    // Everything below runs only if at least one part was read; otherwise the window stays not
    // ready with an empty message.
    if (inbox.LoadMessageWithParts(GetKey(), m_parts, kMaxInboxParts, true) && m_parts.GetCount() > 0) {
        m_ready = true;
        if (TVMainWindowCalls *main = MainForm())
            main->RequestListRefresh(0);
        // Joining drops a part stored twice from the list, so the segment
        // list is filled from what remains.
        bool complete = false;
        const QString text = TGSMSInbox::JoinPartTexts(m_parts, complete);
        for (int i = 0; i < m_parts.GetCount(); ++i)
            m_ui.ComboBoxInboxPDUSegment->addItem(QString::number(m_parts.GetItem(i)->GetPartNumber()));
        const TGSMSInbox *first = m_parts.GetItem(0);
        // The coding comes from the part whose id is the window's key. If that part is not in the
        // list, the first part is used.
        const TGSMSInbox *keyPart = m_parts.FindByID(GetKey());
        m_inboxCoding = (keyPart ? keyPart : first)->GetCharEncoding();
        m_ui.MemoMessage->setPlainText(text);
        folderName = GetFolderName(first->GetSMSType());
        ShowInboxPart(0);
        m_ui.ComboBoxInboxPDUSegment->setCurrentIndex(0);
        m_ui.EditDevice->setText(first->GetDeviceCode());
        m_ui.EditFrom->setText(first->GetMobileNumber());
        m_ui.EditInboxIMSI->setText(first->GetIMSI());
        m_ui.FlashSMS1->setChecked(first->GetFlashSMS());
        m_ui.LongSMS1->setChecked(first->GetLongSMS());
        const int coding = first->GetCharEncoding();
        // Only codings 1 and 2 keep their own item. For example, a stored 3 shows as the item for
        // 0.
        CheckCodingItem(coding == 1 || coding == 2 ? coding : 0);
    }
    // The title is set even when loading failed; the folder name is then empty.
    setWindowTitle(folderName + QStringLiteral(" -") + m_ui.EditInboxSMSCTimeStamp->text());
    ShowSenderContact();
}

void TFormSMS::ShowSenderContact()
{
    TVDBItemList_Contact contacts;
    contacts.SetConnection(Db());
    TGContact contact;
    contact.SetMobileNumber(m_ui.EditFrom->text());
    // The lookup is skipped for an empty number. Whether a contact is found decides between
    // showing View Contact and Add Contact.
    const bool found = !contact.GetMobileNumber().isEmpty() && contacts.FindByMobileNumber(&contact);
    if (found)
        m_ui.EditContactName->setText(contact.GetContactName());
    m_ui.EditContactName->setVisible(found);
    m_ui.LabelContactName->setVisible(found);
    m_ui.ToolButtonMMViewContact->setVisible(found);
    m_ui.ToolButtonMMAddContact->setVisible(!found);
}

// Out-of-range indexes are ignored, including -1 from an empty segment list.
void TFormSMS::ShowInboxPart(int index)
{
    if (index < 0 || index >= m_parts.GetCount())
        return;
    const TGSMSInbox &part = *m_parts.GetItem(index);
    m_ui.MemoInboxPDU->setPlainText(QString::fromLatin1(part.GetPDU()));
    m_ui.MemoInboxMessage->setPlainText(part.GetMessage());
    bool isDeliver = false;
    const QByteArray undecoded = part.GetUndecodedText(isDeliver);
    // The encoded-text box is written only for a deliver part; otherwise it keeps its earlier
    // text.
    if (isDeliver)
        m_ui.MemoInboxEncodedMessage->setPlainText(QString::fromLatin1(undecoded));
    m_ui.CheckBoxFlashSMS->setChecked(part.GetFlashSMS());
    m_ui.CheckBoxLongSMS->setChecked(part.GetLongSMS());
    m_ui.EditSMSInboxMobileNumber->setText(part.GetMobileNumber());
    m_ui.EditInboxSMSC->setText(part.GetSMSC());
    m_ui.EditInboxSMSCTimeStamp->setText(TVSMSTag::DateTimeText(part.GetSMSCTimeStamp()));
    m_ui.EditInboxReceivedDate->setText(TVSMSTag::DateTimeText(part.GetReceivedDate()));
    m_ui.EditInboxUDHI->setText(QString::fromLatin1(part.GetUDH()));
    m_ui.EditInboxReference->setText(part.GetMessageRef());
    m_ui.EditInboxTextEncoding->setText(QString::number(part.GetCharEncoding()));
}

// ---- Compose ------------------------------------------------------------------

void TFormSMS::SetupCompose()
{
    setWindowTitle(tr("New Outbox SMS"));
    m_ui.ToolButtonMMSend->show();
    m_ui.ToolButtonMMSaveAs->show();
    m_ui.ToolButtonBinarySMS->show();
    m_ui.ToolButtonMMViewContact->hide();
    m_ui.PanelSubject->show();
    m_ui.PanelScheduled->show();
    m_ui.PanelDevice_ComboBox->show();
    m_ui.PanelDevice_Edit->hide();
    ShowPage(m_ui.TabSheetMessage, true);
    ShowPage(m_ui.TabSheetMainRecipientList, true);
    m_ui.PageControlMain->setCurrentWidget(m_ui.TabSheetMessage);
    m_ui.PageControlContactSource->setCurrentWidget(m_ui.TabSheetContact);
    m_ui.ToolBarMessage->show();

    const QDateTime now = QDateTime::currentDateTime();
    // The minimum date of today keeps a new schedule from being picked on a past day.
    m_ui.DateTimePickerScheduledDate->setMinimumDate(now.date());
    m_ui.DateTimePickerScheduledDate->setDate(now.date());
    m_ui.DateTimePickerScheduledTime->setTime(now.time());

    const bool devicesPresent = FillDevices();
    ApplyProfileOptions();

    // The group source is opened only if the contact source opened, because of the short-circuit
    // &&.
    const bool phonebookOpen = m_contactSource->Open() && m_groupSource->Open();
    if (phonebookOpen)
        PresetRecipients();

    // Both are needed. For example, an open phonebook with no devices leaves the window not ready
    // and shows the device message.
    m_ready = phonebookOpen && devicesPresent;
    if (!phonebookOpen)
        MessageBox::error(this, tr("Phonebook can not be opened. Please check the database connection & settings."),
                          MessageBox::Button::Ok, MessageBox::Button::NoButton, windowTitle());
    else if (!devicesPresent)
        MessageBox::error(this, tr("GSM Devices is not set. Please set the GSM Devices"), MessageBox::Button::Ok,
                          MessageBox::Button::NoButton, windowTitle());
    UpdateTabCaptions();
}

// Returns whether any device is configured, judged before the list is cut. The default device is
// selected if it is in the list, and a lone device is selected in any case.
bool TFormSMS::FillDevices()
{
    TVDBItemList_SMSServiceSettings devices;
    devices.SetConnection(Db());
    devices.SetKeyFieldName(QStringLiteral("DEVICECODE"));
    devices.SetIndexFieldNames(QStringLiteral("DEVICECODE"));
    QStringList codes;
    devices.GetKeys(codes);
    const bool present = !codes.isEmpty();
    const TVProgramSettings_Vantrel20 *settings = GetCoreProp() ? GetCoreProp()->GetSettings() : nullptr;
    const int maxDevices = settings ? settings->GetMaxDeviceCount() : kDefaultMaxDevices;
    // For example, with a limit of 2 and five codes, only the first two stay in the list.
    while (codes.size() > maxDevices)
        codes.removeLast();
    m_ui.ComboBoxDevice->clear();
    m_ui.ComboBoxDevice->addItems(codes);
    SelectDevice(settings ? settings->GetNewSMSDefaultDeviceCode() : QString());
    if (codes.size() == 1)
        m_ui.ComboBoxDevice->setCurrentIndex(0);
    return present;
}

// Starts from a default profile and shows its options. When a custom profile is configured and its
// row loads, the stored values are shown instead.
void TFormSMS::ApplyProfileOptions()
{
    TVSMSDefaultSettings profile;
    const TVProgramSettings_Vantrel20 *settings = GetCoreProp() ? GetCoreProp()->GetSettings() : nullptr;
    if (settings && settings->GetUseCustomSMSProfile()) {
        // Read into a scratch object: a missing row keeps the built-in values.
        TVSMSDefaultSettings stored;
        stored.SetID(settings->GetSMSProfileID());
        TVDBItemList_SMSDefaultSettings profiles;
        profiles.SetConnection(Db());
        if (profiles.Load(&stored))
            profile.Assign(stored);
    }
    ShowOptions(profile);
}

void TFormSMS::PresetRecipients()
{
    const FormMode mode = GetMode();
    // For NewSms and Forward the parameters are mobile numbers; for NewSmsToRecipients they are
    // contact group ids.
    if (mode == FormMode::NewSms || mode == FormMode::Forward) {
        for (const QString &number : GetParameters())
            AddNumber(number, 1);
    } else if (mode == FormMode::NewSmsToRecipients) {
        TVDBItemList_ContactGroup groups;
        groups.SetConnection(Db());
        for (const QString &id : GetParameters()) {
            TGContactGroup group;
            group.SetID(id);
            // A group id that no longer loads is skipped.
            if (!groups.Load(&group))
                continue;
            TGOutboxRecipient recipient;
            recipient.SetRecipientType(rtContactGroup);
            recipient.SetRecipient(id);
            recipient.GetContact().SetContactName(group.GetGroupContact().GetContactName());
            recipient.SetCopy(1);
            m_recipients->AddUniqueItem(recipient);
        }
    }
}

void TFormSMS::AddReplyRecipients()
{
    // Thousands of selected messages are read in a few statements, not one
    // each: the window's thread would wait on every one of them.
    TVDBItemList_SMSInbox inbox;
    inbox.SetConnection(Db());
    const std::optional<QList<TVDBItemList_SMSInbox::Sender>> senders = inbox.LoadSenders(GetParameters());
    if (!senders) {
        // An empty recipient list would look like messages without senders.
        MessageBox::error(this,
                          tr("The senders of the selected messages could not be read, please check database "
                             "connection and settings.") +
                              QStringLiteral("\n\n") + inbox.GetLastError().text,
                          MessageBox::Button::Ok, MessageBox::Button::NoButton, windowTitle());
        return;
    }
    QStringList numbers;
    QStringList devices;
    bool mixed = false;
    for (const TVDBItemList_SMSInbox::Sender &sender : *senders) {
        numbers << sender.number;
        // mixed becomes true as soon as one sender's device differs from the one before it. For
        // example, devices A, A, B give mixed.
        if (!devices.isEmpty() && devices.last() != sender.deviceCode)
            mixed = true;
        devices << sender.deviceCode;
    }
    m_recipients->AddUniqueNumbers(numbers, 1);
    // With mixed devices the default device is chosen; with one device throughout, that device is
    // chosen. With no senders the selection is left as it was.
    if (mixed) {
        const TVProgramSettings_Vantrel20 *settings = GetCoreProp() ? GetCoreProp()->GetSettings() : nullptr;
        SelectDevice(settings ? settings->GetNewSMSDefaultDeviceCode() : QString());
    } else if (!devices.isEmpty()) {
        SelectDevice(devices.first());
    }
    UpdateTabCaptions();
}

void TFormSMS::LoadForwardText()
{
    const QSqlDatabase db = Db();
    TVDBItemList_SMSInbox inbox;
    inbox.SetConnection(db);
    TVItemList_SMSInbox parts;
    // The key is looked up in the inbox first, and its parts are joined in the order read. Only
    // when nothing is found there is the key taken as an outbox message.
    if (inbox.LoadMessageWithParts(GetKey(), parts, kMaxInboxParts, true) && parts.GetCount() > 0) {
        QString text;
        for (int i = 0; i < parts.GetCount(); ++i)
            text += parts.GetItem(i)->GetMessage();
        m_ui.MemoMessage->setPlainText(text);
        if (TVMainWindowCalls *main = MainForm())
            main->RequestListRefresh(0);
        return;
    }
    TVDBItemList_SMSOutboxMaster masters;
    masters.SetConnection(db);
    TGSMSOutboxMaster master;
    master.SetID(GetKey());
    if (masters.Load(&master))
        m_ui.MemoMessage->setPlainText(master.GetMessage());
}

// ---- Stored outbox message ------------------------------------------------------

void TFormSMS::LoadOutboxMessage()
{
    // Opening a stored message shows it read-only with its send log.
    resize(width(), 480);
    m_ui.ToolButtonMMResend->show();
    m_ui.ToolButtonMMSaveAs->show();
    m_ui.ToolButtonMMForward->show();
    m_ui.ToolButtonMMViewContact->hide();
    m_ui.PanelSubject->show();
    m_ui.EditSUbject->setReadOnly(true);
    m_ui.PanelScheduled->show();
    m_ui.PanelScheduled->setEnabled(false);
    m_ui.PanelDevice_Edit->show();
    m_ui.EditDevice->setReadOnly(true);
    ShowPage(m_ui.TabSheetMessage, true);
    ShowPage(m_ui.TabSheetLog, true);
    m_ui.MemoMessage->setReadOnly(true);
    m_ui.ToolBarMessage->show();
    m_ui.ToolButtonVariable->hide();
    m_ui.ToolButtonSymbol->hide();
    SetOptionsEditable(false);

    TVDBItemList_SMSOutboxMaster masters;
    masters.SetConnection(Db());
    TGSMSOutboxMaster master;
    master.SetID(GetKey());
    if (masters.Load(&master)) {
        // The log is bound to this message, but it is read only when the mode is not EditDraft, so
        // a draft's log stays closed.
        m_outboxLog->OpenForOutbox(GetKey());
        if (GetMode() != FormMode::EditDraft)
            m_outboxLog->OpenLog();
        UpdateTabCaptions();
        setWindowTitle(GetFolderName(master.GetSMSType()) + QStringLiteral(" - ") +
                       TVSMSTag::DateTimeText(master.GetCreatedDate()));
        ShowOptions(master);
        m_ui.EditSUbject->setText(master.GetSubject());
        m_ui.MemoMessage->setPlainText(master.GetMessage());
        m_ui.EditDevice->setText(master.GetDeviceCode());
        if (master.GetScheduled()) {
            const QDateTime schedule = master.GetScheduleTime();
            m_ui.CheckBoxScheduled->setChecked(true);
            m_ui.DateTimePickerScheduledDate->show();
            m_ui.DateTimePickerScheduledTime->show();
            // The minimum date is cleared so that a schedule date already past can still be shown.
            m_ui.DateTimePickerScheduledDate->clearMinimumDate();
            m_ui.DateTimePickerScheduledDate->setDate(schedule.date());
            m_ui.DateTimePickerScheduledTime->setTime(schedule.time());
        }
        // Read now; the move keeps the message's key, so its recipients and
        // send log stay with it whatever its folder.
        masters.MoveToFolder(GetKey(), master.GetSMSType(), 1);
        if (TVMainWindowCalls *main = MainForm())
            main->RequestListRefresh(static_cast<int>(FormMode::OpenOutboxSms));
        m_ready = true;
    }
    // The timer starts even when loading failed. Its handler checks the mode and whether the log
    // is open.
    m_timer->start();
}

void TFormSMS::SetupEditStored()
{
    m_ui.ToolButtonMMSave->show();
    m_ui.ToolButtonMMSaveAs->show();
    m_ui.ToolButtonMMViewContact->hide();
    m_ui.ToolButtonMMResend->hide();
    ShowPage(m_ui.TabSheetLog, false);
    m_ui.PanelScheduled->setEnabled(true);
    m_ui.PanelSubject->setEnabled(true);
    m_ui.EditSUbject->setReadOnly(false);
    m_ui.MemoMessage->setReadOnly(false);
    resize(width(), 550);
    SetOptionsEditable(true);
    // The device shown in the read-only box is picked in the device list before that box is
    // hidden.
    SelectDevice(m_ui.EditDevice->text());
    m_ui.PanelDevice_Edit->hide();
    LoadStoredRecipients(GetKey());
}

void TFormSMS::LoadStoredRecipients(const QString &outboxId)
{
    TVDBItemList_OutboxRecipient adapter;
    adapter.SetConnection(Db());
    TVItemList_OutboxRecipient stored;
    adapter.OpenRecipientsOfOutbox(outboxId, kMaxStoredRecipients, stored);
    // A contact or group deleted since has no name any more: it is dropped
    // rather than carried on as a recipient nobody can be sent to.
    for (int i = stored.GetCount() - 1; i >= 0; --i) {
        const TGOutboxRecipient &recipient = *stored.GetItem(i);
        if (recipient.GetRecipientType() != rtMobileNumber && recipient.GetContact().GetContactName().isEmpty())
            stored.Delete(i);
    }
    m_recipients->AddItems(stored, false);
    UpdateTabCaptions();
}

// ---- Page captions ----------------------------------------------------------------

void TFormSMS::UpdateTabCaptions()
{
    // Refreshes the recipient, source and log tab captions with their current counts.
    m_ui.PageControlRecipientList->setTabText(
        m_ui.PageControlRecipientList->indexOf(m_ui.TabSheetRecipientList),
        tr("Recipient List (%1)").arg(m_recipients->GetDataSet()->RowCount()));
    QTabWidget *sources = m_ui.PageControlContactSource;
    if (m_contactSource->IsOpen())
        sources->setTabText(sources->indexOf(m_ui.TabSheetContact),
                            tr("Contact (%1)").arg(std::max(0, m_contactSource->RowCount())));
    if (m_groupSource->IsOpen())
        sources->setTabText(sources->indexOf(m_ui.TabSheetGroup),
                            tr("Group (%1)").arg(std::max(0, m_groupSource->RowCount())));
    sources->setTabText(sources->indexOf(m_ui.TabSheetImport),
                        tr("Import (%1)").arg(m_numbers->GetDataSet()->RowCount()));
    if (m_outboxLog->IsBrowseOpen()) {
        TVBrowseModel *log = m_outboxLog->GetDataSet();
        // FetchAll loads every row, so rowCount gives the full total and not just the rows fetched
        // so far.
        log->FetchAll();
        m_ui.PageControlMain->setTabText(m_ui.PageControlMain->indexOf(m_ui.TabSheetLog),
                                         tr("Recipient List (%1 mobile number)").arg(log->rowCount()));
    }
}

// ---- Saving ----------------------------------------------------------------------

TVComposedMessage TFormSMS::ComposedMessage() const
{
    TVComposedMessage composed;
    composed.text = GetMessageText();
    composed.binaryContent = m_binaryContent;
    // Only the states of items 1–3 go to ChosenCoding; item 0 is not passed.
    composed.coding = ChosenCoding(IsChecked(m_ui.CodingItems[1]), IsChecked(m_ui.CodingItems[2]),
                                   IsChecked(m_ui.CodingItems[3]));
    composed.flash = IsChecked(m_ui.FlashSMS1);
    composed.longSMS = IsChecked(m_ui.LongSMS1);
    composed.requestReply = IsChecked(m_ui.Requestreply1);
    composed.statusRequest = IsChecked(m_ui.DeliveryReport1);
    composed.useVariable = IsChecked(m_ui.UseVariable1);
    composed.subject = m_ui.EditSUbject->text();
    composed.scheduled = m_ui.CheckBoxScheduled->isChecked();
    composed.scheduleDate = m_ui.DateTimePickerScheduledDate->date();
    composed.scheduleTime = m_ui.DateTimePickerScheduledTime->time();
    composed.deviceCode = m_ui.ComboBoxDevice->currentText();
    std::array<bool, 5> priorities{};
    for (std::size_t i = 0; i < priorities.size(); ++i)
        priorities[i] = IsChecked(m_ui.PriorityItems[i]);
    composed.priority = ChosenPriority(priorities);
    return composed;
}

bool TFormSMS::SaveMessage(int folder, const QString &replacedId)
{
    // In OpenOutboxSms the recipient list is not shown, so before a copy is saved it is reloaded
    // from the stored message.
    if (GetMode() == FormMode::OpenOutboxSms) {
        // A copy of the message shown carries its recipients.
        m_recipients->Reset();
        LoadStoredRecipients(GetKey());
    }
    // TotalRowCount is used here for the recipient count, while the tab caption shows RowCount.
    const bool hasRecipients = m_recipients->GetDataSet()->TotalRowCount() > 0;
    // A device counts as chosen only when the list has a current entry.
    const bool hasDevice = m_ui.ComboBoxDevice->currentIndex() >= 0;
    const QString refusal = SaveRefusalText(folder, hasRecipients, hasDevice);
    if (!refusal.isEmpty()) {
        MessageBox::error(this, refusal, MessageBox::Button::Ok, MessageBox::Button::NoButton, windowTitle());
        return false;
    }

    std::unique_ptr<TGSMSOutboxMaster> master = BuildOutboxMaster(ComposedMessage(), folder);
    m_recipients->SaveToList(master->GetRecipients());
    TVOutboxMessageWriter writer(Db());
    if (!writer.Save(*master, replacedId)) {
        MessageBox::error(this,
                          tr("New SMS can not be saved to database, please check database connection and settings.") +
                              QStringLiteral("\n\n") + writer.GetLastError().text,
                          MessageBox::Button::Ok, MessageBox::Button::NoButton, windowTitle());
        return false;
    }
    // After a successful save, the mailbox gets an outbox event result.
    if (TVGSMObjectContainer *mailbox = GetCoreProp() ? GetCoreProp()->GetContainer() : nullptr)
        mailbox->AddResult(std::make_unique<TVGSMServerLogEventDB>(dctOutbox));
    return true;
}

void TFormSMS::SaveAndClose(int folder, const QString &replacedId)
{
    if (!SaveMessage(folder, replacedId))
        return;
    SetDocumentState(DocumentState::Finished);
    accept();
}

void TFormSMS::ToolButtonMMSendClick()
{
    // A draft that goes out is no draft any more; a template stays.
    SaveAndClose(1, GetMode() == FormMode::EditDraft ? GetKey() : QString());
}

// Save acts only when editing a draft or a template, and saves back over the stored message; in
// other modes it does nothing.
void TFormSMS::ToolButtonMMSaveClick()
{
    if (GetMode() == FormMode::EditDraft)
        SaveAndClose(6, GetKey());
    else if (GetMode() == FormMode::EditTemplate)
        SaveAndClose(3, GetKey());
}

void TFormSMS::CheckBoxScheduledClick()
{
    const bool scheduled = m_ui.CheckBoxScheduled->isChecked();
    m_ui.DateTimePickerScheduledDate->setVisible(scheduled);
    m_ui.DateTimePickerScheduledTime->setVisible(scheduled);
}

// Requeries the send log while an open outbox message is visible, then puts the cursor back on the
// same row and column. If that row no longer exists, no cell is made current.
void TFormSMS::ThreadedTimerMainTimer()
{
    if (GetMode() != FormMode::OpenOutboxSms || !isVisible() || !m_outboxLog->IsBrowseOpen())
        return;
    const int row = m_ui.DBGridSMSOutboxLog->currentIndex().row();
    const int column = std::max(0, m_ui.DBGridSMSOutboxLog->currentIndex().column());
    m_outboxLog->Requery();
    if (row >= 0 && row < m_logModel->rowCount())
        m_ui.DBGridSMSOutboxLog->setCurrentIndex(m_logModel->index(row, column));
}

// ---- Task variant ------------------------------------------------------------------

void TFormSMS::ShowTaskMessageSource(int type)
{
    // Type 0 shows the message panel and type 1 the field-value group; any other type hides both.
    m_ui.PanelMessage->setVisible(type == 0);
    m_ui.GroupBoxTaskSQFieldValueMessage->setVisible(type == 1);
}

void TFormSMS::EnableDeviceChoice(int mode)
{
    // The device list and its label are enabled only in mode 1.
    m_ui.ComboBoxDevice->setEnabled(mode == 1);
    m_ui.LabelComboBoxDeviceCode->setEnabled(mode == 1);
}
