/*
 * Turns one listed entry into a new inbox message: the raw PDU, the device code, the IMSI, the
 * storage and the index are copied, while the IMEI and the read pass are not carried over.
 */
#include "core/mailbox/receivedpdu.h"

#include "core/messages/folder_codes.h"
#include "core/messages/gsms_inbox.h"
#include "core/wall_clock.h"

#include <QDateTime>

namespace {
constexpr int kUnread = 0;      // SMSSTATUS
} // namespace

std::unique_ptr<TGSMSInbox> TVReceivedPDU_SMSInbox::ToSMSInbox() const
{
    auto message = std::make_unique<TGSMSInbox>();
    message->SetPDU(GetPDU()); // stored as is; decoded when first asked
    message->SetDeviceCode(GetDeviceCode());
    message->SetIMSI(GetIMSI());
    message->SetMemoryType(GetMemoryType());
    message->SetMemoryIndex(GetMemoryIndex());
    message->SetSMSType(fcInbox);
    message->SetSMSStatus(kUnread);
    // The received date is the moment of conversion, taken from WallClock, not a time read from
    // the PDU.
    message->SetReceivedDate(WallClock::Now());
    return message;
}
