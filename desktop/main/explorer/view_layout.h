#pragma once

#include "core/messages/folder_codes.h"
#include "desktop/main/explorer/explorer_view.h"

#include <QList>
#include <QString>

// What the main window puts up for each view: which pages of the page
// control stay visible (the first becomes the active one), which buttons of
// the message tool bar show, the caption of the message page, the folders
// its grid lists and the column set it uses, and whether the folder view
// is (re)loaded on entering.

// The pages of the main page control, by the object names of their sheets.
enum class MainPage {
    GSMDevices,      // TabSheetMainGSMDevices
    SMSTasks,        // TabSheetMainSMSTasks
    SMS,             // TabSheetSMS: the message folder grid
    OutboxSendQueue, // TabSheetMainOutboxSendQueue
    SMSSearch,       // TabSheetMainSMSSearch
    PhonebookContact,// TabSheetMainPhonebookContact
    PhonebookGroup,  // TabSheetMainPhonebookGroup
    SMSBlocked,      // TabSheetSMSBlocked
};
inline constexpr int kMainPageCount = 8;

// The buttons of the message tool bar (ToolBarDisplaySMS).
enum class SmsToolButton {
    SMSCreate,          // ToolButtonSMSCreate, "New Outbox"
    ExchangeSMS,        // ToolButtonExchangeSMS, the import drop-down
    SeparatorSMS,       // ToolButtonSeparatorSMS
    BlockedSMSSeparator,// ToolButton_BlockedSMS_separator
    AddBlocked,         // ToolButton_AddBlocked, "Add Blocked"
};
inline constexpr int kSmsToolButtonCount = 5;

// The column set of the message folder grid.
enum class GridSet {
    None,             // the grid is left as it is
    Received,         // the received folders' columns
    Sent,             // the sent folders' columns
    SearchAndDeleted, // the search grid's columns, also used for the trash
};

struct TVViewLayout {
    ExplorerView view;
    QList<MainPage> pages;
    QList<SmsToolButton> buttons;
    // The caption of the message page, untranslated; null when unchanged.
    const char *smsCaption = nullptr;
    FolderMask mask = 0;
    GridSet grid = GridSet::None;
    // The folder grid is loaded on entering (when the database is there).
    bool loadsFolders = false;
    // The task list is read again on entering.
    bool reopensTasks = false;
};

namespace TVViewLayouts {

// The layout of a view; null for ExplorerView::None and unknown codes.
const TVViewLayout *Of(ExplorerView view);
// Every view that has a layout, in code order.
QList<ExplorerView> Views();

QString ObjectName(MainPage page);
QString ObjectName(SmsToolButton button);

} // namespace TVViewLayouts
