#pragma once

#include "core/messages/outbox_recipient.h"
#include "store/dbitemlist.h"

// Adapter of OUTBOXRECIPIENT: the addressees of one outbox message (a
// number, a phonebook contact or a contact group, with the copies to send),
// mapped onto TGOutboxRecipient. Rows are written a whole list at a time and
// read through a view that adds each addressee's display name and number
// from PHONEBOOK and CONTACTGROUP.
class TVDBItemList_OutboxRecipient : public TVDBItemList {
public:
    TVDBItemList_OutboxRecipient();

    std::unique_ptr<TVBase> NewItem() const override;
    bool ReadItem(TVDBRow &row, TVBase *item) override;
    bool WriteItem(TVDBRow &row, TVBase *item) override;
    // With a message as filter item, LoadItems reads that message's
    // recipients.
    TVBoundSQL GetFilterText(const TVBase *item) const override;

    // The recipients of one message with CONTACTNAME, MOBILENUMBER, EMAIL
    // (from PHONEBOOK) and CONTACTGROUPNAME, at most rowLimit rows when the
    // dialect can say so.
    static TVBoundSQL BuildRecipientViewSQL(const QString &outboxId, int rowLimit, SQLDialect dialect);

    // Writes every recipient of list, each under the list's id as OUTBOXID,
    // as one unit (inside the caller's transaction when it holds one). False,
    // with nothing written, when the list is empty or any row failed.
    bool InsertRecipients(const TVItemList_OutboxRecipient &list);

    // Appends the recipients of one message, read through the view (at most
    // rowLimit). False when the query failed; what was read stays.
    bool OpenRecipientsOfOutbox(const QString &outboxId, int rowLimit, TVItemList_OutboxRecipient &list);

private:
    // The view of every message's recipients; Load and LoadItems narrow it.
    static QString AllRecipientsViewSQL();
};
