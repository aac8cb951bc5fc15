/*
 * Builds the whole message window in code and stores each control the window logic uses in a
 * TFormSMSControls, leaving all behaviour to the window class. SetupFormSMSUi runs the builders in
 * a fixed order: the menus come first, because the cool bar and the message page hand those QMenu
 * pointers to their tool buttons. Each page widget is created without a parent and only gets one
 * when it is added as a tab of PageControlMain. Many panels, bars and buttons start hidden, and
 * the window shows them later. The small helpers name each widget after its control field,
 * translate captions under the window's own context, and give every grid the same look.
 */
#include "desktop/dialogs/messages/formsms_ui.h"

#include "core/messages/sms_tag.h"
#include "desktop/dialogs/messages/message_choices.h"
#include "desktop/dialogs/messages/tag_menu.h"

#include <QAbstractItemView>
#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDialog>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QTableView>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Translates under the "TFormSMS" context, so these strings share one translation context with the
// window class even though they are built here.
QString Tr(const char *text) { return QCoreApplication::translate("TFormSMS", text); }

// Sets the object name and hands back the same pointer with its own type, so a widget can be
// created, named and stored in one expression.
template <class Widget>
Widget *Named(Widget *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// Gives a hidden row panel with 2-pixel margins; callers add their widgets through
// panel->layout(), which is the QHBoxLayout made here, and the window shows the panel when it is
// needed.
QWidget *Panel(QWidget *parent, const char *name)
{
    auto *panel = Named(new QWidget(parent), name);
    auto *layout = new QHBoxLayout(panel);
    layout->setContentsMargins(2, 2, 2, 2);
    panel->hide();
    return panel;
}

// The bar must already have a layout, because the button is appended to bar->layout() without a
// null check. A menu and its popup mode are set only when a menu is passed; the caption is
// translated here.
QToolButton *ToolButton(QWidget *bar, const char *name, const char *caption, QMenu *menu = nullptr,
                        QToolButton::ToolButtonPopupMode popup = QToolButton::InstantPopup)
{
    auto *button = Named(new QToolButton(bar), name);
    button->setText(Tr(caption));
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setMinimumSize(70, 36);
    if (menu) {
        button->setMenu(menu);
        button->setPopupMode(popup);
    }
    bar->layout()->addWidget(button);
    return button;
}

// Unlike ToolButton, the caption comes in as a QString the caller has already translated or built,
// so tag texts and plain captions can both be used.
QAction *Item(QMenu *menu, const char *name, const QString &caption, bool checkable = false)
{
    QAction *action = menu->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    action->setCheckable(checkable);
    return action;
}

QLineEdit *ReadOnlyEdit(QWidget *parent, const char *name)
{
    auto *edit = Named(new QLineEdit(parent), name);
    edit->setReadOnly(true);
    return edit;
}

QPlainTextEdit *ReadOnlyMemo(QWidget *parent, const char *name)
{
    auto *memo = Named(new QPlainTextEdit(parent), name);
    memo->setReadOnly(true);
    return memo;
}

// Every grid shows whole-row selection, no in-place editing, 20-pixel rows, no row header and a
// last column that stretches; only the selection mode differs per caller.
QTableView *Grid(QWidget *parent, const char *name, QAbstractItemView::SelectionMode selection)
{
    auto *grid = Named(new QTableView(parent), name);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(selection);
    grid->verticalHeader()->setDefaultSectionSize(20);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setStretchLastSection(true);
    return grid;
}

// The clear button empties the text, which lets a search box's handler see the empty search text.
QLineEdit *SearchBox(QWidget *parent, const char *name)
{
    auto *edit = Named(new QLineEdit(parent), name);
    edit->setPlaceholderText(Tr("Search"));
    edit->setClearButtonEnabled(true);
    return edit;
}

// All menus are parented to the window, so they live exactly as long as it does and can be shared
// by tool buttons built later.
void BuildMenus(QDialog &window, TFormSMSControls &ui)
{
    ui.PopupMenuResend = Named(new QMenu(&window), "PopupMenuResend");
    ui.PMenuResendFailedOnly1 = Item(ui.PopupMenuResend, "PMenuResendFailedOnly1", Tr("Failed Only"));
    ui.PMenuResendSentOnly1 = Item(ui.PopupMenuResend, "PMenuResendSentOnly1", Tr("Sent Only"));
    ui.PMenuResensAll1 = Item(ui.PopupMenuResend, "PMenuResensAll1", Tr("All"));

    ui.PopupMenuSaveAs = Named(new QMenu(&window), "PopupMenuSaveAs");
    ui.Draft1 = Item(ui.PopupMenuSaveAs, "Draft1", Tr("Draft"));
    ui.emplate1 = Item(ui.PopupMenuSaveAs, "emplate1", Tr("Template"));

    // Template tags: the inserted text travels with the item.
    ui.PopupMenuVariableTag = Named(new QMenu(&window), "PopupMenuVariableTag");
    QMenu *contact = Named(ui.PopupMenuVariableTag->addMenu(Tr("Contact")), "PMenuVariableTagContact");
    QMenu *sms = Named(ui.PopupMenuVariableTag->addMenu(Tr("SMS")), "PMenuVariableTagSMS");
    ui.PMenuVariableTagInbox = Named(sms->addMenu(Tr("Inbox")), "PMenuVariableTagInbox");
    QMenu *outbox = Named(sms->addMenu(Tr("Outbox")), "PMenuVariableTagOutbox");
    QMenu *system = Named(ui.PopupMenuVariableTag->addMenu(Tr("System")), "PMenuVariableTagSystem");
    // Each entry of kTagMenuItems lands in the submenu its subMenu names. The menu starts as
    // Contact, so an entry whose value matches no case also ends up there.
    for (const TVTagMenuItem &item : kTagMenuItems) {
        QMenu *menu = contact;
        switch (item.subMenu) {
        case TVTagMenuItem::SubMenu::Contact:
            menu = contact;
            break;
        case TVTagMenuItem::SubMenu::Inbox:
            menu = ui.PMenuVariableTagInbox;
            break;
        case TVTagMenuItem::SubMenu::Outbox:
            menu = outbox;
            break;
        case TVTagMenuItem::SubMenu::System:
            menu = system;
            break;
        }
        // Inserted text is the item's literal if it has one, else the tag string for its tagIndex.
        // The caption falls back to that same text, so an item with neither caption nor literal
        // shows and inserts the identical tag.
        const QString inserted = item.literal ? QString::fromLatin1(item.literal) : TVSMSTag::GetTag(item.tagIndex);
        QAction *action = Item(menu, item.objectName, item.caption ? QString::fromLatin1(item.caption) : inserted);
        action->setData(inserted);
        // Hidden items are still created and keep their data; they are only invisible.
        action->setVisible(!item.hidden);
    }
    // Hiding the submenu's own action hides the whole Inbox branch while its items stay in place.
    ui.PMenuVariableTagInbox->menuAction()->setVisible(false);

    ui.PopupMenuSymbol = Named(new QMenu(&window), "PopupMenuSymbol");
    QMenu *sign = Named(ui.PopupMenuSymbol->addMenu(Tr("Sign")), "PMenuSymbolSign");
    // Each sign character becomes one action whose caption and data are that single character.
    for (const char16_t c : kSymbolSigns) {
        const QString text(QChar{c});
        QAction *action = sign->addAction(text);
        action->setData(text);
    }
    QMenu *check = Named(ui.PopupMenuSymbol->addMenu(Tr("Character Set Check")), "PMenuSymbolCharacterSetCheck");
    ui.CharacterCheclGSM7Bit2 = Item(check, "CharacterCheclGSM7Bit2", Tr("GSM -7 Bit"));
    ui.CharacterCheckAnsiString8bit = Item(check, "CharacterCheckAnsiString8bit", Tr("Byte (ASCII) - 8 bit"));

    // Radio items that a second click may leave unchecked; the window then
    // checks the default item again.
    ui.PopupMenuSendPriority = Named(new QMenu(&window), "PopupMenuSendPriority");
    ui.PriorityGroup = new QActionGroup(&window);
    ui.PriorityGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    // PriorityItems is filled by index, so kPriorityChoices must hold no more entries than
    // PriorityItems has room for; the item at index 2 is the one checked at start.
    for (std::size_t i = 0; i < kPriorityChoices.size(); ++i) {
        ui.PriorityItems[i] =
            Item(ui.PopupMenuSendPriority, kPriorityChoices[i].objectName, Tr(kPriorityChoices[i].caption), true);
        ui.PriorityGroup->addAction(ui.PriorityItems[i]);
    }
    ui.PriorityItems[2]->setChecked(true);

    ui.PopupMenuOptions = Named(new QMenu(&window), "PopupMenuOptions");
    ui.FlashSMS1 = Item(ui.PopupMenuOptions, "FlashSMS1", Tr("Flash SMS"), true);
    ui.LongSMS1 = Item(ui.PopupMenuOptions, "LongSMS1", Tr("Long SMS"), true);
    ui.UseVariable1 = Item(ui.PopupMenuOptions, "UseVariable1", Tr("Use Variable"), true);
    ui.CharacterSetEncoding1 =
        Named(ui.PopupMenuOptions->addMenu(Tr("Character Set Encoding")), "CharacterSetEncoding1");
    ui.CodingGroup = new QActionGroup(&window);
    ui.CodingGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    // The same indexed fill applies to CodingItems; item 0 starts checked and is the only coding
    // choice the user can pick directly.
    for (std::size_t i = 0; i < kCodingChoices.size(); ++i) {
        ui.CodingItems[i] =
            Item(ui.CharacterSetEncoding1, kCodingChoices[i].objectName, Tr(kCodingChoices[i].caption), true);
        ui.CodingGroup->addAction(ui.CodingItems[i]);
    }
    ui.CodingItems[0]->setChecked(true);
    // Chosen only by a stored message or a profile.
    ui.CodingItems[1]->setEnabled(false);
    ui.CodingItems[2]->setEnabled(false);
    ui.DeliveryReport1 = Item(ui.PopupMenuOptions, "DeliveryReport1", Tr("Delivery Report"), true);
    ui.Requestreply1 = Item(ui.PopupMenuOptions, "Requestreply1", Tr("Request reply"), true);

    // Context menu for the outbox log grid, whose policy is set to a custom menu in BuildLogPage.
    ui.PopupMenuOutboxLog = Named(new QMenu(&window), "PopupMenuOutboxLog");
    ui.CopyMobilenumbertoclipboard1 = Item(ui.PopupMenuOutboxLog, "CopyMobilenumbertoclipboard1", Tr("Copy Mobilenumber"));
    ui.AddContact1 = Item(ui.PopupMenuOutboxLog, "AddContact1", Tr("Add Contact..."));
}

// Builds a vertical stack of bands: the main tool button row, then two rows of hidden panels for
// subject, sender, device, schedule and profile.
void BuildCoolBar(QDialog &window, TFormSMSControls &ui)
{
    ui.CoolBarMain = Named(new QWidget(&window), "CoolBarMain");
    auto *bands = new QVBoxLayout(ui.CoolBarMain);
    bands->setContentsMargins(0, 0, 0, 0);
    bands->setSpacing(2);

    ui.ToolBarMainMenu = Named(new QWidget(ui.CoolBarMain), "ToolBarMainMenu");
    auto *buttons = new QHBoxLayout(ui.ToolBarMainMenu);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(1);
    QWidget *bar = ui.ToolBarMainMenu;
    ui.ToolButtonMMSend = ToolButton(bar, "ToolButtonMMSend", "Send");
    ui.ToolButtonMMResend =
        ToolButton(bar, "ToolButtonMMResend", "Resend", ui.PopupMenuResend, QToolButton::InstantPopup);
    ui.ToolButtonMMReply = ToolButton(bar, "ToolButtonMMReply", "Reply");
    ui.ToolButtonMMForward = ToolButton(bar, "ToolButtonMMForward", "Forward");
    ui.ToolButtonMMViewContact = ToolButton(bar, "ToolButtonMMViewContact", "View Contact");
    ui.ToolButtonMMHistory = ToolButton(bar, "ToolButtonMMHistory", "History");
    ui.ToolButtonMMSave = ToolButton(bar, "ToolButtonMMSave", "Save");
    ui.ToolButtonMMSaveAs = ToolButton(bar, "ToolButtonMMSaveAs", "Save As", ui.PopupMenuSaveAs,
                                       QToolButton::InstantPopup);
    ui.ToolButtonMMAddContact = ToolButton(bar, "ToolButtonMMAddContact", "Add Contact");
    ui.ToolButtonMMRemove = ToolButton(bar, "ToolButtonMMRemove", "Delete");
    // The stretch after the buttons keeps them packed to the left edge.
    buttons->addStretch(1);
    // Every main button except View Contact starts hidden, so only that one is visible until the
    // window shows the others.
    for (QToolButton *button : {ui.ToolButtonMMSend, ui.ToolButtonMMResend, ui.ToolButtonMMReply,
                                ui.ToolButtonMMForward, ui.ToolButtonMMHistory, ui.ToolButtonMMSave,
                                ui.ToolButtonMMSaveAs, ui.ToolButtonMMAddContact, ui.ToolButtonMMRemove})
        button->hide();
    bands->addWidget(ui.ToolBarMainMenu);

    auto *firstRow = new QHBoxLayout;
    auto *secondRow = new QHBoxLayout;
    bands->addLayout(firstRow);
    bands->addLayout(secondRow);

    ui.PanelSubject = Panel(ui.CoolBarMain, "PanelSubject");
    ui.PanelSubject->layout()->addWidget(new QLabel(Tr("Subject :"), ui.PanelSubject));
    ui.EditSUbject = Named(new QLineEdit(ui.PanelSubject), "EditSUbject");
    // The subject box accepts at most 160 characters.
    ui.EditSUbject->setMaxLength(160);
    ui.PanelSubject->layout()->addWidget(ui.EditSUbject);
    firstRow->addWidget(ui.PanelSubject, 1);

    ui.PanelFrom = Panel(ui.CoolBarMain, "PanelFrom");
    ui.PanelFrom->layout()->addWidget(new QLabel(Tr("Mobile Number :"), ui.PanelFrom));
    ui.EditFrom = Named(new QLineEdit(ui.PanelFrom), "EditFrom");
    ui.PanelFrom->layout()->addWidget(ui.EditFrom);
    ui.LabelContactName = Named(new QLabel(Tr("Contact Name :"), ui.PanelFrom), "LabelContactName");
    ui.PanelFrom->layout()->addWidget(ui.LabelContactName);
    ui.EditContactName = ReadOnlyEdit(ui.PanelFrom, "EditContactName");
    ui.EditContactName->setCursor(Qt::PointingHandCursor);
    ui.PanelFrom->layout()->addWidget(ui.EditContactName);
    firstRow->addWidget(ui.PanelFrom, 1);

    ui.PanelDevice_Edit = Panel(ui.CoolBarMain, "PanelDevice_Edit");
    ui.PanelDevice_Edit->layout()->addWidget(new QLabel(Tr("Device Code :"), ui.PanelDevice_Edit));
    ui.EditDevice = Named(new QLineEdit(ui.PanelDevice_Edit), "EditDevice");
    ui.PanelDevice_Edit->layout()->addWidget(ui.EditDevice);
    secondRow->addWidget(ui.PanelDevice_Edit);

    ui.PanelTask_SendByDevice = Panel(ui.CoolBarMain, "PanelTask_SendByDevice");
    secondRow->addWidget(ui.PanelTask_SendByDevice);

    ui.PanelDevice_ComboBox = Panel(ui.CoolBarMain, "PanelDevice_ComboBox");
    ui.LabelComboBoxDeviceCode =
        Named(new QLabel(Tr("Device Code :"), ui.PanelDevice_ComboBox), "LabelComboBoxDeviceCode");
    ui.PanelDevice_ComboBox->layout()->addWidget(ui.LabelComboBoxDeviceCode);
    ui.ComboBoxDevice = Named(new QComboBox(ui.PanelDevice_ComboBox), "ComboBoxDevice");
    ui.ComboBoxDevice->setMinimumWidth(120);
    ui.PanelDevice_ComboBox->layout()->addWidget(ui.ComboBoxDevice);
    secondRow->addWidget(ui.PanelDevice_ComboBox);

    ui.PanelScheduled = Panel(ui.CoolBarMain, "PanelScheduled");
    ui.CheckBoxScheduled = Named(new QCheckBox(Tr("Scheduled"), ui.PanelScheduled), "CheckBoxScheduled");
    ui.PanelScheduled->layout()->addWidget(ui.CheckBoxScheduled);
    ui.DateTimePickerScheduledDate = Named(new QDateEdit(ui.PanelScheduled), "DateTimePickerScheduledDate");
    ui.DateTimePickerScheduledDate->setCalendarPopup(true);
    // The date picker uses the current default locale's long date format, so the shown text
    // follows the user's locale.
    ui.DateTimePickerScheduledDate->setDisplayFormat(QLocale().dateFormat(QLocale::LongFormat));
    ui.PanelScheduled->layout()->addWidget(ui.DateTimePickerScheduledDate);
    ui.DateTimePickerScheduledTime = Named(new QTimeEdit(ui.PanelScheduled), "DateTimePickerScheduledTime");
    ui.PanelScheduled->layout()->addWidget(ui.DateTimePickerScheduledTime);
    secondRow->addWidget(ui.PanelScheduled);

    ui.PanelSMSProfile = Panel(ui.CoolBarMain, "PanelSMSProfile");
    ui.PanelSMSProfile->layout()->addWidget(new QLabel(Tr("SMS Profile :"), ui.PanelSMSProfile));
    // The profile combo box is not stored in ui; it can be reached only through the panel's
    // children.
    ui.PanelSMSProfile->layout()->addWidget(new QComboBox(ui.PanelSMSProfile));
    secondRow->addWidget(ui.PanelSMSProfile);
    secondRow->addStretch(1);
}

// Message page: a hidden task bar, the message panel (tool row, editor, status bar) that takes the
// extra height, and a hidden "Execute SQL" group. Both hidden parts get an empty layout for the
// window to fill later.
void BuildMessagePage(TFormSMSControls &ui)
{
    ui.TabSheetMessage = Named(new QWidget, "TabSheetMessage");
    auto *page = new QVBoxLayout(ui.TabSheetMessage);

    ui.CoolBarTaskMessage = Named(new QWidget(ui.TabSheetMessage), "CoolBarTaskMessage");
    new QVBoxLayout(ui.CoolBarTaskMessage);
    ui.CoolBarTaskMessage->hide();
    page->addWidget(ui.CoolBarTaskMessage);

    ui.PanelMessage = Named(new QWidget(ui.TabSheetMessage), "PanelMessage");
    auto *panel = new QVBoxLayout(ui.PanelMessage);
    panel->setContentsMargins(0, 0, 0, 0);
    page->addWidget(ui.PanelMessage, 1);

    ui.ToolBarMessage = Named(new QWidget(ui.PanelMessage), "ToolBarMessage");
    auto *tools = new QHBoxLayout(ui.ToolBarMessage);
    tools->setContentsMargins(0, 0, 0, 0);
    QWidget *bar = ui.ToolBarMessage;
    ui.ToolButtonVariable =
        ToolButton(bar, "ToolButtonVariable", "Variable", ui.PopupMenuVariableTag, QToolButton::InstantPopup);
    ui.ToolButtonSymbol = ToolButton(bar, "ToolButtonSymbol", "Symbol", ui.PopupMenuSymbol, QToolButton::InstantPopup);
    ui.ToolButtonSeparator = Named(new QFrame(bar), "ToolButtonSeparator");
    ui.ToolButtonSeparator->setFrameShape(QFrame::VLine);
    tools->addWidget(ui.ToolButtonSeparator);
    ui.ToolButtonSendPriority = ToolButton(bar, "ToolButtonSendPriority", "Send Prority", ui.PopupMenuSendPriority,
                                           QToolButton::InstantPopup);
    ui.ToolButtonOptions =
        ToolButton(bar, "ToolButtonOptions", "Options", ui.PopupMenuOptions, QToolButton::InstantPopup);
    ui.ToolButtonBinarySMS = ToolButton(bar, "ToolButtonBinarySMS", "Send File (Binary)");
    ui.ToolButtonSaveContent1 = ToolButton(bar, "ToolButtonSaveContent1", "Save to file");
    // Binary send and save-to-file are created with their menus' neighbours but stay hidden until
    // the window shows them.
    ui.ToolButtonBinarySMS->hide();
    ui.ToolButtonSaveContent1->hide();
    tools->addStretch(1);
    panel->addWidget(ui.ToolBarMessage);

    ui.MemoMessage = Named(new QPlainTextEdit(ui.PanelMessage), "MemoMessage");
    // NoWrap keeps each typed line on one screen line, so the text is shown line by line as the
    // user entered it.
    ui.MemoMessage->setLineWrapMode(QPlainTextEdit::NoWrap);
    panel->addWidget(ui.MemoMessage, 1);

    ui.StatusBarMain = Named(new QWidget(ui.PanelMessage), "StatusBarMain");
    auto *status = new QHBoxLayout(ui.StatusBarMain);
    status->setContentsMargins(2, 0, 2, 0);
    // There are three minimum widths, so StatusBarPanels may have at most three entries. The third
    // panel (i == 2) gets the layout stretch and right alignment.
    const int widths[] = {300, 180, 50};
    for (std::size_t i = 0; i < ui.StatusBarPanels.size(); ++i) {
        auto *label = new QLabel(ui.StatusBarMain);
        // Names run from StatusBarMainPanel1 to StatusBarMainPanel3, one-based, while i is
        // zero-based.
        label->setObjectName(QStringLiteral("StatusBarMainPanel%1").arg(i + 1));
        label->setMinimumWidth(widths[i]);
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        status->addWidget(label, i == 2 ? 1 : 0);
        ui.StatusBarPanels[i] = label;
    }
    ui.StatusBarPanels[2]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    panel->addWidget(ui.StatusBarMain);

    ui.GroupBoxTaskSQFieldValueMessage =
        Named(new QGroupBox(Tr("Execute SQL"), ui.TabSheetMessage), "GroupBoxTaskSQFieldValueMessage");
    new QVBoxLayout(ui.GroupBoxTaskSQFieldValueMessage);
    ui.GroupBoxTaskSQFieldValueMessage->hide();
    page->addWidget(ui.GroupBoxTaskSQFieldValueMessage);
    // Without the message panel (a task's text from a query, or the
    // received one) the groups keep their own height; the rest stays empty.
    page->addStretch(0);
}

// The order of these calls sets the source tab order Contact, Group, Number, Import. The recipient
// code matches pages by widget pointer, not by index, so reordering changes only what the user
// sees.
QWidget *SourcePage(QTabWidget *tabs, const char *name, const char *caption)
{
    auto *page = Named(new QWidget, name);
    new QVBoxLayout(page);
    tabs->addTab(page, Tr(caption));
    return page;
}

void BuildRecipientPage(TFormSMSControls &ui)
{
    ui.TabSheetMainRecipientList = Named(new QWidget, "TabSheetMainRecipientList");
    auto *page = new QVBoxLayout(ui.TabSheetMainRecipientList);

    ui.CoolBarTaskRecipient = Named(new QWidget(ui.TabSheetMainRecipientList), "CoolBarTaskRecipient");
    new QHBoxLayout(ui.CoolBarTaskRecipient);
    ui.CoolBarTaskRecipient->hide();
    page->addWidget(ui.CoolBarTaskRecipient);

    auto *row = new QHBoxLayout;
    page->addLayout(row, 1);

    ui.PageControlContactSource = Named(new QTabWidget(ui.TabSheetMainRecipientList), "PageControlContactSource");
    row->addWidget(ui.PageControlContactSource, 1);
    // Source grids and the recipient list allow multi-row selection, which AddSelectedRecipients
    // and ButtonRemoveSelectedClick read as row lists; the log grid uses single selection.
    const auto multi = QAbstractItemView::ExtendedSelection;

    ui.TabSheetContact = SourcePage(ui.PageControlContactSource, "TabSheetContact", "Contact");
    ui.EditContactSearch = SearchBox(ui.TabSheetContact, "EditContactSearch");
    ui.DBGridContact = Grid(ui.TabSheetContact, "DBGridContact", multi);
    ui.TabSheetContact->layout()->addWidget(ui.EditContactSearch);
    ui.TabSheetContact->layout()->addWidget(ui.DBGridContact);

    ui.TabSheetGroup = SourcePage(ui.PageControlContactSource, "TabSheetGroup", "Group");
    ui.EditGroupSearch = SearchBox(ui.TabSheetGroup, "EditGroupSearch");
    ui.DBGridGroup = Grid(ui.TabSheetGroup, "DBGridGroup", multi);
    ui.TabSheetGroup->layout()->addWidget(ui.EditGroupSearch);
    ui.TabSheetGroup->layout()->addWidget(ui.DBGridGroup);

    ui.TabSheetNumber = SourcePage(ui.PageControlContactSource, "TabSheetNumber", "Number");
    auto *numberBox = Named(new QGroupBox(Tr("Mobile number"), ui.TabSheetNumber), "GroupBoxMobileNumber");
    auto *numberRow = new QHBoxLayout(numberBox);
    ui.EditMobileNumberAdd = Named(new QLineEdit(numberBox), "EditMobileNumberAdd");
    ui.EditMobileNumberAdd->setMaxLength(160);
    ui.ButtonMobileNumberAdd = Named(new QPushButton(Tr("Add"), numberBox), "ButtonMobileNumberAdd");
    // With auto-default off, focusing the button does not make it the dialog's default button, so
    // Enter does not press it that way.
    ui.ButtonMobileNumberAdd->setAutoDefault(false);
    numberRow->addWidget(ui.EditMobileNumberAdd, 1);
    numberRow->addWidget(ui.ButtonMobileNumberAdd);
    ui.TabSheetNumber->layout()->addWidget(numberBox);
    // The cast relies on SourcePage having installed a QVBoxLayout; the stretch pushes the number
    // box to the top of the page.
    static_cast<QVBoxLayout *>(ui.TabSheetNumber->layout())->addStretch(1);

    ui.TabSheetImport = SourcePage(ui.PageControlContactSource, "TabSheetImport", "Import");
    auto *importRow = new QHBoxLayout;
    ui.EditImportSearch = SearchBox(ui.TabSheetImport, "EditImportSearch");
    ui.Button1 = Named(new QPushButton(Tr("Open File"), ui.TabSheetImport), "Button1");
    ui.Button1->setAutoDefault(false);
    importRow->addWidget(ui.EditImportSearch, 1);
    importRow->addWidget(ui.Button1);
    static_cast<QVBoxLayout *>(ui.TabSheetImport->layout())->addLayout(importRow);
    ui.DBGridImport = Grid(ui.TabSheetImport, "DBGridImport", multi);
    ui.TabSheetImport->layout()->addWidget(ui.DBGridImport);

    auto *middle = new QVBoxLayout;
    row->addLayout(middle);
    middle->addStretch(1);
    middle->addWidget(new QLabel(Tr("Copy :"), ui.TabSheetMainRecipientList));
    // The copy count starts at "1". The validator and the length of 4 allow zero to four digits,
    // so an empty box or "0" can still be typed; RecipientCopies then shows its error for anything
    // its parser refuses.
    ui.EditRecipientCopy = Named(new QLineEdit(QStringLiteral("1"), ui.TabSheetMainRecipientList), "EditRecipientCopy");
    ui.EditRecipientCopy->setMaxLength(4);
    ui.EditRecipientCopy->setMaximumWidth(48);
    ui.EditRecipientCopy->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")), ui.EditRecipientCopy));
    middle->addWidget(ui.EditRecipientCopy);
    // The arrow captions are built with fromLatin1 and not translated. Every button is 48 pixels
    // wide at most and goes into the middle column between two stretches, which centres the column
    // vertically.
    const auto button = [&](const char *name, const char *caption) {
        auto *b = Named(new QPushButton(QString::fromLatin1(caption), ui.TabSheetMainRecipientList), name);
        b->setAutoDefault(false);
        b->setMaximumWidth(48);
        middle->addWidget(b);
        return b;
    };
    ui.ButtonAddSelected = button("ButtonAddSelected", ">");
    ui.ButtonAddAll = button("ButtonAddAll", ">>");
    ui.ButtonRemoveSelected = button("ButtonRemoveSelected", "<");
    ui.ButtonRemoveAll = button("ButtonRemoveAll", "<<");
    middle->addStretch(1);

    // The recipient list sits in a tab widget of its own with a single tab, beside the source
    // tabs; both sides take an equal share of the row.
    ui.PageControlRecipientList = Named(new QTabWidget(ui.TabSheetMainRecipientList), "PageControlRecipientList");
    ui.TabSheetRecipientList = Named(new QWidget, "TabSheetRecipientList");
    new QVBoxLayout(ui.TabSheetRecipientList);
    ui.DBGridRecipientList = Grid(ui.TabSheetRecipientList, "DBGridRecipientList", multi);
    ui.TabSheetRecipientList->layout()->addWidget(ui.DBGridRecipientList);
    ui.PageControlRecipientList->addTab(ui.TabSheetRecipientList, Tr("Recipient List"));
    row->addWidget(ui.PageControlRecipientList, 1);
}

// Properties page: a form of read-only fields for a received message. Flash and Long SMS are
// disabled check boxes, so they only display state.
void BuildPropertiesPage(TFormSMSControls &ui)
{
    ui.TabSheetProperties = Named(new QWidget, "TabSheetProperties");
    auto *form = new QFormLayout(ui.TabSheetProperties);
    QWidget *page = ui.TabSheetProperties;

    ui.ComboBoxInboxPDUSegment = Named(new QComboBox(page), "ComboBoxInboxPDUSegment");
    form->addRow(Tr("PDU Segment :"), ui.ComboBoxInboxPDUSegment);
    auto *flags = new QHBoxLayout;
    ui.CheckBoxFlashSMS = Named(new QCheckBox(Tr("Flash SMS"), page), "CheckBoxFlashSMS");
    ui.CheckBoxLongSMS = Named(new QCheckBox(Tr("Long SMS"), page), "CheckBoxLongSMS");
    ui.CheckBoxFlashSMS->setEnabled(false);
    ui.CheckBoxLongSMS->setEnabled(false);
    flags->addWidget(ui.CheckBoxFlashSMS);
    flags->addWidget(ui.CheckBoxLongSMS);
    flags->addStretch(1);
    form->addRow(QString(), flags);
    // Each call adds one labelled row holding a read-only line edit; rows appear in call order.
    const auto edit = [&](const char *caption, const char *name) {
        QLineEdit *box = ReadOnlyEdit(page, name);
        form->addRow(Tr(caption), box);
        return box;
    };
    ui.EditSMSInboxMobileNumber = edit("Sender :", "EditSMSInboxMobileNumber");
    ui.EditInboxSMSC = edit("SMSC :", "EditInboxSMSC");
    ui.EditInboxSMSCTimeStamp = edit("SMSC Timestamp :", "EditInboxSMSCTimeStamp");
    ui.EditInboxReceivedDate = edit("Received Date :", "EditInboxReceivedDate");
    ui.EditInboxUDHI = edit("UDHI :", "EditInboxUDHI");
    ui.EditInboxReference = edit("Reference :", "EditInboxReference");
    ui.EditInboxTextEncoding = edit("Text Encoding :", "EditInboxTextEncoding");
    ui.EditInboxIMSI = edit("IMSI :", "EditInboxIMSI");
    const auto memo = [&](const char *caption, const char *name) {
        QPlainTextEdit *box = ReadOnlyMemo(page, name);
        form->addRow(Tr(caption), box);
        return box;
    };
    ui.MemoInboxPDU = memo("PDU :", "MemoInboxPDU");
    ui.MemoInboxEncodedMessage = memo("Text Encoded :", "MemoInboxEncodedMessage");
    ui.MemoInboxMessage = memo("Text Message :", "MemoInboxMessage");
}

void BuildLogPage(TFormSMSControls &ui)
{
    ui.TabSheetLog = Named(new QWidget, "TabSheetLog");
    new QVBoxLayout(ui.TabSheetLog);
    // With CustomContextMenu the grid emits customContextMenuRequested instead of showing a
    // default menu, and clickable header sections emit sectionClicked.
    ui.DBGridSMSOutboxLog = Grid(ui.TabSheetLog, "DBGridSMSOutboxLog", QAbstractItemView::SingleSelection);
    ui.DBGridSMSOutboxLog->setContextMenuPolicy(Qt::CustomContextMenu);
    ui.DBGridSMSOutboxLog->horizontalHeader()->setSectionsClickable(true);
    ui.TabSheetLog->layout()->addWidget(ui.DBGridSMSOutboxLog);
}

} // namespace

