/*
 * Builds a sent-part record from the recipient's state at the moment the modem answers one part.
 */
#include "core/mailbox/sentpart.h"

#include "core/messages/gsms_outbox_recipient.h"

#include <QDateTime>

std::unique_ptr<TVSentPart> TVSentPart::Of(const TGSMSOutboxRecipient &recipient, int partIndex,
                                           const QString &messageRef)
{
    auto part = std::make_unique<TVSentPart>();
    part->SetDeviceCode(recipient.GetDeviceCode());
    // The stamp comes straight from QDateTime::currentDateTime, not from WallClock.
    part->SetTimeStamp(QDateTime::currentDateTime());
    part->outboxId = recipient.GetOutboxID();
    part->recipientId = recipient.GetID();
    part->contactId = recipient.GetContactID();
    part->number = recipient.GetMobileNumber();
    // The copy being sent is one past the copies the recipient counts as sent: 2 sent gives
    // copyNumber 3.
    part->copyNumber = recipient.GetCopiesSent() + 1;
    // Turns the 0-based index into the 1-based part number: index 0 gives part 1.
    part->partNumber = partIndex + 1;
    part->partCount = recipient.GetPartCount();
    part->concatRef = recipient.GetConcatRef();
    part->messageRef = messageRef;
    return part;
}
