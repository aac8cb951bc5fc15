#pragma once

#include <array>

class QAction;
class QActionGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QDialog;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class QTimeEdit;
class QToolButton;
class QWidget;

// The controls of the message window, named as the window's handlers and
// tests know them (every one carries its name as object name). Built by
// SetupFormSMSUi in the window's initial state: all panels hidden, of the
// main tool buttons only "View Contact" shown, the containers of the task
// variant empty and hidden. Every control is a child of the window.
struct TFormSMSControls {
    // ---- Cool bar ----------------------------------------------------------
    QWidget *CoolBarMain = nullptr;
    QWidget *ToolBarMainMenu = nullptr;
    QToolButton *ToolButtonMMSend = nullptr;
    QToolButton *ToolButtonMMResend = nullptr;
    QToolButton *ToolButtonMMReply = nullptr;
    QToolButton *ToolButtonMMForward = nullptr;
    QToolButton *ToolButtonMMViewContact = nullptr;
    QToolButton *ToolButtonMMHistory = nullptr;
    QToolButton *ToolButtonMMSave = nullptr;
    QToolButton *ToolButtonMMSaveAs = nullptr;
    QToolButton *ToolButtonMMAddContact = nullptr;
    QToolButton *ToolButtonMMRemove = nullptr;

    QWidget *PanelSubject = nullptr;
    QLineEdit *EditSUbject = nullptr;
    QWidget *PanelFrom = nullptr;
    QLineEdit *EditFrom = nullptr;
    QLabel *LabelContactName = nullptr;
    QLineEdit *EditContactName = nullptr;
    QWidget *PanelDevice_Edit = nullptr;
    QLineEdit *EditDevice = nullptr;
    // Filled by the task variant.
    QWidget *PanelTask_SendByDevice = nullptr;
    QWidget *PanelDevice_ComboBox = nullptr;
    QLabel *LabelComboBoxDeviceCode = nullptr;
    QComboBox *ComboBoxDevice = nullptr;
    QWidget *PanelScheduled = nullptr;
    QCheckBox *CheckBoxScheduled = nullptr;
    QDateEdit *DateTimePickerScheduledDate = nullptr;
    QTimeEdit *DateTimePickerScheduledTime = nullptr;
    QWidget *PanelSMSProfile = nullptr;

    // ---- Pages -------------------------------------------------------------
    QTabWidget *PageControlMain = nullptr;
    QWidget *TabSheetMessage = nullptr;
    QWidget *TabSheetMainRecipientList = nullptr;
    QWidget *TabSheetProperties = nullptr;
    QWidget *TabSheetLog = nullptr;

    // "Message": the task variant's message source bar and SQL group around
    // the message panel (tool bar, memo, counter).
    QWidget *CoolBarTaskMessage = nullptr;
    QWidget *PanelMessage = nullptr;
    QWidget *ToolBarMessage = nullptr;
    QToolButton *ToolButtonVariable = nullptr;
    QToolButton *ToolButtonSymbol = nullptr;
    QFrame *ToolButtonSeparator = nullptr;
    QToolButton *ToolButtonSendPriority = nullptr;
    QToolButton *ToolButtonOptions = nullptr;
    QToolButton *ToolButtonBinarySMS = nullptr;
    QToolButton *ToolButtonSaveContent1 = nullptr;
    QPlainTextEdit *MemoMessage = nullptr;
    QWidget *StatusBarMain = nullptr;
    // 300, 180 and 50 pixels wide; the second and third carry the counter.
    std::array<QLabel *, 3> StatusBarPanels{};
    QGroupBox *GroupBoxTaskSQFieldValueMessage = nullptr;

