// The send-priority and options menus of the import dialog: set from the
// message profile, read when messages are imported.
#include "desktop/dialogs/importexport/formimportphonebook.h"

#include "desktop/dialogs/messages/message_choices.h"

#include <QActionGroup>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

namespace {

// Appends a checkable action with the given caption to the end of the menu and sets its object
// name, so the order of calls decides the order of the items. The menu owns the returned action.
QAction *CheckItem(QMenu *menu, const char *name, const QString &caption)
{
    QAction *action = menu->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    action->setCheckable(true);
    return action;
}

// The group is owned by `owner`. Under the Exclusive policy, checking one member unchecks the one
// checked before. Clicking the checked item does not uncheck it, so once a choice is made one item
// stays checked.
QActionGroup *OneOf(QObject *owner)
{
    auto *group = new QActionGroup(owner);
    group->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
    return group;
}

} // namespace

// Builds the priority and options menus and puts a text button for each on m_toolBarSMSMessage, so
// that bar must already exist. It ends by calling ShowProfileInMenus, so m_profile must be set
// before this runs.
void TFormImportPhonebook::BuildMessageMenus()
{
    m_popupMenuSendPriority = new QMenu(this);
    m_popupMenuSendPriority->setObjectName(QStringLiteral("PopupMenuSendPriority"));
    QActionGroup *priorities = OneOf(this);
    // Index i of m_priorityItems is the item for kPriorityChoices[i]. ShowProfileInMenus and
    // MenuOptions both reach the priority items by that index.
    for (std::size_t i = 0; i < kPriorityChoices.size(); ++i) {
        m_priorityItems[i] = CheckItem(m_popupMenuSendPriority, kPriorityChoices[i].objectName,
                                       tr(kPriorityChoices[i].caption));
        priorities->addAction(m_priorityItems[i]);
    }

    m_popupMenuOptions = new QMenu(this);
    m_popupMenuOptions->setObjectName(QStringLiteral("PopupMenuOptions"));
    m_flashSMS = CheckItem(m_popupMenuOptions, "FlashSMS1", tr("Flash SMS"));
    m_longSMS = CheckItem(m_popupMenuOptions, "LongSMS1", tr("Long SMS"));
    m_useVariable = CheckItem(m_popupMenuOptions, "UseVariable1", tr("Use Variable"));
    QMenu *coding = m_popupMenuOptions->addMenu(tr("Character Set Encoding"));
    coding->setObjectName(QStringLiteral("CharacterSetEncoding1"));
    QActionGroup *codings = OneOf(this);
    // codingNames, the CharEncodingTexts captions and m_codingItems share one order. Index 3 is
    // the item ShowProfileInMenus falls back to for a coding it does not know.
    static const char *const codingNames[4] = {"GSM7bit1", "AnsiStringOctet8bit1", "UCS216bit1", "Auto1"};
    for (std::size_t i = 0; i < m_codingItems.size(); ++i) {
        // The menu's text is what the import reads the coding from.
        m_codingItems[i] = CheckItem(coding, codingNames[i], TVSmsImport::CharEncodingTexts()[qsizetype(i)]);
        codings->addAction(m_codingItems[i]);
    }
    m_deliveryReport = CheckItem(m_popupMenuOptions, "DeliveryReport1", tr("Delivery Report"));
    m_requestReply = CheckItem(m_popupMenuOptions, "Requestreply1", tr("Request reply"));

    // InstantPopup opens the menu as soon as the button is pressed, so the button has no click
    // action of its own.
    const auto addMenuButton = [this](const char *name, const QString &text, QMenu *menu) {
        auto *button = new QToolButton(m_toolBarSMSMessage);
        button->setObjectName(QString::fromLatin1(name));
        button->setText(text);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setPopupMode(QToolButton::InstantPopup);
        button->setMenu(menu);
        m_toolBarSMSMessage->addWidget(button);
    };
    addMenuButton("ToolButtonSendPriority", tr("Priority"), m_popupMenuSendPriority);
    addMenuButton("ToolButtonOptions", tr("Options"), m_popupMenuOptions);
    ShowProfileInMenus();
}

// Copies m_profile into the check states. Because both choice groups are exclusive, checking the
// new coding and priority items clears whatever was checked before.
void TFormImportPhonebook::ShowProfileInMenus()
{
    m_flashSMS->setChecked(m_profile.GetFlashSMS());
    m_longSMS->setChecked(m_profile.GetLongSMS());
    m_useVariable->setChecked(m_profile.GetUseVariable());
    m_deliveryReport->setChecked(m_profile.GetStatusRequest());
    m_requestReply->setChecked(m_profile.GetRequestReply());
    const int coding = m_profile.GetCharEncoding();
    // A coding the menu does not know is sent as "Auto".
    m_codingItems[coding >= 0 && coding < 3 ? std::size_t(coding) : 3]->setChecked(true);
    // PriorityChoiceIndex turns the stored priority into a position in kPriorityChoices, which is
    // also the position in m_priorityItems.
    m_priorityItems[std::size_t(PriorityChoiceIndex(m_profile.GetPriority()))]->setChecked(true);
}

// Reads the menus as they stand now and does not look at m_profile, so any change the user made
// after ShowProfileInMenus is what the import uses.
TVSmsImportOptions TFormImportPhonebook::MenuOptions() const
{
    TVSmsImportOptions options;
    options.flashSMS = m_flashSMS->isChecked();
    options.longSMS = m_longSMS->isChecked();
    options.useVariable = m_useVariable->isChecked();
    options.statusRequest = m_deliveryReport->isChecked();
    options.requestReply = m_requestReply->isChecked();
    QString codingText;
    // The exclusive group leaves at most one coding item checked, so codingText ends up as that
    // item's caption.
    for (const QAction *item : m_codingItems) {
        if (item->isChecked())
            codingText = item->text();
    }
    options.charEncoding = TVSmsImport::CharEncodingOf(codingText);
    // All five slots start false, and the loop fills only as many as there are priority items.
    // ChosenPriority turns the checked flags into a priority value.
    std::array<bool, 5> checked{};
    for (std::size_t i = 0; i < m_priorityItems.size(); ++i)
        checked[i] = m_priorityItems[i]->isChecked();
    options.priority = ChosenPriority(checked);
    return options;
}
