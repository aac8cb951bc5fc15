/*
 * Turns the hex text of an SMS-STATUS-REPORT into a TStatusReportPdu. ReadStatusReport reads the
 * mandatory fields through a bounds-checked cursor and stops at the first one that runs short; it
 * then reads an optional tail that never fails the report. TSMSStatusReport::SetPDU stores the
 * text and calls the reader, and makes one retry with SMSC information assumed when a reader built
 * without it finds a wrong message type; after that retry m_scaPresent stays true for later calls.
 * On failure, SetPDU resets the stored report to its defaults and keeps only the error text.
 */
#include "core/pdu/sms_status_report.h"

#include "core/pdu/data_coding_scheme.h"
#include "core/pdu/pdu_address.h"
#include "core/pdu/pdu_cursor.h"
#include "core/pdu/pdu_hex.h"
#include "core/pdu/pdu_timestamp.h"

namespace {

// SetPDU compares errorText with this exact string to decide whether to retry, so only the
// message-type check may produce it.
const QString kInvalidReport = QStringLiteral("Invalid SMS-STATUS-REPORT!");

// The optional tail after TP-ST. Networks differ in what they append here,
// and the mandatory fields above are what the gateway needs, so a tail that
// runs short only ends the reading of the tail.
void readOptionalTail(TPduCursor &cursor, TStatusReportPdu &report)
{
    // TP-PI bits: 0x01 announces TP-PID, 0x02 TP-DCS and 0x04 TP-UDL, always in that order, so the
    // bits are tested in the same order as the octets are read.
    const std::optional<unsigned char> indicator = cursor.ReadOctet("TP-PI");
    if (!indicator)
        return;
    // TP-PID is read only to move past it; its value is dropped.
    if ((*indicator & 0x01) && !cursor.ReadOctet("TP-PID"))
        return;
    if (*indicator & 0x02) {
        const std::optional<unsigned char> dcs = cursor.ReadOctet("TP-DCS");
        if (!dcs)
            return;
        report.coding = DecodeDataCodingScheme(*dcs).coding;
    }
    if (*indicator & 0x04) {
        // TP-UDL is skipped; only the user-data header is read, never the user data itself.
        if (!cursor.ReadOctet("TP-UDL"))
            return;
        if (report.userDataHeaderIndicator) {
            const std::optional<unsigned char> udhl = cursor.ReadOctet("UDHL");
            // The header is read only when the first octet set TP-UDHI; a short header leaves
            // userDataHeader empty.
            const std::optional<QByteArray> header = udhl ? cursor.ReadOctets(*udhl, "user-data header") : std::nullopt;
            if (header)
                report.userDataHeader = PduHex::FromOctets(*header);
        }
    }
}

} // namespace

TStatusReportPdu ReadStatusReport(const QByteArray &hex, bool scaPresent)
{
    TStatusReportPdu report;
    QByteArray octets;
    if (!PduHex::ToOctets(hex.trimmed(), octets)) {
        report.errorText = QStringLiteral("corrupted: the hex text holds a character that is not a hex digit");
        return report;
    }
    TPduCursor cursor(octets);
    // Copies the cursor's own error text and returns a copy of the report with ok false.
    auto stop = [&report, &cursor]() {
        report.ok = false;
        report.errorText = cursor.ErrorText();
        return report;
    };

    if (scaPresent) {
        const std::optional<QString> smsc = PduAddress::ReadServiceCentre(cursor);
        if (!smsc)
            return stop();
        report.smsc = *smsc;
    }

    const std::optional<unsigned char> first = cursor.ReadOctet("first octet");
    if (!first)
        return stop();
    // TP-MTI is the low two bits; 2 is a status report, so a first octet of 0x06 passes and 0x04
    // (a deliver) does not.
    report.messageTypeIndicator = *first & 0x3;
    if (report.messageTypeIndicator != 2) {
        // Returns without stop(), so errorText is kInvalidReport, which is the marker SetPDU
        // retries on.
        report.errorText = kInvalidReport;
        return report;
    }
    report.userDataHeaderIndicator = (*first & 0x40) != 0;

    const std::optional<unsigned char> mr = cursor.ReadOctet("TP-MR");
    const std::optional<unsigned char> length = cursor.ReadOctet("TP-RA length");
    const std::optional<unsigned char> type = cursor.ReadOctet("TP-RA type of address");
    if (!mr || !length || !type)
        return stop();
    report.messageRef = PduHex::Octet(*mr);
    // TP-RA length counts digits, two per octet, rounded up: 11 digits take 6 octets.
    const std::optional<QByteArray> digits = cursor.ReadOctets((*length + 1) / 2, "TP-RA digits");
    const std::optional<QByteArray> scts = cursor.ReadOctets(7, "TP-SCTS");
    const std::optional<QByteArray> dt = cursor.ReadOctets(7, "TP-DT");
    const std::optional<unsigned char> status = cursor.ReadOctet("TP-ST");
    if (!digits || !scts || !dt || !status)
        return stop();
    report.recipient = PduAddress::DecodeAddress(*type, *digits, *length);
    report.serviceCentreTime = DecodePduTimeStamp(*scts, TTimeStampRule::StatusReport).localTime;
    report.dischargeTime = DecodePduTimeStamp(*dt, TTimeStampRule::StatusReport).localTime;
    // Any null stamp fails the report even though every octet was present.
    if (report.serviceCentreTime.isNull() || report.dischargeTime.isNull()) {
        report.errorText = QStringLiteral("corrupted: a time stamp is not a real date");
        return report;
    }
    report.status = *status;

    // ok is set whatever the tail held; a short tail only leaves the optional fields at their
    // defaults.
    readOptionalTail(cursor, report);
    report.ok = true;
    return report;
}

QString TSMSDecoder::DecodeNumber(const QByteArray &hex)
{
    return PduAddress::DecodeNumber(hex);
}

QDateTime TSMSDecoder::DecodeTimeStamp(const QByteArray &hex)
{
    QByteArray octets;
    // Hex that cannot be turned into octets gives a null QDateTime, the same as a stamp that is
    // not a real date.
    if (!PduHex::ToOctets(hex, octets))
        return QDateTime();
    return DecodePduTimeStamp(octets, TTimeStampRule::StatusReport).localTime;
}

TSMSStatusReport::TSMSStatusReport(bool expectSCA) : m_scaPresent(expectSCA) {}

bool TSMSStatusReport::SetPDU(const QByteArray &hex)
{
    m_pdu = hex;
    TStatusReportPdu report = ReadStatusReport(hex, m_scaPresent);
    // A retry happens only when no SMSC was expected and the message type was wrong; damaged
    // reports are not retried.
    if (!report.ok && !m_scaPresent && report.errorText == kInvalidReport) {
        // Read as if it had no SMSC information and found another message
        // type: the text must start with it after all.
        m_scaPresent = true;
        report = ReadStatusReport(hex, true);
    }
    if (!report.ok) {
        m_errorText = report.errorText;
        m_report = TStatusReportPdu();
        m_report.errorText = m_errorText;
        // Coding goes back to the default, so a failed load leaves no value from the previous PDU.
        m_dataCoding = gcsDefault7Bit;
        return false;
    }
    m_errorText.clear();
    m_report = report;
    m_dataCoding = report.coding;
    return true;
}
