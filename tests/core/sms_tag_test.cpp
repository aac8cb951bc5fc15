/*
 * Checks how TVSMSTag replaces <#NAME> tags in SMS text in two separate steps. ApplyOutboxTags
 * fills contact, device and clock tags from an outbox recipient and an optional contact.
 * ApplyInboxTags fills message tags from a received message decoded from its PDU. Each call
 * returns a TVTagResult with an ok flag, the filled text and an error text, and leaves the other
 * step's tags in place, so the two calls can be chained. The tests also cover that inserted values
 * are not scanned again, that every occurrence is replaced, the static GetTag name table and the
 * date and time text helpers.
 */
#include "core/messages/contact.h"
#include "core/messages/gsms_inbox.h"
#include "core/messages/gsms_outbox_recipient.h"
#include "core/messages/sms_tag.h"
#include "core/tableinstance.h"
#include "core/tablerows.h"

#include "pdu_samples.h"

#include <gtest/gtest.h>

namespace {

using namespace PduSamples;

// Shared setup for the outbox tests. It holds a recipient with a device code and a contact with
// name, city, country, mobile number and field 5 filled in, while other contact fields such as the
// title stay unset.
struct OutboxFixture {
    TGSMSOutboxRecipient recipient;
    TGContact contact;
    TVSMSTag tags;

    OutboxFixture()
    {
        recipient.SetDeviceCode("GSM-A");
        contact.SetContactName("Ann Lee");
        contact.SetFirstName("Ann");
        contact.SetLastName("Lee");
        contact.SetCity("Oslo");
        contact.SetCountry("Norway");
        contact.SetMobileNumber("+4712345678");
        contact.SetField5("F5");
    }
    // The text is stored as the recipient's message because ApplyOutboxTags reads it from the
    // recipient. withContact false passes nullptr, which tests the path where no contact is given.
    TVTagResult Apply(const QString &text, bool withContact = true)
    {
        recipient.SetMessage(text);
        return tags.ApplyOutboxTags(recipient, withContact ? &contact : nullptr);
    }
};

// One row of a table-driven test: a label shown through SCOPED_TRACE, the input text and the
// expected output.
struct TagCase {
    const char *name;
    QString text;
    QString expected;
};

TEST(TVSMSTag, OutboxTagsFillFromTheContactAndDevice)
{
    // TITLE is never set on the fixture's contact, so it expands to nothing. Keyword VIP has no
    // extended-property row, so it also gives nothing. The last row has a '>' in plain text before
    // the tag, and a parameterised tag runs only up to its own closing '>'.
    const TagCase cases[] = {
        {"first, blank, last", "<#FIRSTNAME> <#LASTNAME>", "Ann Lee"},
        {"every field of a sentence", "Dear <#CONTACTNAME> of <#CITY>, <#COUNTRY> (<#MOBILENUMBER>) <#FIELD5>",
         "Dear Ann Lee of Oslo, Norway (+4712345678) F5"},
        {"empty value disappears", "[<#TITLE>]", "[]"},
        {"device code", "via <#OUTBOXDEVICECODE>", "via GSM-A"},
        {"inbox tags stay for the second step", "<#INBOXMESSAGE> <#CITY> <#INBOXID>", "<#INBOXMESSAGE> Oslo <#INBOXID>"},
        {"unknown extended property is empty", "x<#CONTACTEXT#VIP#NETT>y", "xy"},
        {"only the span up to the next > is the tag", "a>b<#CONTACTEXT#K#NETT>c>", "a>bc>"},
    };
    // One fixture serves all rows, so after the loop the recipient still holds the last row's
    // input.
    OutboxFixture f;
    for (const TagCase &c : cases) {
        SCOPED_TRACE(c.name);
        const TVTagResult r = f.Apply(c.text);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_EQ(r.text, c.expected);
    }
    // The filled text comes back only in the result, and the recipient's message stays as Apply
    // set it.
    EXPECT_EQ(f.recipient.GetMessage(), "a>b<#CONTACTEXT#K#NETT>c>") << "the recipient is not changed";
}

TEST(TVSMSTag, ValuesHoldingTagTextAreNotExpandedAgain)
{
    OutboxFixture f;
    // These contact values look like tags themselves. If the output were scanned again,
    // CONTACTNAME would expand into itself and FIRSTNAME and SYSTEMDATE would be replaced as well.
    f.contact.SetContactName("<#CONTACTNAME><#FIRSTNAME>");
    f.contact.SetCity("<#SYSTEMDATE>");
    const TVTagResult r = f.Apply("Hi <#CONTACTNAME> from <#CITY>");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.text, "Hi <#CONTACTNAME><#FIRSTNAME> from <#SYSTEMDATE>");
}

