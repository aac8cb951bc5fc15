/*
 * Checks how an outbox recipient splits its message into SMS parts and builds each part as an
 * SMS-SUBMIT PDU. BuildAll builds every part, reads it back with the deliver reader and decodes
 * its text. The table test then compares part sizes, coding octet, concatenation header and
 * reference against the sent text. Further tests cover the middle part of three, inputs that
 * cannot be built, send options, defaults with the retry budget, and the reasons CheckSendable
 * gives.
 */
#include "core/pdu/concat_header.h"
#include "core/messages/contact.h"
#include "core/messages/gsms_outbox_recipient.h"
#include "core/pdu/sms_deliver.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Everything one part yields: its hex PDU, the TP length that GetPartPDU reports, the parsed
// result and the decoded text.
struct BuiltPart {
    QByteArray pdu;
    int tpLength = 0;
    TSMSDeliverPdu read; // the PDU read back as a stored SMS-SUBMIT
    QString text;
};

// Builds parts 0 to GetPartCount() - 1 in order; failures are reported with EXPECT, not ASSERT, so
// every part is still tried and each failure shows.
std::vector<BuiltPart> BuildAll(const TGSMSOutboxRecipient &r)
{
    std::vector<BuiltPart> parts;
    for (int i = 0; i < r.GetPartCount(); ++i) {
        BuiltPart p;
        EXPECT_TRUE(r.GetPartPDU(i, p.pdu, p.tpLength)) << "part " << i;
        p.read = ReadSmsDeliver(p.pdu);
        EXPECT_TRUE(p.read.Ok()) << p.read.errorText.toStdString();
        bool ok = false;
        p.text = DecodeUserDataText(p.read, &ok);
        EXPECT_TRUE(ok);
        parts.push_back(p);
    }
    return parts;
}

// Every recipient goes to the same international number, so only the text, the coding and the
// long-SMS switch vary.
std::unique_ptr<TGSMSOutboxRecipient> Recipient(const QString &text, int coding, bool longSMS = true)
{
    auto r = std::make_unique<TGSMSOutboxRecipient>();
    r->SetMobileNumber("+4917012345");
    r->SetMessage(text);
    r->SetCharEncoding(coding);
    r->SetLongSMS(longSMS);
    return r;
}

// partLengths holds the decoded characters of each part, so its size is the expected part count.
struct PartCase {
    const char *name;
    QString text;
    int charEncoding;
    bool longSMS;
    std::vector<int> partLengths;
    int dcs; // TP-DCS octet of every part
};

// A row is shown by its name.
void PrintTo(const PartCase &row, std::ostream *os) { *os << row.name; }

// The fixture only carries the PartCase parameter; every row builds its own recipient.
class RecipientPartsTest : public ::testing::TestWithParam<PartCase> {};

// Every part is built, read back as a PDU and decoded: the pieces must join
// to the text that was sent (or to its first SMS when long SMS is off).
TEST_P(RecipientPartsTest, PartsRoundTripThroughThePdu)
{
    const PartCase &c = GetParam();
    const auto r = Recipient(c.text, c.charEncoding, c.longSMS);
    ASSERT_EQ(r->GetPartCount(), static_cast<int>(c.partLengths.size()));
    const std::vector<BuiltPart> parts = BuildAll(*r);
    QString joined;
    for (size_t i = 0; i < parts.size(); ++i) {
        SCOPED_TRACE(i);
        const BuiltPart &p = parts[i];
        EXPECT_EQ(p.text.size(), c.partLengths[i]);
        EXPECT_EQ(p.read.dataCodingOctet, c.dcs);
        // The TP-MR octet carries the same reference as the concatenation header, printed as two
        // upper-case hex digits, e.g. 10 gives "0A".
        EXPECT_EQ(p.read.secondOctetHex, QByteArray::number(r->GetConcatRef(), 16).rightJustified(2, '0').toUpper());
        // The PDU is hex with two digits per octet, led by a one-octet SMSC field, so a TP length
        // of 153 means 2 × 153 + 2 = 308 digits.
        EXPECT_EQ(p.tpLength * 2 + 2, p.pdu.size()) << "TPDU length after the 00 SMSC octet";
        if (parts.size() > 1) {
            // Only multi-part messages carry a concatenation header; its sequence counts from 1
            // while i counts from 0.
            const auto concat = ParseConcatHeader(p.read.header.toHex(), true);
            ASSERT_TRUE(concat);
            EXPECT_EQ(concat->reference, r->GetConcatRef());
            EXPECT_EQ(concat->total, static_cast<int>(parts.size()));
            EXPECT_EQ(concat->sequence, static_cast<int>(i) + 1);
        } else {
            EXPECT_TRUE(p.read.header.isEmpty());
        }
        joined += p.text;
    }
    // With long SMS off only the first SMS is built, so the joined text must be a prefix of the
    // input.
    if (c.longSMS)
        EXPECT_EQ(joined, c.text);
    else
        EXPECT_EQ(joined, c.text.left(joined.size()));
}

// A code point outside the Basic Multilingual Plane, two UTF-16 units in a QString.
const QString kEmoji = QStringLiteral("\U0001F680");

