/*
 * Turns the bytes a host writes into a modem's answers, with no I/O or clock. Feed splits input
 * into command lines, or, while PDU input is on, into PDU text ended by Ctrl-Z. HandleLine records
 * each line, applies any matching command fault, writes queued text and the echo, and then asks
 * Answer for the reply. AT+CMGS= (or a Prompt fault) sets m_pduInput and m_announcedLength, which
 * HandlePdu reads when the PDU ends. StoreMessage, ListMessages, AT+CPMS and AT+CMGD all share
 * m_stored, filtered by m_selectedStorage.
 */
#include "tools/simulatedmodem.h"

#include "core/pdu/concat_header.h"
#include "core/pdu/pdu_hex.h"
#include "core/pdu/sms_deliver.h"

#include <algorithm>
#include <vector>

namespace {

// Ctrl-Z ends PDU input and submits the PDU; Escape drops it. Outside PDU input, Feed ignores
// both.
constexpr char kCtrlZ = 0x1A;
constexpr char kEscape = 0x1B;
const QByteArray kCrLf = "\r\n";

// TPDU length of a hex PDU that starts with the SMSC address: what
// AT+CMGS=<length> and +CMGL: ...,<length> count (TS 27.005 clause 3.5.1).
int TpduLength(const QByteArray &hexPdu)
{
    // The hex must convert and give at least one octet, because the first octet is the SMSC
    // length.
    QByteArray octets;
    if (!PduHex::ToOctets(hexPdu, octets) || octets.isEmpty())
        return -1;
    // Example: 20 octets whose first octet is 7 give 20 - 1 - 7 = 12. An SMSC length that runs
    // past the end returns -1, and the caller then sees a length no announcement matches.
    const int smscOctets = static_cast<unsigned char>(octets.at(0));
    const int total = static_cast<int>(octets.size());
    if (total < 1 + smscOctets)
        return -1;
    return total - 1 - smscOctets;
}

// The part number a submitted PDU carries in its concatenation header; 0
// for a PDU without one (or one that does not read).
int PartSequence(const QByteArray &hexPdu)
{
    // Only submit PDUs that read and carry a user data header are checked; anything else counts as
    // part 0, which HandlePdu never tallies.
    const TSMSDeliverPdu pdu = ReadSmsDeliver(hexPdu);
    if (!pdu.Ok() || !pdu.isSubmit || pdu.header.isEmpty())
        return 0;
    const std::optional<TVConcatInfo> concat = ParseConcatHeader(pdu.header.toHex().toUpper(), true);
    return concat ? concat->sequence : 0;
}

// Examples: "ME","SM" gives ME; a bare ME gives ME; a quote with no closing quote gives everything
// after it.
QByteArray QuotedArgument(const QByteArray &args)
{
    const int open = args.indexOf('"');
    if (open < 0)
        return args.trimmed();
    const int close = args.indexOf('"', open + 1);
    return close < 0 ? args.mid(open + 1) : args.mid(open + 1, close - open - 1);
}

}  // namespace

SimulatedModem::SimulatedModem() = default;

QByteArray SimulatedModem::RingLine() { return "\r\nRING\r\n"; }

QByteArray SimulatedModem::NewMessageIndication(const QByteArray &storage, int index)
{
    return "\r\n+CMTI: \"" + storage + "\"," + QByteArray::number(index) + "\r\n";
}

QByteArray SimulatedModem::StatusReportIndication(const QByteArray &hexPdu)
{
    return "\r\n+CDS: " + QByteArray::number(TpduLength(hexPdu)) + "\r\n" + hexPdu + "\r\n";
}

// Information text is framed by CRLF and then followed by a blank line and OK; empty info gives a
// bare OK.
QByteArray SimulatedModem::Final(const QByteArray &info)
{
    if (info.isEmpty())
        return "\r\nOK\r\n";
    return kCrLf + info + "\r\n\r\nOK\r\n";
}

// The taken indexes are sorted, and the loop stops at the first gap. Example: taken {1,2,4} yields
// 3; {2,3} yields 1. Duplicate indexes are stepped over, because a used value below the current
// candidate is skipped.
int SimulatedModem::StoreMessage(const QByteArray &storage, const QByteArray &hexPdu, int stat)
{
    // The first index the storage has free; one pass over the stored ones,
    // so that filling a storage with thousands stays quick.
    std::vector<int> taken;
    for (const StoredMessage &m : m_stored) {
        if (m.storage == storage)
            taken.push_back(m.index);
    }
    std::sort(taken.begin(), taken.end());
    int index = 1;
    for (const int used : taken) {
        if (used == index)
            ++index;
        else if (used > index)
            break;
    }
    // The PDU is kept upper-case, so +CMGL lists it that way whatever case the caller gave.
    m_stored.append({storage, index, stat, hexPdu.toUpper()});
    return index;
}

