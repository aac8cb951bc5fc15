/*
 * Tests TGSMSInbox, a received message that keeps its PDU and decodes each property from it on
 * request. Received builds one from hex and an SMS type, and the PduSamples builders Deliver and
 * StatusReport produce the PDUs. The tests cover single deliveries, concatenated parts whose
 * header may also hold port elements, flag bits, NUL bytes, undecodable or cut data, and status
 * reports. JoinPartTexts and JoinPartMessages put stored parts back together, order them and drop
 * duplicates. Lone UTF-16 surrogates in UCS2 text become U+FFFD in the stored text but not in the
 * joined text.
 */
#include "core/messages/contact.h"
#include "core/gsm_texts.h"
#include "core/messages/gsms_inbox.h"
#include "core/unicode_text.h"
#include "pdu_samples.h"

#include <gtest/gtest.h>

namespace {

using namespace PduSamples;

// Returns an owned message holding only the PDU and SMS type; every other property the tests check
// is derived from these two.
std::unique_ptr<TGSMSInbox> Received(const QByteArray &pdu, int smsType = 0)
{
    auto m = std::make_unique<TGSMSInbox>();
    m->SetPDU(pdu);
    m->SetSMSType(smsType);
    return m;
}

TEST(TGSMSInbox, SinglePartDeliver)
{
    const QDateTime read(QDate(2026, 2, 3), QTime(4, 5, 6));
    // The received date is set from outside, while the SMSC time stamp comes from the PDU.
    // GetTimeStamp stays null because nothing here sets it.
    const auto m = Received("07919471214365F7040C9194711032547600005230214105408002C834");
    m->SetReceivedDate(read);
    EXPECT_EQ(m->GetKind(), gokReceivedSMS);
    EXPECT_TRUE(m->GetTimeStamp().isNull());
    EXPECT_EQ(m->GetMTI(), 0);
    EXPECT_FALSE(m->IsStatusReport());
    EXPECT_EQ(m->GetMessage(), "Hi");
    EXPECT_EQ(m->GetMobileNumber(), "+491701234567");
    EXPECT_EQ(m->GetSMSC(), "+49171234567");
    EXPECT_EQ(m->GetSMSCTimeStamp(), QDateTime(QDate(2025, 3, 12), QTime(14, 50, 4)));
    EXPECT_EQ(m->GetReceivedDate(), read);
    EXPECT_EQ(m->GetMessageRef(), "0C");
    EXPECT_TRUE(m->GetUDH().isEmpty());
    EXPECT_FALSE(m->GetLongSMS());
    EXPECT_EQ(m->GetPartCount(), 1);
    EXPECT_EQ(m->GetPartNumber(), 1);
    EXPECT_EQ(m->GetCharEncoding(), 0);
    EXPECT_EQ(m->GetSMSType(), 0);
    EXPECT_FALSE(m->GetFlashSMS());
    bool isDeliver = false;
    // GetUndecodedText returns the user data as hex and reports through its argument whether the
    // PDU is a delivery. GetStatusReportCode gives -1 and clears its flag for anything that is not
    // a report.
    EXPECT_EQ(m->GetUndecodedText(isDeliver), "C834");
    EXPECT_TRUE(isDeliver);
    bool isReport = true;
    EXPECT_EQ(m->GetStatusReportCode(isReport), -1);
    EXPECT_FALSE(isReport);

    // Setters of decoded properties leave the PDU the truth.
    m->SetMessage("changed");
    m->SetMobileNumber("+1");
    m->SetTimeStamp(read);
    // The time stamp setter has no effect either: it stays null after SetTimeStamp.
    EXPECT_EQ(m->GetMessage(), "Hi");
    EXPECT_EQ(m->GetMobileNumber(), "+491701234567");
    EXPECT_TRUE(m->GetTimeStamp().isNull());
}

// One concatenated part: the coding number, the text, the header in hex, and the reference, total
// and part number that should be read back from that header.
struct PartCase {
    const char *name;
    int coding;
    QString text;
    QByteArray header;
    int reference, total, number;
};

TEST(TGSMSInbox, PartsDecodeWithoutTheirHeader)
{
    // The first three rows share a header to show that each coding skips it when decoding. The
    // last rows show that the part numbers come from the concatenation element wherever it sits
    // among other elements.
    const PartCase cases[] = {
        {"7-bit part 2 of 3", 0, "second part @", "0500032A0302", 0x2A, 3, 2},
        {"8-bit part 2 of 3", 1, QStringLiteral("caf\u00E9"), "0500032A0302", 0x2A, 3, 2},
        {"UCS2 part 2 of 3", 2, QStringLiteral("\u041F\u0440\u0438"), "0500032A0302", 0x2A, 3, 2},
        {"16-bit reference", 2, QStringLiteral("\U0001F600!"), "060804BEEF0403", 0xBEEF, 4, 3},
        // A port element before the concatenation element: the last two
        // octets of the header are not the part numbers.
        {"ports then concatenation", 0, "ported", "0B050400E200000003110403", 0x11, 4, 3},
        {"concatenation then ports", 0, "ported", "0B0003110403050400E20000", 0x11, 4, 3},
        {"7-bit trailing @@ survives", 0, "ends in @@", "0500030102 02", 1, 2, 2},
    };
    for (const PartCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The last row writes its header with a space to set off the part number; the space is
        // removed before the header is used.
        QByteArray header = c.header;
        header.replace(" ", "");
        const auto m = Received(Deliver(c.text, c.coding, header));
        bool decoded = false;
        // DecodeText returns only the text, without the header. In the trailing @@ row this
        // matters because @ is the zero septet of the GSM default alphabet, so a decoder that
        // trimmed trailing zero septets as padding would lose it.
        EXPECT_EQ(m->DecodeText(decoded), c.text);
        EXPECT_TRUE(decoded);
        EXPECT_EQ(m->GetUDH(), header);
        EXPECT_TRUE(m->GetLongSMS());
        EXPECT_EQ(m->GetPartCount(), c.total);
        EXPECT_EQ(m->GetPartNumber(), c.number);
        EXPECT_EQ(m->GetConcatReference(), c.reference);
        EXPECT_EQ(m->GetCharEncoding(), c.coding);
    }
}

TEST(TGSMSInbox, HeaderWithoutConcatenationIsOnePart)
{
    // A header that holds only a port element keeps GetUDH filled, yet the message counts as one
    // part of one.
    const auto m = Received(Deliver("to a port", 0, "06050400E20000"));
    EXPECT_EQ(m->GetUDH(), "06050400E20000");
    EXPECT_FALSE(m->GetLongSMS());
    EXPECT_EQ(m->GetPartCount(), 1);
    EXPECT_EQ(m->GetPartNumber(), 1);
    EXPECT_EQ(m->GetMessage(), "to a port");
}

TEST(TGSMSInbox, FlagsComeFromTheFirstOctetAndCodingScheme)
{
    // The fourth and fifth Deliver arguments set the first octet and the data coding scheme. Class
    // 0 means flash, and class 1 does not.
    EXPECT_TRUE(Received(Deliver("f", 0, {}, 0x04, 0x10))->GetFlashSMS()) << "class 0";
    EXPECT_FALSE(Received(Deliver("f", 0, {}, 0x04, 0x11))->GetFlashSMS()) << "class 1";
    // Setting 0x80 and 0x20 on top of 0x04 turns on both the reply-path and the status-report bits
    // read back below.
    const auto replyAndReport = Received(Deliver("r", 0, {}, 0x04 | 0x80 | 0x20));
    EXPECT_TRUE(replyAndReport->GetRequestReply());
    EXPECT_TRUE(replyAndReport->GetStatusRequest());
    const auto plain = Received(Deliver("r", 0));
    EXPECT_FALSE(plain->GetRequestReply());
    EXPECT_FALSE(plain->GetStatusRequest());
}

TEST(TGSMSInbox, EightBitZeroBytesAndUndecodableData)
{
    const auto m = Received(Deliver(QString("A") + QChar(0) + "B", 1, "0500032A0201"));
    bool decoded = false;
    // DecodeText keeps the zero byte as U+0000. DecodeTextSkipNul and the stored message drop it,
    // while the undecoded hex still shows its 00.
    EXPECT_EQ(m->DecodeText(decoded), QString("A") + QChar(0) + "B");
    EXPECT_EQ(m->DecodeTextSkipNul(decoded), "AB");
    EXPECT_EQ(m->GetMessage(), "AB") << "the stored text never holds U+0000";
    bool isDeliver = false;
    EXPECT_EQ(m->GetUndecodedText(isDeliver), "410042");

    // Reserved coding group: nothing to decode, and said so.
    const auto reserved = Received(Deliver("x", 0, {}, 0x04, 0x0C));
    // With a reserved coding group, DecodeText returns an empty string and reports failure through
    // its flag, rather than guessing a coding.
    EXPECT_TRUE(reserved->DecodeText(decoded).isEmpty());
    EXPECT_FALSE(decoded);

    // Cut off in the middle of the user data.
    QByteArray cut = Deliver("a longer text", 0);
    // Dropping four hex digits takes two octets off the user data, so it is shorter than its
    // stated length and decoding fails.
    cut.chop(4);
    EXPECT_TRUE(Received(cut)->DecodeText(decoded).isEmpty());
    EXPECT_FALSE(decoded);

    const auto garbage = Received("07919471214365F7ZZ");
    // A PDU with a valid SMSC part but a first octet that is not hex gives MTI 0 and leaves the
    // text and number empty instead of failing.
    EXPECT_EQ(garbage->GetMTI(), 0) << "a first octet that is not hex is taken as SMS-DELIVER";
    EXPECT_TRUE(garbage->GetMessage().isEmpty());
    EXPECT_TRUE(garbage->GetMobileNumber().isEmpty());
}

TEST(TGSMSInbox, StatusReport)
{
    const auto m = Received(StatusReport(0));
    // MTI 2 marks a status report. Its text is the library's status sentence followed by the
    // numeric code in decimal.
    EXPECT_EQ(m->GetMTI(), 2);
    EXPECT_TRUE(m->IsStatusReport());
    bool decoded = false;
    EXPECT_EQ(m->DecodeText(decoded),
              TGSMSLib::GetStatusReportText(0) + ".\r\n(Status Report Code=0)");
    EXPECT_TRUE(decoded);
    EXPECT_EQ(m->GetCharEncoding(), 0);
    // A report received with SMS type 0 reports type 7, while a nonzero type given to it is kept,
    // as the type 8 case below shows.
    EXPECT_EQ(m->GetSMSType(), 7);
    EXPECT_EQ(m->GetMobileNumber(), "+491701234567");
    EXPECT_EQ(m->GetMessageRef(), "2A");
    EXPECT_EQ(m->GetSMSCTimeStamp(), QDateTime(QDate(2025, 3, 12), QTime(14, 50, 4)));
    // For a report, the received date is read from the PDU's second time, one second after the
    // SMSC stamp here.
    EXPECT_EQ(m->GetReceivedDate(), QDateTime(QDate(2025, 3, 12), QTime(14, 50, 5)));
    EXPECT_FALSE(m->GetLongSMS());
    EXPECT_FALSE(m->GetFlashSMS());
    bool isReport = false;
    EXPECT_EQ(m->GetStatusReportCode(isReport), 0);
    EXPECT_TRUE(isReport);

    EXPECT_EQ(Received(StatusReport(0x46), 8)->GetSMSType(), 8);
    const auto failed = Received(StatusReport(0x46));
    EXPECT_EQ(failed->GetStatusReportCode(isReport), 0x46);
    // The code is shown in decimal: 0x46 appears as 70.
    EXPECT_TRUE(failed->GetMessage().endsWith("(Status Report Code=70)"));

    // A damaged report: empty texts, no dates, code -1.
    QByteArray damaged = StatusReport(0);
    // Ten hex digits, five octets, are taken from the end of the report. Texts and dates then come
    // back empty, and the code is -1.
    damaged.chop(10);
    const auto broken = Received(damaged);
    EXPECT_TRUE(broken->DecodeText(decoded).isEmpty());
    EXPECT_FALSE(decoded);
    EXPECT_TRUE(broken->GetReceivedDate().isNull());
    EXPECT_EQ(broken->GetStatusReportCode(isReport), -1);

    // A report with a concatenation header of its own keeps the header but
    // is one message: a long one would be looked for among the inbox parts
    // and never found.
    const auto withHeader = Received(kSmscInfo + "462A" + kOriginator + kStamp + "52302141055080" + "00" +
                                     "07" "00" "00" "08" "0500032A0302");
    EXPECT_TRUE(withHeader->IsStatusReport());
    // GetUDH returns the header octets without the leading length octet that the report carries.
    EXPECT_EQ(withHeader->GetUDH(), "00032A0302");
    EXPECT_FALSE(withHeader->GetLongSMS());
    EXPECT_EQ(withHeader->GetPartCount(), 1);
    EXPECT_EQ(withHeader->GetPartNumber(), 1);
}

TEST(TGSMSInbox, FullTextFallsBackToTheDecodedText)
{
    const auto m = Received(Deliver("part", 0));
    // Until SetFullText is called, GetFullText returns the decoded text of this part alone.
    EXPECT_EQ(m->GetFullText(), "part");
    m->SetFullText("whole message");
    EXPECT_EQ(m->GetFullText(), "whole message");
    EXPECT_EQ(m->GetMemoryType(), "SM");
    EXPECT_EQ(m->GetMemoryIndex(), -1);
    EXPECT_EQ(m->GetSMSStatus(), 0);
    // An empty PDU keeps an explicit SMS type of -1 rather than replacing it.
    EXPECT_EQ(Received({}, -1)->GetSMSType(), -1);
    ASSERT_NE(m->GetContact(), nullptr);
}

// A list of stored parts, by part number and total; 0 total means no header.
std::unique_ptr<TVItemList_SMSInbox> Parts(const std::vector<std::pair<int, int>> &numbers, int reference = 7)
{
    // Builds a fresh list each call, because joining can remove items from the list it is given.
    auto list = std::make_unique<TVItemList_SMSInbox>();
    for (auto [number, total] : numbers) {
        // A negative total marks a part of another message (reference 8).
        int ref = reference;
        // A negative total selects reference + 1, so Parts({{1, 2}, {2, -2}}) stores two parts
        // under different references.
        if (total < 0) {
            total = -total;
            ref = reference + 1;
        }
        // Writes one octet as two uppercase hex digits: 7 gives "07" and 12 gives "0C".
        const auto octet = [](int v) { return QByteArray::number(v, 16).rightJustified(2, '0').toUpper(); };
        // For part 2 of 3 under reference 7, the header is "050003070302". A total of 0 leaves the
        // part without a header.
        const QByteArray header = total ? "050003" + octet(ref) + octet(total) + octet(number) : QByteArray();
        // Each part's text is its number in brackets, so the joined string shows both the order
        // and any gaps.
        list->Add(Received(Deliver(QString("[%1]").arg(number), 0, header)));
    }
    return list;
}

// One join row: the joined text, whether the message counts as complete, and how many items the
// list holds after JoinPartTexts.
struct JoinCase {
    const char *name;
    std::vector<std::pair<int, int>> parts;
    QString text;
    bool complete;
    int countAfter;
};

TEST(TGSMSInbox, JoiningParts)
{
    // Missing parts are joined from what is there and the result is marked incomplete. A part with
    // a different total or reference is still joined but makes the result incomplete. An empty
    // list gives an empty text, also marked incomplete.
    const JoinCase cases[] = {
        {"all three in order", {{1, 3}, {2, 3}, {3, 3}}, "[1][2][3]", true, 3},
        {"a part stored twice is dropped", {{1, 3}, {1, 3}, {2, 3}, {3, 3}}, "[1][2][3]", true, 3},
        {"duplicate not next to its twin", {{2, 3}, {1, 3}, {3, 3}, {2, 3}}, "[1][2][3]", true, 3},
        {"out of order", {{3, 3}, {1, 3}, {2, 3}}, "[1][2][3]", true, 3},
        {"middle part missing", {{1, 3}, {3, 3}}, "[1][3]", false, 2},
        {"last part missing", {{1, 3}, {2, 3}}, "[1][2]", false, 2},
        {"one part in all", {{1, 1}}, "[1]", true, 1},
        {"no header", {{1, 0}}, "[1]", true, 1},
        {"parts disagree on the total", {{1, 2}, {2, 3}}, "[1][2]", false, 2},
        {"a part of another message", {{1, 2}, {2, -2}}, "[1][2]", false, 2},
        {"empty list", {}, "", false, 0},
    };
    for (const JoinCase &c : cases) {
        SCOPED_TRACE(c.name);
        auto list = Parts(c.parts);
        // complete starts as the opposite of the expected value, so the test proves that each join
        // writes it.
        bool complete = !c.complete;
        EXPECT_EQ(TGSMSInbox::JoinPartTexts(*list, complete), c.text);
        EXPECT_EQ(complete, c.complete);
        // JoinPartTexts removes duplicate parts from the list itself, so a list of four with one
        // twin ends with three items.
        EXPECT_EQ(list->GetCount(), c.countAfter);

        // JoinPartMessages gets its own untouched list, because the first join has already removed
        // the duplicates.
        auto again = Parts(c.parts);
        EXPECT_EQ(TGSMSInbox::JoinPartMessages(*again, complete), c.text);
        EXPECT_EQ(complete, c.complete);
    }
}

// Half of a surrogate pair has no UTF-8 form: the stored and shown text gets
// U+FFFD in its place; whole pairs stay as they are.
struct SurrogateCase {
    // ucs2 is the text sent as UCS2, and message is the text expected back after lone surrogates
    // are replaced.
    const char *name;
    QString ucs2;
    QString message;
};

// Names each parameterised case in googletest output.
void PrintTo(const SurrogateCase &c, std::ostream *os) { *os << c.name; }

class LoneSurrogates : public ::testing::TestWithParam<SurrogateCase> {};

TEST_P(LoneSurrogates, BecomeTheReplacementCharacter)
{
    const SurrogateCase &c = GetParam();
    auto m = Received(Deliver(c.ucs2, 2));
    EXPECT_EQ(m->GetMessage(), c.message);
    EXPECT_FALSE(UnicodeText::HasLoneSurrogate(m->GetMessage()));
    // UTF-8 encodes surrogate code points with a leading 0xED byte, so the absence of that byte
    // shows no surrogate reached the UTF-8 form.
    EXPECT_FALSE(m->GetMessage().toUtf8().contains("\xED")) << "no encoded surrogate in the UTF-8";
    EXPECT_EQ(UnicodeText::WithLoneSurrogatesReplaced(c.ucs2), c.message);
    // HasLoneSurrogate is true exactly when replacing would change the text.
    EXPECT_EQ(UnicodeText::HasLoneSurrogate(c.ucs2), c.ucs2 != c.message);
}

// A high and a low half that together make one valid pair.
const QChar kHigh(0xD83D);
const QChar kLow(0xDE00);
const QString kPair = QString(kHigh) + kLow;
const QString kReplaced(QChar::ReplacementCharacter);

INSTANTIATE_TEST_SUITE_P(
    Ucs2, LoneSurrogates,
    ::testing::Values(SurrogateCase{"HighAlone", QString(kHigh) + "A", kReplaced + "A"},
                      SurrogateCase{"LowAlone", "A" + QString(kLow), "A" + kReplaced},
                      SurrogateCase{"HighAtTheEnd", "ok" + QString(kHigh), "ok" + kReplaced},
                      SurrogateCase{"PairReversed", QString(kLow) + kHigh, kReplaced + kReplaced},
                      SurrogateCase{"TwoHighsThenALow", QString(kHigh) + kHigh + kLow, kReplaced + kPair},
                      SurrogateCase{"WholePairStays", "smile " + kPair, "smile " + kPair},
                      SurrogateCase{"PlainText", "plain", "plain"}),
    [](const auto &info) { return std::string(info.param.name); });

// A phone that cut an emoji between two parts: each part alone holds half of
// it, the joined message the whole character.
TEST(TGSMSInbox, APairSplitBetweenTwoPartsIsWholeWhenJoined)
{
    // Each part alone holds half of a pair, so its own message shows U+FFFD in that place.
    TVItemList_SMSInbox parts;
    parts.Add(Received(Deliver("one " + QString(kHigh), 2, "050003070201")));
    parts.Add(Received(Deliver(QString(kLow) + " two", 2, "050003070202")));
    EXPECT_EQ(parts.GetItem(0)->GetMessage(), "one " + kReplaced) << "the part's own row";
    bool complete = false;
    // The joined text holds the whole pair, so replacement is applied to the joined UTF-16 text
    // and not to each part before joining.
    EXPECT_EQ(TGSMSInbox::JoinPartTexts(parts, complete), "one " + kPair + " two");
    EXPECT_TRUE(complete);
}

} // namespace
