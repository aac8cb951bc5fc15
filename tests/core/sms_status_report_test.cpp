/*
 * Tests TSMSStatusReport. It is built with a flag for whether the hex starts with SMSC
 * information, then SetPDU returns whether the report was read. On success the getters give the
 * SMSC, the type, the reference, the recipient, two stamps, the status and an optional header. On
 * failure ErrorText names the cause and StatusCode stays -1. TSMSDecoder's static stamp and number
 * helpers and a stamp in a locally skipped hour are also checked.
 */
#include "core/pdu/sms_status_report.h"
#include "qt_printers.h"
#include "scoped_time_zone.h"

#include <gtest/gtest.h>

namespace {

// SMSC +49 171 234567; report on message reference 2A sent to
// +49 170 1234567; centre time 2025-12-10 14:57:08, discharged
// 2025-11-20 14:57:09; status 0 (delivered).
const QByteArray kSmsc = "07919471214365F7";
// The TPDU alone, with no SMSC field. Tests prepend kSmsc when they need the full form.
const QByteArray kReport = "062A0C91947110325476522101417580805211024175908000";

QDateTime at(int y, int mo, int d, int h, int mi, int s)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s));
}

TEST(StatusReportReader, DeliveredReport)
{
    // true says the text starts with the SMSC length octet.
    TSMSStatusReport report(true);
    ASSERT_TRUE(report.SetPDU(kSmsc + kReport)) << report.ErrorText().toStdString();
    EXPECT_EQ(report.SMSC(), QStringLiteral("+49171234567"));
    EXPECT_EQ(report.MessageTypeIndicator(), 2);
    EXPECT_FALSE(report.IsUDH());
    EXPECT_EQ(report.MessageReference(), QByteArray("2A"));
    EXPECT_EQ(report.Number(), QStringLiteral("+491701234567"));
    // OriginalSentTime is the centre stamp and DischargeTime the second stamp. Both are local
    // times with the zone octet left out.
    EXPECT_EQ(report.OriginalSentTime(), at(2025, 12, 10, 14, 57, 8));
    EXPECT_EQ(report.DischargeTime(), at(2025, 11, 20, 14, 57, 9));
    EXPECT_EQ(report.StatusCode(), 0);
    EXPECT_TRUE(report.UDHI().isEmpty());
}

// A centre stamp of 2026-03-29 02:30 names a moment that does not exist on
// a machine in Berlin (clocks jump from 02:00 to 03:00). The report must
// still read, with a valid time.
TEST(StatusReportReader, StampInTheLocallySkippedHourStillReads)
{
    // The read runs with Berlin as the local zone, so 02:30 on that date falls in the hour the
    // clocks skip.
    ScopedTimeZone zone("Europe/Berlin");
    TSMSStatusReport report(true);
    ASSERT_TRUE(report.SetPDU(kSmsc + "062A0C91947110325476" "62309220030040" "52110241759080" "00"))
        << report.ErrorText().toStdString();
    ASSERT_TRUE(report.OriginalSentTime().isValid());
    // The reader does not fail on the gap; the stamp moves one hour forward, to 03:30.
    EXPECT_EQ(report.OriginalSentTime(), at(2026, 3, 29, 3, 30, 0));
    EXPECT_EQ(report.DischargeTime(), at(2025, 11, 20, 14, 57, 9));
}

TEST(StatusReportReader, SmscInformationIsFoundWhenNotExpected)
{
    // Read first as if the text began with the TPDU: the SMSC length octet
    // 07 then gives message type 3, so it is read again with SMSC info.
    TSMSStatusReport report(false);
    ASSERT_TRUE(report.SetPDU(kSmsc + kReport));
    // SCAPresent reports which layout the reader settled on after its second try.
    EXPECT_TRUE(report.SCAPresent());
    EXPECT_EQ(report.SMSC(), QStringLiteral("+49171234567"));
    EXPECT_EQ(report.StatusCode(), 0);

    // +CDS delivers the TPDU alone.
    TSMSStatusReport bare(false);
    ASSERT_TRUE(bare.SetPDU(kReport));
    EXPECT_FALSE(bare.SCAPresent());
    EXPECT_EQ(bare.SMSC(), QString());
    EXPECT_EQ(bare.Number(), QStringLiteral("+491701234567"));
}

