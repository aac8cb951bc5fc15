#pragma once

#include "engine/modem/atcommandid.h"

#include <QByteArray>

#include <optional>

// Framing of a reply: where the echo is, and which final result code (if
// any) the text received so far holds. Meaning of the values is elsewhere.
namespace AtReply {

// The received text with the first echo of the command taken out where it
// was found; text before it (an unsolicited line that raced the command) stays.
QByteArray RemoveEcho(const QByteArray &received, const QByteArray &commandText);

struct Classification {
    ATReplyStatus status = rsNone;
    std::optional<int> cmsCode;  // set with rsCMSError when the code was a number
    std::optional<int> cmeCode;  // set with rsCMEError when the code was a number
};

// Classifies a reply (echo removed) against the command's success and error
// texts. `previous` is kept when nothing final is in the text yet.
Classification Classify(const QByteArray &reply, ATCommandId command, const QByteArray &successText,
                        const QByteArray &errorText, ATReplyStatus previous);

// The numeric code of a complete "+CMS ERROR:" / "+CME ERROR:" line; the
// line may end with CR, LF or both. Nullopt when the line is absent or not
// yet complete; `found` tells whether a complete line was there at all.
std::optional<int> ErrorCode(const QByteArray &reply, const QByteArray &prefix, bool *found = nullptr);

// The first SIM lock word of a +CPIN answer, or nullopt.
std::optional<QByteArray> SimLockWord(const QByteArray &reply);

}  // namespace AtReply
