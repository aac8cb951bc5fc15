/*
 * Gives folder codes their names through a linear search of a fixed table. Names are only marked
 * at compile time by QT_TRANSLATE_NOOP and are translated on each call, so the current language
 * applies.
 */
#include "core/messages/folder_codes.h"

#include <QCoreApplication>

namespace {

struct FolderName {
    int code;
    const char *name;
};

// Fourteen entries, for codes 0 to 8 and 11 to 15. fcBlockedSender has no entry, so it has no
// name.
const FolderName kNames[] = {
    {fcInbox, QT_TRANSLATE_NOOP("TVFolderCodes", "Inbox")},
    {fcOutbox, QT_TRANSLATE_NOOP("TVFolderCodes", "Outbox")},
    {fcArchive, QT_TRANSLATE_NOOP("TVFolderCodes", "Archive")},
    {fcTemplate, QT_TRANSLATE_NOOP("TVFolderCodes", "Template")},
    {fcDeletedInbox, QT_TRANSLATE_NOOP("TVFolderCodes", "Deleted Inbox")},
    {fcDeletedOutbox, QT_TRANSLATE_NOOP("TVFolderCodes", "Deleted Outbox")},
    {fcDraft, QT_TRANSLATE_NOOP("TVFolderCodes", "Draft")},
    {fcStatusReport, QT_TRANSLATE_NOOP("TVFolderCodes", "Status report")},
    {fcDeletedStatusReport, QT_TRANSLATE_NOOP("TVFolderCodes", "Deleted Status report")},
    {fcRecipientOutbox, QT_TRANSLATE_NOOP("TVFolderCodes", "Recipient Outbox")},
    {fcRecipientArchive, QT_TRANSLATE_NOOP("TVFolderCodes", "Recipient Archive")},
    {fcRecipientDraft, QT_TRANSLATE_NOOP("TVFolderCodes", "Recipient Draft")},
    {fcRecipientTemplate, QT_TRANSLATE_NOOP("TVFolderCodes", "Recipient Template")},
    {fcRecipientDeletedOutbox, QT_TRANSLATE_NOOP("TVFolderCodes", "Recipient Deleted Outbox")},
};

// Returns a pointer into the static table, which stays valid for the whole run, or null for a code
// without an entry.
const FolderName *Find(int code)
{
    for (const FolderName &entry : kNames) {
        if (entry.code == code)
            return &entry;
    }
    return nullptr;
}

} // namespace

QString TVFolderCodes::Name(int code)
{
    const FolderName *entry = Find(code);
    // The context must match the one given to QT_TRANSLATE_NOOP; without a translation,
    // QCoreApplication::translate returns the English source text.
    return entry ? QCoreApplication::translate("TVFolderCodes", entry->name) : QString();
}

bool TVFolderCodes::HasName(int code)
{
    return Find(code) != nullptr;
}

// For example, 13 gives 6 (Draft); master codes such as 1 themselves give -1.
int TVFolderCodes::MasterOf(int recipientCode)
{
    switch (recipientCode) {
    case fcRecipientOutbox: return fcOutbox;
    case fcRecipientArchive: return fcArchive;
    case fcRecipientDraft: return fcDraft;
    case fcRecipientTemplate: return fcTemplate;
    case fcRecipientDeletedOutbox: return fcDeletedOutbox;
    default: return -1;
    }
}
