/*
 * Holds the text conversions the JSON reader and writer share: trimming, escaping and unescaping
 * strings, dropping control characters, and reading and writing numbers. The reader passes string
 * contents through JSONUnescape or JSONDecodeLetterEscapes and number text through
 * JSONTrimNumberText and JSONNumberFromText; the writer uses JSONRemoveDroppedControls, then
 * JSONEscape, and JSONNumberText. Every character JSONEscape escapes is read back by JSONUnescape,
 * so escaping and then unescaping gives back the same text.
 */
#include "desktop/data/json/json_text.h"

#include <QLocale>

#include <cmath>

namespace {

// Only n, r and t are decoded as letters; \b and \f are not.
bool IsLetterEscape(QChar c)
{
    return c == u'n' || c == u'r' || c == u't';
}

QChar LetterEscapeChar(QChar c)
{
    return c == u'n' ? QChar(u'\n') : c == u'r' ? QChar(u'\r') : QChar(u'\t');
}

// After a backslash, one of these raw characters stands for itself.
bool IsRawEscapable(QChar c)
{
    return c == u'\b' || c == u'\f' || c == u'\n' || c == u'\r' || c == u'\t';
}

bool IsDroppedControl(char16_t c)
{
    return (c >= 1 && c <= 8) || c == 11 || c == 12 || c == 26 || c == 27 || c == 127;
}

} // namespace

QString JSONTrimNumberText(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Every code unit up to 0x20 counts as blank, so "  12\t" gives "12" and a text of blanks
    // gives an empty string.
    while (begin < end && text.at(begin).unicode() <= 0x20)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 0x20)
        --end;
    return text.mid(begin, end - begin);
}

QString JSONEscape(const QString &text)
{
    QString out;
    // An eighth extra is reserved for the backslashes escaping adds.
    out.reserve(text.size() + text.size() / 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'"':
        case u'\\':
        case u'/':
            out += u'\\';
            out += c;
            break;
        case u'\n':
            out += QStringLiteral("\\n");
            break;
        case u'\r':
            out += QStringLiteral("\\r");
            break;
        case u'\t':
            out += QStringLiteral("\\t");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString JSONUnescape(const QString &text)
{
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        // A backslash as the last character has nothing to escape and is kept as it is.
        if (c != u'\\' || i + 1 >= n) {
            out += c;
            continue;
        }
        const QChar next = text.at(i + 1);
        // For example, a backslash and a quote give one quote, and a backslash and a raw tab give
        // that tab.
        if (next == u'"' || next == u'\\' || next == u'/' || IsRawEscapable(next)) {
            out += next;
            ++i;
        } else if (IsLetterEscape(next)) {
            out += LetterEscapeChar(next);
            ++i;
        } else {
            out += c;
            out += next;
            ++i;
        }
    }
    return out;
}

QString JSONDecodeLetterEscapes(const QString &text)
{
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text.at(i);
        // For example, a backslash and n give a line feed, while two backslashes and n give a
        // backslash and n, so a letter escaped twice survives one decoding.
        if (c == u'\\' && i + 1 < n && IsLetterEscape(text.at(i + 1))) {
            out += LetterEscapeChar(text.at(i + 1));
            i += 2;
        } else if (c == u'\\' && i + 2 < n && text.at(i + 1) == u'\\' && IsLetterEscape(text.at(i + 2))) {
            out += u'\\';
            out += text.at(i + 2);
            i += 3;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

QString JSONRemoveDroppedControls(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (!IsDroppedControl(c.unicode()))
            out += c;
    }
    return out;
}

std::optional<double> JSONNumberFromText(const QString &text)
{
    // It trims here as well, so callers may pass untrimmed text.
    const QString trimmed = JSONTrimNumberText(text);
    if (trimmed.isEmpty())
        return std::nullopt;
    // "1,5" is no number here: a comma is no decimal separator and no group
    // separator in these files.
    static const QLocale strictC = [] {
        QLocale c = QLocale::c();
        c.setNumberOptions(QLocale::RejectGroupSeparator);
        return c;
    }();
    bool ok = false;
    const double value = strictC.toDouble(trimmed, &ok);
    // Results that are not finite are rejected, so no infinity or NaN ever reaches a Number
    // scalar.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString JSONNumberText(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QString: {
        QString text = JSONTrimNumberText(value.toString());
        // Commas become points only here, so a string scalar " 1,5 " is written as 1.5, while
        // JSONNumberFromText alone rejects "1,5".
        text.replace(u',', u'.');
        return JSONNumberFromText(text) ? text : QString();
    }
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
        // Signed and unsigned types are read separately, so an unsigned value above the signed
        // 64-bit range is printed exactly.
        return QString::number(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return QString::number(value.toULongLong());
    default: {
        bool ok = false;
        const double number = value.toDouble(&ok);
        if (!ok || !std::isfinite(number))
            return {};
        // This gives the shortest text that reads back to the same double, so 0.1 gives "0.1" and
        // not a long expansion.
        return QString::number(number, 'g', QLocale::FloatingPointShortest);
    }
    }
}
