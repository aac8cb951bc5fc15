// The link client's reading of the daemon's status blocks: one table of
// blocks with what each must yield, and a round trip through the daemon's
// own status builder.

#include "desktop/main/link/link_status_parser.h"

#include "core/qt_printers.h"
#include "core/util.h"
#include "core/status/corvanemonitor.h"
#include "link_test_support.h"
#include "core/link/link_text.h"
#include "service/link/status_message.h"
#include "desktop/dialogs/devices/gsminfo_texts.h"
#include "core/link/link_device_fields.h"
#include "core/status/enginestates.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace {

// What one device in a parsed block must show, in the order the devices were received.
struct DeviceWant {
    QString code;
    QString port;
    int serviceStatus;
    int signal;
};

// content is the inside of one SMSSTB block, without its tags. An empty state means the block must
// leave the client's state alone. badFields lists the rejected fields in the order they appear.
struct BlockCase {
    const char *name;
    QByteArray content;
    std::optional<LinkClientState> state;
    int engineState;
    QString id;  // empty: not checked
    QString connectionString;
    QList<DeviceWant> devices;
    QByteArrayList badFields;
    bool namesDatabase = false;
};

void PrintTo(const BlockCase &c, std::ostream *os) { *os << c.name; }

class LinkStatusBlocks : public ::testing::TestWithParam<BlockCase> {};

TEST_P(LinkStatusBlocks, YieldTheirStateAndSnapshot)
{
    const BlockCase &c = GetParam();
    // Every block must yield a snapshot, even one that holds only a CONNECT part.
    const TVLinkStatusBlock block = TVLinkStatusParser::ParseBlock(c.content);
    EXPECT_EQ(block.state, c.state);
    ASSERT_NE(block.snapshot, nullptr);
    EXPECT_EQ(block.snapshot->GetKind(), gokMonitor);
    EXPECT_EQ(block.snapshot->GetServerState(), c.engineState);
    if (!c.id.isEmpty()) {
        EXPECT_EQ(block.snapshot->GetID(), c.id);
    }
    EXPECT_EQ(block.snapshot->GetDBConnectionString(), c.connectionString);
    const TVItemList_SMSServiceStatus &statuses = block.snapshot->GetServiceStatusList();
    // Both the count and the order of the devices must match the table.
    ASSERT_EQ(statuses.GetCount(), c.devices.size());
    for (int i = 0; i < statuses.GetCount(); ++i) {
        SCOPED_TRACE(i);
        const TVSMSServiceStatus &status = *statuses.GetItem(i);
        EXPECT_EQ(status.GetSettings().GetDeviceCode(), c.devices[i].code);
        EXPECT_EQ(status.GetSettings().GetCommPortSettings().GetPortName(), c.devices[i].port);
        EXPECT_EQ(status.GetServiceStatus(), c.devices[i].serviceStatus);
        EXPECT_EQ(status.GetDeviceStatus().GetSignalStrength(), c.devices[i].signal);
    }
    EXPECT_EQ(block.badFields, c.badFields);
    EXPECT_EQ(block.snapshot->NamesDatabase(), c.namesDatabase);
}

const QString kId = QStringLiteral("{5C0F2A8E-1D4B-4F7A-9C3E-2B6D8E0A1F11}");