// Must run once on an empty dialog, because it installs the dialog's top-level layout and fills
// every ui pointer the window code uses.
void SetupFormSMSUi(QDialog &window, TFormSMSControls &ui)
{
    // The title is a fixed untranslated text, and the size is only the starting size.
    window.setWindowTitle(QStringLiteral("FormSMS"));
    window.resize(693, 707);

    BuildMenus(window, ui);
    BuildCoolBar(window, ui);

    // The pages are built first and added afterwards, which gives the tab order Message, Recipient
    // List, Properties, Log and parents each page to the tab widget.
    ui.PageControlMain = Named(new QTabWidget(&window), "PageControlMain");
    BuildMessagePage(ui);
    BuildRecipientPage(ui);
    BuildPropertiesPage(ui);
    BuildLogPage(ui);
    ui.PageControlMain->addTab(ui.TabSheetMessage, Tr("Message"));
    ui.PageControlMain->addTab(ui.TabSheetMainRecipientList, Tr("Recipient List"));
    ui.PageControlMain->addTab(ui.TabSheetProperties, Tr("Properties"));
    ui.PageControlMain->addTab(ui.TabSheetLog, Tr("Log"));

    // The cool bar sits above the tabs and keeps its own height, while the tab widget takes all
    // extra height.
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(ui.CoolBarMain);
    layout->addWidget(ui.PageControlMain, 1);
}
