/*
 * Tests the SMS-SUBMIT writer through two entry points. BuildSmsSubmit takes a TSMSSubmitRequest
 * and returns a pdu, a tpLength and an errorText. TSMS is filled by setters and then asked with
 * GetPDU; it signals failure with an empty PDU and LastError/LastErrorText. Golden cases pin the
 * exact hex. Limit tests find the most user data one part can hold. Input tests break one field at
 * a time, and fill-bit tests check where 7-bit text starts after headers of several lengths.
 */
#include "core/pdu/sms.h"
#include "core/pdu/sms_submit.h"
#include "qt_printers.h"

#include <gtest/gtest.h>

namespace {

struct SubmitCase {
    const char *description;
    TSMSSubmitRequest request;
    const char *pdu;
    // tpLength is the PDU's octet count after the SMSC field. The first case has 17 octets behind
    // a 1-octet "00", which gives 16; adding an SMSC leaves it at 16.
    int tpLength;
};

// The shared base request: 7-bit coding and relative validity 169, with no SMSC. Each golden case
// changes one or two fields.
TSMSSubmitRequest request7Bit(const QString &number, const QString &text)
{
    TSMSSubmitRequest r;
    r.number = number;
    r.text = text;
    r.coding = gcsDefault7Bit;
    r.validityPeriod = 169;
    return r;
}

// Golden pairs: what the message is, and the exact PDU it must give.
std::vector<SubmitCase> goldenCases()
{
    std::vector<SubmitCase> cases;
    cases.push_back({"7-bit Hi to +49 170 1234567, no SMSC, VP 169", request7Bit("+491701234567", "Hi"),
                     "0011000C919471103254760000A902C834", 16});
    {
        TSMSSubmitRequest r = request7Bit("+491701234567", "Hi");
        r.smsc = "+49171234567";
        cases.push_back({"same with SMSC +49 171 234567 (odd digit count)", r,
                         "07919471214365F711000C919471103254760000A902C834", 16});
    }
    {
        TSMSSubmitRequest r = request7Bit("0170123456", "Hi");
        cases.push_back({"national number gets type 81", r, "0011000A8110072143650000A902C834", 15});
    }
    {
        TSMSSubmitRequest r = request7Bit("12345", "Hi");
        cases.push_back({"odd digit count pads F in the last octet", r, "00110005812143F50000A902C834", 13});
    }
    {
        TSMSSubmitRequest r = request7Bit("+491701234567", "Hi");
        r.flash = true;
        cases.push_back({"flash 7-bit: DCS 10", r, "0011000C919471103254760010A902C834", 16});
    }
    {
        TSMSSubmitRequest r = request7Bit("+491701234567", "A");
        r.coding = gcs16bitUcs2;
        r.flash = true;
        cases.push_back({"flash UCS2: DCS 18", r, "0011000C919471103254760018A9020041", 16});
    }
    {
        // A data-only request with no text. The lower-case hex must come out upper case, and
        // validity 0 is still a written value.
        TSMSSubmitRequest r;
        r.number = "+491701234567";
        r.coding = gcs8BitOctets;
        r.userData8bit = "00ff10";
        r.validityPeriod = 0;
        r.messageRef = "05";
        cases.push_back({"8-bit data, lower-case hex written upper, TP-MR 05, VP 0", r,
                         "0011050C91947110325476000400" "03" "00FF10", 17});
    }
    {
        TSMSSubmitRequest r = request7Bit("+491701234567", "Hi");
        r.statusRequest = true;
        // With a 6-octet header, TP-UDL 09 counts the 7 header septets plus the 2 text septets,
        // and the text is shifted by one fill bit.
        r.userDataHeader = "0500032A0201";
        cases.push_back({"status request + header: first octet 71, text after 7 header septets", r,
                         "0071000C919471103254760000A909" "0500032A0201" "9069", 22});
    }
    {
        TSMSSubmitRequest r = request7Bit("+491701234567", "Hi");
        r.statusRequest = true;
        r.requestReply = true;
        r.userDataHeader = "0500032A0201";
        cases.push_back({"adding reply path: first octet F1", r,
                         "00F1000C919471103254760000A909" "0500032A0201" "9069", 22});
    }
    {
        TSMSSubmitRequest r = request7Bit("+491701234567", QString::fromUtf16(u"\u20AC"));
        cases.push_back({"euro sign is escape + 0x65, two septets", r, "0011000C919471103254760000A9029B32", 16});
    }
    return cases;
}

TEST(SmsSubmitGolden, EachDescribedMessageGivesItsPdu)
{
    // Each case expects an empty errorText, so a row that fails shows both the reason and the PDU
    // mismatch.
    for (const SubmitCase &c : goldenCases()) {
        SCOPED_TRACE(c.description);
        const TSMSSubmitResult result = BuildSmsSubmit(c.request);
        EXPECT_EQ(result.errorText, QString());
        EXPECT_EQ(result.pdu, QByteArray(c.pdu));
        EXPECT_EQ(result.tpLength, c.tpLength);
    }
}

} // namespace

