#include "tasks/task_auto_reply.h"

#include "core/messages/contact.h"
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
        if (replyOut && HasDestination(*message)) {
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

std::optional<QString> TVTask_AutoReply::CompleteText(TGSMSInbox &message, const QSqlDatabase &db)
{
    if (!message.GetLongSMS())
        return message.GetFullText();
    // Only the part with the last number stands for the whole message;
    // the earlier parts are left alone.
    if (message.GetPartNumber() != message.GetPartCount())
        return std::nullopt;
    TVItemList_SMSInbox parts;
    TVDBItemList_SMSInbox inbox;
    inbox.SetConnection(db);
    if (!inbox.LoadMessageWithParts(message.GetID(), parts, kMaxPartRows, true))
        return std::nullopt;
    bool complete = false;
    const QString text = TGSMSInbox::JoinPartMessages(parts, complete);
    if (!complete)
        return std::nullopt;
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
    const std::optional<QString> text = CompleteText(message, db);
    if (!text)
        return Verdict::Skip;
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
