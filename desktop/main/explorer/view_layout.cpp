/*
 * Keeps one layout record per explorer view in a table and hands the records out by view code. It
 * also supplies the sheet and button object names by which the window finds the widgets a layout
 * names. Of scans the table linearly, so None, or any code without an entry, gets null. Views
 * lists the entries in table order, which follows the codes. DevicesAndTasks is the only layout
 * that reads the task list again, and the three layouts without a folder mask also leave the
 * message page's caption and grid as they are.
 */
#include "desktop/main/explorer/view_layout.h"

namespace {

using TVFolderCodes::MaskOf;

// Shared by Inbox and Blocked SMS, the only two views that show the Add Blocked button and its
// separator.
const QList<SmsToolButton> kInboxButtons = {SmsToolButton::SMSCreate, SmsToolButton::ExchangeSMS,
                                            SmsToolButton::SeparatorSMS, SmsToolButton::BlockedSMSSeparator,
                                            SmsToolButton::AddBlocked};

// Each row gives the view, pages, buttons, caption, folder mask, grid set, loadsFolders and
// reopensTasks. The Deleted view's mask joins three deleted folders, so the trash lists them all
// in one grid.
const TVViewLayout kLayouts[] = {
    {ExplorerView::DevicesAndTasks, {MainPage::GSMDevices, MainPage::SMSTasks}, {}, nullptr, 0, GridSet::None,
     false, true},
    {ExplorerView::Inbox, {MainPage::SMS}, kInboxButtons, "Inbox", MaskOf({fcInbox}), GridSet::Received, true,
     false},
    {ExplorerView::Outbox,
     {MainPage::SMS, MainPage::OutboxSendQueue},
     {SmsToolButton::SMSCreate, SmsToolButton::ExchangeSMS, SmsToolButton::SeparatorSMS},
     "Outbox",
     MaskOf({fcOutbox}),
     GridSet::Sent,
     true,
     false},
    {ExplorerView::Archive, {MainPage::SMS}, {SmsToolButton::SMSCreate}, "Archive", MaskOf({fcArchive}),
     GridSet::Sent, true, false},
    {ExplorerView::StatusReport, {MainPage::SMS}, {SmsToolButton::SMSCreate}, "Status report",
     MaskOf({fcStatusReport}), GridSet::Received, true, false},
    {ExplorerView::Draft, {MainPage::SMS}, {SmsToolButton::SMSCreate}, "Draft", MaskOf({fcDraft}), GridSet::Sent,
     true, false},
    {ExplorerView::Template, {MainPage::SMS}, {SmsToolButton::SMSCreate}, "Template", MaskOf({fcTemplate}),
     GridSet::Sent, true, false},
    {ExplorerView::Deleted, {MainPage::SMS}, {SmsToolButton::SMSCreate}, "Deleted",
     MaskOf({fcDeletedInbox, fcDeletedOutbox, fcDeletedStatusReport}), GridSet::SearchAndDeleted, true, false},
    {ExplorerView::SmsSearch, {MainPage::SMSSearch}, {}, nullptr, 0, GridSet::None, false, false},
    {ExplorerView::Phonebook, {MainPage::PhonebookContact, MainPage::PhonebookGroup}, {}, nullptr, 0,
     GridSet::None, false, false},
    {ExplorerView::BlockedSms, {MainPage::SMS, MainPage::SMSBlocked}, kInboxButtons, "Blocked SMS",
     MaskOf({fcBlockedSender}), GridSet::Received, true, false},
};

} // namespace

namespace TVViewLayouts {

const TVViewLayout *Of(ExplorerView view)
{
    // The address points into the static table, so it stays valid for the whole program.
    for (const TVViewLayout &layout : kLayouts) {
        if (layout.view == view)
            return &layout;
    }
    return nullptr;
}

QList<ExplorerView> Views()
{
    QList<ExplorerView> views;
    for (const TVViewLayout &layout : kLayouts)
        views << layout.view;
    return views;
}

QString ObjectName(MainPage page)
{
    switch (page) {
    case MainPage::GSMDevices: return QStringLiteral("TabSheetMainGSMDevices");
    case MainPage::SMSTasks: return QStringLiteral("TabSheetMainSMSTasks");
    case MainPage::SMS: return QStringLiteral("TabSheetSMS");
    case MainPage::OutboxSendQueue: return QStringLiteral("TabSheetMainOutboxSendQueue");
    case MainPage::SMSSearch: return QStringLiteral("TabSheetMainSMSSearch");
    case MainPage::PhonebookContact: return QStringLiteral("TabSheetMainPhonebookContact");
    case MainPage::PhonebookGroup: return QStringLiteral("TabSheetMainPhonebookGroup");
    case MainPage::SMSBlocked: return QStringLiteral("TabSheetSMSBlocked");
    }
    // Reached only for a value outside the enumerators, which gets an empty name.
    return QString();
}

QString ObjectName(SmsToolButton button)
{
    switch (button) {
    case SmsToolButton::SMSCreate: return QStringLiteral("ToolButtonSMSCreate");
    case SmsToolButton::ExchangeSMS: return QStringLiteral("ToolButtonExchangeSMS");
    case SmsToolButton::SeparatorSMS: return QStringLiteral("ToolButtonSeparatorSMS");
    case SmsToolButton::BlockedSMSSeparator: return QStringLiteral("ToolButton_BlockedSMS_separator");
    case SmsToolButton::AddBlocked: return QStringLiteral("ToolButton_AddBlocked");
    }
    // As above, a value outside the enumerators gets an empty name.
    return QString();
}

} // namespace TVViewLayouts
