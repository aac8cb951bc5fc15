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
// ds=1 (TS 27.005 3.4.1). Returns the PDUs, in order, each with its
// service-centre field (an empty one when the modem sent none), and takes
// them out.
QList<QByteArray> TakeStatusReports(QByteArray &buffer);

// How far the text at the start of `text` has come as one of the pieces
// above: Complete when a later take would find all of it, Unfinished when
// more bytes can still complete it, NotOne when it can no longer become one.
enum class PieceState { NotOne, Unfinished, Complete };
PieceState StateAtStart(const QByteArray &text);

// The unfinished piece at the end of the buffer (one that started at a line
// start and whose line end has not arrived yet), or an empty text. Only the
// last kMaxUnfinishedPiece bytes are looked at: a piece longer than that is
// not a status report or indication but a line fault.
constexpr qsizetype kMaxUnfinishedPiece = 1024;
QByteArray UnfinishedTail(const QByteArray &buffer);

struct ListedMessage {
    int index = 0;
    QByteArray pdu;  // hex as the modem sent it
};

// The entries of an AT+CMGL answer in PDU mode:
//   +CMGL: <index>,<stat>,[<alpha>],<length>\r\n<pdu>\r\n ... OK
// An entry whose index is not a number is skipped.
QList<ListedMessage> ParseMessageList(const QByteArray &received, const QByteArray &successText);

// Takes every complete entry of an AT+CMGL answer still coming in out of
// the buffer (appended to `taken`), leaving the rest, an entry whose PDU
// line has not ended yet included. A full storage lists more than any
// fixed buffer should hold; taken this way, the listing never piles up in
// the buffer. True when any was taken (a skipped entry counts).
bool TakeListedMessages(QByteArray &buffer, QList<ListedMessage> &taken);

}  // namespace AtUnsolicited