// STATE values 0, 1 and 2 give logged in, password wanted and refused; STATE=9 or another key
// gives no state. The connection string is form-decoded ('+' becomes a space, %3d '=', %3b ';',
// %2f '/'), and even an empty one sets namesDatabase. CODE=7 is out of range and leaves 0. In
// quoted values, '' reads as one quote and ';' and '=' stay literal. A missing service status
// reads ssUnknown and a missing signal 99. A part without its closing tag is not read at all.
INSTANTIATE_TEST_SUITE_P(
    Table, LinkStatusBlocks,
    ::testing::Values(
        BlockCase{"LoggedInAlone", "<CONNECT>STATE=0</CONNECT>", lcLoggedIn, 0, {}, {}, {}, {}},
        BlockCase{"PasswordWanted", "<CONNECT>STATE=1</CONNECT>", lcPasswordWanted, 0, {}, {}, {}, {}},
        BlockCase{"Refused", "<CONNECT>STATE=2</CONNECT>", lcRefused, 0, {}, {}, {}, {}},
        BlockCase{"UnknownStateChangesNothing", "<CONNECT>STATE=9</CONNECT>", std::nullopt, 0, {}, {}, {}, {}},
        BlockCase{"OtherConnectKeyIgnored", "<CONNECT>PASSWORD=0</CONNECT>", std::nullopt, 0, {}, {}, {}, {}},
        BlockCase{"ServerPartOnly",
                  "<SERVERSTATUS>GUID=" + kId.toUtf8() +
                      ";CODE=1;DBCONNECTIONSTRING=Driver%3dQSQLITE%3bDatabase%3d%2fvar%2flib%2fq+db;</SERVERSTATUS>",
                  std::nullopt, 1, kId, QStringLiteral("Driver=QSQLITE;Database=/var/lib/q db"), {}, {}, true},
        BlockCase{"EmptyConnectionStringNamesTheDefault", "<SERVERSTATUS>CODE=1;DBCONNECTIONSTRING=;</SERVERSTATUS>",
                  std::nullopt, 1, {}, {}, {}, {}, true},
        BlockCase{"EngineStateOutsideItsValuesKeepsZero", "<SERVERSTATUS>CODE=7;</SERVERSTATUS>", std::nullopt, 0,
                  {}, {}, {}, {}},
        BlockCase{"ThreeDevicesInTheOrderReceived",
                  "<SERVERSTATUS>CODE=1;</SERVERSTATUS>"
                  "<DEVICE>DEVICECODE='GSM1';PORTNAME='/dev/ttyUSB0';SERVICESTATUS=2;SIGNALSTRENGTH=17</DEVICE>"
                  "<DEVICE>DEVICECODE='GSM2';PORTNAME='/dev/ttyUSB1';SERVICESTATUS=0;SIGNALSTRENGTH=99</DEVICE>"
                  "<DEVICE>DEVICECODE='GSM3';PORTNAME='/dev/ttyACM0';SERVICESTATUS=1;SIGNALSTRENGTH=5</DEVICE>",
                  std::nullopt, 1, {}, {},
                  {{"GSM1", "/dev/ttyUSB0", 2, 17}, {"GSM2", "/dev/ttyUSB1", 0, 99}, {"GSM3", "/dev/ttyACM0", 1, 5}},
                  {}},
        BlockCase{"QuotedValuesKeepSemicolonEqualsAndQuote",
                  "<DEVICE>DEVICECODE='A;B=C''D';PORTNAME='/dev/x';SERVICESTATUS=2</DEVICE>", std::nullopt, 0, {},
                  {}, {{"A;B=C'D", "/dev/x", 2, 99}}, {}},
        // One unreadable number no longer drops the block or the blocks
        // after it: the field keeps its unknown value.
        BlockCase{"BadNumberSkipsOnlyItsField",
                  "<DEVICE>DEVICECODE='GSM1';SERVICESTATUS=x2;SIGNALSTRENGTH=12;DEVICEPROCESS=;"
                  "LASTINBOXCHANGE=soon</DEVICE>"
                  "<DEVICE>DEVICECODE='GSM2';SERVICESTATUS=2</DEVICE>",
                  std::nullopt, 0, {}, {}, {{"GSM1", {}, ssUnknown, 12}, {"GSM2", {}, 2, 99}},
                  {"SERVICESTATUS=x2", "DEVICEPROCESS=", "LASTINBOXCHANGE=soon"}},
        BlockCase{"DeviceWithoutValuesIsUnknown", "<DEVICE></DEVICE>", std::nullopt, 0, {}, {},
                  {{{}, {}, ssUnknown, 99}}, {}},
        BlockCase{"UnfinishedPartIsNotRead", "<DEVICE>DEVICECODE='GSM1'", std::nullopt, 0, {}, {}, {}, {}}),
    [](const auto &info) { return std::string(info.param.name); });

