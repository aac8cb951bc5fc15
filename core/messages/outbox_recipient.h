#pragma once

#include "core/base.h"
#include "core/itemlist.h"

#include <QString>

#include <memory>

class TGContact;

// RECIPIENTTYPE of OUTBOXRECIPIENT and TASKRECIPIENTLIST.
enum RecipientType : int {
    rtMobileNumber = 0,
    rtContact = 1,      // RECIPIENT holds a CONTACTID
    rtContactGroup = 2, // RECIPIENT holds a CONTACTGROUPID
};

// One addressee entry of an outbox message or of a task (an OUTBOXRECIPIENT
// row; its id is the OUTBOXRECIPIENTID): a number, a contact or a group, and
// how many copies it gets.
class TGOutboxRecipient : public TVBase {
public:
    TGOutboxRecipient();
    TGOutboxRecipient(const TGOutboxRecipient &) = delete;
    TGOutboxRecipient &operator=(const TGOutboxRecipient &) = delete;
    ~TGOutboxRecipient() override;

    // Copies the contact, COPY, OUTBOXID, RECIPIENT and RECIPIENTTYPE, not
    // the id: the copy is a new row.
    void Assign(const TGOutboxRecipient &other);

    // Display data of the addressee; owned.
    TGContact &GetContact() const { return *m_contact; }
    void SetCopy(int copy) { m_copy = copy; }
    int GetCopy() const { return m_copy; }
    void SetOutboxID(const QString &id) { m_outboxID = id; }
    const QString &GetOutboxID() const { return m_outboxID; }
    void SetRecipient(const QString &recipient) { m_recipient = recipient; }
    const QString &GetRecipient() const { return m_recipient; }
    void SetRecipientType(int type) { m_recipientType = type; }
    int GetRecipientType() const { return m_recipientType; }

private:
    std::unique_ptr<TGContact> m_contact;
    QString m_outboxID;
    int m_copy = 1;
    QString m_recipient;
    int m_recipientType = rtMobileNumber;
};

class TVItemList_OutboxRecipient : public TVTypedItemList<TGOutboxRecipient> {
public:
    // Appends a new entry assigned from each entry of other, in order; the
    // copies get ids of their own.
    void CopyFrom(const TVItemList_OutboxRecipient &other);
};

// Log entries of an outbox message; nothing fills it (send results live in
// OUTBOXLOG rows, read by the log view), kept for its owner's shape.
using TVItemList_OutboxLog = TVItemList;
