#pragma once

#include <QString>

// UTF-16 text that other programs can read. A UCS2 message may carry half of
// a surrogate pair (a phone that cut a long message between the two halves
// of an emoji, or plain garbage): such a unit is no character, UTF-8 has no
// form for it, and SQLite would store bytes that every strict reader refuses.
namespace UnicodeText {

// True when some unit is a surrogate without its partner.
bool HasLoneSurrogate(const QString &text);
// The text with each lone surrogate replaced by U+FFFD, the replacement
// character; well-formed pairs stay.
QString WithLoneSurrogatesReplaced(QString text);

} // namespace UnicodeText
