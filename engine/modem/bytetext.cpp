/*
 * Byte-text helpers used by the AT parsers. Marker searches and field picking go through
 * TVStringOp. Character removal, field counting, bracket-aware splitting and integer conversion
 * are done here directly on QByteArray.
 */
#include "engine/modem/bytetext.h"

#include "core/string_op.h"

#include <cstring>

namespace ByteText {

std::optional<QByteArray> Between(const QByteArray &text, const QByteArray &start, const QByteArray &end)
{
    // ExtractBetween works on a local copy, so the caller's text stays as it was.
    QByteArray source = text;
    QByteArray result;
    if (!TVStringOp::ExtractBetween(source, result, start, false, end))
        return std::nullopt;
    return result;
}

std::optional<QByteArray> CutToSecondEnd(QByteArray &text, const QByteArray &start, const QByteArray &end)
{
    QByteArray result;
    if (!TVStringOp::ExtractBetweenSecondEnd(text, result, start, true, end))
        return std::nullopt;
    return result;
}

bool RemovePieces(QByteArray &text, const QByteArray &start, const QByteArray &end)
{
    bool removed = false;
    QByteArray piece;
    // The loop stops at the first call that returns false, and removed records whether any call
    // succeeded.
    while (TVStringOp::ExtractBetween(text, piece, start, true, end))
        removed = true;
    return removed;
}

QByteArray WithoutChars(QByteArray text, const char *chars)
{
    // strchr also matches the string's terminating NUL, so without the '\0' test every NUL byte
    // would be deleted.
    text.removeIf([chars](char c) { return c != '\0' && std::strchr(chars, c) != nullptr; });
    return text;
}

QByteArray Cleaned(const QByteArray &text) { return WithoutChars(text, "\r\n \""); }

int CountFields(const QByteArray &text, char delimiter)
{
    // "a,b" gives 2, "a" gives 1, and "," gives 2 empty fields.
    return text.isEmpty() ? 0 : static_cast<int>(text.count(delimiter)) + 1;
}

QByteArray Field(const QByteArray &text, char delimiter, int n)
{
    return TVStringOp::GetField(text, QByteArray(1, delimiter), n);
}

QList<QByteArray> SplitQuoted(const QByteArray &text, char delimiter, char open, char close)
{
    QList<QByteArray> fields;
    if (text.isEmpty())
        return fields;
    QByteArray current;
    // depth tracks nesting: only the outermost open and close are dropped, so "((a))" yields
    // "(a)". A close at depth 0 is kept as an ordinary character.
    int depth = 0;
    for (char c : text) {
        if (c == open) {
            if (depth++ == 0)
                continue;
        } else if (c == close && depth > 0) {
            if (--depth == 0)
                continue;
        } else if (c == delimiter && depth == 0) {
            fields.append(current);
            current.clear();
            continue;
        }
        current += c;
    }
    fields.append(current);
    return fields;
}

std::optional<int> ToInt(const QByteArray &text)
{
    bool ok = false;
    // Text that is not a whole base-10 number, or that does not fit an int, sets ok to false, so a
    // failure never comes back as 0.
    const int value = text.toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

}  // namespace ByteText