TEST(TVSMSTag, EveryOccurrenceIsReplaced)
{
    OutboxFixture f;
    // There are 200 CITY and 100 COUNTRY tags, so replacing only the first match, or stopping
    // after a fixed number of passes, would leave tags behind.
    const TVTagResult r = f.Apply(QString("<#CITY>").repeated(200) + QString("<#COUNTRY>").repeated(100));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.text, QString("Oslo").repeated(200) + QString("Norway").repeated(100));
}

TEST(TVSMSTag, ExtendedPropertyFromTheContactsRows)
{
    OutboxFixture f;
    // Adds one extended-property row with KEYWORD A and NETT 10. <#CONTACTEXT#A#NETT> reads NETT
    // from the row keyed A and gives 10. GROSS is not a column and B has no row, so both give
    // empty text, which makes "10||".
    auto row = std::make_unique<TVRecordInstance>();
    row->SetValue("KEYWORD", "A");
    row->SetValue("NETT", "10");
    f.contact.GetExtendedProp()->GetTable().GetRows().AddRow(std::move(row));
    const TVTagResult r = f.Apply("<#CONTACTEXT#A#NETT>|<#CONTACTEXT#A#GROSS>|<#CONTACTEXT#B#NETT>");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.text, "10||");
}

TEST(TVSMSTag, ClockTags)
{
    OutboxFixture f;
    // The date is captured before the call. If midnight passes during the call, the result matches
    // the new date instead, so either date is accepted.
    const QDate before = QDate::currentDate();
    const TVTagResult date = f.Apply("<#SYSTEMDATE>");
    ASSERT_TRUE(date.ok);
    EXPECT_TRUE(date.text == TVSMSTag::DateText(before) || date.text == TVSMSTag::DateText(QDate::currentDate()));

    // t0 and t1 are taken on either side of the call. TimeText shows seconds, so a second boundary
    // can fall in between and either value counts as correct.
    const QTime t0 = QTime::currentTime();
    const TVTagResult time = f.Apply("<#SYSTEMTIME>");
    const QTime t1 = QTime::currentTime();
    ASSERT_TRUE(time.ok);
    EXPECT_TRUE(time.text == TVSMSTag::TimeText(t0) || time.text == TVSMSTag::TimeText(t1)) << time.text.toStdString();
    // Makes sure SYSTEMTIME is not filled with the date text.
    EXPECT_NE(time.text, TVSMSTag::DateText(QDate::currentDate()));
}

TEST(TVSMSTag, FailuresAreReported)
{
    OutboxFixture f;
    // Without a contact, a text that uses a contact tag fails and the result carries a non-empty
    // error.
    const TVTagResult noContact = f.Apply("Hi <#FIRSTNAME>", false);
    EXPECT_FALSE(noContact.ok);
    EXPECT_FALSE(noContact.error.isEmpty());

    const TVTagResult deviceOnly = f.Apply("via <#OUTBOXDEVICECODE>", false);
    ASSERT_TRUE(deviceOnly.ok) << "a text without contact tags needs no contact";
    EXPECT_EQ(deviceOnly.text, "via GSM-A");

    // A CONTACTEXT tag with no closing '>' fails, and the text comes back empty rather than partly
    // filled.
    const TVTagResult unterminated = f.Apply("price <#CONTACTEXT#A#NETT");
    EXPECT_FALSE(unterminated.ok);
    EXPECT_TRUE(unterminated.text.isEmpty());
}

