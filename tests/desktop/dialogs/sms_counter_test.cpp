/*
 * Checks the SMS counter of the message window. CountSms takes a coding, the text, the long-SMS
 * switch, whether parts are shown, and an optional stored part count. It returns the coding,
 * character count, part count and the two captions the window shows. Coding 0 is GSM, 1 is 8-bit
 * and 2 is UCS2. CounterCoding picks the coding from the checked item and the text. A second suite
 * builds real PDUs for the same text through the outbox recipient, reads them back, and checks
 * that the counter's parts and units match what is sent.
 */
#include "core/messages/gsms_outbox_recipient.h"
#include "core/pdu/concat_header.h"
#include "core/pdu/sms_deliver.h"
#include "desktop/dialogs/messages/sms_counter.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace {

const QString kEmoji = QStringLiteral("\U0001F600"); // one surrogate pair, two UCS2 units

// A text of count plain Latin letters, used to reach a part limit exactly.
QString Letters(int count) { return QString(count, u'a'); }

// What the user has in the window: the checked coding item (3 for "Auto"),
// a chosen file or not, "Long SMS" and "Use Variable".
struct CounterCase {
    const char *name;
    QString text;
    int checkedCoding = 3;
    QString binary;
    bool longSMS = true;
    bool useVariable = false;
    // storedParts is set only for a received message; its coding then comes straight from
    // checkedCoding, and CounterCoding is skipped.
    std::optional<int> storedParts;
    int coding;
    int characters;
    int parts;
    const char *codingText;
    const char *countText;
};

void PrintTo(const CounterCase &c, std::ostream *os) { *os << c.name; }

// Count builds the input as the window does. A non-empty binary replaces the text and is counted
// instead of it, and checking "Use Variable" turns showParts off, which drops the "(n SMS)"
// suffix.
TVSmsCount Count(const CounterCase &c)
{
    TVSmsCounterInput input;
    const bool binary = !c.binary.isEmpty();
    input.coding = c.storedParts ? c.checkedCoding : CounterCoding(c.checkedCoding, binary, c.text);
    input.text = binary ? c.binary : c.text;
    input.longSMS = c.longSMS;
    input.showParts = !c.useVariable;
    input.storedParts = c.storedParts;
    return CountSms(input);
}

class CounterTest : public ::testing::TestWithParam<CounterCase> {};

TEST_P(CounterTest, ShowsCodingCharactersAndParts)
{
    const CounterCase &c = GetParam();
    const TVSmsCount count = Count(c);
    EXPECT_EQ(count.coding, c.coding);
    EXPECT_EQ(count.characters, c.characters);
    EXPECT_EQ(count.parts, c.parts);
    EXPECT_EQ(count.codingText.toStdString(), c.codingText);
    EXPECT_EQ(count.countText.toStdString(), c.countText);
}

const QString kGreek = QStringLiteral("\u03B1"); // lowercase alpha: not in the GSM list
// An a with circumflex: Auto turns it into UCS2, and it is sent as 8-bit only when item 1 is
// checked.
const QString kACircumflex = QStringLiteral("\u00E2");

