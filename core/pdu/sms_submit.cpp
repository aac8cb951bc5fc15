/*
 * Builds an SMS-SUBMIT PDU as hex from a TSMSSubmitRequest. It first resolves the coding, then
 * checks destination, service centre, message reference, validity period and header, returning a
 * failure result at the first bad one. Next it encodes the user data for the coding, counting the
 * header in TP-UDL and its limit. It then assembles the TPDU behind the SMSC information. tpLength
 * counts only the TPDU octets, not the SMSC information.
 */
#include "core/pdu/sms_submit.h"

#include "core/pdu/data_coding_scheme.h"
#include "core/pdu/pdu_address.h"
#include "core/pdu/pdu_hex.h"

namespace {

TSMSSubmitResult failure(TSMSSubmitError error, const QString &text)
{
    // A failed result keeps an empty pdu and a tpLength of 0.
    TSMSSubmitResult result;
    result.error = error;
    result.errorText = text;
    return result;
}

} // namespace

int HeaderSeptets(int udhl)
{
    // The header bits rounded up to whole septets: udhl 5 gives 6 octets, 48 bits, and (48 + 6) /
    // 7 = 7 septets.
    return ((udhl + 1) * 8 + 6) / 7;
}

TSMSSubmitResult BuildSmsSubmit(const TSMSSubmitRequest &request)
{
    TGSMCodingScheme coding = request.coding;
    if (coding == gcsUnknown)
        coding = GSMCodingScheme(request.text);
    const int dcs = EncodeDataCodingScheme(coding, request.flash);
    // The message shows request.coding, the value before gcsUnknown was resolved.
    if (dcs < 0)
        return failure(TSMSSubmitError::UnknownCoding, QStringLiteral("unknown coding %1").arg(int(request.coding)));

    const std::optional<QByteArray> destination = PduAddress::EncodeDestination(request.number);
    if (!destination)
        return failure(TSMSSubmitError::BadDestination, QStringLiteral("destination \"%1\" is not a phone number (at most 20 digits, * and #, a leading +)").arg(request.number));

    // A zero-length SMSC field, so the modem uses its own centre.
    QByteArray smscInfo = "00";
    if (!request.smsc.isEmpty()) {
        const std::optional<QByteArray> smsc = PduAddress::EncodeServiceCentre(request.smsc);
        if (!smsc)
            return failure(TSMSSubmitError::BadServiceCentre, QStringLiteral("service centre \"%1\" is not a phone number").arg(request.smsc));
        smscInfo = *smsc;
    }

    QByteArray messageRef = request.messageRef.isEmpty() ? QByteArray("00") : request.messageRef.toUpper();
    if (messageRef.size() != 2 || !PduHex::IsHex(messageRef))
        return failure(TSMSSubmitError::BadMessageReference, QStringLiteral("message reference \"%1\" is not one hex octet").arg(QString::fromLatin1(request.messageRef)));

    if (request.validityPeriod < 0 || request.validityPeriod > 255)
        return failure(TSMSSubmitError::BadValidityPeriod, QStringLiteral("validity period %1 is outside 0..255").arg(request.validityPeriod));

    const QByteArray header = request.userDataHeader.toUpper();
    QByteArray headerOctets;
    if (!header.isEmpty()) {
        // The first octet must equal the number of octets after it: 050003A10201 is 6 octets with
        // UDHL 5.
        if (!PduHex::ToOctets(header, headerOctets)
            || static_cast<unsigned char>(headerOctets[0]) + 1 != headerOctets.size())
            return failure(TSMSSubmitError::BadUserDataHeader, QStringLiteral("user-data header \"%1\" is malformed").arg(QString::fromLatin1(header)));
    }
    const int headerSize = static_cast<int>(headerOctets.size()); // UDHL + 1, or 0

    QByteArray userData; // hex after the header
    int udl = 0;
    switch (coding) {
    case gcsDefault7Bit: {
        const QByteArray septets = Encode7Bit(request.text);
        // With the usual 6-octet header, 7 septets carry 49 bits, so fillBits is 49 − 48 = 1.
        const int headerSeptets = headerSize > 0 ? HeaderSeptets(headerSize - 1) : 0;
        udl = headerSeptets + static_cast<int>(septets.size());
        // TP-UDL in 7-bit counts septets, header included; an extension character counts two
        // septets.
        if (udl > SmsLimits::MaxUserDataSeptets)
            return failure(TSMSSubmitError::TooLong, QStringLiteral("%1 septets of user data, at most %2 fit").arg(udl).arg(SmsLimits::MaxUserDataSeptets));
        // The text starts at the first septet boundary after the header.
        const int fillBits = headerSize > 0 ? headerSeptets * 7 - headerSize * 8 : 0;
        userData = PduHex::FromOctets(PackSeptets(septets, fillBits));
        break;
    }
    case gcs8BitOctets: {
        QByteArray octets;
        if (!PduHex::ToOctets(request.userData8bit, octets))
            return failure(TSMSSubmitError::Bad8BitData, QStringLiteral("8-bit user data is not hex octets"));
        // 8-bit data comes from userData8bit; request.text is ignored for this coding.
        udl = headerSize + static_cast<int>(octets.size());
        if (udl > SmsLimits::MaxUserDataOctets)
            return failure(TSMSSubmitError::TooLong, QStringLiteral("%1 octets of user data, at most %2 fit").arg(udl).arg(SmsLimits::MaxUserDataOctets));
        userData = PduHex::FromOctets(octets);
        break;
    }
    // Every coding other than 7-bit and 8-bit is written as UCS2; userData is hex, so its size / 2
    // gives the octets.
    default: {
        userData = GSMEncodeUcs2(request.text);
        udl = headerSize + static_cast<int>(userData.size() / 2);
        if (udl > SmsLimits::MaxUserDataOctets)
            return failure(TSMSSubmitError::TooLong, QStringLiteral("%1 octets of user data, at most %2 fit").arg(udl).arg(SmsLimits::MaxUserDataOctets));
        break;
    }
    }

    int firstOctet = 0x11;
    if (request.statusRequest)
        firstOctet |= 0x20;
    if (headerSize > 0)
        firstOctet |= 0x40;
    if (request.requestReply)
        firstOctet |= 0x80;

    QByteArray tpdu;
    tpdu.reserve(32 + header.size() + userData.size());
    tpdu += PduHex::Octet(firstOctet);
    tpdu += messageRef;
    tpdu += *destination;
    tpdu += "00"; // TP-PID: plain short message
    tpdu += PduHex::Octet(dcs);
    tpdu += PduHex::Octet(request.validityPeriod);
    tpdu += PduHex::Octet(udl);
    // The header is written as given, UDHL first, and upper-cased.
    tpdu += header;
    tpdu += userData;

    TSMSSubmitResult result;
    result.pdu = smscInfo + tpdu;
    // Two hex digits make one octet; this is the length that AT+CMGS expects.
    result.tpLength = static_cast<int>(tpdu.size() / 2);
    return result;
}
