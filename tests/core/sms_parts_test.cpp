/*
 * Tests how outgoing text is split into parts and how concatenation headers are read and written.
 * A parameter table drives SplitSMSText. Rows with coding 0 keep to 160 septets (153 per part), 1
 * to 140 octets (134), 2 to 70 UTF-16 units (67), and 5 is never split. Each row checks part
 * lengths, that the parts join back into the text, that no part splits a surrogate pair, and that
 * 7-bit parts fit 153 septets. SeptetCost, ParseConcatHeader and BuildConcatHeader are checked on
 * their own, with one build-then-parse round trip.
 */
#include "core/pdu/concat_header.h"
#include "core/messages/gsms.h"
#include "core/pdu/sms_parts.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// One character made of two UTF-16 units. It counts 2 in part lengths and 4 septets in SeptetCost.
const QString kEmoji = QStringLiteral("\U0001F600"); // one surrogate pair

QString Repeat(const QString &piece, int times) { return piece.repeated(times); }

// QString::size counts UTF-16 units, so the part lengths in the rows are in units, not characters.
std::vector<qsizetype> Lengths(const QStringList &parts)
{
    std::vector<qsizetype> lengths;
    for (const QString &p : parts)
        lengths.push_back(p.size());
    return lengths;
}

struct SplitCase {
    const char *name;
    QString text;
    int coding;
    bool longSMS;
    std::vector<qsizetype> partLengths; // UTF-16 units per part
};

// A row is shown by its name.
void PrintTo(const SplitCase &row, std::ostream *os) { *os << row.name; }

class SplitSMSTextTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitSMSTextTest, CutsAtTheRightPlaces)
{
    const SplitCase &c = GetParam();
    // longSMS false means only one part is made: the text is cut, not split.
    const QStringList parts = SplitSMSText(c.text, c.coding, c.longSMS);
    EXPECT_EQ(Lengths(parts), c.partLengths);
    // Joined parts must rebuild the whole text. Without longSMS the one part must be a prefix of
    // the text.
    EXPECT_EQ(parts.join(QString()), c.longSMS ? c.text : c.text.left(parts.value(0).size()));
    for (const QString &p : parts) {
        // Only an empty text may give an empty part: the "Empty" row expects one part of length 0.
        ASSERT_FALSE(p.isEmpty() && c.text.size() > 0);
        if (p.isEmpty())
            continue;  // the one part of an empty text has no ends to look at
        EXPECT_FALSE(p.back().isHighSurrogate()) << "part ends inside a surrogate pair";
        EXPECT_FALSE(p.front().isLowSurrogate()) << "part starts inside a surrogate pair";
        // 153 is 160 minus the 7 septets a 6-octet concatenation header takes. Escaped characters
        // count twice, so the check uses SeptetCost, not size.
        if (c.coding == sceGSM7Bit && parts.size() > 1) {
            EXPECT_LE(SeptetCost(p), 153);
        }
    }
}

// Worked limits: 161 letters split 153 + 8. 81 euro signs split 76 + 5, because 76 of them take
// 152 septets and one more would make 154. 36 emoji are 72 units; 66 + 6 keeps pairs whole, since
// 67 would end on a high surrogate. UCS2 and 8-bit parts lose 6 octets to the header: 67 units,
// 134 octets.
INSTANTIATE_TEST_SUITE_P(
    Table, SplitSMSTextTest,
    ::testing::Values(
        SplitCase{"Empty", "", 0, true, {0}},
        SplitCase{"Gsm160IsOnePart", Repeat("a", 160), 0, true, {160}},
        SplitCase{"Gsm161IsTwoParts", Repeat("a", 161), 0, true, {153, 8}},
        SplitCase{"Gsm161WithoutLongSmsIsCut", Repeat("a", 161), 0, false, {160}},
        SplitCase{"Gsm306IsTwoFullParts", Repeat("a", 306), 0, true, {153, 153}},
        SplitCase{"Gsm307IsThreeParts", Repeat("a", 307), 0, true, {153, 153, 1}},
        // 80 euro signs are 160 septets: still one SMS.
        SplitCase{"EightyEscapesFitOneSms", Repeat(QStringLiteral("\u20AC"), 80), 0, true, {80}},
        // 81 are 162 septets: two parts of at most 153 septets (76 + 5).
        SplitCase{"EscapesCountTwoSeptets", Repeat(QStringLiteral("\u20AC"), 81), 0, true, {76, 5}},
        // 152 letters then "[": the bracket's two septets would make 154.
        SplitCase{"EscapeNotSplitAtPartEnd", Repeat("a", 152) + "[" + Repeat("b", 10), 0, true, {152, 11}},
        SplitCase{"EscapesCutWithoutLongSms", Repeat("a", 159) + "]]", 0, false, {159}},
        SplitCase{"Ucs70IsOnePart", Repeat(QStringLiteral("\u0416"), 70), 2, true, {70}},
        SplitCase{"Ucs71IsTwoParts", Repeat(QStringLiteral("\u0416"), 71), 2, true, {67, 4}},
        SplitCase{"Ucs71WithoutLongSms", Repeat(QStringLiteral("\u0416"), 71), 2, false, {70}},
        // 66 units then a pair: the pair would straddle units 67 and 68.
        SplitCase{"SurrogateNotSplit", Repeat("x", 66) + kEmoji + Repeat("x", 10), 2, true, {66, 12}},
        SplitCase{"SurrogatesOnly", Repeat(kEmoji, 36), 2, true, {66, 6}},
        SplitCase{"SurrogateAtSingleLimitWithoutLongSms", Repeat("x", 69) + kEmoji, 2, false, {69}},
        SplitCase{"EightBit140IsOnePart", Repeat("e", 140), 1, true, {140}},
        SplitCase{"EightBit141IsTwoParts", Repeat("e", 141), 1, true, {134, 7}},
        SplitCase{"UnknownCodingIsOnePart", Repeat("a", 500), 5, true, {500}}),
    [](const ::testing::TestParamInfo<SplitCase> &info) { return std::string(info.param.name); });