// Every field is given a value, sent through the daemon's builder, and read back by the parser.
TEST(LinkStatusParser, ReadsBackEveryFieldTheDaemonWrites)
{
    TVCorvaneMonitor sent;
    sent.SetID(kId);
    sent.SetServerState(esRunning);
    sent.SetDBConnectionString(QStringLiteral("Driver=QSQLITE;Database=/tmp/a b.db"));
    TVSMSServiceStatus device;
    device.GetSettings().SetDeviceCode(QStringLiteral("GSM'1"));
    device.GetSettings().GetCommPortSettings().SetPortName(QStringLiteral("/dev/pts/7"));
    device.SetServiceStatus(ssStarted);
    TVGSMDeviceStatus &modem = device.GetDeviceStatus();
    // The operator name contains ';' and the device code a quote, so separators and quoting must
    // survive the round trip.
    modem.SetNetworkStatus(nsRoaming);
    modem.SetOperatorName(QStringLiteral("Telekom;DE"));
    modem.SetSignalStrength(21);
    modem.SetBatteryChargeLevel(80);
    modem.SetPowerSourceType(1);
    modem.SetIMEI(QStringLiteral("356938035643809"));
    modem.SetIMSI(QStringLiteral("262011234567890"));
    modem.SetDeviceManufacturer(QStringLiteral("HUAWEI"));
    modem.SetDeviceName(QStringLiteral("HUAWEI E173"));
    modem.SetDeviceCSCA(QStringLiteral("+491770610000"));
    modem.SetDeviceCMGFPDU(1);
    modem.SetDeviceCMGLPDU(2);
    modem.SetDeviceCDS(1);
    modem.SetDeviceCMTI(2);
    modem.SetHandshakeState(hsSendOnly);
    modem.SetLastCMEError(10);
    modem.SetLastCMSError(500);
    modem.SetDeviceProcess(dpLoadingSMS);
    const QDateTime inbox(QDate(2026, 3, 1), QTime(12, 30, 15));
    device.SetLastInboxChange(inbox);
    device.SetLastStatusReportChange(inbox.addSecs(60));
    sent.AddServiceStatus(device);

    const QByteArray message = TVLinkStatusMessage::Build(sent);
    ASSERT_TRUE(message.startsWith("<SMSSTB>") && message.endsWith("</SMSSTB>"));
    // mid(8, size - 17) removes the 8-byte "<SMSSTB>" and the 9-byte "</SMSSTB>" (8 + 9 = 17),
    // leaving the content ParseBlock takes.
    const TVLinkStatusBlock block = TVLinkStatusParser::ParseBlock(message.mid(8, message.size() - 17));
    EXPECT_TRUE(block.badFields.isEmpty()) << block.badFields.join(' ').toStdString();
    const TVCorvaneMonitor &got = *block.snapshot;
    EXPECT_EQ(got.GetID(), kId);
    EXPECT_EQ(got.GetServerState(), esRunning);
    EXPECT_EQ(got.GetDBConnectionString(), QStringLiteral("Driver=QSQLITE;Database=/tmp/a b.db"));
    ASSERT_EQ(got.GetServiceStatusList().GetCount(), 1);
    const TVSMSServiceStatus &status = *got.GetServiceStatusList().GetItem(0);
    const TVGSMDeviceStatus &m = status.GetDeviceStatus();
    EXPECT_EQ(status.GetSettings().GetDeviceCode(), QStringLiteral("GSM'1"));
    EXPECT_EQ(status.GetSettings().GetCommPortSettings().GetPortName(), QStringLiteral("/dev/pts/7"));
    EXPECT_EQ(status.GetServiceStatus(), ssStarted);
    EXPECT_EQ(m.GetNetworkStatus(), nsRoaming);
    EXPECT_EQ(m.GetOperatorName(), QStringLiteral("Telekom;DE"));
    EXPECT_EQ(m.GetSignalStrength(), 21);
    EXPECT_EQ(m.GetBatteryChargeLevel(), 80);
    EXPECT_EQ(m.GetPowerSourceType(), 1);
    EXPECT_EQ(m.GetIMEI(), QStringLiteral("356938035643809"));
    EXPECT_EQ(m.GetIMSI(), QStringLiteral("262011234567890"));
    EXPECT_EQ(m.GetDeviceManufacturer(), QStringLiteral("HUAWEI"));
    // The name set with SetDeviceName comes back through GetDeviceDisplayName.
    EXPECT_EQ(m.GetDeviceDisplayName(), QStringLiteral("HUAWEI E173"));
    EXPECT_EQ(m.GetDeviceCSCA(), QStringLiteral("+491770610000"));
    EXPECT_EQ(m.GetDeviceCMGFPDU(), 1);
    EXPECT_EQ(m.GetDeviceCMGLPDU(), 2);
    EXPECT_EQ(m.GetDeviceCDS(), 1);
    EXPECT_EQ(m.GetDeviceCMTI(), 2);
    EXPECT_EQ(m.GetHandshakeState(), hsSendOnly);
    EXPECT_EQ(m.GetLastCMEError(), 10);
    EXPECT_EQ(m.GetLastCMSError(), 500);
    EXPECT_EQ(m.GetDeviceProcess(), dpLoadingSMS);
    // The link carries day numbers of 11 digits: about 0.1 s.
    EXPECT_LT(std::abs(status.GetLastInboxChange().msecsTo(inbox)), 100);
    EXPECT_LT(std::abs(status.GetLastStatusReportChange().msecsTo(inbox.addSecs(60))), 100);
    // The outbox and phonebook dates were never set, and they must come back null rather than as
    // some date.
    EXPECT_TRUE(status.GetLastOutboxChange().isNull());
    EXPECT_TRUE(status.GetLastPhonebookChange().isNull());
}

