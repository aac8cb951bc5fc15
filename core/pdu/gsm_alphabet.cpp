/*
 * Converts SMS text to and from the GSM 7-bit default alphabet, packs and unpacks septets into
 * octets, and reads and writes UCS2 user data as hex. Sending runs Encode7Bit, then PackSeptets,
 * then hex; receiving runs Unpack7Bit (count unknown) or ToOctets with UnpackSeptets (count
 * known), then DecodeSeptets. The only shared state is the reverse lookup table, built on first
 * use behind a function-local static, and the QString copy of the alphabet, built the same way.
 * GSMCodingScheme uses the same lookups as Encode7Bit, so any text it calls 7-bit encodes without
 * "?" substitutes.
 */
#include "core/pdu/gsm_alphabet.h"

#include "core/pdu/pdu_hex.h"

#include <array>

namespace {

// TS 23.038 6.2.1, septet 0x00 first. 0x1B is the escape code.
constexpr std::array<char16_t, 128> kDefaultAlphabet = {
    u'@',    u'\u00A3', u'$',     u'\u00A5', u'\u00E8', u'\u00E9', u'\u00F9', u'\u00EC', // 00
    u'\u00F2', u'\u00C7', u'\n',  u'\u00D8', u'\u00F8', u'\r',     u'\u00C5', u'\u00E5', // 08
    u'\u0394', u'_',    u'\u03A6', u'\u0393', u'\u039B', u'\u03A9', u'\u03A0', u'\u03A8', // 10
    u'\u03A3', u'\u0398', u'\u039E', u'\u001B', u'\u00C6', u'\u00E6', u'\u00DF', u'\u00C9', // 18
    u' ',    u'!',      u'"',     u'#',      u'\u00A4', u'%',      u'&',      u'\'',     // 20
    u'(',    u')',      u'*',     u'+',      u',',      u'-',      u'.',      u'/',      // 28
    u'0',    u'1',      u'2',     u'3',      u'4',      u'5',      u'6',      u'7',      // 30
    u'8',    u'9',      u':',     u';',      u'<',      u'=',      u'>',      u'?',      // 38
    u'\u00A1', u'A',    u'B',     u'C',      u'D',      u'E',      u'F',      u'G',      // 40
    u'H',    u'I',      u'J',     u'K',      u'L',      u'M',      u'N',      u'O',      // 48
    u'P',    u'Q',      u'R',     u'S',      u'T',      u'U',      u'V',      u'W',      // 50
    u'X',    u'Y',      u'Z',     u'\u00C4', u'\u00D6', u'\u00D1', u'\u00DC', u'\u00A7', // 58
    u'\u00BF', u'a',    u'b',     u'c',      u'd',      u'e',      u'f',      u'g',      // 60
    u'h',    u'i',      u'j',     u'k',      u'l',      u'm',      u'n',      u'o',      // 68
    u'p',    u'q',      u'r',     u's',      u't',      u'u',      u'v',      u'w',      // 70
    u'x',    u'y',      u'z',     u'\u00E4', u'\u00F6', u'\u00F1', u'\u00FC', u'\u00E0', // 78
};

// One row of the extension table: the septet that follows the escape and its character. Both
// directions search the ten rows in order.
struct ExtensionEntry {
    unsigned char septet;
    char16_t character;
};

// TS 23.038 6.2.1.1, the default extension table.
constexpr std::array<ExtensionEntry, 10> kExtension = {{
    {0x0A, u'\u000C'},
    {0x14, u'^'},
    {0x28, u'{'},
    {0x29, u'}'},
    {0x2F, u'\\'},
    {0x3C, u'['},
    {0x3D, u'~'},
    {0x3E, u']'},
    {0x40, u'|'},
    {0x65, u'\u20AC'},
}};

// What an unknown character is written as, after the escape: "?" in the
// default alphabet, so receivers that fall back to the base table show "?".
constexpr unsigned char kUnknownAfterEscape = 0x3F;

// Reverse of kDefaultAlphabet for the 16-bit range, built once.
struct ReverseTable {
    // Indexed by any UTF-16 unit, so a lookup never needs a bounds check; -1 marks units with no
    // default-alphabet septet.
    std::array<signed char, 0x10000> septetOf{};
    ReverseTable()
    {
        septetOf.fill(-1);
        for (int i = 0; i < 128; ++i) {
            // The escape slot is left at -1 so that U+001B in a text is written as an escape pair
            // rather than a bare escape that would swallow the next septet.
            if (i != GsmAlphabet::EscapeSeptet)
                septetOf[kDefaultAlphabet[i]] = static_cast<signed char>(i);
        }
    }
};

const ReverseTable &reverseTable()
{
    // Built once on the first call; the language makes that first construction happen on one
    // thread even when several call at once.
    static const ReverseTable table;
    return table;
}

// Packed 7-bit text from a modem is upper-case hex; a lower-case digit marks
// the end of what is taken as packed data.
int hexDigitUpper(char c)
{
    // Lower-case letters give -1 here, so Unpack7Bit treats them as the end of the packed data.
    return c >= 'a' && c <= 'f' ? -1 : PduHex::DigitValue(c);
}

} // namespace