void SimulatedModem::SetCommandFault(const QByteArray &prefix, Fault fault)
{
    // Keys are upper-cased so TakeFault can match them against the upper-cased line. Setting the
    // same prefix again replaces the fault.
    m_commandFaults[prefix.toUpper()] = fault;
}

std::optional<SimulatedModem::Fault> SimulatedModem::TakeFault(const QByteArray &line)
{
    const QByteArray upper = line.toUpper();
    auto best = m_commandFaults.end();
    // Example: faults on "AT+C" and "AT+CMGS" with the line "at+cmgs=20" pick "AT+CMGS", because
    // it is the longer prefix.
    for (auto it = m_commandFaults.begin(); it != m_commandFaults.end(); ++it) {
        if (upper.startsWith(it.key()) && (best == m_commandFaults.end() || it.key().size() > best.key().size()))
            best = it;
    }
    // A spent fault (remaining 0) still wins the match, so it hides any shorter prefix that could
    // still fire.
    if (best == m_commandFaults.end() || best->remaining == 0)
        return std::nullopt;
    // The copy is taken before the count drops; -1 is never decremented, so that fault fires on
    // every matching line.
    Fault fault = *best;
    if (best->remaining > 0)
        --best->remaining;
    return fault;
}

// Partial command text stays in m_line between calls, so a command split across several reads is
// handled once its CR arrives.
SimulatedModem::Output SimulatedModem::Feed(const QByteArray &input)
{
    Output out;
    for (char c : input) {
        // After a hang-up, the rest of the input is dropped unread.
        if (out.hangUp)
            break;
        if (m_pduInput) {
            if (c == kCtrlZ) {
                // HandlePdu clears m_pduInput, or sets it again on a Prompt fault, so the bytes
                // after Ctrl-Z go to whichever mode it leaves.
                Output step = HandlePdu(m_pdu);
                m_pdu.clear();
                out.bytes += step.bytes;
                out.hangUp = step.hangUp;
            } else if (c == kEscape) {
                // Escape cancels the message without sending (TS 27.005 3.5.1).
                m_pduInput = false;
                m_pdu.clear();
                if (!m_silent)
                    out.bytes += "\r\nOK\r\n";
            } else if (c != '\r' && c != '\n') {
                m_pdu += c;
            }
            continue;
        }
        if (c == '\r') {
            // Surrounding whitespace is trimmed, and empty lines, such as the CR of a bare CRLF,
            // produce nothing and are not recorded.
            const QByteArray line = m_line.trimmed();
            m_line.clear();
            if (line.isEmpty())
                continue;
            Output step = HandleLine(line);
            out.bytes += step.bytes;
            out.hangUp = step.hangUp;
        } else if (c == '\n' || c == kCtrlZ || c == kEscape) {
            // A stray Ctrl-Z or Escape outside PDU input is ignored, as by
            // most modems; LF after CR is the host's line end.
            continue;
        } else {
            m_line += c;
        }
    }
    return out;
}

SimulatedModem::Output SimulatedModem::HandleLine(const QByteArray &line)
{
    Output out;
    // A silent modem does not even record the command or consume a fault.
    if (m_silent)
        return out;
    m_commands.append(line);
    const std::optional<Fault> fault = TakeFault(line);
    // A NoAnswer fault leaves m_beforeEcho queued, so that text comes out before the next echoed
    // command.
    if (fault && fault->kind == FaultKind::NoAnswer)
        return out;
    // Queued unsolicited text goes before the echo, as a URC that beat the command onto the line
    // would.
    out.bytes += m_beforeEcho;
    m_beforeEcho.clear();
    if (m_echo)
        out.bytes += line + "\r";
    if (fault) {
        switch (fault->kind) {
        case FaultKind::Error:
            out.bytes += "\r\nERROR\r\n";
            return out;
        case FaultKind::CmeError:
            out.bytes += "\r\n+CME ERROR: " + QByteArray::number(fault->code) + "\r\n";
            return out;
        case FaultKind::CmsError:
            out.bytes += "\r\n+CMS ERROR: " + QByteArray::number(fault->code) + "\r\n";
            return out;
        case FaultKind::Prompt:
            m_pduInput = true;
            m_announcedLength = 0;
            out.bytes += "\r\n> ";
            return out;
        case FaultKind::HangUp:
            out.hangUp = true;
            return out;
        case FaultKind::FlowStop:
            // The reply is complete before XOFF, so the host gets its answer and must then hold
            // further bytes.
            out.bytes += Answer(line) + kXoff;
            return out;
        case FaultKind::NoAnswer:
        case FaultKind::None:
            break;
        }
    }
    out.bytes += Answer(line);
    return out;
}

