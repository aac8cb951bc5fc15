#include "core/util.h"

#include <array>
#include <vector>

namespace {

// 3GPP TS 23.038 6.2.1, indexed by septet value; 0x1B is the escape.
constexpr std::array<char16_t, 128> kDefaultAlphabet = {
    u'@',    u'\u00A3', u'$',     u'\u00A5', u'\u00E8', u'\u00E9', u'\u00F9', u'\u00EC', // 0x00
    u'\u00F2', u'\u00C7', u'\n',   u'\u00D8', u'\u00F8', u'\r',     u'\u00C5', u'\u00E5', // 0x08
    u'\u0394', u'_',     u'\u03A6', u'\u0393', u'\u039B', u'\u03A9', u'\u03A0', u'\u03A8', // 0x10
    u'\u03A3', u'\u0398', u'\u039E', u'\u001B', u'\u00C6', u'\u00E6', u'\u00DF', u'\u00C9', // 0x18
    u' ',    u'!',     u'"',     u'#',     u'\u00A4', u'%',     u'&',     u'\'',    // 0x20
    u'(',    u')',     u'*',     u'+',     u',',     u'-',     u'.',     u'/',     // 0x28
    u'0',    u'1',     u'2',     u'3',     u'4',     u'5',     u'6',     u'7',     // 0x30
    u'8',    u'9',     u':',     u';',     u'<',     u'=',     u'>',     u'?',     // 0x38
    u'\u00A1', u'A',     u'B',     u'C',     u'D',     u'E',     u'F',     u'G',     // 0x40
    u'H',    u'I',     u'J',     u'K',     u'L',     u'M',     u'N',     u'O',     // 0x48
    u'P',    u'Q',     u'R',     u'S',     u'T',     u'U',     u'V',     u'W',     // 0x50
    u'X',    u'Y',     u'Z',     u'\u00C4', u'\u00D6', u'\u00D1', u'\u00DC', u'\u00A7', // 0x58
    u'\u00BF', u'a',     u'b',     u'c',     u'd',     u'e',     u'f',     u'g',     // 0x60
    u'h',    u'i',     u'j',     u'k',     u'l',     u'm',     u'n',     u'o',     // 0x68
    u'p',    u'q',     u'r',     u's',     u't',     u'u',     u'v',     u'w',     // 0x70
    u'x',    u'y',     u'z',     u'\u00E4', u'\u00F6', u'\u00F1', u'\u00FC', u'\u00E0', // 0x78
};

constexpr int kEscape = 0x1B;

// 3GPP TS 23.038 6.2.1.1 default extension table; a code it lacks reads as
// "?". An escape followed by another escape is shown as a blank.
char16_t ExtensionCharacter(int septet)
{
    switch (septet) {
    case 10: return u'\u000C';
    case 20: return u'^';
    case 27: return u' ';
    case 40: return u'{';
    case 41: return u'}';
    case 47: return u'\\';
    case 60: return u'[';
    case 61: return u'~';
    case 62: return u']';
    case 64: return u'|';
    case 101: return u'\u20AC';
    default: return u'?';
    }
}

int UpperHexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// TS 23.038 6.1.2.1.1 unpacking of septets from octets. Reads upper-case hex
// only and stops at the first octet whose first digit is anything else; a
// final lone digit is an octet of its own. After seven octets the carry is a
// whole eighth septet, except zero fill bits closing the data.
std::vector<int> UnpackSeptets(const QByteArray &hex)
{
    const qsizetype length = hex.size();
    // Half the length, a half going to the even neighbour.
    qsizetype octets = length / 2;
    if (length % 2 != 0 && octets % 2 != 0)
        ++octets;

    std::vector<int> septets;
    septets.reserve(static_cast<std::size_t>(octets) * 8 / 7 + 1);
    int phase = 1;
    int carry = 0;
    for (qsizetype j = 0; j < octets; ++j) {
        const qsizetype at = j * 2;
        if (at >= length)
            break;
        const int high = UpperHexDigit(hex.at(at));
        if (high < 0)
            break;
        const int low = at + 1 < length ? UpperHexDigit(hex.at(at + 1)) : -1;
        const int octet = low < 0 ? high : high * 16 + low;

        septets.push_back(((octet & (0xFF >> phase)) << (phase - 1)) | carry);
        carry = (octet & ~(0xFF >> phase) & 0xFF) >> (8 - phase);
        if (phase == 7) {
            const bool lastOctet = j + 1 == octets;
            if (!(lastOctet && carry == 0))
                septets.push_back(carry);
            phase = 1;
            carry = 0;
        } else {
            ++phase;
        }
    }
    return septets;
}

} // namespace

QString TVUtil::GetGSMAlphabet()
{
    return QString(reinterpret_cast<const QChar *>(kDefaultAlphabet.data()),
                   static_cast<qsizetype>(kDefaultAlphabet.size()));
}

QString TVUtil::DecodeGSM7Bit(const QByteArray &hex)
{
    const std::vector<int> septets = UnpackSeptets(hex);
    const std::size_t count = septets.size();
    QString text;
    text.reserve(static_cast<qsizetype>(count));
    for (std::size_t i = 0; i < count; ++i) {
        const int septet = septets[i];
        if (septet == kEscape) {
            if (i + 1 >= count)
                break; // an escape with nothing after it ends the text
            text += QChar(ExtensionCharacter(septets[++i]));
            continue;
        }
        if (septet == 0 && i + 2 < count && septets[i + 1] == 0 && septets[i + 2] == 0) {
            // Three or more zero septets are padding some senders put in place
            // of fill bits when they run to the end (or up to a trailing
            // escape + form feed); two "@" in a row are real text.
            std::size_t runEnd = i;
            while (runEnd < count && septets[runEnd] == 0)
                ++runEnd;
            const bool atEnd = runEnd == count;
            const bool beforeFormFeed =
                runEnd + 1 < count && septets[runEnd] == kEscape && septets[runEnd + 1] == 10;
            if (atEnd || beforeFormFeed)
                break;
        }
        text += QChar(kDefaultAlphabet[static_cast<std::size_t>(septet) & 0x7F]);
    }
    return text;
}
