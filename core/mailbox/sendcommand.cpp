/*
 * Ownership of the recipient moves only through unique_ptr, so the destructor frees a recipient
 * the command still holds.
 */
#include "core/mailbox/sendcommand.h"

#include "core/messages/gsms_outbox_recipient.h"

TVGSMCommand_SendSMSOutboxRecipient::TVGSMCommand_SendSMSOutboxRecipient() { SetKind(gokSendCommand); }

TVGSMCommand_SendSMSOutboxRecipient::~TVGSMCommand_SendSMSOutboxRecipient() = default;

void TVGSMCommand_SendSMSOutboxRecipient::SetRecipient(std::unique_ptr<TGSMSOutboxRecipient> recipient)
{
    m_recipient = std::move(recipient);
}

std::unique_ptr<TGSMSOutboxRecipient> TVGSMCommand_SendSMSOutboxRecipient::TakeRecipient()
{
    // A moved-from unique_ptr is null, so a second take returns null.
    return std::move(m_recipient);
}
