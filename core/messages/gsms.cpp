/*
 * Classifies text against the GSM 7-bit character list, then picks a sending coding and its length
 * limits. kGSMChars is built at compile time as 127 code points in a fixed order, and kIsGSMLatin1
 * is derived from it. That lets IsGSMChar answer the Latin-1 range with one table lookup and scan
 * the list only for higher code points.
 */
#include "core/messages/gsms.h"

#include <array>

namespace {

// LF, CR, U+0020..U+005A, "_", "a".."z", then the Latin-1 and Greek letters
// of the GSM 03.38 default alphabet (3GPP TS 23.038 clause 6.2.1).
constexpr std::array<char16_t, 127> kGSMChars = [] {
    std::array<char16_t, 127> chars{};
    int i = 0;
    chars[i++] = 10;
    chars[i++] = 13;
    for (char16_t c = 32; c <= 90; ++c)
        chars[i++] = c;
    chars[i++] = 95;
    for (char16_t c = u'a'; c <= u'z'; ++c)
        chars[i++] = c;
    constexpr char16_t rest[] = {0x00A1, 0x00A3, 0x00A4, 0x00A5, 0x00A7, 0x00BF, 0x00C4, 0x00C5, 0x00C6, 0x00C7,
                                 0x00C9, 0x00D1, 0x00D6, 0x00D8, 0x00DC, 0x00DF, 0x00E0, 0x00E4, 0x00E5, 0x00E6,
                                 0x00E8, 0x00E9, 0x00EC, 0x00F1, 0x00F2, 0x00F6, 0x00F8, 0x00F9, 0x00FC, 0x0393,
                                 0x0394, 0x0398, 0x039B, 0x039E, 0x03A0, 0x03A3, 0x03A6, 0x03A8, 0x03A9};
    // The list has 88 entries before these 39 and ends at index 126; the first 29 here are below
    // U+0100, so the Greek capitals sit at indexes 117..126.
    for (char16_t c : rest)
        chars[i++] = c;
    return chars;
}();

// Membership by code point for the Latin-1 range; the Greek capitals are
// the only list entries above it.
constexpr std::array<bool, 256> kIsGSMLatin1 = [] {
    std::array<bool, 256> table{};
    for (char16_t c : kGSMChars) {
        if (c < 256)
            table[c] = true;
    }
    return table;
}();

} // namespace

char16_t TGSMS::GetGSMChar(int index)
{
    if (index < 0 || index >= static_cast<int>(kGSMChars.size()))
        return 0;
    return kGSMChars[static_cast<size_t>(index)];
}

bool TGSMS::IsGSMChar(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 256)
        return kIsGSMLatin1[u];
    // Starts at 117, the first Greek capital; every earlier entry is below 256 and was already
    // answered by the table.
    for (size_t i = 117; i < kGSMChars.size(); ++i) {
        if (kGSMChars[i] == u)
            return true;
    }
    return false;
}

int TGSMS::DetectCoding(const QString &text)
{
    bool all7Bit = true;
    bool allLatin1 = true;
    // Example: "é" is in the list, so the text stays 7-bit; a character at most U+00FF but missing
    // from the list gives 8-bit; any code point above U+00FF gives UCS2.
    for (QChar c : text) {
        if (c.unicode() > 0xFF)
            allLatin1 = false;
        if (!IsGSMChar(c))
            all7Bit = false;
    }
    if (all7Bit)
        return sceGSM7Bit;
    return allLatin1 ? sce8Bit : sceUCS2;
}

int TGSMS::ResolveCoding(int charEncoding, const QString &text)
{
    if (charEncoding != sceAutomatic)
        return charEncoding;
    return DetectCoding(text) == sceGSM7Bit ? sceGSM7Bit : sceUCS2;
}

int TGSMS::GetSingleLimit(int coding)
{
    switch (coding) {
    case sceGSM7Bit:
        return 160;
    case sce8Bit:
        return 140;
    default:
        return 70;
    }
}

int TGSMS::GetPartLimit(int coding)
{
    switch (coding) {
    case sceGSM7Bit:
        // Each part loses room to the concatenation header: 160 to 153 septets, 140 to 134 octets,
        // 70 to 67 UCS2 characters.
        return 153;
    case sce8Bit:
        return 134;
    case sceUCS2:
        return 67;
    // Unlike GetSingleLimit, an unresolved or unknown coding gives 0 here.
    default:
        return 0;
    }
}

QByteArray TGSMS::EncodeHex8Bit(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (QChar c : text)
        bytes.append(c.unicode() <= 0xFF ? static_cast<char>(c.unicode()) : '?');
    return bytes.toHex().toUpper();
}