// A single part holds 160 GSM septets, 70 UCS2 units or 140 bytes; concatenated parts hold 153, 67
// or 134. So 307 letters take three parts (2 × 153 = 306), and 135 UCS2 units also take three (2 ×
// 67 = 134). A GSM [ costs two septets, so 81 of them make 162, and an escape pair or a surrogate
// pair is never split. Binary captions carry no character count. Stored parts override the
// computed count, and an unknown stored coding has an empty coding text.
INSTANTIATE_TEST_SUITE_P(
    Texts, CounterTest,
    ::testing::Values(
        CounterCase{"EmptyTextIsOneGsmPart", QString(), 3, {}, true, false, {}, 0, 0, 1, "GSM character",
                    "0 character (1 SMS)"},
        CounterCase{"Latin160FitsOnePart", Letters(160), 3, {}, true, false, {}, 0, 160, 1, "GSM character",
                    "160 character (1 SMS)"},
        CounterCase{"Latin161LongSmsIsTwoParts", Letters(161), 3, {}, true, false, {}, 0, 161, 2, "GSM character",
                    "161 character (2 SMS)"},
        CounterCase{"Latin161WithoutLongSmsIsOnePart", Letters(161), 3, {}, false, false, {}, 0, 161, 1,
                    "GSM character", "161 character (1 SMS)"},
        CounterCase{"UseVariableShowsTheCharactersAlone", Letters(161), 3, {}, true, true, {}, 0, 161, 2,
                    "GSM character", "161 character"},
        CounterCase{"Latin307IsThreeParts", Letters(307), 3, {}, true, false, {}, 0, 307, 3, "GSM character",
                    "307 character (3 SMS)"},
        CounterCase{"GreekLetterMakesUcs2", kGreek + Letters(69), 3, {}, true, false, {}, 2, 70, 1,
                    "Unicode Character Set (UCS2)", "70 character (1 SMS)"},
        CounterCase{"Ucs2Beyond70CountsPartsOf67", kGreek + Letters(70), 3, {}, true, false, {}, 2, 71, 2,
                    "Unicode Character Set (UCS2)", "71 character (2 SMS)"},
        CounterCase{"Ucs2Of135IsThreeParts", kGreek + Letters(134), 3, {}, true, false, {}, 2, 135, 3,
                    "Unicode Character Set (UCS2)", "135 character (3 SMS)"},
        CounterCase{"ACircumflexInAutoIsUcs2NeverEightBit", kACircumflex + Letters(70), 3, {}, true, false, {}, 2, 71,
                    2, "Unicode Character Set (UCS2)", "71 character (2 SMS)"},
        CounterCase{"ACircumflexAsEightBitUses140And134", kACircumflex + Letters(140), 1, {}, true, false, {}, 1, 141,
                    2, "Byte Character Set (Binary)", " (2 SMS)"},
        CounterCase{"EightBitOf140FitsOnePart", kACircumflex + Letters(139), 1, {}, true, false, {}, 1, 140, 1,
                    "Byte Character Set (Binary)", " (1 SMS)"},
        CounterCase{"LineBreakIsTheOneCharacterItIs", QStringLiteral("Hello\nWorld"), 3, {}, true, false, {}, 0, 11,
                    1, "GSM character", "11 character (1 SMS)"},
        CounterCase{"LineBreaksCountTowardsTheLimit", QStringLiteral("ab\n").repeated(54), 3, {}, true, false, {}, 0,
                    162, 2, "GSM character", "162 character (2 SMS)"},
        CounterCase{"EuroSignInAutoIsUcs2", QStringLiteral("5 \u20AC"), 3, {}, true, false, {}, 2, 3, 1,
                    "Unicode Character Set (UCS2)", "3 character (1 SMS)"},
        CounterCase{"ExtensionCharactersAreTwoSeptets", QStringLiteral("[").repeated(80), 0, {}, true, false, {}, 0,
                    160, 1, "GSM character", "160 character (1 SMS)"},
        CounterCase{"EscapePairIsNeverSplitAcrossParts", QStringLiteral("[").repeated(81), 0, {}, true, false, {}, 0,
                    162, 2, "GSM character", "162 character (2 SMS)"},
        CounterCase{"SurrogatePairsAreTwoUcs2Units", kEmoji.repeated(35), 3, {}, true, false, {}, 2, 70, 1,
                    "Unicode Character Set (UCS2)", "70 character (1 SMS)"},
        CounterCase{"SurrogatePairIsNeverSplitAcrossParts", kEmoji.repeated(36), 3, {}, true, false, {}, 2, 72, 2,
                    "Unicode Character Set (UCS2)", "72 character (2 SMS)"},
        CounterCase{"BinaryContentCountsItsBytes", QStringLiteral("(Binary content: /tmp/f.bin)"), 3,
                    QString(300, QChar(0xFF)), true, false, {}, 1, 300, 3, "Byte Character Set (Binary)", " (3 SMS)"},
        CounterCase{"BinaryContentIsEightBitWhatEverIsChecked", QStringLiteral("(Binary content: x)"), 0,
                    QString(10, QChar(0x01)), true, false, {}, 1, 10, 1, "Byte Character Set (Binary)", " (1 SMS)"},
        CounterCase{"ReceivedMessageShowsItsStoredParts", QStringLiteral("short"), 0, {}, true, false, 3, 0, 5, 3,
                    "GSM character", "5 character (3 SMS)"},
        CounterCase{"UnknownStoredCodingHasNoCodingText", QStringLiteral("abc"), 3, {}, true, false, 1, 3, 3, 1, "",
                    "3 character (1 SMS)"}),
    [](const ::testing::TestParamInfo<CounterCase> &info) { return std::string(info.param.name); });

// ---- The counter against the PDUs actually built --------------------------------------

struct CodecCase {
    // The text, the checked coding item and the long-SMS switch, fed both to the counter and to
    // the outbox recipient.
    const char *name;
    QString text;
    int checkedCoding;
    bool longSMS;
};

void PrintTo(const CodecCase &c, std::ostream *os) { *os << c.name; }

class CounterAgreesWithCodecTest : public ::testing::TestWithParam<CodecCase> {};