namespace GsmAlphabet {

const QString &DefaultAlphabet()
{
    static const QString alphabet = QString::fromUtf16(kDefaultAlphabet.data(), kDefaultAlphabet.size());
    return alphabet;
}

int DefaultSeptetOf(QChar c)
{
    return reverseTable().septetOf[c.unicode()];
}

int ExtensionSeptetOf(QChar c)
{
    for (const ExtensionEntry &e : kExtension) {
        if (e.character == c.unicode())
            return e.septet;
    }
    return -1;
}

QChar ExtensionCharOf(unsigned char septetAfterEscape)
{
    // 0x1B after the escape points at a further extension table that no
    // network uses; receivers show a blank for it.
    if (septetAfterEscape == EscapeSeptet)
        return QChar(u' ');
    for (const ExtensionEntry &e : kExtension) {
        if (e.septet == septetAfterEscape)
            return QChar(e.character);
    }
    return QChar(u'?');
}

} // namespace GsmAlphabet

QByteArray Encode7Bit(const QString &text)
{
    QByteArray septets;
    septets.reserve(text.size() + 8);
    for (const QChar c : text) {
        const int base = GsmAlphabet::DefaultSeptetOf(c);
        if (base >= 0) {
            septets.append(static_cast<char>(base));
            continue;
        }
        const int ext = GsmAlphabet::ExtensionSeptetOf(c);
        septets.append(static_cast<char>(GsmAlphabet::EscapeSeptet));
        // A character in neither table becomes 0x1B 0x3F. Example: the euro sign gives 1B 65, a
        // CJK character gives 1B 3F.
        septets.append(static_cast<char>(ext >= 0 ? ext : kUnknownAfterEscape));
    }
    return septets;
}

int Length7Bit(QStringView text)
{
    int count = 0;
    for (const QChar c : text)
        count += GsmAlphabet::DefaultSeptetOf(c) >= 0 ? 1 : 2;
    return count;
}

QByteArray PackSeptets(const QByteArray &septets, int fillBits)
{
    // Out-of-range fill is quietly treated as 0 rather than refused.
    if (fillBits < 0 || fillBits > 6)
        fillBits = 0;
    const qsizetype totalBits = fillBits + septets.size() * 7;
    // Rounded up to whole octets. Example: 8 septets without fill are 56 bits, 7 octets; 1 septet
    // after 1 fill bit is exactly 1 octet.
    QByteArray octets((totalBits + 7) / 8, '\0');
    qsizetype bit = fillBits;
    for (const char s : septets) {
        const unsigned value = static_cast<unsigned char>(s) & 0x7F;
        const qsizetype index = bit / 8;
        const int shift = static_cast<int>(bit % 8);
        // Low bits of the septet go into the current octet at the bit offset; with shift 0 or 1
        // all 7 bits fit there.
        octets[index] = static_cast<char>(static_cast<unsigned char>(octets[index]) | ((value << shift) & 0xFF));
        if (shift > 1)
            octets[index + 1] = static_cast<char>(static_cast<unsigned char>(octets[index + 1]) | (value >> (8 - shift)));
        bit += 7;
    }
    return octets;
}

