#include "tasks/task_auto_reply.h"

#include "core/messages/contact.h"
#include "core/messages/folder_codes.h"
#include "core/messages/gsms_inbox.h"
#include "core/messages/gsms_outbox_master.h"
#include "core/messages/sms_tag.h"
#include "core/util.h"
#include "store/dbitemlist_contactgroup.h"
#include "store/inbox_adapter.h"
#include "tasks/sql_script.h"
#include "tasks/task_connection.h"

namespace {

// A long message has at most 255 parts; one more row leaves room for a
// part stored twice.
constexpr int kMaxPartRows = 256;
// INBOX: SMSSTATUS of a read row.
constexpr int kRead = 1;

// Received times in order; a part without one counts as the earliest.
int CompareReceived(const QDateTime &a, const QDateTime &b)
{
    if (a.isValid() != b.isValid())
        return a.isValid() ? 1 : -1;
    if (!a.isValid() || a == b)
        return 0;
    return a < b ? -1 : 1;
}

int BatchPosition(const TVMessageRefs &batch, const QString &id)
{
    for (int i = 0; i < batch.size(); ++i) {
        if (batch.at(i) && batch.at(i)->GetID() == id)
            return i;
    }
    return -1;
}

} // namespace

TVTask_AutoReply::TVTask_AutoReply() = default;

TVTask_AutoReply::~TVTask_AutoReply() = default;

bool TVTask_AutoReply::Filter(const TVMessageRefs &source, TVMessageRefs *replyOut, TVMessageRefs *sqlOut)
{
    if (source.isEmpty())
        return true;
    TVDBConnection connection;
    if (!OpenTaskConnection(connection, GetServerConnectionSettings())) {
        SetLastError(connection.GetLastError());
        return false;
    }
    return Filter(connection.Database(), source, replyOut, sqlOut);
}

bool TVTask_AutoReply::Filter(const QSqlDatabase &db, const TVMessageRefs &source, TVMessageRefs *replyOut,
                              TVMessageRefs *sqlOut)
{
    TVDBItemList_ContactGroupMember groups;
    groups.SetConnection(db);
    m_filtering = source;
    bool allJudged = true;
    for (TGSMSInbox *message : source) {
        if (!message)
            continue;
        const Verdict verdict = Judge(*message, db, groups);
        if (verdict == Verdict::Unknown)
            allJudged = false;
        if (verdict != Verdict::Take)
            continue;
        if (sqlOut)
            sqlOut->append(message);
        // A delivery report is the network's, not a person's: answering it
        // (its number is that of a recipient of ours) sends an SMS whose
        // own report, with reports requested, is answered again, for ever.
        if (replyOut && !message->IsStatusReport() && HasDestination(*message)) {
            replyOut->append(message);
            m_messagesToAnswer.append(message);
        }
    }
    return allJudged;
}

bool TVTask_AutoReply::HasDestination(const TGSMSInbox &message) const
{
    return GetRecipients().GetCount() > 0 || (m_replyToSender && TVUtil::IsPhoneNumber(message.GetMobileNumber()));
}

bool TVTask_AutoReply::StandsForMessage(const TGSMSInbox &message, TVItemList_SMSInbox &parts) const
{
    const TVMessageRefs &batch = m_batch.isEmpty() ? m_filtering : m_batch;
    const int mine = BatchPosition(batch, message.GetID());
    QDateTime received = message.GetReceivedDate();
    for (int i = 0; i < parts.GetCount(); ++i) {
        if (parts.GetItem(i)->GetID() == message.GetID())
            received = parts.GetItem(i)->GetReceivedDate(); // as stored
    }
    for (int i = 0; i < parts.GetCount(); ++i) {
        const TGSMSInbox *part = parts.GetItem(i);
        if (part->GetID() == message.GetID())
            continue;
        const int order = CompareReceived(part->GetReceivedDate(), received);
        if (order > 0)
            return false;
        // The parts of one modem listing may share a time: the one later in
        // the batch stands for them.
        if (order == 0 && BatchPosition(batch, part->GetID()) > mine)
            return false;
    }
    return true;
}

std::optional<QString> TVTask_AutoReply::CompleteText(TGSMSInbox &message, const QSqlDatabase &db)
{
    if (!message.GetLongSMS())
        return message.GetFullText();
    TVItemList_SMSInbox parts;
    TVDBItemList_SMSInbox inbox;
    inbox.SetConnection(db);
    if (!inbox.LoadMessageWithParts(message.GetID(), parts, kMaxPartRows, false))
        return std::nullopt;
    for (int i = parts.GetCount() - 1; m_storedAfter && i >= 0; --i) {
        const QString partId = parts.GetItem(i)->GetID();
        if (partId == message.GetID())
            continue;
        const std::optional<bool> later = m_storedAfter(partId, message.GetID());
        if (!later) {
            m_partsUnknown = true;
            SetLastError(TVDBError::Make(TVDBErrorKind::Statement,
                                         QStringLiteral("cannot tell in which order the parts of message %1 were stored")
                                             .arg(message.GetID())));
            return std::nullopt;
        }
        if (*later)
            parts.Remove(i);
    }
    // The parts arrive in any order, over one or several batches, each
    // stored before it is handed on. Each part's turn sees the parts stored
    // so far; only the turn of the part stored last can see them all, and
    // only that part stands for the message, so it is acted on once,
    // whatever the order.
    if (!StandsForMessage(message, parts))
        return std::nullopt;
    QStringList partIds;
    for (int i = 0; i < parts.GetCount(); ++i)
        partIds << parts.GetItem(i)->GetID();
    bool complete = false;
    const QString text = TGSMSInbox::JoinPartMessages(parts, complete);
    if (!complete)
        return std::nullopt;
    for (const QString &id : std::as_const(partIds))
        inbox.MoveToFolder(id, fcInbox, kRead);
    message.SetFullText(text);
    return text;
}

