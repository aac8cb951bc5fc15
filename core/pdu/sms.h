#pragma once

// TSMS: the PDU object of the gateway, in two roles.
//
// Writer (one SMS-SUBMIT part). Set the properties, then GetPDU() builds the
// PDU and TPLength() gives the octet count for "AT+CMGS=":
//
//     TSMS sms;
//     sms.SetNumber("+4917012345");
//     sms.SetText("Hi");
//     sms.SetTextCodingScheme(gcsDefault7Bit);
//     sms.SetValidityPeriod(169);
//     const QByteArray pdu = sms.GetPDU();   // "0011000C91...", empty if refused
//     const int length = sms.TPLength();      // 16
//
// The writer neither splits nor cuts: a part whose user data would exceed
// 160 septets / 140 octets is refused (empty PDU, TPLength 0, reason in
// LastError()), as is a destination that is not a phone number.
//
// Reader (a received SMS-DELIVER, or an SMS-SUBMIT stored in the modem).
// SetPDU(hex) loads and never fails loudly; IsValid() and ReadError() tell
// whether the whole PDU read. Getters of fields that were not reached return
// the fallbacks named beside them. Nothing is shared between objects; one
// object is used by one thread.

#include "core/pdu/gsm_alphabet.h"
#include "core/pdu/sms_deliver.h"
#include "core/pdu/sms_submit.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

class TSMS {
public:
    TSMS() = default;

    // ---- writer -----------------------------------------------------------
    void SetText(const QString &text) { m_request.text = text; }       // 7-bit and UCS2 text
    void SetPDUMessage8bit(const QByteArray &hex) { m_request.userData8bit = hex; } // 8-bit data as hex
    void SetNumber(const QString &number) { m_request.number = number; }
    void SetSMSC(const QString &smsc) { m_request.smsc = smsc; }       // empty: the modem's own
    void SetTextCodingScheme(TGSMCodingScheme coding) { m_request.coding = coding; }
    void SetFlashSMS(bool flash) { m_request.flash = flash; }
    void SetStatusRequest(bool request) { m_request.statusRequest = request; }
    void SetRequestReply(bool request) { m_request.requestReply = request; }
    void SetValidityPeriod(int code) { m_request.validityPeriod = code; } // relative TP-VP 0..255
    // Keeps the first two characters, "0" in front until there are two:
    // "5" gives "05", "" gives "00", "12A" gives "12".
    void Set_MessageRef(const QString &ref);
    void SetMessageReference(const QString &ref) { Set_MessageRef(ref); }
    // User-data header as hex, its length octet first; empty for none.
    void SetUDHI(const QByteArray &headerHex) { m_request.userDataHeader = headerHex; }

    // Builds the SMS-SUBMIT PDU, SMSC information first ("00" when no SMSC
    // is set), as upper-case hex, and sets TPLength(). Empty when refused.
    QByteArray GetPDU();
    // TPDU octets (after the SMSC information): after GetPDU() the length
    // for "AT+CMGS=", after SetPDU() that of the loaded PDU; 0 after a
    // refused build.
    int TPLength() const { return m_sizeOfPdu; }
    // Why the last GetPDU() refused; TSMSSubmitError::None after success.
    TSMSSubmitError LastError() const { return m_lastError; }
    const QString &LastErrorText() const { return m_lastErrorText; }

    // ---- reader -----------------------------------------------------------
    // Loads a received PDU (SMSC information first; either case of hex).
    void SetPDU(const QByteArray &hex);
    bool IsValid() const { return m_read.Ok(); }
    TSmsReadError ReadError() const { return m_read.error; }
    const QString &ReadErrorText() const { return m_read.errorText; }
    // The whole parse, for callers that want every field.
    const TSMSDeliverPdu &Fields() const { return m_read; }

    // Sender (SMS-DELIVER) or destination (SMS-SUBMIT); "" when unread.
    QString GetAddress() const { return m_read.address; }
    QString Number() const { return GetAddress(); }
    // Service centre of the loaded PDU; "" when it has none.
    QString GetSMSC() const { return m_read.smsc; }
    // TP-SCTS of an SMS-DELIVER in the centre's local time; null for an
    // SMS-SUBMIT and for a stamp that is not a real date.
    QDateTime GetTimeStamp() const;
    // Coding by TP-DCS coding group; gcsUnknown for reserved and compressed.
    TGSMCodingScheme GetDataCoding() const { return m_read.dataCoding.coding; }
    // TP-MTI: 0 SMS-DELIVER (also when the first octet could not be read),
    // 1 SMS-SUBMIT, 2 status report, 3 reserved.
    int MessageTypeIndicator() const { return m_read.messageTypeIndicator; }
    bool IsOutgoing() const { return m_read.isSubmit; }
    bool IsUDH() const { return m_read.userDataHeaderIndicator; }
    // The two hex digits after the first octet (TP-MR of a SUBMIT; the
    // address length of a DELIVER, which is what gets stored for it).
    QByteArray MessageReference() const { return m_read.secondOctetHex; }
    // Header hex with its length octet first (set by loading); after a
    // writer's SetUDHI, that header.
    QByteArray UDHI() const;
    // TP-UDL of the loaded PDU: septets (7-bit) or octets.
    int MessageLength() const { return m_read.userDataLength; }
    // Class 0 in TP-DCS (the form the writer gives flash messages).
    bool GetFlashSMS() const { return m_read.dataCoding.messageClass == 0; }
    // TP-RP.
    bool GetRequestReply() const { return m_read.replyPath; }
    // TP-SRI of a DELIVER (a report will be returned), TP-SRR of a SUBMIT.
    bool GetStatusRequest() const { return m_read.statusReport; }

    // User data after the header as undecoded hex; "(Unsupported: Unknown
    // coding scheme)" for reserved coding, "(Decoding Error)" when the user
    // data could not be read.
    QString GetTextPDU() const;
    // The user data as hex with the header octets replaced by zeros, so that
    // septet positions after it are unchanged; "0000" for reserved coding or
    // unreadable data. With isUDHILength, instead the 1-based position of
    // the first text character among the decoded septets as decimal text:
    // header septets + 1 ("8" for a 6-octet header), "0" without header.
    QString GetTextSMS_Octet(bool isUDHILength) const;
    // The decoded message text, bounded by TP-UDL (no padding guess); empty
    // when the PDU did not read whole or its coding is not supported.
    QString GetTextSMS() const { return DecodeUserDataText(m_read); }
    QString Text() const { return GetTextSMS(); }

    // An address as hex (type octet first) as text.
    static QString DecodeNumber(const QByteArray &hex);
    // Address helpers of the writer, hex in and out; EncodeNumber and
    // EncodePDUSMSC give "" for a number they cannot encode.
    static QByteArray EncodeNumber(const QString &number);
    static QByteArray EncodePDUSMSC(const QString &number);
    static QByteArray ReverseOctets(const QByteArray &text);

private:
    TSMSSubmitRequest m_request;
    int m_sizeOfPdu = 0;
    TSMSSubmitError m_lastError = TSMSSubmitError::None;
    QString m_lastErrorText;
    TSMSDeliverPdu m_read;
    bool m_loaded = false;
};