// The parts the counter shows are the PDUs the engine builds for the text, and
// the characters it shows are the units those PDUs carry.
TEST_P(CounterAgreesWithCodecTest, PartsAndUnitsAreThoseOfTheBuiltPdus)
{
    const CodecCase &c = GetParam();
    TVSmsCounterInput input;
    input.text = c.text;
    // false means no binary content, so the coding follows only the checked item and the text.
    input.coding = CounterCoding(c.checkedCoding, false, c.text);
    input.longSMS = c.longSMS;
    const TVSmsCount count = CountSms(input);

    TGSMSOutboxRecipient recipient;
    recipient.SetMobileNumber(QStringLiteral("+4917012345678"));
    recipient.SetMessage(c.text);
    // The recipient gets the raw checked item and chooses its send coding itself, which must equal
    // the counter's choice.
    recipient.SetCharEncoding(c.checkedCoding);
    recipient.SetLongSMS(c.longSMS);
    ASSERT_EQ(recipient.GetSendCoding(), count.coding);

    QString decoded;
    int units = 0;
    int built = 0;
    // GetPartPDU fails once the index passes the last part, so built ends as the number of PDUs
    // produced.
    for (;; ++built) {
        QByteArray pdu;
        int length = 0;
        if (!recipient.GetPartPDU(built, pdu, length))
            break;
        const TSMSDeliverPdu read = ReadSmsDeliver(pdu);
        ASSERT_TRUE(read.Ok()) << read.errorText.toStdString();
        // The recipient builds submit PDUs, which ReadSmsDeliver also reads.
        ASSERT_TRUE(read.isSubmit);
        bool ok = false;
        decoded += DecodeUserDataText(read, &ok);
        ASSERT_TRUE(ok);
        // For GSM, userDataLength and the header are measured in septets; otherwise both are in
        // bytes. Their difference is the body, and UCS2 bytes are halved to units.
        const int headerUnits = count.coding == 0 ? read.HeaderSeptetCount() : static_cast<int>(read.header.size());
        const int bodyUnits = read.userDataLength - headerUnits;
        units += count.coding == 2 ? bodyUnits / 2 : bodyUnits;
        // Every PDU of a multi-part message carries a concatenation header with the total and a
        // 1-based sequence number, while a single part carries no header at all.
        if (count.parts > 1) {
            const std::optional<TVConcatInfo> concat = ParseConcatHeader(read.header.toHex().toUpper(), true);
            ASSERT_TRUE(concat.has_value());
            EXPECT_EQ(concat->total, count.parts);
            EXPECT_EQ(concat->sequence, built + 1);
        } else {
            EXPECT_TRUE(read.header.isEmpty());
        }
    }
    EXPECT_EQ(built, count.parts);
    // With long SMS off, the counter still counts all the characters while the one PDU holds
    // fewer. Only in that case, and only when the units differ, are the unit and text checks
    // skipped.
    if (c.longSMS || count.parts > 1 || units == count.characters) {
        EXPECT_EQ(units, count.characters);
        EXPECT_EQ(decoded, c.text);
    }
}

// In EscapePairsAtAPartBoundary, 152 letters leave one septet in the first 153-septet part, so the
// escape pair for [ has to start the second part. Letters(459) fills exactly three parts of 153.
INSTANTIATE_TEST_SUITE_P(
    Texts, CounterAgreesWithCodecTest,
    ::testing::Values(CodecCase{"Latin160", Letters(160), 3, true}, CodecCase{"Latin161", Letters(161), 3, true},
                      CodecCase{"Latin459", Letters(459), 3, true},
                      CodecCase{"GsmAccentsAndCapitalGreek", QStringLiteral("\u00E9\u00E8\u00F1 \u0394\u03A3 @$").repeated(30),
                                3, true},
                      CodecCase{"LineBreaks", QStringLiteral("line\n").repeated(40), 3, true},
                      CodecCase{"ExtensionCharactersAsGsm", QStringLiteral("{x}[y]~\u20AC|^\\").repeated(20), 0, true},
                      CodecCase{"EscapePairsAtAPartBoundary", Letters(152) + QStringLiteral("[]"), 0, true},
                      CodecCase{"GreekUcs2", QStringLiteral("\u03B1\u03B2\u03B3 ").repeated(40), 3, true},
                      CodecCase{"EmojiUcs2", kEmoji.repeated(50), 3, true},
                      CodecCase{"ChosenUcs2ForLatin", Letters(71), 2, true},
                      CodecCase{"EightBit", (kACircumflex + Letters(9)).repeated(30), 1, true},
                      CodecCase{"TooLongWithoutLongSmsIsCutToOnePart", Letters(200), 3, false}),
    [](const ::testing::TestParamInfo<CodecCase> &info) { return std::string(info.param.name); });

// Auto (3) gives GSM for plain text and UCS2 for an a with circumflex. A checked GSM item keeps
// GSM even for a Greek alpha, and items 1 and 2 are taken as they are. Binary content gives 8-bit
// even with UCS2 checked, and an unknown item such as 7 falls back to GSM.
TEST(CounterCodingTest, FollowsTheCheckedItemThenTheText)
{
    EXPECT_EQ(CounterCoding(3, false, QStringLiteral("abc")), 0);
    EXPECT_EQ(CounterCoding(3, false, QStringLiteral("\u00E2")), 2);
    EXPECT_EQ(CounterCoding(0, false, QStringLiteral("\u03B1")), 0);
    EXPECT_EQ(CounterCoding(1, false, QStringLiteral("abc")), 1);
    EXPECT_EQ(CounterCoding(2, false, QStringLiteral("abc")), 2);
    EXPECT_EQ(CounterCoding(2, true, QStringLiteral("abc")), 1);
    EXPECT_EQ(CounterCoding(7, false, QStringLiteral("abc")), 0);
}

} // namespace