QByteArray UnpackSeptets(const QByteArray &octets, int septetCount, int fillBits)
{
    QByteArray septets;
    // Fill here may go up to 7, one more than PackSeptets accepts; a non-positive count gives an
    // empty result.
    if (septetCount <= 0 || fillBits < 0 || fillBits > 7)
        return septets;
    const qsizetype availableBits = octets.size() * 8 - fillBits;
    // Only whole septets are read. Example: 7 octets with no fill hold 56 bits, at most 8 septets
    // even if more were asked for.
    const qsizetype count = qMin<qsizetype>(septetCount, availableBits / 7);
    septets.reserve(count);
    qsizetype bit = fillBits;
    for (qsizetype i = 0; i < count; ++i) {
        const qsizetype index = bit / 8;
        const int shift = static_cast<int>(bit % 8);
        unsigned value = static_cast<unsigned char>(octets[index]) >> shift;
        if (shift > 1)
            value |= static_cast<unsigned>(static_cast<unsigned char>(octets[index + 1])) << (8 - shift);
        septets.append(static_cast<char>(value & 0x7F));
        bit += 7;
    }
    return septets;
}

QByteArray GSMEncode7Bit(const QString &text)
{
    return PduHex::FromOctets(PackSeptets(Encode7Bit(text)));
}

QByteArray Unpack7Bit(const QByteArray &hex)
{
    // Half the digit count, a half going to the even neighbour.
    const qsizetype digits = hex.size();
    // Odd digit counts round to the even octet count. Example: 5 digits give 2 octets, 7 digits
    // give 4.
    qsizetype octetCount = digits / 2;
    if (digits % 2 != 0 && octetCount % 2 != 0)
        ++octetCount;

    QByteArray septets;
    septets.reserve(octetCount + octetCount / 7 + 1);
    // phase is the octet's position 1..7 within a group of seven; carry holds the high bits of the
    // previous octet that start the next septet.
    int phase = 1;
    unsigned carry = 0;
    for (qsizetype j = 0; j < octetCount; ++j) {
        const qsizetype at = j * 2;
        if (at >= digits)
            break;
        const int first = hexDigitUpper(hex[at]);
        if (first < 0)
            break;
        unsigned octet = static_cast<unsigned>(first);
        if (at + 1 < digits) {
            const int second = hexDigitUpper(hex[at + 1]);
            // A lone trailing digit, or one followed by a lower-case digit, becomes an octet with
            // just that digit's value (0..15).
            if (second >= 0)
                octet = (octet << 4) | static_cast<unsigned>(second);
        }
        // Example: in phase 1 the septet is the low 7 bits and bit 7 is carried; in phase 2 the
        // low 6 bits shifted up by one are joined with that carried bit, and the top 2 bits are
        // carried.
        const unsigned lowMask = 0xFFu >> phase;
        septets.append(static_cast<char>((((octet & lowMask) << (phase - 1)) | carry) & 0x7F));
        carry = (octet & ~lowMask & 0xFFu) >> (8 - phase);
        if (phase == 7) {
            const bool last = j == octetCount - 1;
            // After the seventh octet the carry is a whole eighth septet. It is dropped only when
            // it ends the data and is 0, since it is then taken to be spare bits.
            if (!(last && carry == 0))
                septets.append(static_cast<char>(carry & 0x7F));
            phase = 1;
            carry = 0;
        } else {
            ++phase;
        }
    }
    return septets;
}

QString DecodeSeptets(const QByteArray &septets) { return DecodeSeptets(septets, TZeroRunPadding::None); }

