/*
 * Tests the SMS-DELIVER reading side of TSMS. Most tests call SetPDU with a hex PDU on a fresh
 * TSMS, then check IsValid and the getters for sender, SMSC, coding, header, time stamp and text.
 * Table rows pair readable facts with exact PDUs. Other tests cover the header split, a reserved
 * coding, the first-octet flags, a round trip through the writer and a status report that must be
 * refused. When a PDU is damaged, ReadError and ReadErrorText name where reading stopped, and the
 * SMSC and sender read before that point stay set. TSMS::DecodeNumber is also checked on its own.
 */
#include "core/pdu/sms.h"
#include "qt_printers.h"

#include <gtest/gtest.h>

namespace {

// SMSC +49 171 234567, sender +49 170 1234567, stamped 2025-03-12 14:50:04
// (zone octet 80: +8 quarter hours, not applied), 7-bit text "Hi".
const QByteArray kExample = "07919471214365F7040C9194711032547600005230214105408002C834";

// Builds an expected stamp as a plain local date and time. The reader ignores the zone octet, as
// kExample's comment says, so no offset is added.
QDateTime at(int y, int mo, int d, int h, int mi, int s)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s));
}

TEST(SmsDeliverReader, WorkedExample)
{
    TSMS sms;
    sms.SetPDU(kExample);
    // ASSERT ends the test on a failed parse, so no getter runs on a half-read message. The
    // streamed ReadErrorText shows why the parse failed.
    ASSERT_TRUE(sms.IsValid()) << sms.ReadErrorText().toStdString();
    EXPECT_EQ(sms.GetAddress(), QStringLiteral("+491701234567"));
    EXPECT_EQ(sms.GetSMSC(), QStringLiteral("+49171234567"));
    EXPECT_EQ(sms.GetDataCoding(), gcsDefault7Bit);
    EXPECT_FALSE(sms.IsUDH());
    EXPECT_EQ(sms.MessageReference(), QByteArray("0C"));
    // TPLength counts only the octets after the SMSC field. kExample has 29 octets; the SMSC
    // length octet and its 7 octets take 8, which leaves 21.
    EXPECT_EQ(sms.TPLength(), 21);
    EXPECT_EQ(sms.GetTimeStamp(), at(2025, 3, 12, 14, 50, 4));
    // Type 0 is SMS-DELIVER, so IsOutgoing must be false. The round-trip test gets 1 and true for
    // a SUBMIT.
    EXPECT_EQ(sms.MessageTypeIndicator(), 0);
    EXPECT_FALSE(sms.IsOutgoing());
    EXPECT_EQ(sms.GetTextSMS(), QStringLiteral("Hi"));
    // GetTextPDU gives the raw user-data hex after any header, in upper case, before it is turned
    // into text.
    EXPECT_EQ(sms.GetTextPDU(), QStringLiteral("C834"));
    // MessageLength follows the TP-UDL count, which includes header septets: the header test below
    // expects 9 for 7 header septets plus "Hi".
    EXPECT_EQ(sms.MessageLength(), 2);
    EXPECT_FALSE(sms.GetFlashSMS());
    EXPECT_FALSE(sms.GetRequestReply());
    EXPECT_FALSE(sms.GetStatusRequest());
}

// One golden row. An empty smsc means the PDU has no SMSC information, and a default QDateTime in
// stamp means the reader must report no date without failing the read.
struct DeliverCase {
    const char *name;
    QByteArray pdu;
    QString number;
    QString smsc;
    TGSMCodingScheme coding;
    QString text;
    QDateTime stamp;
};

