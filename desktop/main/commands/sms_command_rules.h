#pragma once

#include "desktop/main/form0.h"

#include <QString>
#include <QStringList>
#include <QVariant>

// What the message commands of the main window decide, free of widgets:
// which window a row opens in, where delete and restore move a row, and
// what the window asks before it does.
namespace TVSmsCommandRules {

// The mode a message of a folder opens in: received folders (0, 4, 7, 8,
// 17) are viewed, sent ones (1, 2, 5, 11, 12) opened as outbox messages,
// templates (3, 14) and drafts (6, 13) edited; any other code (15, the
// deleted outbox's recipient rows, among them) opens nothing (None).
FormMode ModeForSmsType(int smsType);

enum class FolderCommand {
    Delete,        // the Delete command of a folder grid or of the search
    Restore,       // Restore, in the trash
    DeleteForGood, // Delete in the trash
};

// What a command does to one row, by the row's folder.
struct FolderAction {
    enum class Kind {
        None,         // the row stays as it is
        MoveInbox,    // INBOX row to folder
        DeleteInbox,  // INBOX row removed
        MoveOutbox,   // OUTBOXMASTER row to folder
        DeleteOutbox, // OUTBOXMASTER row removed with its recipients and log
    };
    Kind kind = Kind::None;
    int folder = -1;

    bool operator==(const FolderAction &) const = default;
};

FolderAction ActionFor(FolderCommand command, int smsType);

// A Yes/No question with the warning icon and No as the default.
struct Question {
    QString caption;
    QString text;
};

// "Are you sure you want to delete|restore n selected SMS ?", under
// "SMS ... Confirmation" for one row, "Multiple SMS ... Confirmation" for
// more.
Question DeleteOrRestore(int count, bool restore);
// Removing messages from the trash cannot be undone, so it is asked too.
Question DeleteForGood(int count);
Question DeleteContacts(int count);
Question DeleteGroups(int count);
// The task name in single quotes, quotes inside it doubled.
Question DeleteTask(const QString &taskName);

// What opening a message from a grid hands to the document window: a key,
// or a list of message ids.
struct OpenRequest {
    QString key;
    QStringList list;
};

// The grid's state for OpenRequestFor.
struct GridRows {
    bool currentSelected = false; // the current row is among the selected
    QVariant currentSmsId;        // SMSID of the current row
    QVariant currentOutboxId;     // OUTBOXID of the current row
    QStringList selectedSmsIds;   // SMSID of the selected rows, in order
};

// View, forward: the current row's SMSID. Outbox message, draft,
// template: the current row's OUTBOXID (a recipient row opens its message).
// Reply: the SMSIDs of the selected rows, at most 9999. Any other mode: the
// SMSID of at most one selected row.
OpenRequest OpenRequestFor(FormMode mode, const GridRows &rows);

} // namespace TVSmsCommandRules