SimulatedModem::Output SimulatedModem::HandlePdu(const QByteArray &pdu)
{
    Output out;
    // Cleared first so a Prompt fault below can turn PDU input back on.
    m_pduInput = false;
    if (m_silent)
        return out;
    Submission submission{m_announcedLength, pdu.toUpper(), -1};
    // Submissions are numbered from 1. Every path below except silence appends one, so refused
    // PDUs also advance the count.
    const int number = static_cast<int>(m_submissions.size()) + 1;
    // The PDU is echoed without a line end, directly before the result code.
    if (m_echo)
        out.bytes += pdu;
    std::optional<Fault> fault;
    if (const auto byNumber = m_submitFaults.constFind(number); byNumber != m_submitFaults.constEnd())
        fault = *byNumber;
    if (const int sequence = PartSequence(submission.pdu); sequence > 0) {
        // The occurrence of a part is counted even when a fault by number wins, so later part
        // faults keep their place.
        const int occurrence = ++m_partsSeen[sequence];
        const auto byPart = m_partFaults.constFind({sequence, occurrence});
        if (!fault && byPart != m_partFaults.constEnd())
            fault = *byPart;
    }
    if (fault && fault->kind != FaultKind::None) {
        m_submissions.append(submission);
        switch (fault->kind) {
        case FaultKind::CmsError:
            out.bytes += "\r\n+CMS ERROR: " + QByteArray::number(fault->code) + "\r\n";
            break;
        case FaultKind::CmeError:
            out.bytes += "\r\n+CME ERROR: " + QByteArray::number(fault->code) + "\r\n";
            break;
        case FaultKind::Error:
            out.bytes += "\r\nERROR\r\n";
            break;
        case FaultKind::HangUp:
            out.hangUp = true;
            break;
        case FaultKind::Prompt:
            // Asks for the PDU once more, as some modems do after a
            // checksum-like hiccup on the line.
            m_pduInput = true;
            m_announcedLength = 0;
            out.bytes += "\r\n> ";
            break;
        default:
            break;
        }
        return out;
    }
    // A PDU whose length disagrees with AT+CMGS=<length> is refused with
    // "invalid PDU mode parameter", as real modems do.
    if (TpduLength(submission.pdu) != m_announcedLength || m_announcedLength <= 0) {
        m_submissions.append(submission);
        out.bytes += "\r\n+CMS ERROR: 304\r\n";
        return out;
    }
    submission.messageReference = m_nextReference;
    // References run 1, 2, ... 255, 0, 1, and wrap modulo 256.
    m_nextReference = (m_nextReference + 1) % 256;
    m_submissions.append(submission);
    out.bytes += Final("+CMGS: " + QByteArray::number(submission.messageReference));
    return out;
}

QByteArray SimulatedModem::ListMessages(int wantedStat)
{
    QByteArray body;
    for (StoredMessage &m : m_stored) {
        // A wantedStat of 4 lists every message in the selected storage; other values list only
        // that stat.
        if (m.storage != m_selectedStorage || (wantedStat != 4 && m.stat != wantedStat))
            continue;
        // Each entry is index,stat,,length followed by the PDU on its own line. The stat shown is
        // the one before the read-marking below.
        body += "+CMGL: " + QByteArray::number(m.index) + "," + QByteArray::number(m.stat) + ",," +
                QByteArray::number(TpduLength(m.pdu)) + "\r\n" + m.pdu + "\r\n";
        // Listing received unread messages marks them read (TS 27.005 3.4.2).
        if (m.stat == 0)
            m.stat = 1;
    }
    // An empty list is a bare OK with no blank line in front.
    if (body.isEmpty())
        return "\r\nOK\r\n";
    return kCrLf + body + "\r\nOK\r\n";
}

