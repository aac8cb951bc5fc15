/*
 * ReadSmsDeliver walks the SMSC information and the TPDU through one TPduCursor in field order,
 * filling a TSMSDeliverPdu as it goes. Each helper reads one part and returns false when the
 * cursor gave out or was failed. The stop lambda turns that into a Corrupted result with the
 * cursor's reason. DecodeUserDataText then turns the kept user data of a whole read into text by
 * its coding.
 */
#include "core/pdu/sms_deliver.h"

#include "core/pdu/pdu_address.h"
#include "core/pdu/pdu_cursor.h"
#include "core/pdu/pdu_hex.h"
#include "core/pdu/sms_submit.h"

namespace {

// TP-VP octets by TP-VPF (TS 23.040 9.2.3.3): none, enhanced, relative,
// absolute.
int validityOctets(unsigned char firstOctet)
{
    // TP-VPF is bits 4..3. A value of 0 gives no field and 2 gives one relative octet, while 1
    // (enhanced) and 3 (absolute) both give seven octets. Example: first octet 0x11 gives VPF 2,
    // so one octet.
    switch ((firstOctet >> 3) & 0x3) {
    case 0:
        return 0;
    case 2:
        return 1;
    default:
        return 7;
    }
}

// Reads the SMSC information; false when the cursor gave out.
bool readServiceCentre(TPduCursor &cursor, TSMSDeliverPdu &pdu)
{
    const std::optional<QString> smsc = PduAddress::ReadServiceCentre(cursor, &pdu.smscInfoOctets);
    if (!smsc)
        return false;
    pdu.smsc = *smsc;
    return true;
}

bool readAddress(TPduCursor &cursor, TSMSDeliverPdu &pdu)
{
    const std::optional<unsigned char> length = cursor.ReadOctet("address length");
    const std::optional<unsigned char> type = cursor.ReadOctet("type of address");
    if (!length || !type)
        return false;
    pdu.addressLength = *length;
    pdu.addressType = *type;
    // The length counts digits, so octets are rounded up: 11 digits take 6 octets. An alphanumeric
    // value is read the same way, because its length field also counts semi-octets.
    const std::optional<QByteArray> value = cursor.ReadOctets((*length + 1) / 2, "address digits");
    if (!value)
        return false;
    pdu.address = PduAddress::DecodeAddress(*type, *value, *length);
    return true;
}

bool readUserData(TPduCursor &cursor, TSMSDeliverPdu &pdu)
{
    const std::optional<unsigned char> udl = cursor.ReadOctet("TP-UDL");
    if (!udl)
        return false;
    const TGSMCodingScheme coding = pdu.dataCoding.coding;
    int udOctets = 0;
    if (coding == gcsDefault7Bit) {
        if (*udl > SmsLimits::MaxUserDataSeptets) {
            cursor.Fail(QStringLiteral("TP-UDL %1 exceeds 160 septets").arg(*udl));
            return false;
        }
        // Septets packed into octets, rounded up: 160 septets give 140 octets, and 10 give 9.
        udOctets = (*udl * 7 + 7) / 8;
    } else if (coding == gcsUnknown) {
        // The unit of TP-UDL is unknown for a reserved or compressed coding;
        // keep what is there, up to UDL octets.
        udOctets = static_cast<int>(qMin<qsizetype>(*udl, cursor.Remaining()));
    } else {
        if (*udl > SmsLimits::MaxUserDataOctets) {
            cursor.Fail(QStringLiteral("TP-UDL %1 exceeds 140 octets").arg(*udl));
            return false;
        }
        udOctets = *udl;
    }
    const std::optional<QByteArray> ud = cursor.ReadOctets(udOctets, "TP-UD");
    if (!ud)
        return false;
    pdu.userDataLength = *udl;
    pdu.userData = *ud;

    if (pdu.userDataHeaderIndicator) {
        // The header is parsed on its own cursor over the user data, so its bounds are the TP-UD
        // octets. Its reason is copied to the main cursor so that it becomes the error text.
        TPduCursor headerCursor(*ud);
        const std::optional<unsigned char> udhl = headerCursor.ReadOctet("UDHL");
        const std::optional<QByteArray> body = udhl ? headerCursor.ReadOctets(*udhl, "user-data header") : std::nullopt;
        if (!body) {
            cursor.Fail(headerCursor.Reason());
            return false;
        }
        // For 7-bit the header must lie inside the septets that TP-UDL counts.
        if (coding == gcsDefault7Bit && (*udhl + 1) * 8 > *udl * 7) {
            cursor.Fail(QStringLiteral("user-data header of %1 octets exceeds TP-UDL %2").arg(*udhl + 1).arg(*udl));
            return false;
        }
        // userData stays whole, header included. Text readers therefore skip header.size() octets
        // or HeaderSeptetCount() septets.
        pdu.header = ud->left(*udhl + 1);
    }
    pdu.hasUserData = true;
    return true;
}

} // namespace

