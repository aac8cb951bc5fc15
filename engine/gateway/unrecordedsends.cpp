/*
 * Keeps send results in arrival order in one vector of owned objects. Keep appends, HasAny scans
 * for a device code, RecordAgain frees entries from the front while the given callback accepts
 * them, and TakeAll empties the store in one move. Describe builds a log line for either kind of
 * result by testing its dynamic type.
 */
#include "engine/gateway/unrecordedsends.h"

#include "core/mailbox/sendcommand.h"
#include "core/mailbox/sentpart.h"
#include "core/messages/gsms_outbox_recipient.h"

#include <algorithm>

void TVUnrecordedSends::Keep(std::unique_ptr<TVGSMObject> result)
{
    // A null result is dropped, so HasAny and RecordAgain can dereference every kept entry.
    if (result)
        m_kept.push_back(std::move(result));
}

bool TVUnrecordedSends::HasAny(const QString &deviceCode) const
{
    return std::any_of(m_kept.begin(), m_kept.end(),
                       [&](const auto &result) { return result->GetDeviceCode() == deviceCode; });
}

int TVUnrecordedSends::RecordAgain(const Record &record)
{
    int recorded = 0;
    // Only the front entry is tried each round, which keeps the order. With three kept and record
    // refusing the second, the first is freed, two remain and 1 is returned. An empty store
    // returns 0 without calling record.
    while (!m_kept.empty() && record(*m_kept.front())) {
        m_kept.erase(m_kept.begin());
        ++recorded;
    }
    return recorded;
}

std::vector<std::unique_ptr<TVGSMObject>> TVUnrecordedSends::TakeAll()
{
    // The member is left empty, so HasAny then returns false and GetCount 0.
    return std::exchange(m_kept, {});
}

QString TVUnrecordedSends::Describe(const TVGSMObject &result)
{
    // A sent part is tried first. An object that is neither kind, or a command without a
    // recipient, yields an empty string.
    if (const auto *part = dynamic_cast<const TVSentPart *>(&result))
        return QStringLiteral("device %1, message %2, recipient %3 (%4): part %5 of %6 accepted, concatenation "
                              "reference %7, message reference %8")
            .arg(part->GetDeviceCode(), part->outboxId, part->recipientId, part->number)
            .arg(part->partNumber)
            .arg(part->partCount)
            .arg(part->concatRef)
            .arg(part->messageRef.isEmpty() ? QStringLiteral("-") : part->messageRef);
    const auto *command = dynamic_cast<const TVGSMCommand_SendSMSOutboxRecipient *>(&result);
    const TGSMSOutboxRecipient *r = command ? command->GetRecipient() : nullptr;
    if (!r)
        return QString();
    // "tr%7" gets "y" or "ies": one attempt reads "after 1 try", three read "after 3 tries"; a
    // missing message reference shows as "-".
    return QStringLiteral("device %1, message %2, recipient %3 (%4): %5 after %6 tr%7, message reference %8")
        .arg(command->GetDeviceCode(), r->GetOutboxID(), r->GetID(), r->GetMobileNumber(),
             r->IsSent() ? QStringLiteral("sent") : QStringLiteral("not sent"))
        .arg(r->GetAttemptCount())
        .arg(r->GetAttemptCount() == 1 ? QStringLiteral("y") : QStringLiteral("ies"))
        .arg(r->GetMessageRef().isEmpty() ? QStringLiteral("-") : r->GetMessageRef());
}
