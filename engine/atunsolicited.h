#pragma once

#include <QByteArray>
#include <QList>

// Unsolicited result codes that arrive in the middle of any reply, and the
// "+CMGL:" message list. Each takes complete pieces out of the buffer and
// leaves a piece whose line end has not arrived yet for the next chunk.
namespace AtUnsolicited {

// "\r\nRING\r\n": an incoming call. True when any was removed.
bool RemoveRing(QByteArray &buffer);
// "+CMTI: \"SM\",3": a new message was stored (TS 27.005 3.4.1).
bool RemoveNewMessageIndications(QByteArray &buffer);
// "+CUSD: 0,\"...\",15": a network USSD answer; its content is not kept.
bool RemoveUssd(QByteArray &buffer);
// "+CDS: 25\r\n<pdu>\r\n": a status report routed to the host with CNMI
// ds=1 (TS 27.005 3.4.1). Returns the PDUs, in order, and takes them out.
QList<QByteArray> TakeStatusReports(QByteArray &buffer);

struct ListedMessage {
    int index = 0;
    QByteArray pdu;  // hex as the modem sent it
};

// The entries of an AT+CMGL answer in PDU mode:
//   +CMGL: <index>,<stat>,[<alpha>],<length>\r\n<pdu>\r\n ... OK
// An entry whose index is not a number is skipped.
QList<ListedMessage> ParseMessageList(const QByteArray &received, const QByteArray &successText);

}  // namespace AtUnsolicited
