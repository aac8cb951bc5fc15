#pragma once

#include "core/mailbox/gsmobject.h"

#include <QString>

#include <memory>

class TGSMSOutboxRecipient;

// One part of a long message that the network accepted, handed from the
// device to the engine the moment the modem answered it, so that the part
// is on record even when the send is cut off before its last part: a
// resumed send then goes on after it, under the same concatenation
// reference, instead of sending the parts the handset holds already.
class TVSentPart : public TVGSMObject {
public:
    TVSentPart() { SetKind(gokSentPart); }

    // The part partIndex (from 0) of the recipient's copy being sent, with
    // the message reference the modem answered; time stamp now.
    static std::unique_ptr<TVSentPart> Of(const TGSMSOutboxRecipient &recipient, int partIndex,
                                          const QString &messageRef);

    QString outboxId;
    QString recipientId;  // OUTBOXRECIPIENTID
    QString contactId;    // the destination within the recipient (see OUTBOXLOG)
    QString number;
    int copyNumber = 1;   // 1 for the first copy
    int partNumber = 1;   // from 1
    int partCount = 1;
    int concatRef = 0;
    QString messageRef;
};
