// The codec against libgammu: tests/data/pdu/*.jsonl are PDUs that libgammu
// wrote or read (regenerate with tests/core/make_pdu_fixtures.py). Every row
// must agree with our writer and readers.

#include "core/pdu/sms.h"
#include "core/pdu/sms_status_report.h"
#include "qt_printers.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Reads one JSON object per non-blank line, trimming line ends; a file that does not open yields
// no rows, which the callers' minimum-size asserts then report.
std::vector<QJsonObject> readRows(const char *name)
{
    std::vector<QJsonObject> rows;
    // QUELVO_TEST_DATA_DIR is a string literal, joined to "/pdu/" at compile time.
    QFile file(QStringLiteral(QUELVO_TEST_DATA_DIR "/pdu/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        return rows;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (line.isEmpty())
            continue;
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
        if (error.error != QJsonParseError::NoError)
            ADD_FAILURE() << name << ": bad line " << line.toStdString();
        rows.push_back(doc.object());
    }
    return rows;
}

// The TPDU: what follows the SMSC information.
QByteArray tpduOf(const QByteArray &pdu)
{
    // The first two hex digits give the SMSC field's length in octets; skipping them plus two
    // digits per octet leaves the TPDU, e.g. "07" skips 2 + 14 digits.
    const int smscOctets = pdu.left(2).toInt(nullptr, 16);
    return pdu.mid(2 + 2 * smscOctets);
}

// Position (in hex digits) of TP-DCS in an SMS-SUBMIT TPDU.
int dcsPositionInSubmit(const QByteArray &tpdu)
{
    // Skips the first octet and TP-MR (4 digits), reads the destination length in digits, then
    // skips that length octet and the type octet (4 digits), the semi-octets rounded up to whole
    // octets, and TP-PID (2 digits): 11 digits give 4 + 4 + 12 + 2 = 22.
    const int digits = tpdu.mid(4, 2).toInt(nullptr, 16);
    return 4 + 4 + 2 * ((digits + 1) / 2) + 2;
}

// libgammu writes class 0 in coding group F (F0 7-bit, F4 8-bit); we write
// general data coding with class 0 (10, 14), which also covers UCS2 (18).
QByteArray withOurFlashCoding(QByteArray tpdu)
{
    // Only the two group-F codes are rewritten; any other coding octet is left as libgammu wrote
    // it.
    const int at = dcsPositionInSubmit(tpdu);
    const QByteArray dcs = tpdu.mid(at, 2);
    if (dcs == "F0")
        tpdu.replace(at, 2, "10");
    else if (dcs == "F4")
        tpdu.replace(at, 2, "14");
    return tpdu;
}

// Each trace names the row's index and description, so a failing assertion points at its fixture
// line.
QString rowTrace(const QJsonObject &row, int index)
{
    return QStringLiteral("row %1: %2").arg(index).arg(row.value(QStringLiteral("description")).toString());
}

// Builds each row through the TSMS setters and compares only the TPDU, because the SMSC field is
// checked apart; flash rows first get libgammu's coding rewritten to ours.
TEST(PduFixtures, SubmitMatchesLibgammuTpdu)
{
    const std::vector<QJsonObject> rows = readRows("submit.jsonl");
    // At least 100 rows guards against a missing or truncated fixture passing with no checks.
    ASSERT_GE(rows.size(), 100u);
    int index = 0;
    for (const QJsonObject &row : rows) {
        SCOPED_TRACE(rowTrace(row, index++).toStdString());
        TSMS sms;
        const auto coding = static_cast<TGSMCodingScheme>(row.value("coding").toInt());
        sms.SetTextCodingScheme(coding);
        // 8-bit rows give their payload through SetPDUMessage8bit in place of text.
        if (coding == gcs8BitOctets)
            sms.SetPDUMessage8bit(row.value("data8bit").toString().toLatin1());
        else
            sms.SetText(row.value("text").toString());
        sms.SetNumber(row.value("number").toString());
        sms.SetSMSC(row.value("smsc").toString());
        sms.SetFlashSMS(row.value("flash").toBool());
        sms.SetStatusRequest(row.value("statusRequest").toBool());
        sms.SetRequestReply(row.value("requestReply").toBool());
        sms.SetValidityPeriod(row.value("validity").toInt());
        sms.Set_MessageRef(row.value("messageRef").toString());
        sms.SetUDHI(row.value("udh").toString().toLatin1());

        const QByteArray ours = sms.GetPDU();
        ASSERT_FALSE(ours.isEmpty()) << sms.LastErrorText().toStdString();
        QByteArray expected = tpduOf(row.value("gammuPdu").toString().toLatin1());
        if (row.value("flash").toBool())
            expected = withOurFlashCoding(expected);
        EXPECT_EQ(tpduOf(ours), expected);
        // TPLength counts TPDU octets, half the hex digits.
        EXPECT_EQ(sms.TPLength(), expected.size() / 2);
        // Without an SMSC the PDU begins with a zero length octet.
        if (row.value("smsc").toString().isEmpty()) {
            EXPECT_TRUE(ours.startsWith("00"));
        }
    }
}

// Each row must parse as an SMS-DELIVER (message type 0) and match libgammu field by field, with
// timestamps compared as ISO dates.
TEST(PduFixtures, DeliverReadsAsLibgammuReadsIt)
{
    const std::vector<QJsonObject> rows = readRows("deliver.jsonl");
    // At least 60 rows keeps an empty file from passing.
    ASSERT_GE(rows.size(), 60u);
    int index = 0;
    for (const QJsonObject &row : rows) {
        SCOPED_TRACE(rowTrace(row, index++).toStdString());
        TSMS sms;
        sms.SetPDU(row.value("pdu").toString().toLatin1());
        ASSERT_TRUE(sms.IsValid()) << sms.ReadErrorText().toStdString();
        EXPECT_EQ(sms.MessageTypeIndicator(), 0);
        EXPECT_EQ(sms.GetAddress(), row.value("number").toString());
        EXPECT_EQ(sms.GetSMSC(), row.value("smsc").toString());
        EXPECT_EQ(sms.GetTimeStamp(), QDateTime::fromString(row.value("timeStamp").toString(), Qt::ISODate));
        EXPECT_EQ(int(sms.GetDataCoding()), row.value("coding").toInt());
        EXPECT_EQ(sms.UDHI(), row.value("udh").toString().toLatin1());
        EXPECT_EQ(sms.IsUDH(), !row.value("udh").toString().isEmpty());
        EXPECT_EQ(sms.GetFlashSMS(), row.value("flash").toBool());
        // For 8-bit data both the hex text and the Latin-1 bytes of the decoded text must equal
        // the row's upper-case hex.
        if (sms.GetDataCoding() == gcs8BitOctets) {
            EXPECT_EQ(sms.GetTextPDU(), row.value("data8bit").toString());
            EXPECT_EQ(sms.GetTextSMS().toLatin1().toHex().toUpper(), row.value("data8bit").toString().toLatin1());
        } else {
            EXPECT_EQ(sms.GetTextSMS(), row.value("text").toString());
        }
    }
}

// Status reports must parse with message type 2; the row's service-centre time is compared with
// OriginalSentTime, and its discharge time and status code with DischargeTime and StatusCode.
TEST(PduFixtures, StatusReportReadsAsLibgammuReadsIt)
{
    const std::vector<QJsonObject> rows = readRows("status_report.jsonl");
    ASSERT_GE(rows.size(), 30u);
    int index = 0;
    for (const QJsonObject &row : rows) {
        SCOPED_TRACE(rowTrace(row, index++).toStdString());
        TSMSStatusReport report(true);
        ASSERT_TRUE(report.SetPDU(row.value("pdu").toString().toLatin1())) << report.ErrorText().toStdString();
        EXPECT_EQ(report.MessageTypeIndicator(), 2);
        EXPECT_EQ(report.SMSC(), row.value("smsc").toString());
        EXPECT_EQ(report.Number(), row.value("number").toString());
        EXPECT_EQ(report.MessageReference(), row.value("messageRef").toString().toLatin1());
        EXPECT_EQ(report.OriginalSentTime(), QDateTime::fromString(row.value("serviceCentreTime").toString(), Qt::ISODate));
        EXPECT_EQ(report.DischargeTime(), QDateTime::fromString(row.value("dischargeTime").toString(), Qt::ISODate));
        EXPECT_EQ(report.StatusCode(), row.value("status").toInt());
    }
}

} // namespace
