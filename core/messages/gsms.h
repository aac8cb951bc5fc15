#pragma once

#include "core/mailbox/gsmobject.h"

#include <QByteArray>
#include <QString>

// CHARENCODING numbers of a message; the same numbers as the PDU coding
// schemes, with 3 meaning "choose from the text".
enum SMSCharEncoding : int {
    sceGSM7Bit = 0,
    sce8Bit = 1,
    sceUCS2 = 2,
    sceAutomatic = 3,
};

// The abstract message: every SMS composed, queued, sent or received is one
// of its subclasses, and the rest of the system reaches message properties
// only through these virtual operations.
class TGSMS : public TVGSMObject {
public:
    TGSMS() = default;
    ~TGSMS() override = default;

    virtual void SetFlashSMS(bool flash) = 0;
    virtual bool GetFlashSMS() const = 0;
    // Recipient (outgoing) or sender (incoming); ASCII.
    virtual void SetMobileNumber(const QString &number) = 0;
    virtual QString GetMobileNumber() const = 0;
    // Upper-case hex text.
    virtual void SetPDU(const QByteArray &pdu) = 0;
    virtual QByteArray GetPDU() const = 0;
    virtual void SetMessage(const QString &text) = 0;
    virtual QString GetMessage() const = 0;
    virtual void SetLongSMS(bool longSMS) = 0;
    virtual bool GetLongSMS() const = 0;
    virtual void SetRequestReply(bool requestReply) = 0;
    virtual bool GetRequestReply() const = 0;
    virtual void SetStatusRequest(bool statusRequest) = 0;
    virtual bool GetStatusRequest() const = 0;
    virtual int GetCharEncoding() const = 0;
    virtual void SetCharEncoding(int encoding) = 0;
    virtual QString GetSMSC() const = 0;
    virtual void SetSMSC(const QString &smsc) = 0;
    QString GetDeviceCode() const override = 0;
    void SetDeviceCode(const QString &code) override = 0;

    // Code point of entry index (0..126) of the characters that count as GSM
    // 7-bit for the model: the default alphabet without the escape code and
    // without the extension characters. 0 outside the range.
    static char16_t GetGSMChar(int index);
    static bool IsGSMChar(QChar c);

    // 0 when every character is in the list above, else 1 when every
    // character is at most U+00FF, else 2. An empty text is 0. Extension
    // characters ("[", euro sign...) are not in the list on purpose: a text
    // with them never goes out as 7-bit unless the user chose 7-bit.
    static int DetectCoding(const QString &text);
    // The coding actually used to send or count: automatic becomes 7-bit or
    // UCS2, never 8-bit; other values are kept as stored.
    static int ResolveCoding(int charEncoding, const QString &text);

    // Characters of one SMS and of one part of a long SMS, by coding.
    static int GetSingleLimit(int coding);
    static int GetPartLimit(int coding);

    // 8-bit user data: each character as one byte of ISO 8859-1 (the code
    // page of the 8-bit coding choice above), two upper-case hex digits per
    // byte; a character outside that page becomes "?".
    static QByteArray EncodeHex8Bit(const QString &text);
};