TVTask_AutoReply::Verdict TVTask_AutoReply::SenderPasses(const TGSMSInbox &message,
                                                         TVDBItemList_ContactGroupMember &groups)
{
    const QString number = message.GetMobileNumber();
    const QString contactID = message.GetContact() ? message.GetContact()->GetID() : QString();
    if (m_useSenderWhiteList && !m_senderWhiteList.Allows(number) && !m_senderWhiteList.Allows(contactID)) {
        const std::optional<bool> inGroup = m_senderWhiteList.IsInAnyGroup(groups, number);
        if (!inGroup) {
            SetLastError(groups.GetLastError());
            return Verdict::Unknown;
        }
        if (!*inGroup)
            return Verdict::Skip;
    }
    if (m_useSenderBlackList) {
        if (!m_senderBlackList.Allows(number) || !m_senderBlackList.Allows(contactID))
            return Verdict::Skip;
        // A group that cannot be looked up might hold the sender: refuse.
        const std::optional<bool> inGroup = m_senderBlackList.IsInAnyGroup(groups, number);
        if (!inGroup) {
            SetLastError(groups.GetLastError());
            return Verdict::Unknown;
        }
        if (*inGroup)
            return Verdict::Skip;
    }
    return Verdict::Take;
}

TVTask_AutoReply::Verdict TVTask_AutoReply::Judge(TGSMSInbox &message, const QSqlDatabase &db,
                                                  TVDBItemList_ContactGroupMember &groups)
{
    m_partsUnknown = false;
    const std::optional<QString> text = CompleteText(message, db);
    if (!text)
        return m_partsUnknown ? Verdict::Unknown : Verdict::Skip;
    m_keywordFilter.SetText(*text);
    if (!m_keywordFilter.Match())
        return Verdict::Skip;
    const QString device = message.GetDeviceCode();
    if (m_useDeviceWhiteList && !m_deviceWhiteList.Allows(device))
        return Verdict::Skip;
    if (m_useDeviceBlackList && !m_deviceBlackList.Allows(device))
        return Verdict::Skip;
    return SenderPasses(message, groups);
}

std::optional<QString> TVTask_AutoReply::GetReplyText(const TGSMSInbox &message)
{
    const TVSMSTag tags;
    switch (GetMessageType()) {
    case mtReceivedText:
        return message.GetFullText();
    case mtSQLField: {
        const TVTagBoundSQL bound = tags.ApplyInboxTagsBound(GetMessageSQLScript(), message);
        if (!bound.ok) {
            SetLastError(TVDBError::Make(TVDBErrorKind::Item, QStringLiteral("cannot fill the query's tags: ") + bound.error));
            return std::nullopt;
        }
        return QueryMessageText(ToBoundSQL(bound));
    }
    case mtPlainText: {
        const TVTagResult filled = tags.ApplyInboxTags(GetPlainText(), message);
        if (!filled.ok) {
            SetLastError(TVDBError::Make(TVDBErrorKind::Item, QStringLiteral("cannot fill the text's tags: ") + filled.error));
            return std::nullopt;
        }
        return filled.text;
    }
    default:
        return QString();
    }
}

void TVTask_AutoReply::Execute()
{
    if (!HasRepliesToStore())
        return;
    TVDBConnection connection;
    if (!OpenTaskConnection(connection, GetServerConnectionSettings())) {
        SetLastError(connection.GetLastError());
        return;
    }
    Execute(connection.Database());
}

void TVTask_AutoReply::Execute(const QSqlDatabase &db)
{
    if (!HasRepliesToStore())
        return;
    const bool toRecipients = RepliesToRecipients();
    for (TGSMSInbox *message : std::as_const(m_messagesToAnswer)) {
        if (!message)
            continue;
        const std::optional<QString> text = GetReplyText(*message);
        if (!text)
            continue;
        std::unique_ptr<TGSMSOutboxMaster> reply =
            NewOutboxMessage(QStringLiteral("Event Task - Send SMS:") + GetName(), db);
        reply->SetMessage(*text);
        // The text is final once made: what came from the received message
        // (its text, a query's answer to it) must go out as it came, never
        // be read as template tags again when the reply is sent. A fixed
        // text without the message's tags keeps the profile's choice, so
        // its contact tags are still filled per recipient.
        if (GetMessageType() != mtPlainText || *text != GetPlainText())
            reply->SetUseVariable(false);
        switch (m_deviceReplyMode) {
        case drmReceivingDevice:
            reply->SetDeviceCode(message->GetDeviceCode());
            break;
        case drmTaskDevice:
            reply->SetDeviceCode(GetDeviceCode());
            break;
        default:
            reply->SetDeviceCode(QString());
            break;
        }

        QList<TVItemList_OutboxRecipient *> lists;
        if (toRecipients)
            lists << &GetRecipients();
        TVItemList_OutboxRecipient sender;
        const QString number = message->GetMobileNumber();
        // An alphanumeric sender ("MyBank") cannot be answered.
        if (m_replyToSender && TVUtil::IsPhoneNumber(number)) {
            auto entry = std::make_unique<TGOutboxRecipient>();
            entry->SetCopy(GetCopies());
            entry->SetRecipientType(rtMobileNumber);
            entry->SetRecipient(number);
            sender.Add(std::move(entry));
            lists << &sender;
        }
        TVDBError error;
        if (StoreMessage(db, *reply, lists, error))
            m_outboxIDs << reply->GetID();
        else
            SetLastError(error);
    }
}

void TVTask_AutoReply::TakeOutboxIDs(QStringList &ids)
{
    ids = m_outboxIDs;
    m_outboxIDs.clear();
}
