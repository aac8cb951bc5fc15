#pragma once

// The view the main window shows, chosen in the explorer. 0 only before the
// first view was shown.
enum class ExplorerView : int {
    None = 0,
    DevicesAndTasks = 1,
    Inbox = 2,
    Outbox = 3,
    Archive = 4,
    StatusReport = 5,
    Draft = 6,
    Template = 7,
    Deleted = 8,
    SmsSearch = 9,
    Phonebook = 11,
    BlockedSms = 13,
};
