#pragma once

#include "core/messages/gsms.h"

#include <QDateTime>

#include <memory>

class TGContact;
class TGSMSInbox;
using TVItemList_SMSInbox = TVTypedItemList<TGSMSInbox>;

// One received entry of a modem, an SMS-DELIVER (one part of a message) or
// an SMS-STATUS-REPORT, as read from the modem and as stored in INBOX. It
// keeps the raw PDU and the facts of its reception; everything else is
// decoded from the PDU each time it is asked for, so a row loaded from the
// database answers exactly like the entry fresh from the modem.
class TGSMSInbox : public TGSMS {
public:
    TGSMSInbox();
    ~TGSMSInbox() override;

    // A received message has no time stamp of its own: it stays null.
    void SetTimeStamp(const QDateTime &) override {}

    // Setters of decoded properties do nothing: the PDU is the truth.
    void SetFlashSMS(bool) override {}
    bool GetFlashSMS() const override;
    void SetMobileNumber(const QString &) override {}
    QString GetMobileNumber() const override;
    // What GetMobileNumber gives for a stored PDU, without a message.
    static QString MobileNumberOf(const QByteArray &pdu);
    void SetPDU(const QByteArray &pdu) override { m_pdu = pdu; }
    QByteArray GetPDU() const override { return m_pdu; }
    void SetMessage(const QString &) override {}
    // DecodeTextSkipNul: the text as stored in SMSMESSAGE.
    QString GetMessage() const override;
    void SetLongSMS(bool) override {}
    bool GetLongSMS() const override;
    void SetRequestReply(bool) override {}
    bool GetRequestReply() const override;
    void SetStatusRequest(bool) override {}
    bool GetStatusRequest() const override;
    int GetCharEncoding() const override;
    void SetCharEncoding(int) override {}
    QString GetSMSC() const override;
    void SetSMSC(const QString &) override {}
    QString GetDeviceCode() const override { return m_deviceCode; }
    void SetDeviceCode(const QString &code) override { m_deviceCode = code; }

    // SMS-DELIVER: the centre's time stamp; status report: when the centre
    // took the reported message. Null when unreadable.
    virtual QDateTime GetSMSCTimeStamp() const;

    // SMS-DELIVER: when the entry was read from the modem; status report:
    // its discharge time.
    QDateTime GetReceivedDate() const;
    void SetReceivedDate(const QDateTime &when) { m_receivedDate = when; }
    // SMS-DELIVER: the octet after the first one, two hex digits (what the
    // MESSAGEREF column has always held); status report: the reference of
    // the reported message.
    QString GetMessageRef() const;
    // SMS-DELIVER: the header hex, its length octet first; status report:
    // the header hex without its length octet. Empty without a header.
    QByteArray GetUDH() const;
    // The stored folder code; a status report stored as 0 answers 7.
    int GetSMSType() const;
    void SetSMSType(int folder) { m_smsType = folder; }

    void SetIMSI(const QString &imsi) { m_imsi = imsi; }
    const QString &GetIMSI() const { return m_imsi; }
    void SetSMSStatus(int status) { m_smsStatus = status; }
    int GetSMSStatus() const { return m_smsStatus; }
    void SetMemoryType(const QString &memory) { m_memoryType = memory; }
    const QString &GetMemoryType() const { return m_memoryType; }
    void SetMemoryIndex(int index) { m_memoryIndex = index; }
    int GetMemoryIndex() const { return m_memoryIndex; }
    TGContact *GetContact() const { return m_contact.get(); }
    // The joined text of all parts, set by whoever joined them.
    void SetFullText(const QString &text) { m_fullText = text; }
    // The joined text when set, else the decoded text of this entry.
    QString GetFullText() const;

    // TP-MTI of the stored PDU (bits 1..0 of the first octet after the SMSC
    // information); 0 when that octet cannot be read. 0 is an SMS-DELIVER,
    // anything else is handled as a status report.
    int GetMTI() const;
    bool IsStatusReport() const { return GetMTI() != 0; }
    // SMS-DELIVER: the user data hex without its header, and true.
    QByteArray GetUndecodedText(bool &isDeliver) const;
    // Status report: TP-ST (-1 when it does not read), and true.
    int GetStatusReportCode(bool &isReport) const;

    // From the concatenation element of the header (IEI 00 or 08): the parts
    // of the whole message and this part's number; 1 and 1 without one.
    int GetPartCount() const;
    int GetPartNumber() const;
    // The message reference shared by all parts; -1 without a concatenation
    // element.
    int GetConcatReference() const;

    // The message text. For an SMS-DELIVER the user data decoded by its
    // coding, header left out; for a status report the text of its status.
    // decoded is false when there was nothing to decode (damaged PDU,
    // reserved or compressed coding, a report that does not read).
    QString DecodeText(bool &decoded) const;
    // The same, with U+0000 characters left out (8-bit data, mostly).
    QString DecodeTextSkipNul(bool &decoded) const;

    // The text of a long message from its stored parts. The parts are
    // taken in part-number order whatever the list's order; an entry whose
    // part number was already taken (a part stored twice) is deleted from
    // the list. complete is true only when the parts present are exactly
    // 1..N of one N-part message (same total and reference in all). A missing part leaves a gap and
    // complete false. JoinPartTexts uses DecodeTextSkipNul for each
    // part, JoinPartMessages GetMessage.
    static QString JoinPartTexts(TVItemList_SMSInbox &parts, bool &complete);
    static QString JoinPartMessages(TVItemList_SMSInbox &parts, bool &complete);

private:
    static QString JoinParts(TVItemList_SMSInbox &parts, bool &complete, bool skipNul);

    QByteArray m_pdu;
    QDateTime m_receivedDate;
    QString m_deviceCode;
    std::unique_ptr<TGContact> m_contact;
    QString m_fullText;
    int m_smsStatus = 0;
    QString m_memoryType = QStringLiteral("SM");
    int m_memoryIndex = -1;
    int m_smsType = -1;
    QString m_imsi;
};
