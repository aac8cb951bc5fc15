/*
 * Byte-level helpers for modem replies: they find the text between two markers, cut marked pieces
 * out of a buffer in place, strip characters, and split text into fields, with or without
 * brackets. The cutters change the buffer only when the whole piece is present, end marker
 * included. Otherwise they return nullopt or false and leave the buffer as it was, so a later
 * chunk can complete the piece.
 */
#include "engine/bytetext.h"

#include <cstring>

namespace ByteText {

std::optional<QByteArray> Between(const QByteArray &text, const QByteArray &start, const QByteArray &end)
{
    const qsizetype from = text.indexOf(start);
    if (from < 0)
        return std::nullopt;
    const qsizetype begin = from + start.size();
    const qsizetype to = text.indexOf(end, begin);
    if (to < 0)
        return std::nullopt;
    return text.mid(begin, to - begin);
}

std::optional<QByteArray> CutToSecondEnd(QByteArray &text, const QByteArray &start, const QByteArray &end)
{
    const qsizetype from = text.indexOf(start);
    if (from < 0)
        return std::nullopt;
    const qsizetype begin = from + start.size();
    const qsizetype first = text.indexOf(end, begin);
    if (first < 0)
        return std::nullopt;
    // The second end is searched after the first one. For "+CDS: 25\r\nAB\r\nrest" the result is "
    // 25\r\nAB" and the buffer becomes "rest".
    const qsizetype second = text.indexOf(end, first + end.size());
    if (second < 0)
        return std::nullopt;
    const QByteArray inner = text.mid(begin, second - begin);
    text.remove(from, second + end.size() - from);
    return inner;
}

bool RemovePieces(QByteArray &text, const QByteArray &start, const QByteArray &end)
{
    bool removed = false;
    qsizetype searchFrom = 0;
    for (;;) {
        const qsizetype from = text.indexOf(start, searchFrom);
        if (from < 0)
            break;
        const qsizetype to = text.indexOf(end, from + start.size());
        if (to < 0)
            break;
        text.remove(from, to + end.size() - from);
        removed = true;
        // The text that followed the removed piece now starts at from, so the search goes on from
        // there.
        searchFrom = from;
    }
    return removed;
}

QByteArray WithoutChars(QByteArray text, const char *chars)
{
    // strchr also matches the string's terminating NUL, so without the '\0' check every NUL byte
    // in the text would be removed.
    text.removeIf([chars](char c) { return c != '\0' && std::strchr(chars, c) != nullptr; });
    return text;
}

QByteArray Cleaned(const QByteArray &text) { return WithoutChars(text, "\r\n \""); }

int CountFields(const QByteArray &text, char delimiter)
{
    // Empty text has no fields. Otherwise the count is the delimiters plus one, e.g. "a,b," gives
    // 3.
    return text.isEmpty() ? 0 : static_cast<int>(text.count(delimiter)) + 1;
}

QByteArray Field(const QByteArray &text, char delimiter, int n)
{
    // Text without the delimiter comes back whole for any n. Otherwise n is 1-based, and an n out
    // of range gives an empty field.
    if (!text.contains(delimiter))
        return text;
    const QList<QByteArray> fields = text.split(delimiter);
    return n >= 1 && n <= fields.size() ? fields[n - 1] : QByteArray();
}

QList<QByteArray> SplitQuoted(const QByteArray &text, char delimiter, char open, char close)
{
    QList<QByteArray> fields;
    if (text.isEmpty())
        return fields;
    QByteArray current;
    int depth = 0;
    // For "1,(a,b),3" with '(' and ')', the result is "1", "a,b" and "3". Outer brackets are
    // dropped, while nested brackets and the delimiters inside them are kept.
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
    // The last field is always appended, so "a," gives "a" and an empty field.
    fields.append(current);
    return fields;
}

std::optional<int> ToInt(const QByteArray &text)
{
    bool ok = false;
    // Text that is empty, not a decimal number, or outside the range of an int gives nullopt.
    const int value = text.toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

}  // namespace ByteText
