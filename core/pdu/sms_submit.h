#pragma once

// SMS-SUBMIT writer (3GPP TS 23.040 9.2.2.2) as a pure function. TSMS
// (core/pdu/sms.h) is the object interface over it that the message model uses.
//
// PDU as written, preceded by the SMSC information ("00": the modem's own):
//   first octet   0x11 = TP-MTI 01 (SUBMIT) + TP-VPF 10 (relative),
//                 +0x20 TP-SRR, +0x40 TP-UDHI, +0x80 TP-RP
//   TP-MR         1 octet
//   TP-DA         digit count, type of address, swapped semi-octets
//   TP-PID        00
//   TP-DCS        00 / 04 / 08, +0x10 (class 0) for flash
//   TP-VP         1 octet, relative format (9.2.3.12.1)
//   TP-UDL        septets (7-bit) or octets, header included
//   TP-UD         header, fill bits to the next septet boundary (7-bit), data

#include "core/pdu/gsm_alphabet.h"

#include <QByteArray>
#include <QString>

struct TSMSSubmitRequest {
    QString text;              // user data for 7-bit and UCS2
    QByteArray userData8bit;   // user data for 8-bit, as hex
    QString number;            // destination; "+" first for international
    QString smsc;              // service centre; empty: the modem's own
    TGSMCodingScheme coding = gcsDefault7Bit; // gcsUnknown: GSMCodingScheme(text)
    bool flash = false;
    bool statusRequest = false;
    bool requestReply = false;
    int validityPeriod = 0;    // relative TP-VP code 0..255
    QByteArray messageRef;     // TP-MR as two hex digits; empty: 00
    QByteArray userDataHeader; // hex, its length octet (UDHL) first; empty: none
};

enum class TSMSSubmitError {
    None,
    UnknownCoding,
    BadDestination,      // a character other than digits, * and # (after "+"), or > 20 digits
    BadServiceCentre,    // the same for the SMSC
    BadMessageReference, // not two hex digits
    BadValidityPeriod,   // outside 0..255
    BadUserDataHeader,   // not hex, or its length octet disagrees with its size
    Bad8BitData,         // not hex octets
    TooLong,             // more than 160 septets or 140 octets of user data
};

struct TSMSSubmitResult {
    QByteArray pdu;   // SMSC information + TPDU, upper-case hex; empty on error
    int tpLength = 0; // TPDU octets, the number for "AT+CMGS="; 0 on error
    TSMSSubmitError error = TSMSSubmitError::None;
    QString errorText;

    bool Ok() const { return error == TSMSSubmitError::None; }
};

namespace SmsLimits {
constexpr int MaxUserDataSeptets = 160;
constexpr int MaxUserDataOctets = 140;
} // namespace SmsLimits

TSMSSubmitResult BuildSmsSubmit(const TSMSSubmitRequest &request);

// Septets that a user-data header of udhl + 1 octets occupies together with
// the fill bits after it: ceil((udhl + 1) * 8 / 7). 7 for the usual 6-octet
// concatenation header.
int HeaderSeptets(int udhl);