namespace {

QString repeated(const QString &unit, int times)
{
    QString out;
    for (int i = 0; i < times; ++i)
        out += unit;
    return out;
}

// Reads TP-UDL from PDUs that have a "00" SMSC and a one-octet validity period. The destination
// length counts digits, so it is rounded up to octets. For "+491701234567": 12 digits give 6
// octets, and the UDL starts at character 2+2+2+4+12+2+2+2 = 28.
QByteArray userDataLengthOf(const QByteArray &pdu)
{
    // SMSC "00", first octet, MR, DA (4 + digits), PID, DCS, VP, then UDL.
    const int daDigits = pdu.mid(6, 2).toInt(nullptr, 16);
    const int at = 2 + 2 + 2 + 4 + 2 * ((daDigits + 1) / 2) + 2 + 2 + 2;
    return pdu.mid(at, 2);
}

TEST(SmsSubmitLimits, PartsAtTheLimitFitAndOneMoreIsRefused)
{
    const struct {
        const char *name;
        TGSMCodingScheme coding;
        QString text;
        QByteArray data8bit;
        QByteArray header;
        // udl is the expected TP-UDL in hex. The 7-bit "A0" (160 septets) and the UCS2 and 8-bit
        // "8C" all fill 140 octets; userDataOctets counts header plus data.
        QByteArray udl; // expected TP-UDL, empty: refused
        int userDataOctets;
    } cases[] = {
        {"7-bit 160 characters", gcsDefault7Bit, repeated("a", 160), {}, {}, "A0", 140},
        {"7-bit 161 characters", gcsDefault7Bit, repeated("a", 161), {}, {}, {}, 0},
        {"7-bit 153-character part with header", gcsDefault7Bit, repeated("a", 153), {}, "0500032A0201", "A0", 140},
        {"7-bit 154-character part with header", gcsDefault7Bit, repeated("a", 154), {}, "0500032A0201", {}, 0},
        {"7-bit 80 euro signs are 160 septets", gcsDefault7Bit, repeated(QString(QChar(0x20AC)), 80), {}, {}, "A0", 140},
        {"7-bit 81 euro signs (160 characters' limit, 162 septets)", gcsDefault7Bit, repeated(QString(QChar(0x20AC)), 81), {}, {}, {}, 0},
        {"7-bit 152 characters + euro in a part", gcsDefault7Bit, repeated("a", 152) + QChar(0x20AC), {}, "0500032A0201", {}, 0},
        {"UCS2 70 characters", gcs16bitUcs2, repeated(QString(QChar(0x0416)), 70), {}, {}, "8C", 140},
        {"UCS2 71 characters", gcs16bitUcs2, repeated(QString(QChar(0x0416)), 71), {}, {}, {}, 0},
        {"UCS2 67-character part with header", gcs16bitUcs2, repeated(QString(QChar(0x0416)), 67), {}, "0500032A0201", "8C", 140},
        {"UCS2 68-character part with header", gcs16bitUcs2, repeated(QString(QChar(0x0416)), 68), {}, "0500032A0201", {}, 0},
        {"8-bit 140 octets", gcs8BitOctets, {}, QByteArray(280, 'A'), {}, "8C", 140},
        {"8-bit 141 octets", gcs8BitOctets, {}, QByteArray(282, 'A'), {}, {}, 0},
        {"8-bit 134-octet part with header", gcs8BitOctets, {}, QByteArray(268, 'A'), "0500032A0201", "8C", 140},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TSMS sms;
        sms.SetNumber("+491701234567");
        sms.SetTextCodingScheme(c.coding);
        sms.SetText(c.text);
        // Text and 8-bit data are both set on every row; the empty one has no effect on the PDU.
        sms.SetPDUMessage8bit(c.data8bit);
        sms.SetUDHI(c.header);
        sms.SetValidityPeriod(169);
        const QByteArray pdu = sms.GetPDU();
        if (c.udl.isEmpty()) {
            // A refused build gives no PDU at all, not a cut one, and resets TPLength to 0.
            EXPECT_TRUE(pdu.isEmpty());
            EXPECT_EQ(sms.TPLength(), 0);
            EXPECT_EQ(sms.LastError(), TSMSSubmitError::TooLong);
            continue;
        }
        ASSERT_FALSE(pdu.isEmpty()) << sms.LastErrorText().toStdString();
        EXPECT_EQ(userDataLengthOf(pdu), c.udl);
        // Header + data: everything after the UDL octet.
        const int udlAt = static_cast<int>(pdu.indexOf(c.udl, pdu.size() - 2 * c.userDataOctets - 2));
        EXPECT_EQ((pdu.size() - udlAt - 2) / 2, c.userDataOctets);
        // With the "00" SMSC taking one octet, TPLength is the rest of the PDU.
        EXPECT_EQ(sms.TPLength(), (pdu.size() - 2) / 2);
    }
}

TEST(SmsSubmitLimits, RefusedBuildForgetsTheLengthOfTheLastGoodOne)
{
    TSMS sms;
    sms.SetNumber("+491701234567");
    sms.SetText("Hi");
    ASSERT_FALSE(sms.GetPDU().isEmpty());
    ASSERT_EQ(sms.TPLength(), 16);
    sms.SetText(repeated("a", 200));
    // 200 letters need more than one 160-septet part, so the build is refused and TPLength does
    // not keep the earlier 16.
    EXPECT_TRUE(sms.GetPDU().isEmpty());
    EXPECT_EQ(sms.TPLength(), 0);
}

TEST(SmsSubmitInput, MalformedFieldsAreRefusedWithTheirReason)
{
    const struct {
        const char *name;
        // A captureless lambda breaks one field of an otherwise valid message, so each row tests
        // one cause.
        void (*set)(TSMS &);
        TSMSSubmitError error;
    } cases[] = {
        {"blank in the number", [](TSMS &s) { s.SetNumber("+49 170"); }, TSMSSubmitError::BadDestination},
        {"letter in the number", [](TSMS &s) { s.SetNumber("0170ABC"); }, TSMSSubmitError::BadDestination},
        {"21 digits", [](TSMS &s) { s.SetNumber("+123456789012345678901"); }, TSMSSubmitError::BadDestination},
        {"SMSC with a dash", [](TSMS &s) { s.SetSMSC("+49-171"); }, TSMSSubmitError::BadServiceCentre},
        {"reference not hex", [](TSMS &s) { s.Set_MessageRef("ZZ"); }, TSMSSubmitError::BadMessageReference},
        {"validity 256", [](TSMS &s) { s.SetValidityPeriod(256); }, TSMSSubmitError::BadValidityPeriod},
        {"validity -1", [](TSMS &s) { s.SetValidityPeriod(-1); }, TSMSSubmitError::BadValidityPeriod},
        {"header length octet says 5, 4 follow", [](TSMS &s) { s.SetUDHI("0500032A02"); }, TSMSSubmitError::BadUserDataHeader},
        {"header not hex", [](TSMS &s) { s.SetUDHI("05000X2A0201"); }, TSMSSubmitError::BadUserDataHeader},
        {"8-bit data of odd length",
         [](TSMS &s) {
             s.SetTextCodingScheme(gcs8BitOctets);
             s.SetPDUMessage8bit("ABC");
         },
         TSMSSubmitError::Bad8BitData},
        {"coding 5", [](TSMS &s) { s.SetTextCodingScheme(static_cast<TGSMCodingScheme>(5)); }, TSMSSubmitError::UnknownCoding},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TSMS sms;
        sms.SetNumber("+491701234567");
        sms.SetText("Hi");
        // The bad field is set last, after the valid number and text.
        c.set(sms);
        EXPECT_TRUE(sms.GetPDU().isEmpty());
        EXPECT_EQ(sms.LastError(), c.error);
        // Each refusal must also give a non-empty LastErrorText.
        EXPECT_FALSE(sms.LastErrorText().isEmpty());
    }
}

TEST(SmsSubmitInput, SemiOctetSymbolsAndUnknownCodingChoice)
{
    TSMS sms;
    // "*" and "#" are allowed in the number and packed as semi-octets.
    sms.SetNumber("*100#");
    sms.SetText("Hi");
    EXPECT_EQ(sms.GetPDU(), QByteArray("00110005811A00FB00000002C834"));

    TSMS automatic;
    automatic.SetNumber("+491701234567");
    // gcsUnknown lets GetPDU pick the coding. A character outside the 7-bit table makes it use
    // UCS2, as the "08" in the expected PDU shows.
    automatic.SetTextCodingScheme(gcsUnknown);
    automatic.SetText(QString(QChar(0x0416)));
    EXPECT_EQ(automatic.GetPDU(), QByteArray("0011000C91947110325476000800020416"));
}

TEST(SmsSubmitInput, MessageReferenceKeepsTwoCharacters)
{
    const struct {
        const char *in;
        const char *mr;
    } cases[] = {{"7", "07"}, {"12A", "12"}, {"", "00"}, {"ff", "FF"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.in);
        TSMS sms;
        sms.SetNumber("1");
        sms.Set_MessageRef(c.in);
        // After the "00" SMSC and the first octet, TP-MR is characters 4 and 5.
        EXPECT_EQ(sms.GetPDU().mid(4, 2), QByteArray(c.mr));
    }
}

TEST(SmsSubmitInput, AddressHelpers)
{
    // EncodeNumber puts the digit count and the type octet before the swapped semi-octets, pads an
    // odd count with F, and returns empty on a blank or other bad character.
    EXPECT_EQ(TSMS::EncodeNumber("+491701234567"), QByteArray("0C91947110325476"));
    EXPECT_EQ(TSMS::EncodeNumber("12345"), QByteArray("05812143F5"));
    EXPECT_EQ(TSMS::EncodeNumber("+12 3"), QByteArray());
    // EncodePDUSMSC's length octet counts octets including the type octet (07), not digits.
    EXPECT_EQ(TSMS::EncodePDUSMSC("+49171234567"), QByteArray("07919471214365F7"));
    EXPECT_EQ(TSMS::EncodePDUSMSC("+491712345678"), QByteArray("0791947121436587"));
    // ReverseOctets swaps each pair of characters and leaves a trailing odd character where it is.
    EXPECT_EQ(TSMS::ReverseOctets("12345"), QByteArray("21435"));
}

// Headers longer than the usual six octets shift the text by other fill bit
// counts (TS 23.040 9.2.3.24: the text starts on a septet boundary). The
// 12-octet case was checked with libgammu's reader, whose writer gets it
// wrong.
TEST(SmsSubmitGolden, FillBitsAfterHeadersOfEveryLength)
{
    const struct {
        const char *name;
        QByteArray header;
        const char *text;
        QByteArray udlAndData;
    } cases[] = {
        {"12-octet header: 14 septets, 2 fill bits", "0B05040B8423F000032A0201", "Twelve octets of header",
         "25" "0B05040B8423F000032A0201" "50EF65B6BD0C7A8FE965FA1CF43683D0E530B92C07"},
        {"6-octet header: 7 septets, 1 fill bit", "0500032A0201", "Hi", "09" "0500032A0201" "9069"},
        {"7-octet header: 8 septets, no fill", "06080412340201", "Hi", "0A" "06080412340201" "C834"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TSMS sms;
        sms.SetNumber("0285119522");
        sms.SetUDHI(c.header);
        sms.SetText(QString::fromLatin1(c.text));
        // Validity 0x8F is a one-octet relative period, the same field layout as 169 elsewhere.
        sms.SetValidityPeriod(0x8F);
        const QByteArray pdu = sms.GetPDU();
        ASSERT_FALSE(pdu.isEmpty()) << sms.LastErrorText().toStdString();
        // Only the tail is compared: TP-UDL, the header and the shifted text.
        EXPECT_TRUE(pdu.endsWith(c.udlAndData)) << pdu.toStdString();
    }
}

} // namespace
