#pragma once

// Received PDUs built field by field for the message-model tests, so each
// test states what the PDU holds instead of carrying opaque hex.

#include "core/pdu/gsm_alphabet.h"
#include "core/pdu/sms_submit.h"

#include <QByteArray>
#include <QString>

namespace PduSamples {

inline const QByteArray kSmscInfo = "07919471214365F7";     // +49171234567
inline const QByteArray kOriginator = "0C91947110325476";   // +491701234567
inline const QByteArray kStamp = "52302141054080";          // 2025-03-12 14:50:04

// An SMS-DELIVER as a modem lists it, built field by field
// (3GPP TS 23.040 9.2.2.1) so each test states what it holds.
inline QByteArray Deliver(const QString &text, int coding, const QByteArray &headerHex = {}, int firstOctet = 0x04,
                   int dcs = -1)
{
    const QByteArray header = QByteArray::fromHex(headerHex);
    QByteArray userData;
    int udl = 0;
    if (coding == 0) {
        const QByteArray septets = Encode7Bit(text);
        const int headerSeptets = header.isEmpty() ? 0 : HeaderSeptets(static_cast<int>(header.size()) - 1);
        const int fillBits = headerSeptets * 7 - static_cast<int>(header.size()) * 8;
        userData = header + PackSeptets(septets, header.isEmpty() ? 0 : fillBits);
        udl = headerSeptets + static_cast<int>(septets.size());
    } else if (coding == 1) {
        userData = header + text.toLatin1();
        udl = static_cast<int>(userData.size());
    } else {
        userData = header + QByteArray::fromHex(GSMEncodeUcs2(text));
        udl = static_cast<int>(userData.size());
    }
    if (!header.isEmpty())
        firstOctet |= 0x40;
    if (dcs < 0)
        dcs = coding == 0 ? 0x00 : coding == 1 ? 0x04 : 0x08;
    const auto octet = [](int v) { return QByteArray::number(v, 16).rightJustified(2, '0').toUpper(); };
    return kSmscInfo + octet(firstOctet) + kOriginator + "00" + octet(dcs) + kStamp + octet(udl) +
           userData.toHex().toUpper();
}

// An SMS-STATUS-REPORT (9.2.2.3) for the message with the given reference.
inline QByteArray StatusReport(int status, int reference = 0x2A)
{
    const auto octet = [](int v) { return QByteArray::number(v, 16).rightJustified(2, '0').toUpper(); };
    return kSmscInfo + "06" + octet(reference) + kOriginator + kStamp + "52302141055080" + octet(status);
}

} // namespace PduSamples
