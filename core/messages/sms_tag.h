#pragma once

#include "core/base.h"
#include "core/messages/tag_binder.h"
#include "core/messages/tag_expander.h"

#include <QDateTime>
#include <QString>

class TGContact;
class TGSMSInbox;
class TGSMSOutboxRecipient;

// Index of each template tag, the order in which the compose dialog lists them.
enum TagIndex : int {
    tiContactName = 0,
    tiFirstName,
    tiLastName,
    tiTitle,
    tiMobileNumber,
    tiEmail,
    tiOrganization,
    tiStreetAddress,
    tiCity,
    tiZipCode,
    tiCountry,
    tiField1,
    tiField2,
    tiField3,
    tiField4,
    tiField5,
    tiOutboxDeviceCode,
    tiInboxMobileNumber,
    tiInboxMessage,
    tiInboxSMSCNumber,
    tiInboxSMSCDate,
    tiInboxReceivedDate,
    tiInboxDeviceCode,
    tiSystemTime,
    tiSystemDate,
    tiInboxPDU,
    tiInboxID,
    tiInboxMRef,
    tiInboxCDSCode,
    tiInboxMTI,
    tiInboxMessageParsing, // "<#INBOXMESSAGEPARSING#" field "#" separator ">"
    tiContactExt,          // "<#CONTACTEXT#" keyword "#" field name ">"
    tiTagCount
};

// Template tags: placeholders "<#...>" in message texts, task reply texts
// and task scripts, replaced by values of a contact or of a received
// message. Tags of the other set are left in place, so a text can be filled
// in two steps.
//
// Each call scans the text once; an inserted value is never scanned again,
// so a contact name or an SMS that quotes a tag cannot expand into more text.
// A failure (a tag whose value cannot be computed, a parameterised tag
// without its closing ">") is returned as a failure with a reason, never as
// an empty text that a caller would send or run.
class TVSMSTag : public TVBase {
public:
    // The tag text of an index 0..31; for the two parameterised tags the
    // start without "#" and ">". Empty for any other index.
    static QString GetTag(int index);

    // The recipient's message text with the contact, device, clock and
    // extended-property tags filled from contact (tags 0..16, 23, 24, 31).
    // The contact may be null when the text uses none of its tags.
    TVTagResult ApplyOutboxTags(const TGSMSOutboxRecipient &recipient, const TGContact *contact) const;

    // text with the received-message tags filled from message (tags 17..22,
    // 25..29 and the parsing tag), for message texts. SQL takes the values
    // bound instead: ApplyInboxTagsBound.
    TVTagResult ApplyInboxTags(const QString &text, const TGSMSInbox &message) const;

    // One SQL statement with the received-message tags turned into bound
    // parameters (see BindTags): what a task should run instead of the
    // quoted text, since a sender controls every character of its SMS.
    TVTagBoundSQL ApplyInboxTagsBound(const QString &statement, const TGSMSInbox &message) const;

    // A date-time in the system's regional short form: the time alone for a
    // value on day zero, the date alone at midnight, otherwise both; empty
    // for a null value.
    static QString DateTimeText(const QDateTime &value);
    static QString DateText(const QDate &date);
    static QString TimeText(const QTime &time);

    // The value of a parsing tag's parameters ("2#;") for a message text:
    // that field, from 1, of the text cut at the separator (";" when none is
    // given); the whole text for any field when it holds no separator; empty
    // when the field number is not a decimal number.
    static QString ParsingTagValue(QStringView parameters, const QString &fullText);

private:
    static std::vector<TVTagRule> InboxRules(const TGSMSInbox &message);
};
