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
    // of range, more than 255 parts, a number that is no phone number);
    // error, when given, then says why.
    virtual bool GetPartPDU(int partIndex, QByteArray &pdu, int &tpduLength, QString *error = nullptr) const;
    // Why no part of this recipient can ever be sent as it stands (the same
    // reasons), or empty when every part can be built.
    QString CheckSendable() const;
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
    // The tries this send counts against the message's retries. A try is
    // one pass over the parts still unsent; it ends with the last part
    // accepted, or with a part refused or unanswered within the time-out
    // (the next try then goes on at that part). A try the modem never
    // answered because the line went away, or because the device was
    // stopped with a PDU still out, does not count.
    void SetAttemptCount(int count) { m_attemptCount = count; }
    int GetAttemptCount() const { return m_attemptCount; }
    // Drawn once per object, 1..252: every part of this object carries it
    // in its concatenation header and as TP-MR. A long message resumed
    // after an interruption gets the reference its first parts went out
    // with, so the handset joins them.
    int GetConcatRef() const { return m_concatRef; }
    void SetConcatRef(int ref) { m_concatRef = ref; }

    // The send log of the destination as the queue read it: copies sent
    // (this send is copy number GetCopiesSent() + 1) and tries used.
    void SetCopiesSent(int count) { m_copiesSent = count; }
    int GetCopiesSent() const { return m_copiesSent; }
    void SetTriesBefore(int count) { m_triesBefore = count; }
    int GetTriesBefore() const { return m_triesBefore; }
    // Tries this send may use: MAXRETRY, and no more than the message has
    // left of MAXRETRY x COPY; at least one.
    int GetTryBudget() const;

    // Parts, from the first, that the network accepted for this copy, in
    // this send or an interrupted one before; the next part to send.
    void SetPartsAccepted(int count) { m_partsAccepted = count; }
    int GetPartsAccepted() const { return m_partsAccepted; }

    // Why the last try failed ("+CMS ERROR: 38 ..."), for the send log;
    // empty when none did.
    void SetLastFailure(const QString &reason) { m_lastFailure = reason; }
    const QString &GetLastFailure() const { return m_lastFailure; }
    // Set when the recipient can never be sent as it stands (see
    // CheckSendable): it is finished as failed, whatever tries are left.
    void SetRefused(bool refused) { m_refused = refused; }
    bool IsRefused() const { return m_refused; }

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
    int m_copiesSent = 0;
    int m_triesBefore = 0;
    int m_partsAccepted = 0;
    QString m_lastFailure;
    bool m_refused = false;
    bool m_sent = false;
    int m_copy = 1;
    QString m_contactID;
    QString m_outboxID;
};