// Golden pairs: the readable facts beside the exact PDU.
TEST(SmsDeliverReader, GoldenPairs)
{
    // Each row changes one thing against the same sender, stamp and "Hi". The changes are: no
    // SMSC, a national or alphanumeric sender, "@" (septet 0) kept at the end of an address and of
    // the text, year 95 read as 2095, a UCS2 surrogate pair, three DCS groups, Latin-1 octets,
    // lower-case hex, and a month-00 stamp.
    const DeliverCase cases[] = {
        {"no SMSC information", "00040C9194711032547600005230214105408002C834", "+491701234567", "",
         gcsDefault7Bit, "Hi", at(2025, 3, 12, 14, 50, 4)},
        {"national sender gets no +", "00040A8110072143650000523021410540800" "2C834", "0170123456", "",
         gcsDefault7Bit, "Hi", at(2025, 3, 12, 14, 50, 4)},
        {"alphanumeric sender Quelvo", "0791447758100650000CD0D17A996D7F0300005230214105408002C834", "Quelvo",
         "+447785016005", gcsDefault7Bit, "Hi", at(2025, 3, 12, 14, 50, 4)},
        // 11 semi-octets hold 6 septets; the trailing "@@" are there.
        {"alphanumeric sender ending in @@", "00040BD053F41B0E000000005230214105408002C834", "Shop@@", "",
         gcsDefault7Bit, "Hi", at(2025, 3, 12, 14, 50, 4)},
        {"text ending in @@ that TP-UDL counts", "00040C9194711032547600005230214105408004C8340000", "+491701234567", "",
         gcsDefault7Bit, "Hi@@", at(2025, 3, 12, 14, 50, 4)},
        // Eight septets fill seven octets; the last one is all spare bits
        // of the seventh octet and still a real "@".
        {"eighth septet @ in the spare bits", "00040C919471103254760000523021410540800831D98C56B3DD00",
         "+491701234567", "", gcsDefault7Bit, "1234567@", at(2025, 3, 12, 14, 50, 4)},
        {"year 95 is 2095 in an SMS-DELIVER", "00040C9194711032547600005930214105408002C834", "+491701234567", "",
         gcsDefault7Bit, "Hi", at(2095, 3, 12, 14, 50, 4)},
        {"UCS2 with a surrogate pair", "00040C9194711032547600085230214105408006" "0041D83DDE00", "+491701234567", "",
         gcs16bitUcs2, QStringLiteral("A") + QString::fromUtf16(u"\U0001F600"), at(2025, 3, 12, 14, 50, 4)},
        {"DCS E0: message waiting group, UCS2 whatever bits 3..2 say",
         "00040C9194711032547600E0523021410540800400410042", "+491701234567", "", gcs16bitUcs2, "AB",
         at(2025, 3, 12, 14, 50, 4)},
        {"DCS C8: message waiting group, 7-bit", "00040C9194711032547600C85230214105408002C834", "+491701234567", "",
         gcsDefault7Bit, "Hi", at(2025, 3, 12, 14, 50, 4)},
        {"DCS F4: 8-bit data, class 0", "00040C9194711032547600F452302141054080024142", "+491701234567", "",
         gcs8BitOctets, "AB", at(2025, 3, 12, 14, 50, 4)},
        {"8-bit octets read as Latin-1", "00040C919471103254760004523021410540800341E9FF", "+491701234567", "",
         gcs8BitOctets, QString::fromUtf16(u"A\u00E9\u00FF"), at(2025, 3, 12, 14, 50, 4)},
        {"lower-case hex is read too", "00040c9194711032547600005230214105408002c834", "+491701234567", "",
         gcsDefault7Bit, "Hi", at(2025, 3, 12, 14, 50, 4)},
        {"a month 00 stamp reads as no date", "00040C9194711032547600005200214105408002C834", "+491701234567", "",
         gcsDefault7Bit, "Hi", QDateTime()},
    };
    for (const DeliverCase &c : cases) {
        // SCOPED_TRACE tags any failure with the row name, because the loop runs every row inside
        // one test.
        SCOPED_TRACE(c.name);
        TSMS sms;
        sms.SetPDU(c.pdu);
        // ASSERT inside the loop stops the whole test at the first invalid row, so the rows after
        // it are not checked.
        ASSERT_TRUE(sms.IsValid()) << sms.ReadErrorText().toStdString();
        EXPECT_EQ(sms.GetAddress(), c.number);
        EXPECT_EQ(sms.GetSMSC(), c.smsc);
        EXPECT_EQ(sms.GetDataCoding(), c.coding);
        EXPECT_EQ(sms.GetTextSMS(), c.text);
        EXPECT_EQ(sms.GetTimeStamp(), c.stamp);
    }
}

