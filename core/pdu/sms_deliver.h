#pragma once

// Reader of received PDUs as modems list them ("AT+CMGL" in PDU mode): the
// SMSC information, then an SMS-DELIVER (3GPP TS 23.040 9.2.2.1) or, for
// messages stored as sent, an SMS-SUBMIT (9.2.2.2). A pure function over the
// hex text; TSMS (core/pdu/sms.h) is the object interface over it.
//
// SMS-DELIVER:  first octet (TP-MTI 00, TP-MMS, TP-SRI 0x20, TP-UDHI 0x40,
//               TP-RP 0x80), TP-OA, TP-PID, TP-DCS, TP-SCTS (7), TP-UDL, TP-UD
// SMS-SUBMIT:   first octet (TP-MTI 01, TP-VPF bits 4..3), TP-MR, TP-DA,
//               TP-PID, TP-DCS, TP-VP (0, 1 or 7 octets), TP-UDL, TP-UD
//
// Fields are read in order through a bounds-checked cursor; when the data
// ends early or a length is impossible, reading stops with a "corrupted"
// error and the fields read so far stay filled in.

#include "core/pdu/data_coding_scheme.h"
#include "core/pdu/pdu_timestamp.h"

#include <QByteArray>
#include <QString>

enum class TSmsReadError {
    None,
    Corrupted,    // too short, bad hex, impossible length
    NotDeliver,   // message type 2 or 3: neither SMS-DELIVER nor SMS-SUBMIT
};

struct TSMSDeliverPdu {
    TSmsReadError error = TSmsReadError::Corrupted;
    QString errorText;

    // Service-centre information (TS 27.005 3.1).
    int smscInfoOctets = 0;  // its length octet: type + digit octets, 0 = none
    QString smsc;

    // First octet of the TPDU.
    bool hasFirstOctet = false;
    unsigned char firstOctet = 0;
    int messageTypeIndicator = 0;  // TP-MTI; 0 when the octet is missing
    bool isSubmit = false;         // TP-MTI 01
    bool userDataHeaderIndicator = false; // TP-UDHI
    bool replyPath = false;        // TP-RP
    bool statusReport = false;     // TP-SRI (DELIVER) or TP-SRR (SUBMIT)
    // The octet after the first one as two hex digits: TP-MR of an
    // SMS-SUBMIT, the address length of an SMS-DELIVER (what the MESSAGEREF
    // column has always held for received messages).
    QByteArray secondOctetHex;

    int addressLength = 0;         // semi-octets (digits) of TP-OA / TP-DA
    unsigned char addressType = 0;
    QString address;               // "+" first for international numbers

    int protocolId = 0;            // TP-PID
    bool hasDataCoding = false;
    unsigned char dataCodingOctet = 0;
    TDataCodingScheme dataCoding;  // by coding group (TS 23.038 4)

    TPduTimeStamp timeStamp;       // TP-SCTS of an SMS-DELIVER

    bool hasUserData = false;      // TP-UDL and TP-UD were read whole
    int userDataLength = 0;        // TP-UDL: septets for 7-bit, else octets
    QByteArray header;             // user-data header octets, UDHL first; empty: none
    QByteArray userData;           // TP-UD octets as received, header included
    int tpduOctets = 0;            // octets after the SMSC information

    bool Ok() const { return error == TSmsReadError::None; }
    // Septets a 7-bit text starts after (header + fill), 0 without header.
    int HeaderSeptetCount() const;
};

// Reads hex (either case; surrounding blanks ignored).
TSMSDeliverPdu ReadSmsDeliver(const QByteArray &hex);

// The message text of a read PDU: 7-bit exactly TP-UDL septets after the
// header and its fill bits (a trailing "@" survives), 8-bit as Latin-1
// (each octet the code point of the same value), UCS2 as big-endian UTF-16.
// ok is false (and the text empty) for a PDU that did not read whole or
// whose coding is reserved or compressed.
QString DecodeUserDataText(const TSMSDeliverPdu &pdu, bool *ok = nullptr);
