/*
 * Fills template tags by turning each tag into a TVTagRule and handing the rule list to
 * ExpandTags, or to BindTags for SQL. Outbox rules read a contact that may be null, the
 * recipient's device code and the clock. Inbox rules read a received message through a pointer
 * they capture, so the message must outlive the rules. Simple tags are plain rules built by Rule.
 * The two parameterised tags take the text after their start up to the closing ">" and parse it
 * themselves. Dates and times come out in the system locale's short form.
 */
#include "core/messages/sms_tag.h"

#include "core/messages/contact.h"
#include "core/messages/gsms_inbox.h"
#include "core/messages/gsms_outbox_recipient.h"
#include "core/pdu/pdu_type.h"
#include "core/string_op.h"
#include "core/messages/tag_binder.h"
#include "core/tableinstance.h"

#include <QLocale>

#include <array>

namespace {

// Indexed by TagIndex: each entry must stay at its enum's position, because Rule and GetTag look
// tags up by index.
const std::array<QString, tiTagCount> kTags = {
    QStringLiteral("<#CONTACTNAME>"),    QStringLiteral("<#FIRSTNAME>"),        QStringLiteral("<#LASTNAME>"),
    QStringLiteral("<#TITLE>"),          QStringLiteral("<#MOBILENUMBER>"),     QStringLiteral("<#EMAIL>"),
    QStringLiteral("<#ORGANIZATION>"),   QStringLiteral("<#STREETADDRESS>"),    QStringLiteral("<#CITY>"),
    QStringLiteral("<#ZIPCODE>"),        QStringLiteral("<#COUNTRY>"),          QStringLiteral("<#FIELD1>"),
    QStringLiteral("<#FIELD2>"),         QStringLiteral("<#FIELD3>"),           QStringLiteral("<#FIELD4>"),
    QStringLiteral("<#FIELD5>"),         QStringLiteral("<#OUTBOXDEVICECODE>"), QStringLiteral("<#INBOXMOBILENUMBER>"),
    QStringLiteral("<#INBOXMESSAGE>"),   QStringLiteral("<#INBOXSMSCNUMBER>"),  QStringLiteral("<#INBOXSMSCDATE>"),
    QStringLiteral("<#INBOXRECEIVEDDATE>"), QStringLiteral("<#INBOXDEVICECODE>"), QStringLiteral("<#SYSTEMTIME>"),
    QStringLiteral("<#SYSTEMDATE>"),     QStringLiteral("<#INBOXPDU>"),         QStringLiteral("<#INBOXID>"),
    QStringLiteral("<#INBOXMREF>"),      QStringLiteral("<#INBOXCDSCODE>"),     QStringLiteral("<#INBOXMTI>"),
    QStringLiteral("<#INBOXMESSAGEPARSING"), QStringLiteral("<#CONTACTEXT#"),
};

// These are the starts the parameterised rules actually match, each ending with the "#" that opens
// the parameters.
const QString kParsingStart = QStringLiteral("<#INBOXMESSAGEPARSING#");
const QString kContactExtStart = QStringLiteral("<#CONTACTEXT#");
const QString kHash = QStringLiteral("#");

using Value = std::optional<QString>;
using ValueFn = std::function<Value()>;

// Wraps a value function into a simple rule for the tag at index. The index must lie in
// 0..tiTagCount-1, since kTags is read here without a check.
TVTagRule Rule(int index, ValueFn value)
{
    return {kTags[static_cast<size_t>(index)], false, [value = std::move(value)](QStringView) { return value(); }};
}

// A contact value; fails when the text asks for one and there is no contact.
TVTagRule ContactRule(int index, const TGContact *contact, const QString &(TGContact::*getter)() const)
{
    // One helper serves every contact field through the member pointer. A null contact fails the
    // expansion only when the tag occurs, because ExpandTags asks a rule for its value only after
    // a match.
    return Rule(index, [contact, getter]() -> Value {
        if (!contact)
            return std::nullopt;
        return (contact->*getter)();
    });
}

// Only a non-empty run of ASCII digits passes, so "", "-1" or "x" give no field.
bool IsDecimal(QStringView text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

} // namespace

QString TVSMSTag::GetTag(int index)
{
    if (index < 0 || index >= tiTagCount)
        return {};
    return kTags[static_cast<size_t>(index)];
}

QString TVSMSTag::DateText(const QDate &date)
{
    return date.isValid() ? QLocale::system().toString(date, QLocale::ShortFormat) : QString();
}

QString TVSMSTag::TimeText(const QTime &time)
{
    if (!time.isValid())
        return {};
    // The regional time with seconds, without the zone name that the long
    // form of some locales appends.
    QString format = QLocale::system().timeFormat(QLocale::LongFormat);
    // The format letter "t" is the zone name; trimmed() then drops the space it leaves, e.g.
    // "HH:mm:ss t" becomes "HH:mm:ss".
    format.remove(QLatin1Char('t'));
    return time.toString(format.trimmed());
}

QString TVSMSTag::DateTimeText(const QDateTime &value)
{
    if (!value.isValid())
        return {};
    // Day zero of the stored day numbers: a pure time of day.
    if (value.date() == QDate(1899, 12, 30))
        return TimeText(value.time());
    // Exact midnight is taken as a date without time, so a value at 00:00:00 also prints as the
    // date alone.
    if (value.time() == QTime(0, 0))
        return DateText(value.date());
    return DateText(value.date()) + QLatin1Char(' ') + TimeText(value.time());
}

QString TVSMSTag::ParsingTagValue(QStringView parameters, const QString &fullText)
{
    // Parameters "2#;" split at the first "#" into number "2" and separator ";". Only the one
    // character after "#" is used, and "2" or "2#" keep the default ";".
    const qsizetype hash = parameters.indexOf(u'#');
    const QStringView number = hash < 0 ? parameters : parameters.left(hash);
    QString separator = QStringLiteral(";");
    if (hash >= 0 && hash + 1 < parameters.size())
        separator = parameters.mid(hash + 1, 1).toString();
    if (!IsDecimal(number))
        return {};
    bool ok = false;
    const int field = number.toInt(&ok);
    // IsDecimal does not bound the size, so a number too large for int still fails here.
    if (!ok)
        return {};
    return TVStringOp::GetField(fullText, separator, field);
}

TVTagResult TVSMSTag::ApplyOutboxTags(const TGSMSOutboxRecipient &recipient, const TGContact *contact) const
{
    // No tag here is a prefix of another, so the order of the rules does not change which rule
    // matches. The device code and the clock are read only when their tag occurs, and at most once
    // per call.
    std::vector<TVTagRule> rules = {
        ContactRule(tiContactName, contact, &TGContact::GetContactName),
        ContactRule(tiFirstName, contact, &TGContact::GetFirstName),
        ContactRule(tiLastName, contact, &TGContact::GetLastName),
        ContactRule(tiTitle, contact, &TGContact::GetTitle),
        ContactRule(tiMobileNumber, contact, &TGContact::GetMobileNumber),
        ContactRule(tiEmail, contact, &TGContact::GetEmail),
        ContactRule(tiOrganization, contact, &TGContact::GetOrganization),
        ContactRule(tiStreetAddress, contact, &TGContact::GetStreetAddress),
        ContactRule(tiCity, contact, &TGContact::GetCity),
        ContactRule(tiZipCode, contact, &TGContact::GetZipCode),
        ContactRule(tiCountry, contact, &TGContact::GetCountry),
        ContactRule(tiField1, contact, &TGContact::GetField1),
        ContactRule(tiField2, contact, &TGContact::GetField2),
        ContactRule(tiField3, contact, &TGContact::GetField3),
        ContactRule(tiField4, contact, &TGContact::GetField4),
        ContactRule(tiField5, contact, &TGContact::GetField5),
        Rule(tiOutboxDeviceCode, [&recipient]() -> Value { return recipient.GetDeviceCode(); }),
        Rule(tiSystemTime, []() -> Value { return TimeText(QTime::currentTime()); }),
        Rule(tiSystemDate, []() -> Value { return DateText(QDate::currentDate()); }),
        {kContactExtStart, true,
         [contact](QStringView parameters) -> Value {
             if (!contact)
                 return std::nullopt;
             // "CONTACTEXT#keyword#field": fields 2 and 3.
             const QString tag = QStringLiteral("CONTACTEXT#") + parameters.toString();
             // The prefix is put back, so parameters "Phone#Home" become "CONTACTEXT#Phone#Home",
             // whose "#"-fields 2 and 3 are "Phone" and "Home".
             const QString keyword = TVStringOp::GetField(tag, kHash, 2);
             const QString field = TVStringOp::GetField(tag, kHash, 3);
             const TVExtendedContactProp *ext = contact->GetExtendedProp();
             // A contact without extended properties gives an empty value, not a failure, so the
             // tag vanishes from the text.
             return ext ? ext->GetValue(keyword, field) : QString();
         }},
    };
    // Only the recipient's message text is expanded.
    return ExpandTags(recipient.GetMessage(), rules);
}

std::vector<TVTagRule> TVSMSTag::InboxRules(const TGSMSInbox &message)
{
    // The lambdas copy this pointer, so they read the message when called, not when built.
    const TGSMSInbox *m = &message;
    return {
        Rule(tiInboxMobileNumber, [=]() { return Value(m->GetMobileNumber()); }),
        Rule(tiInboxMessage, [=]() { return Value(m->GetFullText()); }),
        Rule(tiInboxSMSCNumber, [=]() { return Value(m->GetSMSC()); }),
        Rule(tiInboxSMSCDate, [=]() { return Value(DateTimeText(m->GetSMSCTimeStamp())); }),
        Rule(tiInboxReceivedDate, [=]() { return Value(DateTimeText(QDateTime::currentDateTime())); }),
        Rule(tiInboxDeviceCode, [=]() { return Value(m->GetDeviceCode()); }),
        Rule(tiInboxPDU, [=]() { return Value(QString::fromLatin1(m->GetPDU())); }),
        Rule(tiInboxID, [=]() { return Value(m->GetID()); }),
        Rule(tiInboxMRef, [=]() { return Value(m->GetMessageRef()); }),
        Rule(tiInboxCDSCode,
             [=]() -> Value {
                 // The out-flag is not used; only the returned code is inserted.
                 bool isReport = false;
                 return QString::number(m->GetStatusReportCode(isReport));
             }),
        Rule(tiInboxMTI,
             [=]() -> Value {
                 // A PDU whose type cannot be read gives "-1" without asking the message for its
                 // MTI.
                 if (TVSMSTools::GetPDUType(m->GetPDU()) < 0)
                     return QStringLiteral("-1");
                 return QString::number(m->GetMTI());
             }),
        {kParsingStart, true,
         [=](QStringView parameters) { return Value(ParsingTagValue(parameters, m->GetFullText())); }},
    };
}

TVTagResult TVSMSTag::ApplyInboxTags(const QString &text, const TGSMSInbox &message) const
{
    return ExpandTags(text, InboxRules(message));
}

TVTagBoundSQL TVSMSTag::ApplyInboxTagsBound(const QString &statement, const TGSMSInbox &message) const
{
    // It uses the same rules as ApplyInboxTags, so a text and a statement see the same tag values.
    return BindTags(statement, InboxRules(message));
}
