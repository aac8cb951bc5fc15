/*
 * Forwards outbox tag expansion and short date-time text to a TVSMSTag instance or its static
 * helper.
 */
#include "store/outbox_tags.h"

#include "core/sms_tag.h"

TVTagResult ApplyOutboxTagsFor(const TGSMSOutboxRecipient &recipient, const TGContact *contact)
{
    const TVSMSTag tags;
    return tags.ApplyOutboxTags(recipient, contact);
}

QString ShortDateTimeText(const QDateTime &value)
{
    return TVSMSTag::DateTimeText(value);
}
