#include "engine/gateway/unrecordedsends.h"

#include "core/messages/gsms_outbox_recipient.h"

#include <algorithm>

void TVUnrecordedSends::Keep(std::unique_ptr<TVGSMCommand_SendSMSOutboxRecipient> command)
{
    if (command && command->GetRecipient())
        m_kept.push_back(std::move(command));
}

bool TVUnrecordedSends::HasAny(const QString &deviceCode) const
{
    return std::any_of(m_kept.begin(), m_kept.end(),
                       [&](const auto &command) { return command->GetDeviceCode() == deviceCode; });
}

int TVUnrecordedSends::RecordAgain(const Record &record)
{
    int recorded = 0;
    while (!m_kept.empty() && record(*m_kept.front()->GetRecipient())) {
        m_kept.erase(m_kept.begin());
        ++recorded;
    }
    return recorded;
}

std::vector<std::unique_ptr<TVGSMCommand_SendSMSOutboxRecipient>> TVUnrecordedSends::TakeAll()
{
    return std::exchange(m_kept, {});
}

QString TVUnrecordedSends::Describe(const TVGSMCommand_SendSMSOutboxRecipient &command)
{
    const TGSMSOutboxRecipient *r = command.GetRecipient();
    if (!r)
        return QString();
    return QStringLiteral("device %1, message %2, recipient %3 (%4): %5 after %6 attempt(s), message reference %7")
        .arg(command.GetDeviceCode(), r->GetOutboxID(), r->GetID(), r->GetMobileNumber(),
             r->IsSent() ? QStringLiteral("sent") : QStringLiteral("not sent"))
        .arg(r->GetAttemptCount())
        .arg(r->GetMessageRef().isEmpty() ? QStringLiteral("-") : r->GetMessageRef());
}