// Codings 0 GSM, 1 eight-bit, 2 UCS2, 3 automatic. A lone SMS holds 160 septets, 140 octets or 70
// UCS2 units; a concatenation header costs 7 septets or 6 octets, leaving 153, 134 or 67. Escaped
// characters take two septets: 90 characters need 180 septets, so 76 (152 septets) fit, since an
// escape pair is never split. A surrogate pair is never split either: 66 + 2 units exceed 67, so
// the emoji moves to part two. The character 0x00EF has no GSM septet, so automatic coding picks
// UCS2.
INSTANTIATE_TEST_SUITE_P(
    Table, RecipientPartsTest,
    ::testing::Values(
        PartCase{"Gsm160", QString("a").repeated(160), 0, true, {160}, 0x00},
        PartCase{"Gsm161", QString("b").repeated(161), 0, true, {153, 8}, 0x00},
        PartCase{"Gsm161LongOff", QString("c").repeated(161), 0, false, {160}, 0x00},
        PartCase{"AutomaticGsm", QString("Hello @ 0123 ").repeated(20), 3, true, {153, 107}, 0x00},
        PartCase{"Ucs70", QString(QChar(0x0416)).repeated(70), 2, true, {70}, 0x08},
        PartCase{"Ucs71", QString(QChar(0x0416)).repeated(71), 2, true, {67, 4}, 0x08},
        PartCase{"AutomaticLatin1GoesUcs2", QString("x").repeated(99) + QChar(0x00EF), 3, true, {67, 33}, 0x08},
        PartCase{"EightBit141", QString("e").repeated(140) + QChar(0x00FC), 1, true, {134, 7}, 0x04},
        PartCase{"ExplicitGsmWithEscapes", QStringLiteral("\u20AC[]").repeated(30), 0, true, {76, 14}, 0x00},
        PartCase{"SurrogatesStayWhole", QString("y").repeated(66) + kEmoji + "zzz", 2, true, {66, 5}, 0x08},
        PartCase{"AutomaticEmoji", kEmoji.repeated(40), 3, true, {66, 14}, 0x08}),
    [](const ::testing::TestParamInfo<PartCase> &info) { return std::string(info.param.name); });

TEST(TGSMSOutboxRecipient, PartTwoOfThreeCarriesTheHeaderAndReference)
{
    // 153 × 2 + 10 septets make three parts; index 1 is the second of them.
    const auto r = Recipient(QString("p").repeated(153 * 2 + 10), 0);
    ASSERT_EQ(r->GetPartCount(), 3);
    QByteArray pdu;
    int length = 0;
    ASSERT_TRUE(r->GetPartPDU(1, pdu, length));
    const QByteArray ref = QByteArray::number(r->GetConcatRef(), 16).rightJustified(2, '0').toUpper();
    const TSMSDeliverPdu read = ReadSmsDeliver(pdu);
    // After the reference the header holds the total 03 and the sequence 02.
    EXPECT_EQ(read.header.toHex().toUpper(), "050003" + ref + "0302");
    EXPECT_EQ(read.secondOctetHex, ref);
    // The 6 header octets are 48 bits, padded to 7 septets, and 7 + 153 = 160.
    EXPECT_EQ(read.userDataLength, 160) << "7 header septets + 153 text septets";
    EXPECT_EQ(length, 153);

    // Building the same part again must give identical bytes, so the reference stays fixed for a
    // recipient and is not drawn per call.
    QByteArray again;
    int againLength = 0;
    ASSERT_TRUE(r->GetPartPDU(1, again, againLength));
    EXPECT_EQ(again, pdu);
    EXPECT_EQ(againLength, length);
}

TEST(TGSMSOutboxRecipient, RefusesWhatCannotBeBuilt)
{
    // The out values start stale to show that a failed build clears them.
    QByteArray pdu = "stale";
    int length = 99;

    // Coding 5 is unknown: the count stays at 1 part, but building it fails.
    const auto unknown = Recipient(QString("a").repeated(500), 5);
    EXPECT_EQ(unknown->GetPartCount(), 1);
    EXPECT_FALSE(unknown->GetPartPDU(0, pdu, length));
    EXPECT_TRUE(pdu.isEmpty());
    EXPECT_EQ(length, 0);

    const auto fine = Recipient("hi", 0);
    // Indexes outside 0 to GetPartCount() - 1 fail.
    EXPECT_FALSE(fine->GetPartPDU(1, pdu, length));
    EXPECT_FALSE(fine->GetPartPDU(-1, pdu, length));

    const auto badNumber = Recipient("hi", 0);
    badNumber->SetMobileNumber("call me");
    EXPECT_FALSE(badNumber->GetPartPDU(0, pdu, length));

    // 256 parts cannot be numbered in a one-octet header.
    const auto huge = Recipient(QString("h").repeated(153 * 256), 0);
    EXPECT_EQ(huge->GetPartCount(), 256);
    EXPECT_FALSE(huge->GetPartPDU(0, pdu, length));
    // 255 parts is the most a one-octet count can hold; the last index is 254.
    const auto largest = Recipient(QString("h").repeated(153 * 255), 0);
    EXPECT_TRUE(largest->GetPartPDU(254, pdu, length));
}

