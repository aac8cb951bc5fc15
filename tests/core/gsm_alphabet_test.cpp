/*
 * Tests for the GSM 7-bit default alphabet, its packing into octets, UCS2 hex and the data coding
 * scheme octet. Encode7Bit maps text to septets, using escape plus a septet for extension
 * characters. PackSeptets and UnpackSeptets move septets to and from octets after fill bits, and
 * the GSM* functions wrap packing in hex strings. DecodeSeptets turns septets back into text and
 * can apply one of three rules for runs of zero septets. GSMCodingScheme picks the narrowest
 * coding a text fits, and the data coding scheme functions read and write the octet that names it.
 */
#include "core/pdu/data_coding_scheme.h"
#include "core/pdu/gsm_alphabet.h"
#include "qt_printers.h"

#include <gtest/gtest.h>

namespace {

// Builds a byte array with one septet per byte from integer literals, for expected encoder and
// decoder values.
QByteArray septets(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(static_cast<char>(v));
    return out;
}

// Turns a UTF-16 literal into a QString, so cases can hold characters outside Latin-1 and
// surrogate pairs.
QString u16(const char16_t *text)
{
    return QString::fromUtf16(text);
}

TEST(GsmAlphabet, TableHoldsTheDefaultAlphabet)
{
    const QString &alphabet = GsmAlphabet::DefaultAlphabet();
    // The basic table has exactly one entry per septet value 0 to 127.
    ASSERT_EQ(alphabet.size(), 128);
    const struct {
        int septet;
        char16_t character;
    } landmarks[] = {{0x00, u'@'}, {0x02, u'$'}, {0x09, u'\u00C7'}, {0x11, u'_'}, {0x1B, u'\u001B'},
                     {0x24, u'\u00A4'}, {0x40, u'\u00A1'}, {0x60, u'\u00BF'}, {0x7F, u'\u00E0'}, {0x10, u'\u0394'}};
    for (const auto &l : landmarks) {
        SCOPED_TRACE(l.septet);
        EXPECT_EQ(alphabet[l.septet].unicode(), l.character);
    }
    // Every character but the escape occurs once, so encoding is unambiguous.
    for (int i = 0; i < 128; ++i) {
        // The escape position holds U+001B, but that code is never encoded as bare septet 27, so
        // it is left out of the inverse check.
        if (i == GsmAlphabet::EscapeSeptet)
            continue;
        EXPECT_EQ(GsmAlphabet::DefaultSeptetOf(alphabet[i]), i);
    }
}

struct EncodeCase {
    const char *name;
    const char16_t *text;
    QByteArray septets;
};

TEST(GsmAlphabet, Encode7BitCharacterByCharacter)
{
    // Characters found in neither table become escape plus septet 0x3F, two septets, so the
    // unknown character reads back as ? and costs two septets.
    const EncodeCase cases[] = {
        {"commercial at is septet 0", u"@", septets({0x00})},
        {"dollar and underscore", u"$_", septets({0x02, 0x11})},
        {"grave accent is in neither table", u"`", septets({0x1B, 0x3F})},
        {"euro is escape + 65", u"\u20AC", septets({0x1B, 0x65})},
        {"all extension characters", u"\f^{}\\[~]|",
         septets({0x1B, 0x0A, 0x1B, 0x14, 0x1B, 0x28, 0x1B, 0x29, 0x1B, 0x2F, 0x1B, 0x3C, 0x1B, 0x3D, 0x1B, 0x3E, 0x1B, 0x40})},
        // A bare escape septet would take the next character with it.
        {"U+001B becomes an escaped ?, never a bare escape", u"\u001BA", septets({0x1B, 0x3F, 0x41})},
        {"each half of a surrogate pair is an escaped ?", u"\U0001F600", septets({0x1B, 0x3F, 0x1B, 0x3F})},
        {"Greek capital from the table", u"\u03A9", septets({0x15})},
    };
    for (const EncodeCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Length7Bit must equal the septet count, escapes included; e.g. the euro sign counts 2.
        EXPECT_EQ(Encode7Bit(u16(c.text)), c.septets);
        EXPECT_EQ(Length7Bit(u16(c.text)), c.septets.size());
    }
}

TEST(GsmAlphabet, EscapeCodeInTextDecodesAsQuestionMarkAndKeepsTheNextCharacter)
{
    const QString text = u16(u"a\u001Bb");
    // The escape code is written as an escaped ?, so the b after it decodes as b and is not taken
    // as the escape's partner.
    EXPECT_EQ(GSMDecode7Bit(GSMEncode7Bit(text), Length7Bit(text)), QStringLiteral("a?b"));
}

// Expected hex strings of packed septets with no fill; an empty text packs to an empty string.
TEST(GsmAlphabet, PackingGoldenPairs)
{
    const struct {
        const char *text;
        QByteArray hex;
    } pairs[] = {
        {"hellohello", "E8329BFD4697D9EC37"},
        {"Hi", "C834"},
        {"1234567", "31D98C56B3DD00"},
        {"12345678", "31D98C56B3DD70"},
        {"", ""},
    };
    for (const auto &p : pairs) {
        SCOPED_TRACE(p.text);
        EXPECT_EQ(GSMEncode7Bit(QString::fromLatin1(p.text)), p.hex);
    }
}

TEST(GsmAlphabet, PackAndUnpackRoundTripEveryLengthAndFill)
{
    QByteArray all;
    for (int i = 0; i < 128; ++i)
        all.append(static_cast<char>(i));
    for (int fill = 0; fill <= 6; ++fill) {
        for (int n = 0; n <= 40; ++n) {
            SCOPED_TRACE(testing::Message() << "fill " << fill << ", " << n << " septets");
            const QByteArray in = all.mid(37, n);
            const QByteArray packed = PackSeptets(in, fill);
            // Fill bits come before the septets, so e.g. fill 0 with 7 septets takes (0+49+7)/8 =
            // 7 octets, 8 septets still take (0+56+7)/8 = 7, and fill 6 with 1 septet takes
            // (6+7+7)/8 = 2.
            EXPECT_EQ(packed.size(), (fill + 7 * n + 7) / 8);
            EXPECT_EQ(UnpackSeptets(packed, n, fill), in);
        }
    }
}

TEST(GsmAlphabet, Unpack7BitWithoutCount)
{
    const struct {
        const char *name;
        QByteArray hex;
        QByteArray septets;
    } cases[] = {
        {"hellohello gives ten septets", "E8329BFD4697D9EC37", Encode7Bit(QStringLiteral("hellohello"))},
        {"seven octets ending in 00 give seven septets, not eight", "31D98C56B3DD00", Encode7Bit(QStringLiteral("1234567"))},
        {"eight septets from seven octets", "31D98C56B3DD70", Encode7Bit(QStringLiteral("12345678"))},
        {"lower-case digit stops at that octet", "C8e4", septets({0x48})},
        {"lone last digit is an octet of its own", "C83", septets({0x48, 0x07})},
        {"empty", "", QByteArray()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A trailing 00 after seven octets is taken as fill, and reading stops at a lower-case hex
        // digit; an odd last digit is a whole octet, giving one more septet.
        EXPECT_EQ(Unpack7Bit(c.hex), c.septets);
    }
}

TEST(GsmAlphabet, DecodeSeptetsAndTheEscapeTable)
{
    const struct {
        const char *name;
        QByteArray septets;
        QString text;
    } cases[] = {
        {"escape escape reads as a blank", septets({0x41, 0x1B, 0x1B, 0x42}), u16(u"A B")},
        {"escape + unknown reads as ?", septets({0x1B, 0x41}), u16(u"?")},
        {"lone escape at the end is dropped", septets({0x41, 0x1B}), u16(u"A")},
        {"euro", septets({0x1B, 0x65}), u16(u"\u20AC")},
        {"every zero is an @ when the count is known", septets({0x41, 0x00, 0x00}), u16(u"A@@")},
        {"septet above 127 gives U+0000", septets({0x41, 0x80}), QStringLiteral("A") + QChar(u'\0')},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DecodeSeptets(c.septets), c.text);
    }
}

// The three readings of zero-septet runs side by side: "@" each (count
// known), one U+0000 for a run of two or more at the end or before an escaped
// form feed, or the text ends at a run of three or more there.
TEST(GsmAlphabet, ZeroRunsUnderEachPaddingRule)
{
    // A single U+0000, used in the expected texts where a run of zeros is read as one NUL.
    const QString nul(QChar(u'\0'));
    const struct {
        const char *name;
        QByteArray septets;
        QString none;
        QString runOfTwo;
        QString runOfThree;
    } cases[] = {
        {"one zero at the end", septets({0x41, 0x00}), u16(u"A@"), u16(u"A@"), u16(u"A@")},
        {"two zeros at the end", septets({0x41, 0x00, 0x00}), u16(u"A@@"), u16(u"A") + nul, u16(u"A@@")},
        {"three zeros at the end", septets({0x41, 0x00, 0x00, 0x00}), u16(u"A@@@"), u16(u"A") + nul, u16(u"A")},
        {"three zeros before text", septets({0x41, 0x00, 0x00, 0x00, 0x42}), u16(u"A@@@B"), u16(u"A@@@B"),
         u16(u"A@@@B")},
        {"three zeros before an escaped form feed", septets({0x41, 0x00, 0x00, 0x00, 0x1B, 0x0A, 0x42}),
         u16(u"A@@@\fB"), u16(u"A") + nul + u16(u"\fB"), u16(u"A")},
        {"escape takes a zero as its partner", septets({0x1B, 0x00, 0x00}), u16(u"?@"), u16(u"?@"), u16(u"?@")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // None reads every zero as @; RunOfTwoIsOneNul turns a run of two or more at the end or
        // before an escaped form feed into one NUL; RunOfThreeEndsText ends the text at a run of
        // three or more there.
        EXPECT_EQ(DecodeSeptets(c.septets, TZeroRunPadding::None), c.none);
        EXPECT_EQ(DecodeSeptets(c.septets, TZeroRunPadding::RunOfTwoIsOneNul), c.runOfTwo);
        EXPECT_EQ(DecodeSeptets(c.septets, TZeroRunPadding::RunOfThreeEndsText), c.runOfThree);
    }
}

TEST(GsmAlphabet, DecodeWithoutCountGuessesPaddingButTheBoundedFormDoesNot)
{
    // "A@@" packed: the unbounded reader cannot tell a trailing "@@" from
    // padding; with the septet count from TP-UDL it can.
    const QByteArray hex = GSMEncode7Bit(QStringLiteral("A@@"));
    // Without a count, the two trailing zero septets of "A@@" read as padding and become one
    // U+0000; with the count 3 they are two @.
    EXPECT_EQ(GSMDecode7Bit(hex), QString(QLatin1Char('A')) + QChar(u'\0'));
    EXPECT_EQ(GSMDecode7Bit(hex, 3), QStringLiteral("A@@"));

    const QByteArray eight = GSMEncode7Bit(QStringLiteral("1234567@"));
    // Eight septets fill seven octets exactly, so a final @ is packed as seven zero bits that the
    // count-free reader takes as fill.
    EXPECT_EQ(GSMDecode7Bit(eight), QStringLiteral("1234567")); // the 8th septet looks like fill
    EXPECT_EQ(GSMDecode7Bit(eight, 8), QStringLiteral("1234567@"));

    EXPECT_EQ(GSMDecode7Bit(GSMEncode7Bit(QStringLiteral("A@"))), QStringLiteral("A@"));
    EXPECT_EQ(GSMDecode7Bit(GSMEncode7Bit(QStringLiteral("A@B"))), QStringLiteral("A@B"));
    EXPECT_EQ(GSMDecode7Bit(GSMEncode7Bit(QStringLiteral("A@@B"))), QStringLiteral("A@@B"));
    const QString beforeFormFeed = QStringLiteral("A@@\f");
    // A zero run before an escaped form feed is read as padding too, unless the septet count from
    // Length7Bit is passed.
    EXPECT_EQ(GSMDecode7Bit(GSMEncode7Bit(beforeFormFeed)), QStringLiteral("A") + QChar(u'\0') + QChar(u'\f'));
    EXPECT_EQ(GSMDecode7Bit(GSMEncode7Bit(beforeFormFeed), Length7Bit(beforeFormFeed)), beforeFormFeed);
}

TEST(GsmAlphabet, Ucs2)
{
    // Each UTF-16 unit becomes four upper-case hex digits, high byte first; a character outside
    // the BMP is written as its two surrogate units.
    EXPECT_EQ(GSMEncodeUcs2(QStringLiteral("A")), QByteArray("0041"));
    EXPECT_EQ(GSMEncodeUcs2(u16(u"\u20AC")), QByteArray("20AC"));
    EXPECT_EQ(GSMEncodeUcs2(u16(u"\U0001F600")), QByteArray("D83DDE00"));
    EXPECT_EQ(DecodeUcs2(QByteArray::fromHex("D83DDE000041")), u16(u"\U0001F600A"));
    // A trailing single byte that does not form a whole unit is dropped, so "004100" reads as "A".
    EXPECT_EQ(DecodeUcs2(QByteArray::fromHex("004100")), QStringLiteral("A"));
}

TEST(GsmAlphabet, CodingChoice)
{
    const struct {
        const char *name;
        const char16_t *text;
        TGSMCodingScheme coding;
    } cases[] = {
        {"empty", u"", gcsDefault7Bit},
        {"plain", u"Hello 123", gcsDefault7Bit},
        {"euro alone counts as 7-bit", u"\u20AC", gcsDefault7Bit},
        {"extension characters count as 7-bit", u"[x]", gcsDefault7Bit},
        {"i with diaeresis is 8-bit", u"na\u00EFve", gcs8BitOctets},
        {"Cyrillic is UCS2", u"\u0416", gcs16bitUcs2},
        {"escape code cannot be carried in 7-bit", u"a\u001B", gcs8BitOctets},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A text stays 7-bit when every character is in the basic or extension table; other
        // characters that fit in one octet need 8-bit, the rest UCS2, and U+001B forces 8-bit.
        EXPECT_EQ(GSMCodingScheme(u16(c.text)), c.coding);
    }
}

TEST(DataCodingScheme, ReadByCodingGroup)
{
    const struct {
        int dcs;
        TGSMCodingScheme coding;
        int messageClass;
    } cases[] = {
        {0x00, gcsDefault7Bit, -1}, {0x04, gcs8BitOctets, -1}, {0x08, gcs16bitUcs2, -1},
        {0x0C, gcsUnknown, -1},     {0x10, gcsDefault7Bit, 0}, {0x14, gcs8BitOctets, 0},
        {0x18, gcs16bitUcs2, 0},    {0x11, gcsDefault7Bit, 1}, {0x20, gcsUnknown, -1}, // compressed
        {0x48, gcs16bitUcs2, -1},   // automatic deletion group
        {0x80, gcsUnknown, -1},     {0xB4, gcsUnknown, -1}, // reserved groups
        {0xC8, gcsDefault7Bit, -1}, {0xD8, gcsDefault7Bit, -1}, // message waiting, 7-bit whatever bits 3..2 say
        {0xE0, gcs16bitUcs2, -1},   {0xEF, gcs16bitUcs2, -1}, // message waiting, UCS2
        {0xF0, gcsDefault7Bit, 0},  {0xF4, gcs8BitOctets, 0}, {0xF6, gcs8BitOctets, 2},
        {0xF8, gcsDefault7Bit, 0}, // bit 3 reserved: not UCS2
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "DCS " << std::hex << c.dcs);
        // The scheme is read by coding group; for example 0x11 has bit 4 set, so it carries class
        // 1 and 7-bit text.
        const TDataCodingScheme dcs = DecodeDataCodingScheme(static_cast<unsigned char>(c.dcs));
        EXPECT_EQ(dcs.coding, c.coding);
        EXPECT_EQ(dcs.messageClass, c.messageClass);
    }
}

TEST(DataCodingScheme, WrittenOctets)
{
    EXPECT_EQ(EncodeDataCodingScheme(gcsDefault7Bit, false), 0x00);
    EXPECT_EQ(EncodeDataCodingScheme(gcs8BitOctets, false), 0x04);
    EXPECT_EQ(EncodeDataCodingScheme(gcs16bitUcs2, false), 0x08);
    // With true, 0x10 is added; the octets read back as class 0 in the same coding, as the
    // decoding test shows for 0x10, 0x14 and 0x18.
    EXPECT_EQ(EncodeDataCodingScheme(gcsDefault7Bit, true), 0x10);
    EXPECT_EQ(EncodeDataCodingScheme(gcs8BitOctets, true), 0x14);
    EXPECT_EQ(EncodeDataCodingScheme(gcs16bitUcs2, true), 0x18);
    // Codings with no octet, including values outside the enum, return -1 rather than a byte.
    EXPECT_EQ(EncodeDataCodingScheme(gcsUnknown, false), -1);
    EXPECT_EQ(EncodeDataCodingScheme(static_cast<TGSMCodingScheme>(5), false), -1);
}

} // namespace