TEST(TVSMSTag, GetTagNamesEveryIndex)
{
    EXPECT_EQ(TVSMSTag::GetTag(tiContactName), "<#CONTACTNAME>");
    EXPECT_EQ(TVSMSTag::GetTag(tiField1), "<#FIELD1>");
    EXPECT_EQ(TVSMSTag::GetTag(tiField5), "<#FIELD5>");
    EXPECT_EQ(TVSMSTag::GetTag(tiOutboxDeviceCode), "<#OUTBOXDEVICECODE>");
    EXPECT_EQ(TVSMSTag::GetTag(tiInboxMobileNumber), "<#INBOXMOBILENUMBER>");
    EXPECT_EQ(TVSMSTag::GetTag(tiSystemTime), "<#SYSTEMTIME>");
    EXPECT_EQ(TVSMSTag::GetTag(tiInboxMTI), "<#INBOXMTI>");
    // Indices 30 and 31 are the parameterised tags. Their names are prefixes without '>' because
    // the parameters follow the name. Indices 32 and -1 fall outside the table and give an empty
    // string.
    EXPECT_EQ(TVSMSTag::GetTag(30), "<#INBOXMESSAGEPARSING");
    EXPECT_EQ(TVSMSTag::GetTag(31), "<#CONTACTEXT#");
    EXPECT_TRUE(TVSMSTag::GetTag(32).isEmpty());
    EXPECT_TRUE(TVSMSTag::GetTag(-1).isEmpty());
    // Every index below tiTagCount has a name starting with "<#", and only indices below
    // tiInboxMessageParsing also end with '>'.
    for (int i = 0; i < tiTagCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(TVSMSTag::GetTag(i).startsWith("<#"));
        EXPECT_EQ(TVSMSTag::GetTag(i).endsWith(">"), i < tiInboxMessageParsing);
    }
}

// Builds an inbox message from a PDU. The device code GSM-B and ID {INBOX-1} are fixed because the
// expected texts below depend on them.
std::unique_ptr<TGSMSInbox> Inbox(const QByteArray &pdu)
{
    auto m = std::make_unique<TGSMSInbox>();
    m->SetPDU(pdu);
    m->SetDeviceCode("GSM-B");
    m->SetID("{INBOX-1}");
    return m;
}

TEST(TVSMSTag, InboxTagsFillFromTheMessage)
{
    // The message text "A;B;C" gives three fields to split. The sender, centre number and centre
    // time stamp expected below come from this sample's PDU.
    const auto m = Inbox(Deliver("A;B;C", 0));
    const QByteArray pdu = m->GetPDU();
    // <#INBOXMESSAGEPARSING#n#sep> returns field n of the message text split by sep. Field 2 by
    // ';' is B, and field 4 is past the end, so it is empty. An empty separator falls back to ';'.
    // A separator that does not occur in the text returns the whole text for any n, and a
    // non-numeric n gives empty text.
    const TagCase cases[] = {
        {"sender and text", "<#INBOXMOBILENUMBER>: <#INBOXMESSAGE>", "+491701234567: A;B;C"},
        {"centre, device, id", "<#INBOXSMSCNUMBER>/<#INBOXDEVICECODE>/<#INBOXID>", "+49171234567/GSM-B/{INBOX-1}"},
        {"centre stamp", "<#INBOXSMSCDATE>",
         TVSMSTag::DateTimeText(QDateTime(QDate(2025, 3, 12), QTime(14, 50, 4)))},
        {"pdu, reference, report code, type", "<#INBOXPDU> <#INBOXMREF> <#INBOXCDSCODE> <#INBOXMTI>",
         QString::fromLatin1(pdu) + " 0C -1 0"},
        {"field 2", "<#INBOXMESSAGEPARSING#2#;>", "B"},
        {"field 3", "<#INBOXMESSAGEPARSING#3#;>", "C"},
        {"field 4 is empty", "<#INBOXMESSAGEPARSING#4#;>", ""},
        {"separator defaults to ;", "<#INBOXMESSAGEPARSING#1#>", "A"},
        {"a separator not in the text gives it whole", "<#INBOXMESSAGEPARSING#3#:>", "A;B;C"},
        {"the dialog's template left as is", "<#INBOXMESSAGEPARSING#n#:>", ""},
        {"contact tags stay", "<#FIRSTNAME> <#INBOXMESSAGEPARSING#1#;>", "<#FIRSTNAME> A"},
    };
    // ApplyInboxTags is called on a const object and takes the text directly, with the message
    // passed by reference.
    const TVSMSTag tags;
    for (const TagCase &c : cases) {
        SCOPED_TRACE(c.name);
        const TVTagResult r = tags.ApplyInboxTags(c.text, *m);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_EQ(r.text, c.expected);
    }
}

