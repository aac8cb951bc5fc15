#pragma once

#include "core/mailbox/gsmcommand.h"

#include <memory>

class TGSMSOutboxRecipient;

// Send one outbox message to one recipient. The engine queues it into the
// device's mailbox; the device thread sends the parts, writes the outcome
// into the recipient and returns the command as a result.
class TVGSMCommand_SendSMSOutboxRecipient : public TVGSMCommand {
public:
    TVGSMCommand_SendSMSOutboxRecipient();
    ~TVGSMCommand_SendSMSOutboxRecipient() override;

    // The command owns the recipient from now on; one stored before is freed.
    void SetRecipient(std::unique_ptr<TGSMSOutboxRecipient> recipient);
    // Still owned by the command; null when none was set.
    TGSMSOutboxRecipient *GetRecipient() const { return m_recipient.get(); }
    // Hands the recipient to the caller; the command keeps none.
    std::unique_ptr<TGSMSOutboxRecipient> TakeRecipient();

private:
    std::unique_ptr<TGSMSOutboxRecipient> m_recipient;
};