TEST(SmsDeliverReader, HeaderAndTheSpecialTextForms)
{
    TSMS sms;
    // 7-bit, TP-UDHI, header 05 00 03 2A 03 02 (part 2 of 3), text "Hi".
    sms.SetPDU("00440C91947110325476000052302141054080090500032A03029069");
    ASSERT_TRUE(sms.IsValid()) << sms.ReadErrorText().toStdString();
    EXPECT_TRUE(sms.IsUDH());
    // UDHI returns the header hex together with its own length octet (05), exactly as it appears
    // in the PDU.
    EXPECT_EQ(sms.UDHI(), QByteArray("0500032A0302"));
    EXPECT_EQ(sms.GetTextSMS(), QStringLiteral("Hi"));
    // The same "Hi" gives "9069" here but "C834" in kExample: after a 6-octet header the text
    // starts on the next septet boundary, so its bits are shifted by one fill bit.
    EXPECT_EQ(sms.GetTextPDU(), QStringLiteral("9069"));
    // With false, the result covers the whole user data: the 6 header octets appear as zeros,
    // followed by the text hex.
    EXPECT_EQ(sms.GetTextSMS_Octet(false), QStringLiteral("0000000000009069"));
    EXPECT_EQ(sms.GetTextSMS_Octet(true), QStringLiteral("8"));
    EXPECT_EQ(sms.MessageLength(), 9);

    TSMS plain;
    plain.SetPDU(kExample);
    // Without a header the flag form gives "0" and the hex form gives just the text octets; with a
    // header the flag form gave "8".
    EXPECT_EQ(plain.GetTextSMS_Octet(true), QStringLiteral("0"));
    EXPECT_EQ(plain.GetTextSMS_Octet(false), QStringLiteral("C834"));
    EXPECT_TRUE(plain.UDHI().isEmpty());

    TSMS ucs2;
    // UCS2 has no fill bits, so the text octets follow the header directly and GetTextPDU holds
    // only them.
    ucs2.SetPDU("00440C919471103254760008523021410540800A0500032A030200410042");
    EXPECT_EQ(ucs2.GetTextSMS(), QStringLiteral("AB"));
    EXPECT_EQ(ucs2.GetTextPDU(), QStringLiteral("00410042"));
}

TEST(SmsDeliverReader, ReservedCodingGivesTheUnsupportedTexts)
{
    TSMS sms;
    // DCS 0C is reserved. The read still succeeds, but GetDataCoding reports gcsUnknown and the
    // text getters give the placeholders below.
    sms.SetPDU("00040C91947110325476000C5230214105408002C834");
    EXPECT_EQ(sms.GetDataCoding(), gcsUnknown);
    EXPECT_EQ(sms.GetTextPDU(), QStringLiteral("(Unsupported: Unknown coding scheme)"));
    // "0000" is the same placeholder given for a status report and for every damaged PDU in this
    // file.
    EXPECT_EQ(sms.GetTextSMS_Octet(false), QStringLiteral("0000"));
    EXPECT_EQ(sms.GetTextSMS(), QString());
}

