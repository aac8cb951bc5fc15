#include "core/unicode_text.h"

namespace {

// Length of a well-formed pair at `at`, or 0 when the unit there is a lone
// surrogate, or 1 for any other unit.
int UnitsOfCharacterAt(const QString &text, qsizetype at)
{
    const QChar c = text.at(at);
    if (!c.isSurrogate())
        return 1;
    if (c.isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate())
        return 2;
    return 0;
}

} // namespace

bool UnicodeText::HasLoneSurrogate(const QString &text)
{
    for (qsizetype i = 0; i < text.size();) {
        const int units = UnitsOfCharacterAt(text, i);
        if (units == 0)
            return true;
        i += units;
    }
    return false;
}

QString UnicodeText::WithLoneSurrogatesReplaced(QString text)
{
    for (qsizetype i = 0; i < text.size();) {
        const int units = UnitsOfCharacterAt(text, i);
        if (units == 0) {
            text[i] = QChar::ReplacementCharacter;
            ++i;
        } else {
            i += units;
        }
    }
    return text;
}