    // "Recipient List"
    QWidget *CoolBarTaskRecipient = nullptr;
    QTabWidget *PageControlContactSource = nullptr;
    QWidget *TabSheetContact = nullptr;
    QWidget *TabSheetGroup = nullptr;
    QWidget *TabSheetNumber = nullptr;
    QWidget *TabSheetImport = nullptr;
    QLineEdit *EditContactSearch = nullptr;
    QTableView *DBGridContact = nullptr;
    QLineEdit *EditGroupSearch = nullptr;
    QTableView *DBGridGroup = nullptr;
    QLineEdit *EditMobileNumberAdd = nullptr;
    QPushButton *ButtonMobileNumberAdd = nullptr;
    QLineEdit *EditImportSearch = nullptr;
    QPushButton *Button1 = nullptr;
    QTableView *DBGridImport = nullptr;
    QLineEdit *EditRecipientCopy = nullptr;
    QPushButton *ButtonAddSelected = nullptr;
    QPushButton *ButtonAddAll = nullptr;
    QPushButton *ButtonRemoveSelected = nullptr;
    QPushButton *ButtonRemoveAll = nullptr;
    QTabWidget *PageControlRecipientList = nullptr;
    QWidget *TabSheetRecipientList = nullptr;
    QTableView *DBGridRecipientList = nullptr;

    // "Properties": one part of a received message.
    QComboBox *ComboBoxInboxPDUSegment = nullptr;
    QCheckBox *CheckBoxFlashSMS = nullptr;
    QCheckBox *CheckBoxLongSMS = nullptr;
    QLineEdit *EditSMSInboxMobileNumber = nullptr;
    QLineEdit *EditInboxSMSC = nullptr;
    QLineEdit *EditInboxSMSCTimeStamp = nullptr;
    QLineEdit *EditInboxReceivedDate = nullptr;
    QLineEdit *EditInboxUDHI = nullptr;
    QLineEdit *EditInboxReference = nullptr;
    QLineEdit *EditInboxTextEncoding = nullptr;
    QLineEdit *EditInboxIMSI = nullptr;
    QPlainTextEdit *MemoInboxPDU = nullptr;
    QPlainTextEdit *MemoInboxEncodedMessage = nullptr;
    QPlainTextEdit *MemoInboxMessage = nullptr;

    // "Log"
    QTableView *DBGridSMSOutboxLog = nullptr;

    // ---- Menus -------------------------------------------------------------
    QMenu *PopupMenuResend = nullptr;
    QAction *PMenuResendFailedOnly1 = nullptr;
    QAction *PMenuResendSentOnly1 = nullptr;
    QAction *PMenuResensAll1 = nullptr;
    QMenu *PopupMenuSaveAs = nullptr;
    QAction *Draft1 = nullptr;
    QAction *emplate1 = nullptr;
    QMenu *PopupMenuVariableTag = nullptr;
    QMenu *PMenuVariableTagInbox = nullptr;
    QMenu *PopupMenuSymbol = nullptr;
    QAction *CharacterCheclGSM7Bit2 = nullptr;
    QAction *CharacterCheckAnsiString8bit = nullptr;
    QMenu *PopupMenuSendPriority = nullptr;
    QActionGroup *PriorityGroup = nullptr;
    // In kPriorityChoices order.
    std::array<QAction *, 5> PriorityItems{};
    QMenu *PopupMenuOptions = nullptr;
    QAction *FlashSMS1 = nullptr;
    QAction *LongSMS1 = nullptr;
    QAction *UseVariable1 = nullptr;
    QMenu *CharacterSetEncoding1 = nullptr;
    QActionGroup *CodingGroup = nullptr;
    // In kCodingChoices order: Auto, GSM 7-bit, 8-bit, UCS2.
    std::array<QAction *, 4> CodingItems{};
    QAction *DeliveryReport1 = nullptr;
    QAction *Requestreply1 = nullptr;
    QMenu *PopupMenuOutboxLog = nullptr;
    QAction *CopyMobilenumbertoclipboard1 = nullptr;
    QAction *AddContact1 = nullptr;
};

// Builds the controls into the window (its layout included).
void SetupFormSMSUi(QDialog &window, TFormSMSControls &ui);
