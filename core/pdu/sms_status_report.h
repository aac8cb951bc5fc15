#pragma once

// Reader of SMS-STATUS-REPORT PDUs (3GPP TS 23.040 9.2.2.3), as modems list
// them (SMSC information first) or pass them in "+CDS" (some without it):
//   first octet (TP-MTI 10, TP-MMS, TP-SRQ 0x20, TP-UDHI 0x40), TP-MR,
//   TP-RA (address), TP-SCTS (7), TP-DT (7), TP-ST,
//   then optionally TP-PI with TP-PID, TP-DCS, TP-UDL and TP-UD.

#include "core/pdu/gsm_alphabet.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

struct TStatusReportPdu {
    bool ok = false;
    QString errorText;          // "Invalid SMS-STATUS-REPORT!" or "corrupted: ..."
    QString smsc;               // empty without SMSC information
    int messageTypeIndicator = 0;
    bool userDataHeaderIndicator = false;
    QByteArray messageRef;      // TP-MR as two hex digits: the reference the
                                // reported SMS-SUBMIT was given
    QString recipient;          // TP-RA: where the reported message went
    QDateTime serviceCentreTime; // TP-SCTS: when the centre took the message
    QDateTime dischargeTime;    // TP-DT: when it was delivered / given up
    int status = -1;            // TP-ST
    TGSMCodingScheme coding = gcsDefault7Bit; // from an optional TP-DCS
    QByteArray userDataHeader;  // hex WITHOUT its length octet; empty: none
};

// Reads hex; when scaPresent the PDU starts with SMSC information.
TStatusReportPdu ReadStatusReport(const QByteArray &hex, bool scaPresent);

// What the two PDU readers share: the loaded text, the coding, and the
// address and stamp decoders.
class TSMSDecoder {
public:
    virtual ~TSMSDecoder() = default;

    const QByteArray &PDU() const { return m_pdu; }
    TGSMCodingScheme DataCoding() const { return m_dataCoding; }

    // An address as hex (type-of-address octet, then the value).
    static QString DecodeNumber(const QByteArray &hex);
    // A 7-octet stamp as hex, status-report rules (years 90..99 are 19YY;
    // any non-decimal digit makes it unreadable). Null when unreadable.
    static QDateTime DecodeTimeStamp(const QByteArray &hex);

protected:
    QByteArray m_pdu;
    TGSMCodingScheme m_dataCoding = gcsDefault7Bit;
};

class TSMSStatusReport : public TSMSDecoder {
public:
    // expectSCA: the PDU starts with SMSC information. A reader made with
    // false that finds a message type other than 2 reads again as if the
    // SMSC information were there.
    explicit TSMSStatusReport(bool expectSCA = true);

    // Loads a status report. False when it is not one or is damaged; the
    // reason is in ErrorText() and the properties keep their defaults.
    bool SetPDU(const QByteArray &hex);
    const QString &ErrorText() const { return m_errorText; }

    const QString &SMSC() const { return m_report.smsc; }
    int MessageTypeIndicator() const { return m_report.messageTypeIndicator; }
    bool IsUDH() const { return m_report.userDataHeaderIndicator; }
    const QByteArray &MessageReference() const { return m_report.messageRef; }
    const QString &Number() const { return m_report.recipient; }
    const QDateTime &OriginalSentTime() const { return m_report.serviceCentreTime; }
    const QDateTime &DischargeTime() const { return m_report.dischargeTime; }
    int StatusCode() const { return m_report.status; }
    const QByteArray &UDHI() const { return m_report.userDataHeader; }
    bool SCAPresent() const { return m_scaPresent; }

private:
    bool m_scaPresent;
    TStatusReportPdu m_report;
    QString m_errorText;
};
