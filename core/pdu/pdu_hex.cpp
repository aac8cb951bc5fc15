/*
 * Converts between hex text and octets. Every reading goes through DigitValue, so either case is
 * accepted, while output is always upper case. ToOctets is the strict form of ToOctetsPrefix,
 * which stops at the first bad pair.
 */
#include "core/pdu/pdu_hex.h"

namespace PduHex {

int DigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

bool ToOctets(const QByteArray &hex, QByteArray &octets)
{
    bool complete = false;
    octets = ToOctetsPrefix(hex, &complete);
    if (!complete)
        octets.clear();
    return complete;
}

QByteArray ToOctetsPrefix(const QByteArray &hex, bool *complete)
{
    QByteArray octets;
    octets.reserve(hex.size() / 2);
    qsizetype i = 0;
    // Steps one pair at a time, and a lone last digit is never read. For "1A2" the octet 0x1A is
    // kept, i stops at 2, and complete is false.
    for (; i + 1 < hex.size(); i += 2) {
        const int hi = DigitValue(hex[i]);
        const int lo = DigitValue(hex[i + 1]);
        if (hi < 0 || lo < 0)
            break;
        octets.append(static_cast<char>((hi << 4) | lo));
    }
    if (complete)
        *complete = i == hex.size();
    return octets;
}

QByteArray FromOctets(const QByteArray &octets)
{
    return octets.toHex().toUpper();
}

QByteArray Octet(int value)
{
    static const char digits[] = "0123456789ABCDEF";
    QByteArray out(2, '0');
    out[0] = digits[(value >> 4) & 0xF];
    out[1] = digits[value & 0xF];
    return out;
}

bool IsHex(const QByteArray &text)
{
    for (const char c : text) {
        if (DigitValue(c) < 0)
            return false;
    }
    return true;
}

} // namespace PduHex
