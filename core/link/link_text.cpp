/*
 * Implements the link's value encodings as byte-array functions with no shared state: single-quote
 * quoting and its reverse, filtering for raw values, URL form encoding and decoding, splitting a
 * block into ";"-separated fields with quotes respected, and measuring a tag cut off at the end of
 * a read buffer.
 */
#include "core/link/link_text.h"

#include "core/pdu/pdu_hex.h"

namespace {

constexpr char kQuote = '\'';

bool isTagBracket(char c) { return c == '<' || c == '>'; }

// The bytes FormEncode keeps as they are; every other byte except a blank is percent-encoded.
bool staysInFormEncoding(unsigned char c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
        return true;
    switch (c) {
    case '!': case '$': case '\'': case '(': case ')': case '*': case '-': case '.': case '_': case '@':
        return true;
    default:
        return false;
    }
}

}  // namespace

QByteArray TVLinkText::Quote(const QByteArray &text)
{
    QByteArray quoted;
    quoted.reserve(text.size() + 2);
    quoted.append(kQuote);
    for (const char c : text) {
        if (c == kQuote)
            quoted.append(kQuote);
        quoted.append(c);
    }
    quoted.append(kQuote);
    return quoted;
}

QByteArray TVLinkText::QuoteInBlock(const QByteArray &text)
{
    QByteArray value = text;
    value.removeIf(isTagBracket);
    return Quote(value);
}

QByteArray TVLinkText::Unquote(const QByteArray &value)
{
    if (!value.startsWith(kQuote))
        return value;
    QByteArray text;
    for (qsizetype i = 1; i < value.size(); ++i) {
        if (value[i] != kQuote) {
            text.append(value[i]);
            continue;
        }
        // A quote followed by another quote is one literal quote, and a lone quote ends the value,
        // so 'a''b'x reads as a'b.
        if (i + 1 < value.size() && value[i + 1] == kQuote) {
            text.append(kQuote);
            ++i;
            continue;
        }
        break;  // the closing quote; whatever follows it is not the value
    }
    return text;
}

QByteArray TVLinkText::Raw(const QByteArray &text)
{
    QByteArray raw;
    raw.reserve(text.size());
    for (const char c : text) {
        // Bytes below 0x20 and 0x7F are dropped; bytes from 0x80 up are kept, so UTF-8 text
        // survives.
        if (c == ';' || isTagBracket(c) || static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            continue;
        raw.append(c);
    }
    return raw;
}

QByteArray TVLinkText::FormEncode(const QByteArray &bytes)
{
    static constexpr char kHex[] = "0123456789abcdef";
    QByteArray encoded;
    encoded.reserve(bytes.size() * 3);
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (staysInFormEncoding(byte)) {
            encoded.append(c);
        } else if (byte == ' ') {
            encoded.append('+');
        } else {
            encoded.append('%');
            // High nibble first, then low: ";" (0x3B) becomes %3b.
            encoded.append(kHex[byte >> 4]);
            encoded.append(kHex[byte & 0x0F]);
        }
    }
    return encoded;
}

QByteArray TVLinkText::FormDecode(const QByteArray &text)
{
    QByteArray decoded;
    decoded.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            decoded.append(' ');
        } else if (c == '%' && i + 2 < text.size() && PduHex::DigitValue(text[i + 1]) >= 0 && PduHex::DigitValue(text[i + 2]) >= 0) {
            decoded.append(static_cast<char>(PduHex::DigitValue(text[i + 1]) * 16 + PduHex::DigitValue(text[i + 2])));
            i += 2;
        } else {
            decoded.append(c);
        }
    }
    return decoded;
}

QList<QByteArray> TVLinkText::SplitFields(const QByteArray &block)
{
    QList<QByteArray> fields;
    QByteArray field;
    // A value is quoted only when its first character is a quote; inside it
    // a ";" belongs to the value and a doubled quote is one quote.
    bool inQuotes = false;
    for (qsizetype i = 0; i < block.size(); ++i) {
        const char c = block[i];
        if (inQuotes) {
            field.append(c);
            if (c == kQuote) {
                if (i + 1 < block.size() && block[i + 1] == kQuote)
                    field.append(block[++i]);
                else
                    inQuotes = false;
            }
            continue;
        }
        if (c == ';') {
            fields.append(field);
            field.clear();
            continue;
        }
        // A quote opens a quoted value only when it directly follows the field's first "=", as in
        // K='a;b'; a quote elsewhere does not hide later separators.
        if (c == kQuote && !field.isEmpty() && field.indexOf('=') == field.size() - 1)
            inQuotes = true;
        field.append(c);
    }
    fields.append(field);
    return fields;
}

QByteArray TVLinkText::FieldValue(const QByteArray &field)
{
    const qsizetype equals = field.indexOf('=');
    return equals < 0 ? QByteArray() : field.mid(equals + 1);
}

QByteArray TVLinkText::FieldKey(const QByteArray &field)
{
    const qsizetype equals = field.indexOf('=');
    return equals < 0 ? field : field.left(equals);
}

qsizetype TVLinkText::PartialMarkerAtEnd(QByteArrayView buffer, QByteArrayView marker)
{
    // Tries the longest prefix first, capped one below the marker's length because a whole marker
    // is complete, not partial: buffer "xx<SMS" and marker "<SMSSCA>" give 4.
    for (qsizetype length = std::min(buffer.size(), marker.size() - 1); length > 0; --length) {
        if (buffer.endsWith(marker.first(length)))
            return length;
    }
    return 0;
}