// What stops the daemon's engine reaches the window as the daemon wrote it,
// separators and quotes included; a status without one carries none.
TEST(LinkStatusParser, TheEnginesProblemComesThroughAsWritten)
{
    // Two cases: no problem, which must add no PROBLEM= field, and a problem full of ';', '=',
    // quotes and angle brackets.
    for (const QString &problem :
         {QString(), QStringLiteral("Queued messages wait: cannot read the send queue: ERROR:  column "
                                    "outboxmaster.validityperiod does not exist; 'a=b' \"c\" <x>")}) {
        SCOPED_TRACE(problem.toStdString());
        TVCorvaneMonitor snapshot;
        snapshot.SetServerState(esRunning);
        snapshot.SetProblem(problem);
        const QByteArray message = TVLinkStatusMessage::Build(snapshot);
        EXPECT_EQ(message.contains("PROBLEM="), !problem.isEmpty());
        // Parts returns the inside of each SMSSTB element, and the message must hold exactly one.
        const QByteArrayList blocks = TVLinkStatusParser::Parts(message, "SMSSTB");
        ASSERT_EQ(blocks.size(), 1);
        const TVLinkStatusBlock block = TVLinkStatusParser::ParseBlock(blocks[0]);
        EXPECT_EQ(block.snapshot->GetProblem(), problem);
        EXPECT_EQ(block.snapshot->GetServerState(), esRunning);
        EXPECT_TRUE(block.badFields.isEmpty());
    }
}

// Only the device part is parsed here. The server connection string is form-encoded with
// FormEncode, and its quoted ';' must survive the decoding. The device code is given unquoted in
// this case.
TEST(LinkStatusParser, ServerConnectionStringOfADeviceIsFormDecoded)
{
    TVSMSServiceStatus status;
    QByteArrayList bad;
    TVLinkStatusParser::ParseDevicePart("DEVICECODE=GSM1;SERVERCONNECTIONSTRING=" +
                                            TVLinkText::FormEncode("Driver=QPSQL;Host=db;Password=\"a;b\""),
                                        status, bad);
    EXPECT_EQ(status.GetSettings().GetDBConnectionSettings().GetConnectionString(),
              QStringLiteral("Driver=QPSQL;Host=db;Password=\"a;b\""));
    EXPECT_TRUE(bad.isEmpty());
}

