/*
 * Checks the text TVLinkStatusMessage builds for the link: the DEVICE block of one service status,
 * the SERVERSTATUS part with its connection string form-encoded and the password hidden, and the
 * whole SMSSTB message that puts the server part before the device blocks. fillDevice sets the
 * device fields, several to values with quotes, semicolons and tags, so the expected strings show
 * how each field is escaped.
 */
#include "service/link/status_message.h"

#include "core/status/corvanemonitor.h"
#include "core/link/link_text.h"

#include "qt_printers.h"

#include <gtest/gtest.h>

namespace {

// The values with apostrophes, semicolons and angle brackets exercise escaping; the two change
// times lie six hours apart.
void fillDevice(TVSMSServiceStatus &status)
{
    status.GetSettings().SetDeviceCode(QStringLiteral("GSM'1"));
    status.GetSettings().GetCommPortSettings().SetPortName(QStringLiteral("/dev/ttyUSB0"));
    status.SetServiceStatus(ssStarted);
    TVGSMDeviceStatus &device = status.GetDeviceStatus();
    device.SetNetworkStatus(nsRoaming);
    device.SetOperatorName(QStringLiteral("O'Tel;<Net>"));
    device.SetSignalStrength(21);
    device.SetPowerSourceType(0);
    device.SetBatteryChargeLevel(85);
    device.SetIMEI(QStringLiteral("356938035643809"));
    device.SetIMSI(QStringLiteral("262011234567890"));
    device.SetDeviceManufacturer(QStringLiteral("ACME;</DEVICE>"));
    device.SetDeviceName(QStringLiteral("M1"));
    device.SetDeviceCSCA(QStringLiteral("+491710760000"));
    device.SetDeviceCMGFPDU(1);
    device.SetDeviceCMGLPDU(1);
    device.SetDeviceCDS(2);
    device.SetDeviceCMTI(1);
    device.SetHandshakeState(hsSendOnly);
    device.SetLastCMEError(10);
    device.SetLastCMSError(TVGSMDeviceStatus::NoErrorCode);
    device.SetEventCode(404);
    device.SetDeviceProcess(dpSendingSMS);
    device.SetSMSMemoryList(QStringLiteral("\"SM\",'ME'"));
    status.SetLastInboxChange(QDateTime(QDate(2026, 1, 2), QTime(12, 0)));
    status.SetLastStatusReportChange(QDateTime(QDate(2026, 1, 2), QTime(18, 0)));
}

TEST(LinkStatusMessage, DeviceBlockCarriesEveryFieldInOrder)
{
    TVSMSServiceStatus status;
    fillDevice(status);
    // Quoted fields double their apostrophes and lose angle brackets but keep semicolons, while
    // unquoted DEVICEMANUFACTURER also loses its semicolon, so ACME;</DEVICE> becomes ACME/DEVICE.
    // Enumerations appear as numbers and unset change times as 0. The two times set differ by
    // 0.25, a quarter day for six hours. DEVICENAME comes before DEVICEMANUFACTURER.
    const QByteArray expected =
        "<DEVICE>DEVICECODE='GSM''1';PORTNAME='/dev/ttyUSB0';SERVICESTATUS=2;NETWORKSTATUS=5;"
        "OPERATORNAME='O''Tel;Net';SIGNALSTRENGTH=21;POWERSOURCETYPE=0;BATTERYCHARGELEVEL=85;"
        "IMEI=356938035643809;IMSI=262011234567890;DEVICENAME=M1"
        ";DEVICEMANUFACTURER=ACME/DEVICE;DEVICECSCA=+491710760000;DEVICECMGFPDU=1;DEVICECMGLPDU=1;"
        "DEVICECDS=2;DEVICECMTI=1;ISHANDSHAKED=7;LASTINBOXCHANGE=46024.5;LASTOUTBOXCHANGE=0;"
        "LASTPHONEBOOKCHANGE=0;LASTSTATUSREPORTCHANGE=46024.75;LASTCMEERROR=10;LASTCMSERROR=65535;"
        "LASTERRORCODE=404;DEVICEPROCESS=2;SMSMEMORYLIST='\"SM\",''ME'''</DEVICE>";
    EXPECT_EQ(TVLinkStatusMessage::DeviceBlock(status), expected);
}

TEST(LinkStatusMessage, ServerPartMasksTheDatabasePassword)
{
    struct Row {
        QString connectionString;
        QByteArray encoded;
    };
    // Punctuation such as =, ; and / is percent-encoded with lowercase hex (%3d, %3b, %2f), dots
    // stay as they are, and the value after Password= shows as four asterisks.
    const Row rows[] = {
        {"", ""},
        {"Driver=QSQLITE;Database=/var/lib/quelvo/quelvo.db",
         "Driver%3dQSQLITE%3bDatabase%3d%2fvar%2flib%2fquelvo%2fquelvo.db"},
        {"Driver=QPSQL;Host=db;User=q;Password=s3cret", "Driver%3dQPSQL%3bHost%3ddb%3bUser%3dq%3bPassword%3d****"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.connectionString.toStdString());
        const QByteArray part = TVLinkStatusMessage::ServerPart(QStringLiteral("{ID}"), esRunning, row.connectionString);
        EXPECT_EQ(part, "<SERVERSTATUS>GUID={ID};CODE=1;DBCONNECTIONSTRING=" + row.encoded + ";</SERVERSTATUS>");
        // Checked on its own so that no expected string can let the secret through unnoticed.
        EXPECT_FALSE(part.contains("s3cret"));
    }
}

TEST(LinkStatusMessage, AProblemOfTheEngineEndsTheServerPartFormEncoded)
{
    TVCorvaneMonitor snapshot;
    snapshot.SetID(QStringLiteral("{ID}"));
    snapshot.SetServerState(esRunning);
    // The problem text is form-encoded, spaces as + and punctuation as lowercase %xx, and follows
    // the connection string as PROBLEM=.
    snapshot.SetProblem(QStringLiteral("Queued messages wait: no such column; x=1"));
    EXPECT_EQ(TVLinkStatusMessage::Build(snapshot),
              "<SMSSTB><SERVERSTATUS>GUID={ID};CODE=1;DBCONNECTIONSTRING=;"
              "PROBLEM=Queued+messages+wait%3a+no+such+column%3b+x%3d1;</SERVERSTATUS></SMSSTB>");
}

TEST(LinkStatusMessage, MessageHoldsTheServerPartThenTheDevicesInOrder)
{
    TVCorvaneMonitor snapshot;
    snapshot.SetServerState(esRunning);
    snapshot.SetDBConnectionString(QStringLiteral("Driver=QSQLITE;Database=/tmp/q.db"));
    TVSMSServiceStatus first;
    fillDevice(first);
    TVSMSServiceStatus second;
    second.GetSettings().SetDeviceCode(QStringLiteral("GSM2"));
    snapshot.AddServiceStatus(first);
    snapshot.AddServiceStatus(second);

    const QByteArray message = TVLinkStatusMessage::Build(snapshot);
    // The expectation is built from ServerPart and DeviceBlock themselves, so this test pins only
    // the order and the outer tags.
    EXPECT_EQ(message, "<SMSSTB>"
                           + TVLinkStatusMessage::ServerPart(snapshot.GetID(), esRunning, snapshot.GetDBConnectionString())
                           + TVLinkStatusMessage::DeviceBlock(first) + TVLinkStatusMessage::DeviceBlock(second)
                           + "</SMSSTB>");
    // Framing survives hostile values: exactly one block each.
    EXPECT_EQ(message.count("<DEVICE>"), 2);
    EXPECT_EQ(message.count("</DEVICE>"), 2);
    EXPECT_EQ(message.count("</SMSSTB>"), 1);

    // A monitor with nothing set gives state 0, an empty connection string and no device blocks.
    TVCorvaneMonitor empty;
    EXPECT_EQ(TVLinkStatusMessage::Build(empty),
              "<SMSSTB>" + TVLinkStatusMessage::ServerPart(empty.GetID(), 0, QString()) + "</SMSSTB>");
}

}  // namespace
