/*
 * Takes modem unsolicited codes and AT+CMGL listings out of a receive buffer through the ByteText
 * cutters. Removing a code needs its start marker and one later CRLF. A status report or a list
 * entry needs two CRLFs, one after its header line and one after its PDU line. A piece whose end
 * has not arrived yet stays in the buffer.
 */
#include "engine/atunsolicited.h"

#include "engine/bytetext.h"

namespace AtUnsolicited {

namespace {
const QByteArray kCrLf = "\r\n";
}

bool RemoveRing(QByteArray &buffer) { return ByteText::RemovePieces(buffer, "\r\nRING", kCrLf); }

bool RemoveNewMessageIndications(QByteArray &buffer) { return ByteText::RemovePieces(buffer, "+CMTI:", kCrLf); }

bool RemoveUssd(QByteArray &buffer) { return ByteText::RemovePieces(buffer, "+CUSD:", kCrLf); }

QList<QByteArray> TakeStatusReports(QByteArray &buffer)
{
    QList<QByteArray> reports;
    // Each cut piece starts after "+CDS:" and runs up to the second CRLF, e.g. " 25\r\nABCD". Its
    // second line, stripped of CR, LF and spaces, is the PDU "ABCD".
    while (const auto piece = ByteText::CutToSecondEnd(buffer, "+CDS:", kCrLf))
        reports.append(ByteText::WithoutChars(ByteText::Field(*piece, '\n', 2), "\r\n "));
    return reports;
}

QList<ListedMessage> ParseMessageList(const QByteArray &received, const QByteArray &successText)
{
    QList<ListedMessage> entries;
    const auto body = ByteText::Between(received, "+CMGL:", successText);
    if (!body)
        return entries;
    // Between drops the first "+CMGL:", so it is put back for the loop to find the first entry as
    // well.
    QByteArray rest = "+CMGL:" + *body;
    while (const auto entry = ByteText::CutToSecondEnd(rest, "+CMGL:", kCrLf)) {
        const QByteArray pdu = ByteText::WithoutChars(ByteText::Field(*entry, '\n', 2), " \r\n");
        // The first comma field of " 3,0,,23\r\n..." is " 3", which gives index 3.
        const auto index = ByteText::ToInt(ByteText::WithoutChars(ByteText::Field(*entry, ',', 1), " \r\n"));
        // A header line without its PDU line (a text-mode listing or a
        // modem that cut the line) has no second field.
        if (!index || pdu.isEmpty() || !entry->contains('\n'))
            continue;
        entries.append({*index, pdu});
    }
    return entries;
}

}  // namespace AtUnsolicited
