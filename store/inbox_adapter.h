#pragma once

#include "core/messages/gsms_inbox.h"
#include "store/dbitemlist.h"

#include <QString>

// Adapter of INBOX: every received message part and delivery status report,
// mapped onto TGSMSInbox. The engine stores what a modem returns through
// StoreReceived; the desktop and the auto-reply task load a message with its
// other parts and move rows between the inbox folders.
//
// Only the key, PDU, DEVICECODE, IMSI, RECEIVEDDATE, SMSTYPE and SMSSTATUS
// are read back: every other column is derived from the PDU when the row is
// written and serves queries and views, while a loaded message decodes those
// values from its PDU again.
class TVDBItemList_SMSInbox : public TVDBItemList {
public:
    enum class DuplicateTest { Duplicate, NotDuplicate, Failed };

    static constexpr int ListKind = 8;

    TVDBItemList_SMSInbox();

    std::unique_ptr<TVBase> NewItem() const override;
    // The same PDU already stored with the same SMSTYPE.
    TVBoundSQL GetDuplicateSQL(const TVBase *item) const override;
    bool ReadItem(TVDBRow &row, TVBase *item) override;
    bool WriteItem(TVDBRow &row, TVBase *item) override;

    // The SMSMESSAGE of a received entry that cannot be read: its row keeps
    // the raw PDU, in the Inbox, so nothing the modem held is lost.
    static QString UnreadableText() { return QStringLiteral("[unreadable]"); }

    // Stores each entry of input, taking it out of the list, and reports
    // where it went: stored (new row, folder 0 or 7), duplicates (the PDU is
    // already in folder 0 or 7, or the sender is blocked: stored in folder
    // 17, or was stored in that folder before) or undecodable (not a readable
    // SMS-DELIVER or status report: stored in the Inbox with its raw PDU
    // and UnreadableText; stored before, it counts as a duplicate). The
    // caller deletes from the modem exactly the entries of those three lists.
    // An entry whose duplicate test or insert failed is freed and is in no
    // list, so it stays on the modem and is read again. A lost connection
    // ends the batch after the current entry; what is left stays in input.
    // With event tasks on (SetMarkForEventTasks), each entry that goes to the
    // stored list gets its mark for the event tasks (TVEventTaskQueue) in the
    // transaction of its row: a row is not stored without it.
    void StoreReceived(TVItemList_SMSInbox &input, TVItemList_SMSInbox &stored, TVItemList_SMSInbox &duplicates,
                       TVItemList_SMSInbox &undecodable, int &storedCount, bool &gotMessage,
                       bool &gotStatusReport);

    // Only rows of the inbox and status-report folders count: a PDU the user
    // moved to a deleted folder may arrive again and is stored as new.
    DuplicateTest IsDuplicatePDU(const QByteArray &pdu);
    // The sender's number is in SMSBLOCKED, compared as stored. A failing
    // query counts as not blocked.
    bool IsBlockedSender(const TGSMSInbox &message);

    // The message with the key id and, for a part of a long message, the
    // other parts received by the same SIM from the same sender with the same
    // reference and header prefix in folder 0, within two minutes either side
    // of its centre time stamp, in header order (at most rowLimit rows are
    // read). With markRead each returned part gets SMSSTATUS 1. False when
    // the message does not exist or the parts could not be read; the caller
    // owns what was appended.
    bool LoadMessageWithParts(const QString &id, TVItemList_SMSInbox &list, int rowLimit, bool markRead);

    // Sets folder and read status of one row; the key stays as it is.
    bool MoveToFolder(const QString &id, int folder, int status);

    // Whether StoreReceived hands the messages it stores to the event tasks
    // (the program's tasks are on and an event-task thread runs). Off by
    // default. Even on, a message is marked only while an enabled event task
    // exists when it is stored.
    void SetMarkForEventTasks(bool on) { m_markForEventTasks = on; }
    bool GetMarkForEventTasks() const { return m_markForEventTasks; }

private:
    void StoreUnreadable(std::unique_ptr<TGSMSInbox> entry, TVItemList_SMSInbox &duplicates,
                         TVItemList_SMSInbox &undecodable);

    bool m_markForEventTasks = false;
    // The row being inserted gets its mark (the after-store step).
    bool m_markThis = false;
};