int TSMSDeliverPdu::HeaderSeptetCount() const
{
    return header.isEmpty() ? 0 : HeaderSeptets(static_cast<int>(header.size()) - 1);
}

TSMSDeliverPdu ReadSmsDeliver(const QByteArray &hex)
{
    TSMSDeliverPdu pdu;
    bool wholeHex = false;
    // The longest valid hex prefix is parsed, so the fields before a bad character still fill in.
    // wholeHex is checked only after every field has read.
    TPduCursor cursor(PduHex::ToOctetsPrefix(hex.trimmed(), &wholeHex));

    auto stop = [&pdu, &cursor]() {
        pdu.error = TSmsReadError::Corrupted;
        pdu.errorText = cursor.ErrorText();
        return pdu;
    };

    if (!readServiceCentre(cursor, pdu))
        return stop();
    // Taken before the first octet is read, so it counts the whole TPDU. When the data ends early
    // it counts only the octets that are there.
    pdu.tpduOctets = static_cast<int>(cursor.Remaining());

    const std::optional<unsigned char> first = cursor.ReadOctet("first octet");
    if (!first)
        return stop();
    pdu.hasFirstOctet = true;
    pdu.firstOctet = *first;
    pdu.messageTypeIndicator = *first & 0x3;
    pdu.isSubmit = pdu.messageTypeIndicator == 1;
    pdu.statusReport = (*first & 0x20) != 0;
    pdu.userDataHeaderIndicator = (*first & 0x40) != 0;
    pdu.replyPath = (*first & 0x80) != 0;

    // The octet after the first one, whatever it means in this type.
    {
        // A copy of the cursor reads ahead without moving the real one. A missing octet there
        // leaves secondOctetHex empty without failing the parse.
        TPduCursor peek(cursor);
        if (const std::optional<unsigned char> second = peek.ReadOctet("second octet"))
            pdu.secondOctetHex = PduHex::Octet(*second);
    }

    // Returns without stop, so the fields of the first octet stay filled in and the error is
    // NotDeliver rather than Corrupted.
    if (pdu.messageTypeIndicator >= 2) {
        pdu.error = TSmsReadError::NotDeliver;
        pdu.errorText = QStringLiteral("message type %1 is neither SMS-DELIVER nor SMS-SUBMIT").arg(pdu.messageTypeIndicator);
        return pdu;
    }

    if (pdu.isSubmit && !cursor.ReadOctet("TP-MR"))
        return stop();
    if (!readAddress(cursor, pdu))
        return stop();

    const std::optional<unsigned char> pid = cursor.ReadOctet("TP-PID");
    const std::optional<unsigned char> dcs = cursor.ReadOctet("TP-DCS");
    if (!pid || !dcs)
        return stop();
    pdu.protocolId = *pid;
    pdu.hasDataCoding = true;
    pdu.dataCodingOctet = *dcs;
    pdu.dataCoding = DecodeDataCodingScheme(*dcs);

    if (pdu.isSubmit) {
        if (!cursor.ReadOctets(validityOctets(*first), "TP-VP"))
            return stop();
    } else {
        const std::optional<QByteArray> scts = cursor.ReadOctets(7, "TP-SCTS");
        if (!scts)
            return stop();
        // A stamp that is not a real date does not fail the read; only localTime is null.
        pdu.timeStamp = DecodePduTimeStamp(*scts, TTimeStampRule::Deliver);
    }

    if (!readUserData(cursor, pdu))
        return stop();
    if (!wholeHex) {
        // The fields all read, but the text had a stray character or a lone
        // digit after them: a damaged listing, not a PDU to trust.
        cursor.Fail(QStringLiteral("the hex text holds a character that is not a hex digit"));
        return stop();
    }
    pdu.error = TSmsReadError::None;
    return pdu;
}

QString DecodeUserDataText(const TSMSDeliverPdu &pdu, bool *ok)
{
    if (ok)
        *ok = false;
    if (!pdu.Ok() || !pdu.hasUserData)
        return QString();
    QString text;
    switch (pdu.dataCoding.coding) {
    case gcsDefault7Bit: {
        // Unpacks TP-UDL septets from the start of the user data, header included, then drops the
        // septets that the header and its fill take.
        const int skip = pdu.HeaderSeptetCount();
        const QByteArray septets = UnpackSeptets(pdu.userData, pdu.userDataLength);
        text = DecodeSeptets(septets.mid(skip));
        break;
    }
    case gcs8BitOctets:
        text = QString::fromLatin1(pdu.userData.mid(pdu.header.size()));
        break;
    case gcs16bitUcs2:
        text = DecodeUcs2(pdu.userData.mid(pdu.header.size()));
        break;
    default:
        return QString();
    }
    if (ok)
        *ok = true;
    return text;
}