TEST(TVSMSTag, InboxValuesAreNotExpandedAndAllOccurrencesReplaced)
{
    // The message text contains tag syntax. After INBOXMESSAGE is replaced with it, those tags
    // must stay literal.
    const auto quoting = Inbox(Deliver("<#INBOXID> and <#INBOXMESSAGEPARSING#1#;>", 0));
    const TVSMSTag tags;
    const TVTagResult r = tags.ApplyInboxTags("Got: <#INBOXMESSAGE>", *quoting);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.text, "Got: <#INBOXID> and <#INBOXMESSAGEPARSING#1#;>");

    const auto m = Inbox(Deliver("x", 0));
    // Repeats each tag 100 times to check that the inbox step also replaces every occurrence.
    const TVTagResult many = tags.ApplyInboxTags(QString("<#INBOXPDU>").repeated(100) + QString("<#INBOXID>").repeated(100), *m);
    ASSERT_TRUE(many.ok);
    EXPECT_EQ(many.text, QString::fromLatin1(m->GetPDU()).repeated(100) + QString("{INBOX-1}").repeated(100));
}

TEST(TVSMSTag, StatusReportAndUnreadablePdus)
{
    const TVSMSTag tags;
    // The status report sample carries code 0x41, which INBOXCDSCODE writes in decimal as 65. Its
    // message type reads as 2, against 0 for the deliver sample above.
    const auto report = Inbox(StatusReport(0x41));
    TVTagResult r = tags.ApplyInboxTags("<#INBOXCDSCODE>/<#INBOXMTI>/<#INBOXMOBILENUMBER>", *report);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.text, "65/2/+491701234567");

    // This PDU does not decode into a message. CDSCODE and MTI both read -1 and the centre date is
    // empty, yet the call still succeeds.
    const auto garbage = Inbox("07919471214365F7");
    r = tags.ApplyInboxTags("<#INBOXCDSCODE>/<#INBOXMTI>/<#INBOXSMSCDATE>.", *garbage);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.text, "-1/-1/.");

    // A parsing tag without its '>' fails even though the PDU itself could not be read.
    r = tags.ApplyInboxTags("<#INBOXMESSAGEPARSING#1", *garbage);
    EXPECT_FALSE(r.ok) << "a parsing tag without its closing > is reported";
}

TEST(TVSMSTag, DateTimeText)
{
    const QDate day(2026, 7, 9);
    const QTime noon(12, 30, 15);
    // A time of exactly midnight gives only the date text. The day 1899-12-30 gives only the time
    // text. A null QDateTime gives empty text, and in all other cases the date and time are joined
    // by one space.
    EXPECT_EQ(TVSMSTag::DateTimeText(QDateTime(day, QTime(0, 0))), TVSMSTag::DateText(day));
    EXPECT_EQ(TVSMSTag::DateTimeText(QDateTime(QDate(1899, 12, 30), noon)), TVSMSTag::TimeText(noon));
    EXPECT_EQ(TVSMSTag::DateTimeText(QDateTime(day, noon)), TVSMSTag::DateText(day) + " " + TVSMSTag::TimeText(noon));
    EXPECT_TRUE(TVSMSTag::DateTimeText(QDateTime()).isEmpty());
    EXPECT_TRUE(TVSMSTag::TimeText(noon).contains("15")) << "seconds are shown";
}

} // namespace