TEST(TGSMSOutboxRecipient, OptionsReachThePdu)
{
    const auto r = Recipient("Hi", 0);
    r->SetStatusRequest(true);
    r->SetRequestReply(true);
    r->SetFlashSMS(true);
    r->SetValidityPeriod(200);
    r->SetSMSC("+491712");
    QByteArray pdu;
    int length = 0;
    ASSERT_TRUE(r->GetPartPDU(0, pdu, length));
    // An SMSC is set but UseCustomSMSC is off, so the PDU starts with a zero-length SMSC field.
    EXPECT_TRUE(pdu.startsWith("00")) << "custom SMSC is off: the modem's own";
    TSMSDeliverPdu read = ReadSmsDeliver(pdu);
    EXPECT_TRUE(read.statusReport);
    EXPECT_TRUE(read.replyPath);
    // Flash with 7-bit text gives 0x10, general data coding with message class 0.
    EXPECT_EQ(read.dataCodingOctet, 0x10);
    EXPECT_EQ(read.address, "+4917012345");

    r->SetUseCustomSMSC(true);
    ASSERT_TRUE(r->GetPartPDU(0, pdu, length));
    read = ReadSmsDeliver(pdu);
    EXPECT_EQ(read.smsc, "+491712");
}

TEST(TGSMSOutboxRecipient, DefaultsAndTryBudget)
{
    TGSMSOutboxRecipient r;
    // The concatenation reference is drawn between 1 and 252.
    EXPECT_GE(r.GetConcatRef(), 1);
    EXPECT_LE(r.GetConcatRef(), 252);
    EXPECT_FALSE(r.IsSent());
    EXPECT_FALSE(r.IsRefused());
    EXPECT_EQ(r.GetCopy(), 1);
    EXPECT_EQ(r.GetAttemptCount(), 0);
    EXPECT_EQ(r.GetPartsAccepted(), 0);
    EXPECT_EQ(r.GetCopiesSent(), 0);
    EXPECT_FALSE(r.GetUseVariable());
    // Recipient defaults differ from a master's: max retry is 5 and variables are off.
    EXPECT_EQ(r.GetMaxRetry(), 5);
    EXPECT_TRUE(r.GetModifiedDate().isValid());
    ASSERT_NE(r.GetContact(), nullptr);

    r.SetDeviceCode("GSM7");
    EXPECT_EQ(r.GetDeviceCode(), "GSM7");

    // MAXRETRY tries per send, never more than the message has left of
    // MAXRETRY x COPY, and always one.
    const struct {
        const char *name;
        int maxRetry, copy, triesBefore, budget;
    } cases[] = {
        {"fresh", 3, 1, 0, 3},
        {"two tries used by interrupted sends", 3, 1, 2, 1},
        {"second copy after one try", 3, 2, 1, 3},
        {"second copy after four tries", 3, 2, 4, 2},
        {"nothing left (a resend reset nothing)", 3, 1, 5, 1},
    };
    // Budget = min(maxRetry, maxRetry × copy − triesBefore), at least 1: e.g. max retry 3, 2
    // copies and 4 tries used give min(3, 6 − 4) = 2; 5 tries on one copy give −2, which is raised
    // to 1.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        r.SetMaxRetry(c.maxRetry);
        r.SetCopy(c.copy);
        r.SetTriesBefore(c.triesBefore);
        EXPECT_EQ(r.GetTryBudget(), c.budget);
    }
}

// An empty reason means the recipient can be sent; otherwise the reason holds a phrase naming the
// problem. The 400-character text shows that length alone is no reason to refuse.
TEST(TGSMSOutboxRecipient, CheckSendableNamesWhatCanNeverBeSent)
{
    const struct {
        const char *name;
        QString number;
        int coding;
        const char *reasonPart;  // empty: sendable
    } cases[] = {
        {"international number", QStringLiteral("+4917012345678"), 0, ""},
        {"twenty digits", QStringLiteral("12345678901234567890"), 0, ""},
        {"25 digits, longer than the address field", QString(25, QLatin1Char('4')), 0, "is not a phone number"},
        {"a word", QStringLiteral("not-a-number"), 0, "is not a phone number"},
        {"no number (a contact without one)", QString(), 0, "no phone number"},
        {"unknown coding", QStringLiteral("+4917012345678"), 7, "coding 7"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TGSMSOutboxRecipient r;
        r.SetMobileNumber(c.number);
        r.SetCharEncoding(c.coding);
        r.SetMessage(QString(400, QLatin1Char('x')));
        const QString reason = r.CheckSendable();
        // An empty reasonPart marks a row that must be sendable: up to 20 digits pass, 25 exceed
        // the address field.
        if (*c.reasonPart == 0)
            EXPECT_TRUE(reason.isEmpty()) << reason.toStdString();
        else
            EXPECT_TRUE(reason.contains(QLatin1String(c.reasonPart))) << reason.toStdString();
    }
}

} // namespace
