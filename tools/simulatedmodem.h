#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>

#include <optional>

// The behaviour of a GSM modem in PDU mode (3GPP TS 27.005 / 27.007) as the
// gateway sees it: bytes in, bytes out. It does no I/O and keeps no clock;
// ModemSimulator puts it behind a pseudo-terminal and a lock.
class SimulatedModem {
public:
    // One stored SMS (3GPP TS 27.005 <stat>: 0 received unread, 1 received
    // read, 2 stored unsent, 3 stored sent).
    struct StoredMessage {
        QByteArray storage;
        int index = 0;
        int stat = 0;
        QByteArray pdu;
    };

    // One submitted SMS as the modem received it.
    struct Submission {
        int announcedLength = 0;   // the <length> of AT+CMGS=<length>
        QByteArray pdu;            // the hex PDU typed after the prompt
        int messageReference = 0;  // what +CMGS answered, -1 when refused
    };

    enum class FaultKind {
        None,
        NoAnswer,   // swallow the command, answer nothing
        Error,      // "ERROR"
        CmeError,   // "+CME ERROR: <code>"
        CmsError,   // "+CMS ERROR: <code>"
        Prompt,     // a stray "> " and PDU input mode, as if AT+CMGS= came
        HangUp,     // the line drops
        FlowStop,   // answers as usual, then XOFF: the host must hold its next
                    // bytes until XON (ModemSimulator::PushUnsolicited("\x11"))
    };

    struct Fault {
        FaultKind kind = FaultKind::None;
        int code = 0;
        int remaining = -1;  // how many more times it fires; -1 forever
    };

    // What the modem wants done after a chunk of input.
    struct Output {
        QByteArray bytes;
        bool hangUp = false;
    };

    SimulatedModem();

    // Feeds bytes written by the host; returns what the modem answers.
    Output Feed(const QByteArray &input);

    // --- identity and network ---
    void SetModel(const QByteArray &v) { m_model = v; }
    void SetManufacturer(const QByteArray &v) { m_manufacturer = v; }
    void SetImei(const QByteArray &v) { m_imei = v; }
    void SetImsi(const QByteArray &v) { m_imsi = v; }
    void SetOperatorName(const QByteArray &v) { m_operatorName = v; }
    void SetServiceCentre(const QByteArray &v) { m_serviceCentre = v; }
    void SetRegistration(int stat) { m_registration = stat; }
    void SetSignal(int rssi) { m_signal = rssi; }
    void SetBattery(int status, int charge) { m_batteryStatus = status; m_batteryCharge = charge; }
    void SetPinRequired(bool on) { m_pinRequired = on; }
    void SetStorages(const QList<QByteArray> &names) { m_storages = names; }
    void SetIndicationTestAnswer(const QByteArray &groups) { m_cnmiTest = groups; }
    bool EchoOn() const { return m_echo; }
    void SetEcho(bool on) { m_echo = on; }

    // --- messages ---
    // Stores a message in the first free index of the storage; returns the index.
    int StoreMessage(const QByteArray &storage, const QByteArray &hexPdu, int stat = 0);
    QList<StoredMessage> StoredMessages() const { return m_stored; }
    QList<Submission> Submissions() const { return m_submissions; }
    int SubmissionCount() const { return static_cast<int>(m_submissions.size()); }
    QList<QByteArray> ReceivedCommands() const { return m_commands; }
    QByteArray SelectedStorage() const { return m_selectedStorage; }

    // Unsolicited text the modem emits right before it echoes the next
    // command line, the way a URC races a command on a real line.
    void QueueBeforeNextEcho(const QByteArray &unsolicited) { m_beforeEcho += unsolicited; }

    // --- faults ---
    // Applies to every command line that starts with the prefix (compared
    // upper-case); the longest matching prefix wins.
    void SetCommandFault(const QByteArray &prefix, Fault fault);
    void ClearCommandFaults() { m_commandFaults.clear(); }
    // Applies to the n-th PDU submitted after the prompt (counting from 1).
    void SetSubmitFault(int n, Fault fault) { m_submitFaults[n] = fault; }
    // Applies to the occurrence-th submitted PDU (counting from 1) that is
    // part `sequence` of a long message by its concatenation header, so a
    // test can cut a long message off in its middle whatever came before.
    // A fault by submission number takes precedence.
    void SetPartFault(int sequence, int occurrence, Fault fault) { m_partFaults[{sequence, occurrence}] = fault; }
    // Makes the modem deaf: nothing is answered until switched off again.
    void SetSilent(bool on) { m_silent = on; }

    // Standard unsolicited lines.
    static QByteArray RingLine();
    static QByteArray NewMessageIndication(const QByteArray &storage, int index);
    static QByteArray StatusReportIndication(const QByteArray &hexPdu);
    // Software flow control (XON/XOFF, DC1/DC3).
    static constexpr char kXon = 0x11;
    static constexpr char kXoff = 0x13;

private:
    Output HandleLine(const QByteArray &line);
    Output HandlePdu(const QByteArray &pdu);
    QByteArray Answer(const QByteArray &line);
    std::optional<Fault> TakeFault(const QByteArray &line);
    QByteArray ListMessages(int wantedStat);
    static QByteArray Final(const QByteArray &info);

    bool m_echo = true;
    bool m_pduInput = false;
    bool m_silent = false;
    int m_announcedLength = 0;
    int m_nextReference = 1;
    QByteArray m_line;
    QByteArray m_pdu;
    QByteArray m_beforeEcho;

    QByteArray m_model = "SIM900";
    QByteArray m_manufacturer = "SIMCOM_Ltd";
    QByteArray m_imei = "356938035643809";
    QByteArray m_imsi = "244912345678901";
    QByteArray m_operatorName = "Sim Operator";
    QByteArray m_serviceCentre = "+358405202000";
    QByteArray m_cnmiTest = "(0-2),(0-3),(0,2,3),(0-2),(0,1)";
    int m_registration = 1;
    int m_signal = 21;
    int m_batteryStatus = 0;
    int m_batteryCharge = 87;
    bool m_pinRequired = false;
    QList<QByteArray> m_storages{"SM", "ME"};
    QByteArray m_selectedStorage = "SM";

    QList<StoredMessage> m_stored;
    QList<Submission> m_submissions;
    QList<QByteArray> m_commands;
    QMap<QByteArray, Fault> m_commandFaults;
    QMap<int, Fault> m_submitFaults;
    QMap<QPair<int, int>, Fault> m_partFaults;
    QMap<int, int> m_partsSeen;  // submissions per part sequence number
};
