#pragma once

#include <QString>

#include <initializer_list>

// Folder of a message: the SMSTYPE column of INBOX and OUTBOXMASTER, and of
// the rows of the message views. Codes 11 to 15 exist only in the views, as
// rows built from the recipients of a master folder; 9, 10 and 16 are unused.
enum FolderCode : int {
    fcInbox = 0,
    fcOutbox = 1,            // waiting to be sent
    fcArchive = 2,           // no recipient pending
    fcTemplate = 3,
    fcDeletedInbox = 4,
    fcDeletedOutbox = 5,
    fcDraft = 6,
    fcStatusReport = 7,
    fcDeletedStatusReport = 8,
    fcRecipientOutbox = 11,
    fcRecipientArchive = 12,
    fcRecipientDraft = 13,
    fcRecipientTemplate = 14,
    fcRecipientDeletedOutbox = 15,
    fcBlockedSender = 17,    // message from a blocked sender (INBOX)
};

// A set of folders: bit n selects folder code n. Only bits 0 to 8, 11 to 15
// and 17 mean anything; the others are ignored.
using FolderMask = int;

namespace TVFolderCodes {

constexpr FolderMask Bit(int code) { return code >= 0 && code < 31 ? FolderMask(1) << code : 0; }
constexpr bool Has(FolderMask mask, int code) { return (mask & Bit(code)) != 0; }
constexpr FolderMask MaskOf(std::initializer_list<int> codes)
{
    FolderMask mask = 0;
    for (int code : codes)
        mask |= Bit(code);
    return mask;
}

// The bits a view reads; a mask without any of them selects nothing.
constexpr FolderMask kUsedBits = 0x1FF | (0x1F << 11) | (1 << 17);
constexpr bool SelectsAny(FolderMask mask) { return (mask & kUsedBits) != 0; }

// The name a view shows for a folder code: codes 0 to 8 and 11 to 15; any
// other code (17 included) has none and gives an empty text.
QString Name(int code);
bool HasName(int code);

// The master folder whose recipients a recipient folder (11 to 15) lists,
// -1 for any other code.
int MasterOf(int recipientCode);

} // namespace TVFolderCodes
