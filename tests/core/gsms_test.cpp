/*
 * Tests the character-coding rules of TGSMS and the base settings of TGSMSOutbox. DetectCoding
 * sorts a text into 7-bit, 8-bit or UCS2, and ResolveCoding turns the automatic choice into a
 * concrete coding. GetSingleLimit and GetPartLimit give each coding's length limits. The 7-bit
 * character list is checked against the encoder's default alphabet over every UTF-16 code unit.
 * The outbox tests use a minimal subclass to reach the defaults, the validity-period clamp and
 * SetDefaults.
 */
#include "core/pdu/gsm_alphabet.h"
#include "core/messages/gsms_outbox.h"

#include <gtest/gtest.h>

namespace {

// The mobile-number and PDU operations are left to each concrete message.
class PlainOutbox : public TGSMSOutbox {
public:
    // Stubs for the number and PDU overrides, so the outbox can be built; the tests below read
    // none of them.
    void SetMobileNumber(const QString &) override {}
    QString GetMobileNumber() const override { return {}; }
    void SetPDU(const QByteArray &) override {}
    QByteArray GetPDU() const override { return {}; }
};

// One coding row: detected is what DetectCoding returns, and automatic is what ResolveCoding makes
// of sceAutomatic for the same text.
struct CodingCase {
    const char *name;
    QString text;
    int detected;
    int automatic;
};

TEST(TGSMS, DetectCodingAndAutomaticChoice)
{
    const CodingCase cases[] = {
        {"empty text is 7-bit", "", sceGSM7Bit, sceGSM7Bit},
        {"letters, digits, CR LF", "Hello 123\r\n@_$", sceGSM7Bit, sceGSM7Bit},
        {"Greek capital omega is in the alphabet", QString(QChar(0x03A9)), sceGSM7Bit, sceGSM7Bit},
        {"bracket is an extension character", "a[b", sce8Bit, sceUCS2},
        {"i with diaeresis is Latin-1 only", QStringLiteral("na\u00EFve"), sce8Bit, sceUCS2},
        {"euro sign is above U+00FF", QStringLiteral("5\u20AC"), sceUCS2, sceUCS2},
        {"only the last character is wide", QStringLiteral("abc\u0416"), sceUCS2, sceUCS2},
        {"grave accent is in neither table", "`", sce8Bit, sceUCS2},
    };
    // Automatic coding never lands on 8-bit: a text that is not plain 7-bit goes to UCS2. For
    // example, "a[b" is detected as sce8Bit but resolves to sceUCS2. An explicit sce8Bit is kept
    // even for the euro text, which has no 8-bit form.
    for (const CodingCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TGSMS::DetectCoding(c.text), c.detected);
        EXPECT_EQ(TGSMS::ResolveCoding(sceAutomatic, c.text), c.automatic);
        EXPECT_EQ(TGSMS::ResolveCoding(sce8Bit, c.text), sce8Bit);
    }
}

TEST(TGSMS, CharacterListAndLimits)
{
    // Index into the 7-bit character list: 0, 1 and 2 hold line feed, carriage return and space,
    // 126 holds the Greek omega from the row above, and 127 or a negative index gives 0.
    EXPECT_EQ(TGSMS::GetGSMChar(0), 10);
    EXPECT_EQ(TGSMS::GetGSMChar(1), 13);
    EXPECT_EQ(TGSMS::GetGSMChar(2), 32);
    EXPECT_EQ(TGSMS::GetGSMChar(60), 90);
    EXPECT_EQ(TGSMS::GetGSMChar(61), 95);
    EXPECT_EQ(TGSMS::GetGSMChar(88), 0x00A1);
    EXPECT_EQ(TGSMS::GetGSMChar(116), 0x00FC);
    EXPECT_EQ(TGSMS::GetGSMChar(126), 937);
    EXPECT_EQ(TGSMS::GetGSMChar(127), 0);
    EXPECT_EQ(TGSMS::GetGSMChar(-1), 0);

    // For codings 0, 1 and 2, a part of a long message holds 7, 6 and 3 characters less than a
    // single one: 160 to 153, 140 to 134, 70 to 67. Each drop matches six header octets in that
    // coding. Coding 3 and -1 fall back to 70 for a single message and 0 per part.
    const struct {
        int coding, single, part;
    } limits[] = {{0, 160, 153}, {1, 140, 134}, {2, 70, 67}, {3, 70, 0}, {-1, 70, 0}};
    for (const auto &l : limits) {
        SCOPED_TRACE(l.coding);
        EXPECT_EQ(TGSMS::GetSingleLimit(l.coding), l.single);
        EXPECT_EQ(TGSMS::GetPartLimit(l.coding), l.part);
    }
}

// A text the model calls 7-bit must be one the encoder writes without
// escapes, or automatic coding would pick 7-bit for a text whose parts the
// splitter and the PDU writer then count differently.
TEST(TGSMS, CharacterListIsTheEncodersDefaultAlphabet)
{
    // Every UTF-16 code unit is tried, so a list and an encoder table that drift apart by even one
    // character fail. ASSERT stops at the first mismatch rather than reporting thousands.
    for (int unit = 0; unit <= 0xFFFF; ++unit) {
        const QChar c(static_cast<char16_t>(unit));
        ASSERT_EQ(TGSMS::IsGSMChar(c), GsmAlphabet::DefaultSeptetOf(c) >= 0) << "U+" << std::hex << unit;
    }
}

TEST(TGSMS, EncodeHex8BitWritesLatin1Bytes)
{
    // Each character becomes two uppercase hex digits of its Latin-1 byte. A character above
    // U+00FF is written as 3F rather than dropped, and U+0000 gives "00" instead of ending the
    // output.
    EXPECT_EQ(TGSMS::EncodeHex8Bit(QStringLiteral("A\u00EF\u00FF")), "41EFFF");
    EXPECT_EQ(TGSMS::EncodeHex8Bit(QStringLiteral("\u20AC")), "3F");
    EXPECT_EQ(TGSMS::EncodeHex8Bit(QString(QChar(0))), "00");
}

TEST(TGSMSOutbox, DefaultsAndValidityClamp)
{
    PlainOutbox m;
    EXPECT_EQ(m.GetCharEncoding(), sceAutomatic);
    EXPECT_EQ(m.GetMaxRetry(), 5);
    EXPECT_TRUE(m.GetLongSMS());
    EXPECT_TRUE(m.GetStatusRequest());
    EXPECT_FALSE(m.GetFlashSMS());
    EXPECT_FALSE(m.GetRequestReply());
    EXPECT_FALSE(m.GetUseCustomSMSC());
    EXPECT_EQ(m.GetSMSC(), "0");
    EXPECT_EQ(m.GetValidityPeriod(), 169);
    EXPECT_EQ(m.GetKind(), gokNotTravelling);

    // Values below 1 are raised to 1 and values above 255 are lowered to 255; in-range values are
    // stored unchanged.
    const struct {
        int given, stored;
    } clamp[] = {{0, 1}, {-5, 1}, {1, 1}, {169, 169}, {255, 255}, {256, 255}, {300, 255}};
    for (const auto &c : clamp) {
        SCOPED_TRACE(c.given);
        m.SetValidityPeriod(c.given);
        EXPECT_EQ(m.GetValidityPeriod(), c.stored);
    }

    // SetDefaults restores the default retry count and empties the device code set before it.
    m.SetMaxRetry(9);
    m.SetDeviceCode("DEV");
    m.SetDefaults();
    EXPECT_EQ(m.GetMaxRetry(), 5);
    EXPECT_TRUE(m.GetDeviceCode().isEmpty());
}

} // namespace