// A device as the engine holds it, sent by the daemon and read by the
// window: the information window shows the same of both, row for row, and
// every field of the link's table comes back as it was.
struct InfoCase {
    // The strings given to the modem: maker, model and memory list.
    const char *name;
    const char *manufacturer;
    const char *model;
    const char *memoryList;
};

void PrintTo(const InfoCase &c, std::ostream *os) { *os << c.name; }

class LinkDeviceInfoRoundTrip : public ::testing::TestWithParam<InfoCase> {};

TEST_P(LinkDeviceInfoRoundTrip, TheInformationWindowShowsTheSameInBothModes)
{
    const InfoCase &c = GetParam();
    TVSMSServiceStatus engine;
    engine.GetSettings().SetDeviceCode(QStringLiteral("GSM1"));
    engine.GetSettings().GetCommPortSettings().SetPortName(QStringLiteral("/dev/ttyUSB0"));
    engine.SetServiceStatus(ssStarted);
    TVGSMDeviceStatus &device = engine.GetDeviceStatus();
    device.SetDeviceManufacturer(QString::fromUtf8(c.manufacturer));
    device.SetDeviceName(QString::fromUtf8(c.model));
    device.SetIMEI(QStringLiteral("490154203237518"));
    device.SetIMSI(QStringLiteral("262011234567890"));
    device.SetDeviceCSCA(QStringLiteral("+491710760000"));
    device.SetDeviceCMGFPDU(1);
    device.SetDeviceCMGLPDU(2);
    device.SetDeviceCDS(1);
    device.SetSMSMemoryList(QString::fromUtf8(c.memoryList));

    TVCorvaneMonitor snapshot;
    snapshot.AddServiceStatus(engine);
    const QByteArray message = TVLinkStatusMessage::Build(snapshot);
    const TVLinkStatusBlock block =
        TVLinkStatusParser::ParseBlock(TVLinkStatusParser::Parts(message, "SMSSTB").value(0));
    ASSERT_EQ(block.snapshot->GetServiceStatusList().GetCount(), 1);
    EXPECT_TRUE(block.badFields.isEmpty()) << block.badFields.join('|').toStdString();
    const TVSMSServiceStatus &window = *block.snapshot->GetServiceStatusList().GetItem(0);

    // The information window's texts are built both from the engine's own status and from the copy
    // read off the link, and must agree row for row.
    const TVGSMInfoTexts inProcess = TVGSMInfoTexts::From(engine);
    const TVGSMInfoTexts following = TVGSMInfoTexts::From(window);
    EXPECT_EQ(following.port, inProcess.port);
    for (int row = 0; row < TVGSMInfoTexts::RowCount; ++row)
        EXPECT_EQ(following.rows[row], inProcess.rows[row]) << "row " << row;
    EXPECT_EQ(following.rows[TVGSMInfoTexts::MemoryList], QString::fromUtf8(c.memoryList));
    EXPECT_EQ(following.rows[TVGSMInfoTexts::DeviceName], QString::fromUtf8(c.model));
    EXPECT_EQ(window.GetDeviceStatus().GetDeviceDisplayName(), device.GetDeviceDisplayName());
    // Every field the table names, sent and read back.
    EXPECT_EQ(TVLinkDeviceFields::Write(window).replace("LASTERRORCODE=0", "LASTERRORCODE=" +
                                                              QByteArray::number(device.GetEventCode())),
              TVLinkDeviceFields::Write(engine));
}

// The cases cover a single storage, a maker repeated in the model name, and a memory list
// containing quotes, ';', ',' and '='.
INSTANTIATE_TEST_SUITE_P(
    Modems, LinkDeviceInfoRoundTrip,
    ::testing::Values(InfoCase{"OnlySimStorage", "ACME", "M1", "SM"},
                      InfoCase{"MakerInTheModelName", "HUAWEI", "HUAWEI E173", "SM,ME"},
                      InfoCase{"StoragesWithQuotesAndSeparators", "Wavecom", "Fastrack Supreme 10", "\"SM\";'ME',=x"}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
