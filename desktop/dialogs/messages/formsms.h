#pragma once

#include "core/messages/gsms_inbox.h"
#include "desktop/dialogs/messages/composed_message.h"
#include "desktop/dialogs/messages/formsms_ui.h"
#include "desktop/dialogs/messages/recipient_source.h"
#include "desktop/main/form0.h"

#include <QPointer>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QLineEdit;
class QTimer;
class TVMainWindowCalls;
class TGOffLineADODataSet_OutboxRecipient;
class TFormProgress;
class TGOfflineADODataSet_PhoneNumber;
class TVDBItemList_Contact;
class TVDBItemList_ContactGroup;
class TVDBItemList_SMSOutboxLog;
class TVGridColumnsModel;

// The desktop program's window for one message. By its FormMode it shows a
// received message with its parts (ViewInboxSms, key INBOXID), composes a
// new message (NewSms: mobile numbers in the parameter list; NewSmsToRecipients:
// CONTACTGROUPIDs), answers received messages (Reply: INBOXIDs), forwards
// one (Forward, key INBOXID or OUTBOXID), shows a stored outbox message with
// its send log (OpenOutboxSms, key OUTBOXID) or edits a stored draft or
// template (EditDraft, EditTemplate, key OUTBOXID). TaskSendProperties is the
// compose layout for the task variant, which derives from this class and
// fills the containers the controls keep for it.
//
// Composing ends in one transaction that writes the OUTBOXMASTER row and its
// OUTBOXRECIPIENT rows (and deletes the draft or template it replaces), after
// which a change notice goes to the main window's mailbox. Everything runs on
// the main thread, on the connection of the dialog context; the window reaches
// the main window only through TVCoreProp::GetMainForm.
class TFormSMS : public TForm0 {
    Q_OBJECT
public:
    explicit TFormSMS(const Args &args);
    ~TFormSMS() override;

    // Writes the composed message into folder (1 Outbox, 3 Template, 6
    // Draft), replacing the stored message replacedId when one is given.
    // Says why in a message box and returns false when it cannot.
    bool SaveMessage(int folder, const QString &replacedId = QString());

    static QString GetFolderName(int folder);

protected:
    void SetupForm() override;

    TFormSMSControls &GetControls() { return m_ui; }
    TGOffLineADODataSet_OutboxRecipient &GetRecipientDataSet() { return *m_recipients; }

    void FitSize();
    void UpdateTabCaptions();
    // The counter of the status bar; parts only with showParts.
    void UpdateCounter(bool showParts);
    // 0 a typed message (the message panel), 1 a field of an SQL query (the
    // SQL group), 2 the received message (neither).
    void ShowTaskMessageSource(int type);
    // 1 the device of the combo box; anything else the receiving device.
    void EnableDeviceChoice(int mode);

    // The message as typed: the memo's text, line breaks as LF, every
    // character as it stands (no blank for a no-break space).
    QString GetMessageText() const;

    QSqlDatabase Db() const;
    TVMainWindowCalls *MainForm() const;

private:
    // ---- Set-up ------------------------------------------------------------
    void ConnectHandlers();
    void HideAllPages();
    void ShowPage(QWidget *page, bool visible);
    void SetupInboxView();
    void ShowInboxPart(int index);
    void ShowSenderContact();
    void SetupCompose();
    bool FillDevices();
    void ApplyProfileOptions();
    void PresetRecipients();
    void AddReplyRecipients();
    void LoadForwardText();
    void LoadOutboxMessage();
    void SetupEditStored();
    void LoadStoredRecipients(const QString &outboxId);
    // Options and priority items take clicks, or only show stored values.
    void SetOptionsEditable(bool editable);
    // Checks the option, coding and priority items as a profile or a stored
    // message has them (both answer the same getters).
    template <class Options>
    void ShowOptions(const Options &options);
    void CheckCodingItem(int coding);
    void CheckPriorityItem(int priority);
    void SelectDevice(const QString &code);

    // ---- Composing ---------------------------------------------------------
    TVComposedMessage ComposedMessage() const;
    void SaveAndClose(int folder, const QString &replacedId);
    void ToolButtonMMSendClick();
    void ToolButtonMMSaveClick();
    void CheckBoxScheduledClick();

    // ---- Recipient list ----------------------------------------------------
    std::optional<int> RecipientCopies();
    void AddSelectedRecipients();
    void AddAllRecipients();
    void AddNumberRecipient(int copies);
    void AddNumber(const QString &number, int copies);
    void ButtonRemoveSelectedClick();
    void ButtonRemoveAllClick();
    void SearchRecipientSource(QLineEdit *box);
    void ImportNumbersFromFile();
    void ImportedNumbersArrived();
    void ThreadedTimerMainTimer();

    // ---- Commands on an open message ----------------------------------------
    void OpenDocument(FormMode mode, const QStringList &parameters, const QString &key);
    void ToolButtonMMReplyClick();
    void ToolButtonMMForwardClick();
    void ToolButtonMMHistoryClick();
    void ToolButtonMMAddContactClick();
    void EditContactNameClick();
    void Resend(bool sent, bool unfinished);
    void PopupMenuOutboxLogPopup();
    QVariant CurrentLogValue(const QString &field) const;
    void CopyMobilenumbertoclipboard1Click();
    void AddContact1Click();
    void DBGridSMSOutboxLogTitleClick(int section);
    void MemoMessageChange();
    void CodingItemClick();
    void EnsureCodingChecked();
    void EnsurePriorityChecked();
    void InsertAtCaret(const QString &text);
    void CharacterCheckGSM7Bit();
    void CharacterCheck8Bit();
    void ToolButtonBinarySMSClick();
    void SaveContentToFile();

    bool eventFilter(QObject *watched, QEvent *event) override;

    TFormSMSControls m_ui;
    // The payload chosen with "Send File (Binary)", one character per byte.
    QString m_binaryContent;
    // The parts of the received message shown, in part order.
    TVItemList_SMSInbox m_parts;
    // The stored coding of the received message shown.
    int m_inboxCoding = 0;
    std::unique_ptr<TGOffLineADODataSet_OutboxRecipient> m_recipients;
    std::unique_ptr<TGOfflineADODataSet_PhoneNumber> m_numbers;
    // The numbers a running import job adds, and its window; the job never
    // touches the list a grid shows.
    std::unique_ptr<TGOfflineADODataSet_PhoneNumber> m_importedNumbers;
    QPointer<TFormProgress> m_importWindow;
    std::unique_ptr<TVDBItemList_Contact> m_contacts;
    std::unique_ptr<TVDBItemList_ContactGroup> m_groups;
    std::unique_ptr<TVDBItemList_SMSOutboxLog> m_outboxLog;
    std::unique_ptr<TVRecipientSource> m_contactSource;
    std::unique_ptr<TVRecipientSource> m_groupSource;
    TVGridColumnsModel *m_logModel = nullptr;
    QTimer *m_timer = nullptr;
    bool m_ready = false;
    bool m_optionsEditable = true;
};