TEST(SeptetCost, CountsEscapedAndForeignCharactersTwice)
{
    // Characters of the basic 7-bit set cost 1, including "@" and the Greek capital omega.
    // Escape-table characters and ESC itself cost 2. Each UTF-16 unit outside the table costs 2,
    // so the emoji costs 4.
    EXPECT_EQ(SeptetCost(u"a"), 1);
    EXPECT_EQ(SeptetCost(u"@"), 1);
    EXPECT_EQ(SeptetCost(u"\u03A9"), 1);
    EXPECT_EQ(SeptetCost(u"\u20AC"), 2);
    EXPECT_EQ(SeptetCost(u"{"), 2);
    EXPECT_EQ(SeptetCost(u"\u001B"), 2);
    EXPECT_EQ(SeptetCost(QStringView(kEmoji)), 4);
}

struct HeaderCase {
    const char *name;
    QByteArray hex;
    bool hasLengthOctet;
    // nullopt means the header must be refused. hasLengthOctet false means the hex starts at the
    // first element, with no header length octet in front.
    std::optional<TVConcatInfo> expected;
};

TEST(ParseConcatHeader, ReadsInformationElements)
{
    // Rows cover an 8-bit and a 16-bit reference, other elements skipped in either order, and no
    // result for a bad sequence or total, an overrun, odd or non-hex text, or empty input. The
    // last row repeats the element; the later valid one wins.
    const HeaderCase cases[] = {
        {"8-bit reference, part 2 of 3", "0500032A0302", true, TVConcatInfo{0x2A, 3, 2}},
        {"lower-case hex", "0500032a0302", true, TVConcatInfo{0x2A, 3, 2}},
        {"16-bit reference", "060804BEEF0201", true, TVConcatInfo{0xBEEF, 2, 1}},
        {"concat element followed by a port element",
         "0B0003110403050400E20000", true, TVConcatInfo{0x11, 4, 3}},
        {"port element first, concat last", "0B050400E200000003110403", true, TVConcatInfo{0x11, 4, 3}},
        {"without length octet (status report)", "00032A0302", false, TVConcatInfo{0x2A, 3, 2}},
        {"only a port element", "06050400E20000", true, std::nullopt},
        {"sequence above total is ignored", "0500032A0304", true, std::nullopt},
        {"sequence zero is ignored", "0500032A0300", true, std::nullopt},
        {"total zero is ignored", "0500032A0001", true, std::nullopt},
        {"element runs past the header", "0500042A0302", true, std::nullopt},
        {"header length past the data", "0700032A0302", true, std::nullopt},
        {"odd hex length", "0500032A030", true, std::nullopt},
        {"not hex", "05000X2A0302", true, std::nullopt},
        {"empty", "", true, std::nullopt},
        {"repeated element: last valid counts", "0A0003010201000302020200", true, TVConcatInfo{2, 2, 2}},
    };
    for (const HeaderCase &c : cases) {
        SCOPED_TRACE(c.name);
        const auto got = ParseConcatHeader(c.hex, c.hasLengthOctet);
        // Presence is asserted first, so the fields are read only when both sides hold a value.
        ASSERT_EQ(got.has_value(), c.expected.has_value());
        if (got) {
            EXPECT_EQ(got->reference, c.expected->reference);
            EXPECT_EQ(got->total, c.expected->total);
            EXPECT_EQ(got->sequence, c.expected->sequence);
        }
    }
}

TEST(BuildConcatHeader, WritesTheEightBitReferenceElement)
{
    // Only the 6-octet form with an 8-bit reference is written. Reference or total above 255,
    // sequence 0, or sequence above total gives an empty result.
    EXPECT_EQ(BuildConcatHeader(0x2A, 3, 2), "0500032A0302");
    EXPECT_EQ(BuildConcatHeader(1, 255, 255), "05000301FFFF");
    EXPECT_TRUE(BuildConcatHeader(1, 256, 1).isEmpty());
    EXPECT_TRUE(BuildConcatHeader(256, 2, 1).isEmpty());
    EXPECT_TRUE(BuildConcatHeader(1, 2, 3).isEmpty());
    EXPECT_TRUE(BuildConcatHeader(1, 2, 0).isEmpty());
    // A built header must read back with the same three values when the length octet is included.
    const auto back = ParseConcatHeader(BuildConcatHeader(0xF0, 9, 4), true);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->reference, 0xF0);
    EXPECT_EQ(back->total, 9);
    EXPECT_EQ(back->sequence, 4);
}

} // namespace