TEST(StatusReportReader, DeliverIsRejectedEitherWay)
{
    const QByteArray deliver = "07919471214365F7040C9194711032547600005230214105408002C834";
    // A DELIVER is refused with either flag. Unlike TSMS, nothing read before the refusal is kept:
    // status is -1 and the number is empty.
    for (bool expectSca : {true, false}) {
        SCOPED_TRACE(expectSca);
        TSMSStatusReport report(expectSca);
        EXPECT_FALSE(report.SetPDU(deliver));
        EXPECT_EQ(report.ErrorText(), QStringLiteral("Invalid SMS-STATUS-REPORT!"));
        EXPECT_EQ(report.StatusCode(), -1);
        EXPECT_EQ(report.Number(), QString());
    }
}

TEST(StatusReportReader, CasesAndDamage)
{
    const struct {
        const char *name;
        QByteArray tpdu;
        bool ok;
        const char *error;
        int status;
        QDateTime sent;
        QByteArray udh;
    } cases[] = {
        {"year 95 is 1995 in a status report", "062A0C91947110325476592101417580805211024175908046", true, "", 0x46,
         at(1995, 12, 10, 14, 57, 8), {}},
        {"national recipient, temporary error", "0601" "0A8110072143655221014175808052110241759080" "30", true, "", 0x30,
         at(2025, 12, 10, 14, 57, 8), {}},
        {"optional tail with PID, DCS and a header", "462A0C91947110325476522101417580805211024175908000" "07" "00" "00"
                                                     "08" "0500032A0201",
         true, "", 0, at(2025, 12, 10, 14, 57, 8), "00032A0201"},
        {"tail cut short keeps the mandatory fields", "062A0C91947110325476522101417580805211024175908000" "07" "00",
         true, "", 0, at(2025, 12, 10, 14, 57, 8), {}},
        {"stamp digit that is not decimal", "062A0C9194711032547652210141758A805211024175908000", false,
         "corrupted: a time stamp is not a real date", -1, {}, {}},
        {"month 13", "062A0C91947110325476523101417580805211024175908000", false,
         "corrupted: a time stamp is not a real date", -1, {}, {}},
        {"ends before TP-ST", "062A0C919471103254765221014175808052110241759080", false,
         "corrupted: TP-ST needs 1 octet(s) at octet 32, 0 left", -1, {}, {}},
        {"not hex", "062A0C9194711032547652210141758080521102417590800G", false,
         "corrupted: the hex text holds a character that is not a hex digit", -1, {}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TSMSStatusReport report(true);
        // Every row gets the SMSC prefix and true, so only the TPDU changes between rows.
        EXPECT_EQ(report.SetPDU(kSmsc + c.tpdu), c.ok);
        EXPECT_EQ(report.ErrorText(), QString::fromLatin1(c.error));
        EXPECT_EQ(report.StatusCode(), c.status);
        EXPECT_EQ(report.OriginalSentTime(), c.sent);
        EXPECT_EQ(report.UDHI(), c.udh);
    }
}

TEST(StatusReportReader, DecodeTimeStampHelper)
{
    // The helper takes the 14 semi-octets without the zone: 99 becomes 1999, and a non-decimal
    // digit or a short text gives a null date.
    EXPECT_EQ(TSMSDecoder::DecodeTimeStamp("52210141758080"), at(2025, 12, 10, 14, 57, 8));
    EXPECT_EQ(TSMSDecoder::DecodeTimeStamp("99210141758080"), at(1999, 12, 10, 14, 57, 8));
    EXPECT_TRUE(TSMSDecoder::DecodeTimeStamp("5221014175A080").isNull());
    EXPECT_TRUE(TSMSDecoder::DecodeTimeStamp("522101").isNull());
    EXPECT_EQ(TSMSDecoder::DecodeNumber("D0D17A996D7F03"), QStringLiteral("Quelvo"));
}

} // namespace
