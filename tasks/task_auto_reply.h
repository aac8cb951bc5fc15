#pragma once

#include "core/messages/gsms_inbox.h"
#include "tasks/auto_reply_filter.h"
#include "tasks/task_exec_sql.h"
#include "tasks/task_member_lists.h"
#include "tasks/task_send_sms.h"

#include <QSqlDatabase>
#include <QStringList>

#include <functional>
#include <optional>

class TVDBItemList_ContactGroupMember;

// The reply part of an event task and the gate of its SQL part. For each
// received message it decides, from the same tests (the whole message is
// there, keyword filter, device lists, sender lists), whether the reply
// part acts on it and whether the SQL part does; the reply part also needs
// somewhere to send the reply. Execute then stores one outbox message per
// accepted message, to the sender, to the task's recipients, or to both.
class TVTask_AutoReply : public TVTask_SendSMS {
public:
    TVTask_AutoReply();
    ~TVTask_AutoReply() override;

    // Applies the tests to every message of source, in order, on one
    // connection of its own: the messages the reply part acts on go to
    // replyOut and to the messages to answer, those the SQL part acts on
    // to sqlOut (either may be null). A long message is taken once, at the
    // part stored last, and only when every part is stored by then; that
    // part then carries the joined text. A delivery report is never
    // answered (the SQL part may still act on it). False when the tests
    // could not be made (the database
    // could not be reached, a group of a sender list could not be looked
    // up): the messages concerned are not taken.
    bool Filter(const TVMessageRefs &source, TVMessageRefs *replyOut, TVMessageRefs *sqlOut);
    // The same on db, an open connection to the gateway's database that the
    // caller holds (a runner judging message after message keeps one).
    bool Filter(const QSqlDatabase &db, const TVMessageRefs &source, TVMessageRefs *replyOut, TVMessageRefs *sqlOut);
    bool FilterForReply(const TVMessageRefs &source, TVMessageRefs &out) { return Filter(source, &out, nullptr); }
    bool FilterForSQL(const TVMessageRefs &source, TVMessageRefs &out) { return Filter(source, nullptr, &out); }

    // Stores a reply to each message to answer, each message with its
    // recipients in one transaction; the OUTBOXID of each stored reply is
    // kept, in order, for TakeOutboxIDs. A reply whose text was filled from
    // the received message is stored as plain text (USEVARIABLE 0).
    void Execute() override;
    // The same on db, an open connection to the gateway's database.
    void Execute(const QSqlDatabase &db);
    // The text of the reply to one message, by message type: the fixed
    // text with the message's tags filled in, the task query's value (the
    // message's tags bound into the query), or the received text. Nothing
    // when it cannot be made; then no reply is stored.
    virtual std::optional<QString> GetReplyText(const TGSMSInbox &message);
    // The batch the judged messages come from, in the order they were
    // stored (the source list of each Filter call when not set): of the
    // parts of a long message received at one time, the one later in it
    // stands for the message. The messages must outlive the filter calls.
    void SetBatch(const TVMessageRefs &batch) { m_batch = batch; }
    // Tells whether a part of a long message was stored after the message
    // being judged (nothing when that cannot be told). Set by a runner that
    // works on stored messages later than they came: a part stored since
    // does not count yet at an earlier part's turn, so the turn of the part
    // stored last is the one that finds the message whole. Unset, every
    // stored part counts.
    using StoredAfter = std::function<std::optional<bool>(const QString &part, const QString &message)>;
    void SetStoredAfter(StoredAfter storedAfter) { m_storedAfter = std::move(storedAfter); }
    // Moves the OUTBOXIDs of the stored replies into ids (cleared first).
    void TakeOutboxIDs(QStringList &ids);
    const TVMessageRefs &GetMessagesToAnswer() const { return m_messagesToAnswer; }

