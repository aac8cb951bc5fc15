#include "engine/modem/atunsolicited.h"

#include "engine/modem/bytetext.h"

#include <algorithm>

namespace AtUnsolicited {

namespace {
const QByteArray kCrLf = "\r\n";
const QByteArray kStatusReport = "+CDS:";
// Single-line pieces; RING is not here: a lost RING costs nothing.
const QByteArray kOneLineMarkers[] = {"+CMTI:", "+CUSD:"};

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
bool IsLengthChar(char c) { return (c >= '0' && c <= '9') || c == ' '; }

// `text` from `at` on: a line of chars accepted by `allowed`, then CR LF.
// Returns the position after the CR LF, -1 when the text ends first, -2 when
// something else comes.
qsizetype LineEnd(const QByteArray &text, qsizetype at, bool (*allowed)(char))
{
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '\r') {
            if (at + 1 >= text.size())
                return -1;
            return text[at + 1] == '\n' ? at + 2 : -2;
        }
        if (!allowed(c))
            return -2;
    }
    return -1;
}

bool AnyButCrLf(char c) { return c != '\r' && c != '\n'; }

PieceState FromLineEnd(qsizetype end)
{
    return end == -1 ? PieceState::Unfinished : end == -2 ? PieceState::NotOne : PieceState::Complete;
}

}  // namespace

PieceState StateAtStart(const QByteArray &text)
{
    if (text.startsWith(kStatusReport)) {
        // "+CDS: <length>\r\n<hex pdu>\r\n": an echo or a reply line that
        // follows a header whose PDU never came is not hex and ends it.
        const qsizetype header = LineEnd(text, kStatusReport.size(), IsLengthChar);
        if (header < 0)
            return FromLineEnd(header);
        return FromLineEnd(LineEnd(text, header, IsHex));
    }
    for (const QByteArray &marker : kOneLineMarkers) {
        if (text.startsWith(marker))
            return FromLineEnd(LineEnd(text, marker.size(), AnyButCrLf));
    }
    // A marker cut by the chunk boundary ("+CD"); a lone "+" is too common.
    if (text.size() >= 2) {
        if (kStatusReport.startsWith(text))
            return PieceState::Unfinished;
        for (const QByteArray &marker : kOneLineMarkers) {
            if (marker.startsWith(text))
                return PieceState::Unfinished;
        }
    }
    return PieceState::NotOne;
}

QByteArray UnfinishedTail(const QByteArray &buffer)
{
    for (qsizetype at = std::max<qsizetype>(0, buffer.size() - kMaxUnfinishedPiece); at < buffer.size(); ++at) {
        if (buffer[at] != '+' || (at > 0 && buffer[at - 1] != '\n'))
            continue;
        const QByteArray tail = buffer.mid(at);
        if (StateAtStart(tail) == PieceState::Unfinished)
            return tail;
    }
    return {};
}

bool RemoveRing(QByteArray &buffer) { return ByteText::RemovePieces(buffer, "\r\nRING", kCrLf); }

bool RemoveNewMessageIndications(QByteArray &buffer) { return ByteText::RemovePieces(buffer, "+CMTI:", kCrLf); }

bool RemoveUssd(QByteArray &buffer) { return ByteText::RemovePieces(buffer, "+CUSD:", kCrLf); }

QList<QByteArray> TakeStatusReports(QByteArray &buffer)
{
    QList<QByteArray> reports;
    while (const auto piece = ByteText::CutToSecondEnd(buffer, "+CDS:", kCrLf)) {
        QByteArray pdu = ByteText::WithoutChars(ByteText::Field(*piece, '\n', 2), "\r\n ");
        // <length> counts the TPDU octets only (TS 27.005 3.4.1). Some modems
        // route the report without the service-centre field in front of it;
        // the PDU is then exactly that long, and an empty centre field makes
        // it the form every other PDU here has.
        const auto length = ByteText::ToInt(ByteText::WithoutChars(ByteText::Field(*piece, '\n', 1), " \r"));
        if (length && *length > 0 && pdu.size() == 2 * qsizetype(*length))
            pdu.prepend("00");
        reports.append(pdu);
    }
    return reports;
}

namespace {

// Cuts the first complete entry out of `text` into `entries` (when it is
// one); false when no complete entry is left.
bool CutEntry(QByteArray &text, QList<ListedMessage> &entries)
{
    const auto entry = ByteText::CutToSecondEnd(text, "+CMGL:", kCrLf);
    if (!entry)
        return false;
    const QByteArray pdu = ByteText::WithoutChars(ByteText::Field(*entry, '\n', 2), " \r\n");
    const auto index = ByteText::ToInt(ByteText::WithoutChars(ByteText::Field(*entry, ',', 1), " \r\n"));
    // A header line without its PDU line (a text-mode listing or a
    // modem that cut the line) has no second field.
    if (index && !pdu.isEmpty() && entry->contains('\n'))
        entries.append({*index, pdu});
    return true;
}

}  // namespace

QList<ListedMessage> ParseMessageList(const QByteArray &received, const QByteArray &successText)
{
    QList<ListedMessage> entries;
    const auto body = ByteText::Between(received, "+CMGL:", successText);
    if (!body)
        return entries;
    QByteArray rest = "+CMGL:" + *body;
    while (CutEntry(rest, entries)) {
    }
    return entries;
}

bool TakeListedMessages(QByteArray &buffer, QList<ListedMessage> &taken)
{
    bool any = false;
    while (CutEntry(buffer, taken))
        any = true;
    return any;
}

}  // namespace AtUnsolicited
