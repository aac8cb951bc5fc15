#pragma once

#include "store/dbitemlist.h"

#include <QString>

#include <array>
#include <optional>

// The fixed choices of the message window and what they stand for: the
// priority and coding items of its menus, the folder names in its captions
// and the columns of its grids. No widgets here.

struct TVMenuChoice {
    const char *objectName;
    const char *caption;
    int value;
};

// "Send Prority" menu, top to bottom.
inline constexpr std::array<TVMenuChoice, 5> kPriorityChoices = {{
    {"Highest1", "Highest", 2},
    {"Higher1", "Higher", 1},
    {"Normal1", "Normal", 0},
    {"Lower1", "Lower", -1},
    {"Lowest1", "Lowest", -2},
}};

// "Character Set Encoding" menu of the options, top to bottom.
inline constexpr std::array<TVMenuChoice, 4> kCodingChoices = {{
    {"Auto1", "Auto", 3},
    {"GSM7bit1", "GSM - 7 bit", 0},
    {"AnsiStringOctet8bit1", "Byte (ASCII)  - 8 bit", 1},
    {"UCS216bit1", "Unicode (UCS2) - 16 bit", 2},
}};

// The priority item a stored priority shows as: 2 or more "Highest", 1
// "Higher", 0 "Normal", -1 "Lower", anything lower "Lowest". An index into
// kPriorityChoices.
int PriorityChoiceIndex(int priority);

// The coding item of a stored or profile coding; nullopt for a value that
// is none of the four (no item gets checked).
std::optional<int> CodingChoiceIndex(int coding);

// The coding of the checked items: "GSM - 7 bit" first, then the 8-bit and
// the UCS2 item; 3 (automatic) when none of them is checked.
int ChosenCoding(bool gsm7BitChecked, bool eightBitChecked, bool ucs2Checked);

// The priority of the first checked item in menu order; 0 when none is.
int ChosenPriority(const std::array<bool, 5> &checked);

// Caption word of a folder code: "Inbox", "Outbox", ... "Inbox Blocked";
// empty for a code without one.
QString MessageFolderName(int folder);

// The copies typed beside the recipient buttons: a whole number from 1 to
// 9999; nullopt for anything else (a recipient with no copies would never
// be sent).
std::optional<int> ParseRecipientCopies(const QString &text);

// "Invalid Mobile Number: 'text'" with quotes inside doubled.
QString InvalidMobileNumberText(const QString &text);

// Grid layouts of the message window.
TVGridColumns RecipientGridColumns();
TVGridColumns ContactGridColumns();
TVGridColumns GroupGridColumns();
TVGridColumns ImportGridColumns();
