/*
 * Converts phone numbers to and from the address fields of an SMS PDU. Encoding splits a leading
 * "+" into the type of number, turns the digits into nibble-swapped semi-octets with an F filler,
 * and prefixes a length octet that counts digits for a destination but octets for the service
 * centre. Decoding has three entries: DecodeNumber takes hex with the type first, DecodeAddress
 * takes the type, raw value octets and the length field, and ReadServiceCentre reads the whole
 * service-centre field from a cursor. Addresses whose type has the alphanumeric bits are decoded
 * as packed 7-bit text instead of digits.
 */
#include "core/pdu/pdu_address.h"

#include "core/pdu/gsm_alphabet.h"
#include "core/pdu/pdu_cursor.h"
#include "core/pdu/pdu_hex.h"

namespace PduAddress {

namespace {

bool isAlphanumeric(unsigned char type)
{
    // True when bits 6 and 4 of the type octet are both set.
    return (type & 0x50) == 0x50;
}

bool isInternational(unsigned char type)
{
    // True when bits 6..4 of the type octet are exactly 001.
    return (type & 0x70) == 0x10;
}

// Semi-octet values 0..9 are digits; TS 23.040 9.1.2.3 gives A..E to
// "*", "#", "a", "b" and "c"; F is the filler.
QChar semiOctetChar(int value)
{
    static const char chars[] = "0123456789*#abc";
    // Value 15, the filler, gives a null QChar that digitsOfSwapped leaves out.
    return value < 15 ? QChar(QLatin1Char(chars[value])) : QChar();
}

QString digitsOfSwapped(const QByteArray &swappedHex)
{
    QByteArray hex = ReverseOctets(swappedHex);
    // Example: "2143F5" un-swaps to "12345F" and the trailing filler is removed, leaving "12345".
    if (hex.endsWith('F') || hex.endsWith('f'))
        hex.chop(1);
    QString digits;
    digits.reserve(hex.size());
    for (const char c : hex) {
        const int value = PduHex::DigitValue(c);
        // Any non-hex character makes the whole number empty rather than partly decoded.
        if (value < 0)
            return QString();
        const QChar ch = semiOctetChar(value);
        if (!ch.isNull())
            digits.append(ch);
    }
    return digits;
}

} // namespace

QByteArray ReverseOctets(const QByteArray &text)
{
    QByteArray out = text;
    // Swaps the two characters of each pair; an odd last character stays where it is.
    for (qsizetype i = 0; i + 1 < out.size(); i += 2)
        std::swap(out[i], out[i + 1]);
    return out;
}

std::optional<QByteArray> EncodeDigits(const QString &digits)
{
    QByteArray semi;
    semi.reserve(digits.size() + 1);
    for (const QChar c : digits) {
        if (c >= u'0' && c <= u'9')
            semi.append(static_cast<char>(c.unicode()));
        else if (c == u'*')
            semi.append('A');
        else if (c == u'#')
            semi.append('B');
        else
            return std::nullopt;
    }
    // Example: "12345" becomes "12345F", then "2143F5" after the swap.
    if (semi.size() % 2 != 0)
        semi.append('F');
    return ReverseOctets(semi);
}

unsigned char TypeOfNumber(const QString &number, QString *digits)
{
    // Only the "+" is removed; the remaining characters are checked later by EncodeDigits, which
    // refuses anything but digits, "*" and "#".
    if (number.startsWith(u'+')) {
        if (digits)
            *digits = number.mid(1);
        return TypeInternational;
    }
    if (digits)
        *digits = number;
    return TypeUnknown;
}

namespace {

// Type, digit count and semi-octets of a number, or nullopt.
struct EncodedNumber {
    unsigned char type;
    int digitCount;
    QByteArray semiOctets;
};

std::optional<EncodedNumber> encodeNumber(const QString &number)
{
    QString digits;
    const unsigned char type = TypeOfNumber(number, &digits);
    // The limit counts characters after the "+", before they are checked.
    if (digits.size() > MaxDigits)
        return std::nullopt;
    std::optional<QByteArray> value = EncodeDigits(digits);
    if (!value)
        return std::nullopt;
    return EncodedNumber{type, static_cast<int>(digits.size()), std::move(*value)};
}

} // namespace

std::optional<QByteArray> EncodeDestination(const QString &number)
{
    // TP-DA counts the digits (semi-octets).
    const std::optional<EncodedNumber> encoded = encodeNumber(number);
    if (!encoded)
        return std::nullopt;
    // Example: "+4917" gives digit count 04, the type octet, then "9471".
    return PduHex::Octet(encoded->digitCount) + PduHex::Octet(encoded->type) + encoded->semiOctets;
}

std::optional<QByteArray> EncodeServiceCentre(const QString &number)
{
    // The SMSC length counts octets: the type octet and the digit octets.
    const std::optional<EncodedNumber> encoded = encodeNumber(number);
    if (!encoded)
        return std::nullopt;
    // Digit octets plus the type octet: 11 digits need 6 octets plus 1, and (11 + 3) / 2 is 7; 10
    // digits need 5 plus 1, and (10 + 3) / 2 is 6.
    return PduHex::Octet((encoded->digitCount + 3) / 2) + PduHex::Octet(encoded->type) + encoded->semiOctets;
}

QString DecodeNumber(const QByteArray &hex)
{
    if (hex.size() < 2 || !PduHex::IsHex(hex))
        return QString();
    // The first two hex digits are the type octet; IsHex above ensures both are valid digits.
    const unsigned char type = static_cast<unsigned char>((PduHex::DigitValue(hex[0]) << 4) | PduHex::DigitValue(hex[1]));
    const QByteArray rest = hex.mid(2);
    if (isAlphanumeric(type))
        return GSMDecode7Bit(rest.toUpper());
    const QString digits = digitsOfSwapped(rest);
    if (!digits.isEmpty() && isInternational(type))
        return QLatin1Char('+') + digits;
    return digits;
}

QString DecodeAddress(unsigned char type, const QByteArray &valueOctets, int lengthField)
{
    // The length counts semi-octets, so times 4 gives bits and divided by 7 whole septets.
    // Example: length 14 is 56 bits, 8 septets.
    if (isAlphanumeric(type))
        return DecodeSeptets(UnpackSeptets(valueOctets, lengthField * 4 / 7));
    QByteArray hex = PduHex::FromOctets(valueOctets);
    // The length field counts useful semi-octets; anything past it is filler.
    if (lengthField >= 0 && lengthField < hex.size()) {
        // Cuts the un-swapped digits to the length and re-swaps with an F filler. Example:
        // "2143F5FF" with length 5 becomes "12345", then "2143F5".
        hex = ReverseOctets(hex).left(lengthField);
        hex = ReverseOctets(hex.size() % 2 ? hex + 'F' : hex);
    }
    const QString digits = digitsOfSwapped(hex);
    if (!digits.isEmpty() && isInternational(type))
        return QLatin1Char('+') + digits;
    return digits;
}

std::optional<QString> ReadServiceCentre(TPduCursor &cursor, int *infoOctets)
{
    const std::optional<unsigned char> length = cursor.ReadOctet("SMSC length");
    if (!length)
        return std::nullopt;
    if (infoOctets)
        *infoOctets = *length;
    // A zero length means the PDU names no service centre: an empty string, unlike nullopt, which
    // means the octets ran out.
    if (*length == 0)
        return QString();
    const std::optional<unsigned char> type = cursor.ReadOctet("SMSC type of address");
    // The length octet counts the type octet too, so one less is left for the digits.
    const std::optional<QByteArray> digits = cursor.ReadOctets(*length - 1, "SMSC digits");
    if (!type || !digits)
        return std::nullopt;
    // Every semi-octet is passed as useful, so a trailing F filler is left to digitsOfSwapped to
    // drop.
    return DecodeAddress(*type, *digits, static_cast<int>(digits->size()) * 2);
}

} // namespace PduAddress