QByteArray SimulatedModem::Answer(const QByteArray &line)
{
    // Commands are compared whole in upper case, so trailing parameters on an exact-match command
    // fall through to ERROR.
    const QByteArray cmd = line.toUpper();
    if (cmd == "AT" || cmd == "ATZ" || cmd == "AT+CMEE=0" || cmd == "AT+CMEE=1" || cmd == "AT+CMEE=2" ||
        cmd == "AT^CURC=0" || cmd == "AT+CMGF=0" || cmd.startsWith("AT+CSCS="))
        return Final({});
    if (cmd == "ATE0" || cmd == "ATE1") {
        m_echo = cmd == "ATE1";
        return Final({});
    }
    if (cmd == "AT+CGMM")
        return Final(m_model);
    if (cmd == "AT+CGMI")
        return Final(m_manufacturer);
    if (cmd == "AT+CGSN")
        return Final(m_imei);
    if (cmd == "AT+CIMI")
        return Final(m_imsi);
    if (cmd == "AT+CPIN?")
        return Final(m_pinRequired ? "+CPIN: SIM PIN" : "+CPIN: READY");
    if (cmd == "AT+CMGL=?")
        return Final("+CMGL: (0-4)");
    if (cmd == "AT+CPMS=?") {
        QByteArray group = "(";
        for (int i = 0; i < m_storages.size(); ++i)
            group += (i ? ",\"" : "\"") + m_storages[i] + "\"";
        group += ")";
        return Final("+CPMS: " + group + "," + group + "," + group);
    }
    if (cmd == "AT+CPBS=?")
        return Final("+CPBS: (\"SM\",\"ME\",\"ON\")");
    if (cmd == "AT+CNMI=?")
        return Final("+CNMI: " + m_cnmiTest);
    if (cmd.startsWith("AT+CNMI="))
        return Final({});
    if (cmd == "AT+COPS?")
        return Final("+COPS: 0,0,\"" + m_operatorName + "\"");
    if (cmd == "AT+CSCA?")
        return Final("+CSCA: \"" + m_serviceCentre + "\",145");
    if (cmd == "AT+CREG?")
        return Final("+CREG: 0," + QByteArray::number(m_registration));
    if (cmd == "AT+CSQ")
        return Final("+CSQ: " + QByteArray::number(m_signal) + ",99");
    if (cmd == "AT+CBC")
        return Final("+CBC: " + QByteArray::number(m_batteryStatus) + "," + QByteArray::number(m_batteryCharge));
    if (cmd.startsWith("AT+CPMS=")) {
        // The storage name is taken from the raw line after "AT+CPMS=" and then upper-cased. Only
        // its first quoted argument selects the storage, and the reply reports the same count for
        // all three pairs, with room for 30.
        const QByteArray storage = QuotedArgument(line.mid(8)).toUpper();
        // An unknown storage returns a bare +CMS error with no OK, and the selected storage stays
        // as it was.
        if (!m_storages.contains(storage))
            return "\r\n+CMS ERROR: 302\r\n";
        m_selectedStorage = storage;
        const auto used = std::count_if(m_stored.begin(), m_stored.end(),
                                        [&](const StoredMessage &m) { return m.storage == storage; });
        const QByteArray pair = QByteArray::number(static_cast<int>(used)) + ",30";
        return Final("+CPMS: " + pair + "," + pair + "," + pair);
    }
    if (cmd.startsWith("AT+CMGL=")) {
        bool ok = false;
        const int stat = line.mid(8).trimmed().toInt(&ok);
        if (!ok || stat < 0 || stat > 4)
            return "\r\n+CMS ERROR: 302\r\n";
        return ListMessages(stat);
    }
    if (cmd.startsWith("AT+CMGS=")) {
        bool ok = false;
        const int length = line.mid(8).trimmed().toInt(&ok);
        // The announced length is checked here only for being a positive number; the match against
        // the PDU happens in HandlePdu.
        if (!ok || length <= 0)
            return "\r\nERROR\r\n";
        m_announcedLength = length;
        m_pduInput = true;
        return "\r\n> ";
    }
    if (cmd.startsWith("AT+CMGD=")) {
        bool ok = false;
        // Only the first comma-separated field is read, so a delete flag is ignored. A bad number
        // or an index absent from the selected storage gives 321.
        const int index = line.mid(8).split(',').value(0).trimmed().toInt(&ok);
        const auto it = std::find_if(m_stored.begin(), m_stored.end(), [&](const StoredMessage &m) {
            return m.storage == m_selectedStorage && m.index == index;
        });
        if (!ok || it == m_stored.end())
            return "\r\n+CMS ERROR: 321\r\n";
        m_stored.erase(it);
        return Final({});
    }
    // Any command not matched above gets plain ERROR.
    return "\r\nERROR\r\n";
}