TEST(SmsDeliverReader, FirstOctetFlags)
{
    TSMS sms;
    // TP-RP, TP-SRI and TP-MMS set; DCS 10 (class 0).
    sms.SetPDU("00A40C9194711032547600105230214105408002C834");
    // The first octet sets the reply-path and status-report bits. DCS 10 marks class 0, which
    // GetFlashSMS reports as a flash message, and the text still decodes as 7-bit.
    ASSERT_TRUE(sms.IsValid());
    EXPECT_TRUE(sms.GetRequestReply());
    EXPECT_TRUE(sms.GetStatusRequest());
    EXPECT_TRUE(sms.GetFlashSMS());
    EXPECT_EQ(sms.GetTextSMS(), QStringLiteral("Hi"));
}

TEST(SmsDeliverReader, ReadsBackWhatTheWriterWrote)
{
    const struct {
        const char *name;
        TGSMCodingScheme coding;
        QString text;
        QByteArray header;
    } cases[] = {
        {"7-bit with escapes", gcsDefault7Bit, QString::fromUtf16(u"[1\u20AC] @@"), {}},
        {"7-bit part", gcsDefault7Bit, QStringLiteral("part text@"), "0500032A0201"},
        {"UCS2 part", gcs16bitUcs2, QString::fromUtf16(u"\u0416\U0001F600"), "0500032A0201"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TSMS writer;
        writer.SetNumber("+491701234567");
        writer.SetSMSC("+49171234567");
        writer.SetText(c.text);
        // The coding scheme is set after SetText, so the order of these setters does not decide
        // which coding GetPDU uses.
        writer.SetTextCodingScheme(c.coding);
        writer.SetUDHI(c.header);
        writer.SetValidityPeriod(169);
        writer.Set_MessageRef("2A");
        const QByteArray pdu = writer.GetPDU();

        TSMS reader;
        // The reader also accepts the writer's SMS-SUBMIT output: it reports type 1, the reference
        // set with Set_MessageRef and no time stamp.
        reader.SetPDU(pdu);
        ASSERT_TRUE(reader.IsValid()) << reader.ReadErrorText().toStdString();
        EXPECT_EQ(reader.MessageTypeIndicator(), 1);
        EXPECT_TRUE(reader.IsOutgoing());
        EXPECT_EQ(reader.MessageReference(), QByteArray("2A"));
        EXPECT_EQ(reader.GetAddress(), QStringLiteral("+491701234567"));
        EXPECT_EQ(reader.GetSMSC(), QStringLiteral("+49171234567"));
        // A SUBMIT carries a validity period (169 here) in place of a time stamp, so the reader
        // gives back a null date.
        EXPECT_TRUE(reader.GetTimeStamp().isNull());
        EXPECT_EQ(reader.UDHI(), c.header);
        EXPECT_EQ(reader.GetTextSMS(), c.text);
        // Both sides count TP octets the same way, so the writer's length must equal the reader's.
        EXPECT_EQ(reader.TPLength(), writer.TPLength());
    }
}

TEST(SmsDeliverReader, StatusReportIsNotReadAsAMessage)
{
    TSMS sms;
    // A status report, not a DELIVER. Reading stops with NotDeliver after the SMSC and the message
    // type, and the text getters give their fixed placeholders.
    sms.SetPDU("07919471214365F7062A0C91947110325476522101417580805211024175908000");
    EXPECT_FALSE(sms.IsValid());
    EXPECT_EQ(sms.ReadError(), TSmsReadError::NotDeliver);
    EXPECT_EQ(sms.MessageTypeIndicator(), 2);
    EXPECT_EQ(sms.GetSMSC(), QStringLiteral("+49171234567"));
    EXPECT_EQ(sms.GetTextPDU(), QStringLiteral("(Decoding Error)"));
    EXPECT_EQ(sms.GetTextSMS_Octet(false), QStringLiteral("0000"));
}

// Damaged PDUs stop with the reason; what was read before stays.
TEST(SmsDeliverReader, DamagedPdusStopWithCorrupted)
{
    // error is the exact ReadErrorText. smsc and number are what stays readable after reading
    // stops; they are empty when reading stops before that field.
    const struct {
        const char *name;
        QByteArray pdu;
        const char *error;
        const char *smsc;
        const char *number;
    } cases[] = {
        {"empty", "", "corrupted: SMSC length needs 1 octet(s) at octet 0, 0 left", "", ""},
        {"not hex at all", "HELLO", "corrupted: SMSC length needs 1 octet(s) at octet 0, 0 left", "", ""},
        {"SMSC longer than the text", "07919471", "corrupted: SMSC digits needs 6 octet(s) at octet 2, 2 left", "", ""},
        {"stops before the time stamp", "07919471214365F7040C91947110325476000052302141",
         "corrupted: TP-SCTS needs 7 octet(s) at octet 19, 4 left", "+49171234567", "+491701234567"},
        {"TP-UDL promises more than there is", "07919471214365F7040C9194711032547600005230214105408005C834",
         "corrupted: TP-UD needs 5 octet(s) at octet 27, 2 left", "+49171234567", "+491701234567"},
        {"TP-UDL above 160 septets", "00040C91947110325476000052302141054080A1C834",
         "corrupted: TP-UDL 161 exceeds 160 septets", "", "+491701234567"},
        {"TP-UDL above 140 octets in UCS2", "00040C91947110325476000852302141054080A0C834",
         "corrupted: TP-UDL 160 exceeds 140 octets", "", "+491701234567"},
        {"header longer than the user data", "00440C919471103254760008523021410540800205000302",
         "corrupted: user-data header needs 5 octet(s) at octet 1, 1 left", "", "+491701234567"},
        {"7-bit header outside the septets TP-UDL counts", "00440C9194711032547600005230214105408006" "0500032A0201",
         "corrupted: user-data header of 6 octets exceeds TP-UDL 6", "", "+491701234567"},
        {"stray character after the PDU", "00040C9194711032547600005230214105408002C834;",
         "corrupted: the hex text holds a character that is not a hex digit", "", "+491701234567"},
        {"address length beyond the text", "00041491947110", "corrupted: address digits needs 10 octet(s) at octet 4, 3 left", "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TSMS sms;
        sms.SetPDU(c.pdu);
        // Every failure must report Corrupted, not NotDeliver, and leave both text getters at
        // their placeholders.
        EXPECT_FALSE(sms.IsValid());
        EXPECT_EQ(sms.ReadError(), TSmsReadError::Corrupted);
        EXPECT_EQ(sms.ReadErrorText(), QString::fromLatin1(c.error));
        EXPECT_EQ(sms.GetSMSC(), QString::fromLatin1(c.smsc));
        EXPECT_EQ(sms.GetAddress(), QString::fromLatin1(c.number));
        EXPECT_EQ(sms.GetTextSMS(), QString());
        EXPECT_EQ(sms.GetTextSMS_Octet(false), QStringLiteral("0000"));
    }
}

TEST(SmsDeliverReader, FirstOctetThatIsNotHexCountsAsDeliver)
{
    TSMS sms;
    // The first octet cannot be read as hex, so the message type falls back to 0 and the read
    // still fails.
    sms.SetPDU("00ZZ");
    EXPECT_FALSE(sms.IsValid());
    EXPECT_EQ(sms.MessageTypeIndicator(), 0);
}

// DecodeNumber takes a length-less address (type octet, then semi-octets). The expectations show:
// type 91 adds "+", A1 and 81 do not, D0 is read as packed 7-bit text, A and B become "*" and "#",
// a trailing F is padding, and bad hex or empty input gives an empty string.
TEST(SmsAddress, DecodeNumber)
{
    const struct {
        const char *hex;
        const char *number;
    } cases[] = {
        {"919471103254F6", "+49170123456"}, {"8110325476", "01234567"}, {"D0D17A996D7F03", "Quelvo"},
        {"A1214365", "123456"},            {"911A00FB", "+*100#"},       {"9X12", ""},
        {"", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.hex);
        EXPECT_EQ(TSMS::DecodeNumber(c.hex), QString::fromLatin1(c.number));
    }
}

} // namespace
