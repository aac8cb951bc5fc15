#pragma once

#include "core/messages/gsms_outbox.h"

#include <QDateTime>
#include <QStringList>

#include <memory>

class TGContact;

// One recipient of one outbox message on its way from the send queue to a
// modem and back: it cuts the text into parts, builds the SMS-SUBMIT PDU
// of each part and carries the outcome of the send.
class TGSMSOutboxRecipient : public TGSMSOutbox {
public:
    TGSMSOutboxRecipient();
    ~TGSMSOutboxRecipient() override;

    void SetMobileNumber(const QString &number) override { m_mobileNumber = number; }
    QString GetMobileNumber() const override { return m_mobileNumber; }
    void SetPDU(const QByteArray &pdu) override { m_pdu = pdu; }
    QByteArray GetPDU() const override { return m_pdu; }

    // SMS-SUBMIT PDU (upper-case hex, SMSC information first) of one part,
    // from 0, and its TPDU length for "AT+CMGS=". False, with an empty PDU
    // and length 0, when the part cannot be built (unknown coding, index out
    // of range, more than 255 parts).
    virtual bool GetPartPDU(int partIndex, QByteArray &pdu, int &tpduLength) const;
    // Parts the text is sent in; 1 for a text that fits one SMS, for
    // LONGSMS off and for a coding outside 0..2.
    virtual int GetPartCount() const;
    virtual bool IsSent() const { return m_sent; }
    virtual void SetSent(bool sent) { m_sent = sent; }

    // The texts of the parts, in order (see SplitSMSText).
    QStringList GetPartTexts() const;
    // The coding the PDUs are written in: CHARENCODING, automatic resolved.
    int GetSendCoding() const;

    TGContact *GetContact() const { return m_contact.get(); }
    void SetContactID(const QString &id) { m_contactID = id; }
    const QString &GetContactID() const { return m_contactID; }
    void SetOutboxID(const QString &id) { m_outboxID = id; }
    const QString &GetOutboxID() const { return m_outboxID; }
    void SetCopy(int copy) { m_copy = copy; }
    int GetCopy() const { return m_copy; }
    void SetUseVariable(bool use) { m_useVariable = use; }
    bool GetUseVariable() const { return m_useVariable; }
    // Reference the modem returned for the last part sent.
    void SetMessageRef(const QString &ref) { m_messageRef = ref; }
    const QString &GetMessageRef() const { return m_messageRef; }
    void SetModifiedDate(const QDateTime &when) { m_modifiedDate = when; }
    const QDateTime &GetModifiedDate() const { return m_modifiedDate; }
    void SetAttemptCount(int count) { m_attemptCount = count; }
    int GetAttemptCount() const { return m_attemptCount; }
    // Drawn once per object, 1..252: every part of this object carries it
    // in its concatenation header and as TP-MR.
    int GetConcatRef() const { return m_concatRef; }
    // Attempts per part after a complete send: attempt count div part
    // count, at least 1.
    int GetAttemptRounds() const;

    void SetDefaults();

private:
    std::unique_ptr<TGContact> m_contact;
    QString m_mobileNumber;
    QByteArray m_pdu;
    int m_concatRef = 1;
    bool m_useVariable = false;
    QString m_messageRef;
    QDateTime m_modifiedDate;
    int m_attemptCount = 0;
    bool m_sent = false;
    int m_copy = 1;
    QString m_contactID;
    QString m_outboxID;
};