    TVAutoReplyFilter &GetKeywordFilter() { return m_keywordFilter; }
    TVItemList_TaskMemberContactFilter_WhiteList &GetSenderWhiteList() { return m_senderWhiteList; }
    TVItemList_TaskMemberContactFilter_BlackList &GetSenderBlackList() { return m_senderBlackList; }
    TVItemList_TaskMemberDeviceFilter_WhiteList &GetDeviceWhiteList() { return m_deviceWhiteList; }
    TVItemList_TaskMemberDeviceFilter_BlackList &GetDeviceBlackList() { return m_deviceBlackList; }

    bool GetReplyToSender() const { return m_replyToSender; }
    void SetReplyToSender(bool value) { m_replyToSender = value; }
    bool GetUseRecipientList() const { return m_useRecipientList; }
    void SetUseRecipientList(bool value) { m_useRecipientList = value; }
    bool GetUseSenderWhiteList() const { return m_useSenderWhiteList; }
    void SetUseSenderWhiteList(bool value) { m_useSenderWhiteList = value; }
    bool GetUseSenderBlackList() const { return m_useSenderBlackList; }
    void SetUseSenderBlackList(bool value) { m_useSenderBlackList = value; }
    bool GetUseDeviceWhiteList() const { return m_useDeviceWhiteList; }
    void SetUseDeviceWhiteList(bool value) { m_useDeviceWhiteList = value; }
    bool GetUseDeviceBlackList() const { return m_useDeviceBlackList; }
    void SetUseDeviceBlackList(bool value) { m_useDeviceBlackList = value; }
    // TaskDeviceReplyMode: 0 the receiving device, 1 the task's device.
    int GetDeviceReplyMode() const { return m_deviceReplyMode; }
    void SetDeviceReplyMode(int value) { m_deviceReplyMode = value; }

private:
    enum class Verdict { Skip, Take, Unknown };

    // The tests for one message (not the reply's destination).
    Verdict Judge(TGSMSInbox &message, const QSqlDatabase &db, TVDBItemList_ContactGroupMember &groups);
    // The whole text of a message when all of it is there, at the part that
    // stands for it.
    std::optional<QString> CompleteText(TGSMSInbox &message, const QSqlDatabase &db);
    // Whether message, one of parts (the stored parts of its long message),
    // is the one stored last: no part was received later, and none received
    // at the same time comes later in the batch.
    bool StandsForMessage(const TGSMSInbox &message, TVItemList_SMSInbox &parts) const;
    Verdict SenderPasses(const TGSMSInbox &message, TVDBItemList_ContactGroupMember &groups);
    // The reply to this message has somewhere to go.
    bool HasDestination(const TGSMSInbox &message) const;
    // Replies go to the task's recipients.
    bool RepliesToRecipients() const { return m_useRecipientList && GetRecipients().GetCount() > 0; }
    // There is a message to answer and somewhere a reply may go.
    bool HasRepliesToStore() const
    {
        return !m_messagesToAnswer.isEmpty() && (RepliesToRecipients() || m_replyToSender);
    }

    TVAutoReplyFilter m_keywordFilter;
    TVItemList_TaskMemberContactFilter_WhiteList m_senderWhiteList;
    TVItemList_TaskMemberContactFilter_BlackList m_senderBlackList;
    TVItemList_TaskMemberDeviceFilter_WhiteList m_deviceWhiteList;
    TVItemList_TaskMemberDeviceFilter_BlackList m_deviceBlackList;
    bool m_useSenderWhiteList = false;
    bool m_useSenderBlackList = false;
    bool m_useDeviceWhiteList = false;
    bool m_useDeviceBlackList = false;
    bool m_replyToSender = false;
    bool m_useRecipientList = true;
    int m_deviceReplyMode = drmReceivingDevice;
    TVMessageRefs m_messagesToAnswer;
    QStringList m_outboxIDs;
    TVMessageRefs m_batch;
    TVMessageRefs m_filtering; // the source of the current Filter call
    StoredAfter m_storedAfter;
    // The parts of the message being judged could not all be placed.
    bool m_partsUnknown = false;
};
