/*
 * Turns hexadecimal text into an integer, bytes or UTF-16 units. Every digit passes through
 * HexDigitValue, so no input fails. The two byte converters share PairsToBytes and differ only in
 * whether a zero byte is kept.
 */
#include "core/util.h"

#include "core/pdu/pdu_hex.h"

namespace {

// Any character that is not a hex digit counts as 0, as stored PDUs with a
// stray blank or line end must still convert.
int HexDigitValue(char c)
{
    const int value = PduHex::DigitValue(c);
    return value < 0 ? 0 : value;
}

QByteArray PairsToBytes(const QByteArray &hex, bool keepZero)
{
    QByteArray padded = hex;
    if (padded.size() % 2 != 0)
        padded.append('0');
    QByteArray bytes;
    bytes.reserve(padded.size() / 2);
    for (qsizetype i = 0; i < padded.size(); i += 2) {
        const int value = HexDigitValue(padded.at(i)) * 16 + HexDigitValue(padded.at(i + 1));
        if (value != 0 || keepZero)
            bytes.append(static_cast<char>(value));
    }
    return bytes;
}

} // namespace

int TVUtil::HexToInt(const QByteArray &hex)
{
    quint32 value = 0;
    // Each digit shifts the earlier ones four bits up, and past eight digits the oldest fall off:
    // "123456789" gives 0x23456789, and "FFFFFFFF" reads back as -1.
    for (const char c : hex)
        value = (value << 4) | static_cast<quint32>(HexDigitValue(c));
    return static_cast<int>(value);
}

QByteArray TVUtil::HexToBytes(const QByteArray &hex) { return PairsToBytes(hex, true); }

QByteArray TVUtil::HexToBytesNoZero(const QByteArray &hex) { return PairsToBytes(hex, false); }

QString TVUtil::HexToWideText(const QByteArray &hex)
{
    QByteArray padded = hex;
    // The padding goes at the end, so "41" becomes "4100", which is U+4100 and not "A".
    while (padded.size() % 4 != 0)
        padded.append('0');
    QString text;
    text.reserve(padded.size() / 4);
    for (qsizetype i = 0; i < padded.size(); i += 4) {
        const int unit = (HexDigitValue(padded.at(i)) << 12) | (HexDigitValue(padded.at(i + 1)) << 8)
                         | (HexDigitValue(padded.at(i + 2)) << 4) | HexDigitValue(padded.at(i + 3));
        if (unit != 0)
            text += QChar(static_cast<char16_t>(unit));
    }
    return text;
}