QString DecodeSeptets(const QByteArray &septets, TZeroRunPadding padding)
{
    const int minPaddingRun = padding == TZeroRunPadding::RunOfThreeEndsText ? 3 : 2;
    QString text;
    text.reserve(septets.size());
    const QString &alphabet = GsmAlphabet::DefaultAlphabet();
    const qsizetype n = septets.size();
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned char s = static_cast<unsigned char>(septets[i]);
        // Zero runs are looked at as a whole only when a padding guess is asked for; with None
        // each zero is decoded below like any septet.
        if (s == 0 && padding != TZeroRunPadding::None) {
            qsizetype end = i;
            while (end < n && septets[end] == 0)
                ++end;
            const bool endsData = end == n;
            // The run also counts as padding when an escape and septet 0x0A (the form feed pair)
            // follow it.
            const bool beforeFormFeed = end + 1 < n
                && static_cast<unsigned char>(septets[end]) == GsmAlphabet::EscapeSeptet && septets[end + 1] == 0x0A;
            // Example: septets 41 00 00 at the end give "A" plus one U+0000 under
            // RunOfTwoIsOneNul, but "A@@" under RunOfThreeEndsText because the run is shorter than
            // 3.
            if (end - i >= minPaddingRun && (endsData || beforeFormFeed)) {
                if (padding == TZeroRunPadding::RunOfThreeEndsText)
                    break;
                text.append(QChar(u'\0'));
            } else {
                text.append(QString(end - i, alphabet[0]));
            }
            // Jumps to the last zero of the run so the loop's increment lands on the first septet
            // after it.
            i = end - 1;
            continue;
        }
        // Only hand-built input can reach this, since both unpackers mask every septet to 7 bits.
        if (s > 127) {
            text.append(QChar(u'\0'));
        } else if (s == GsmAlphabet::EscapeSeptet) {
            if (i + 1 >= n)
                break; // a lone escape at the end stands for nothing
            // The pre-increment consumes the escape pair's second septet so it is not decoded
            // again.
            text.append(GsmAlphabet::ExtensionCharOf(static_cast<unsigned char>(septets[++i])));
        } else {
            text.append(alphabet[s]);
        }
    }
    return text;
}

QString GSMDecode7Bit(const QByteArray &hex)
{
    // Uses the padding guess because the septet count is unknown here.
    return DecodeSeptets(Unpack7Bit(hex), TZeroRunPadding::RunOfTwoIsOneNul);
}

QString GSMDecode7Bit(const QByteArray &hex, int septetCount, int fillBits)
{
    QByteArray octets;
    // Hex that ToOctets rejects gives an empty string, indistinguishable from empty user data.
    if (!PduHex::ToOctets(hex, octets))
        return QString();
    return DecodeSeptets(UnpackSeptets(octets, septetCount, fillBits));
}

QByteArray GSMEncodeUcs2(const QString &text)
{
    QByteArray octets;
    octets.reserve(text.size() * 2);
    for (const QChar c : text) {
        // High byte first: U+20AC gives octets 20 AC, hex "20AC".
        octets.append(static_cast<char>(c.unicode() >> 8));
        octets.append(static_cast<char>(c.unicode() & 0xFF));
    }
    return PduHex::FromOctets(octets);
}

QString DecodeUcs2(const QByteArray &octets)
{
    QString text;
    text.reserve(octets.size() / 2);
    // Reads pairs only, so an odd final octet is skipped.
    for (qsizetype i = 0; i + 1 < octets.size(); i += 2) {
        const char16_t unit = static_cast<char16_t>((static_cast<unsigned char>(octets[i]) << 8)
                                                    | static_cast<unsigned char>(octets[i + 1]));
        text.append(QChar(unit));
    }
    return text;
}

TGSMCodingScheme GSMCodingScheme(const QString &text)
{
    bool all7Bit = true;
    bool anyAbove255 = false;
    for (const QChar c : text) {
        // Extension characters still count as 7-bit, costing two septets each.
        if (GsmAlphabet::DefaultSeptetOf(c) < 0 && GsmAlphabet::ExtensionSeptetOf(c) < 0)
            all7Bit = false;
        if (c.unicode() > 0xFF)
            anyAbove255 = true;
    }
    if (all7Bit)
        return gcsDefault7Bit;
    // Example: a CJK character is outside both tables and above U+00FF, so UCS2; a unit up to
    // U+00FF that is in neither table gives 8-bit.
    return anyAbove255 ? gcs16bitUcs2 : gcs8BitOctets;
}
