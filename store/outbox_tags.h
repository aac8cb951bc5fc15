#pragma once

#include "core/tag_expander.h"

#include <QDateTime>
#include <QString>

class TGContact;
class TGSMSOutboxRecipient;

// The template-tag services the outbox adapters need, kept in a unit of their
// own: the tag header brings a statement type of the task SQL binder whose
// name the store's statement type shares.
TVTagResult ApplyOutboxTagsFor(const TGSMSOutboxRecipient &recipient, const TGContact *contact);
// A date-time in the regional short form the message windows use.
QString ShortDateTimeText(const QDateTime &value);
