/*
 * Tests for the SMS service settings tree. The tree nests database connection settings and GSM
 * device settings, which hold comm port settings, which hold a flow control object. The tests
 * cover the defaults of a new device, the baud rate index table and its custom rate, and how flow
 * control presets are applied and recognised again. They check how flow control maps onto a serial
 * line setup with DTR, RTS and options the tty cannot honour. They also check that SetID reaches
 * only some children and that Assign makes a deep, independent copy.
 */
#include "core/settings/flowcontrol.h"
#include "core/settings/smsservicesettings.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

TEST(TVSMSServiceSettings, NewDeviceDefaults)
{
    // A default-constructed record must already be usable: auto-connect mode 1, sending and inbox
    // loading on, and hardware flow control on the port.
    TVSMSServiceSettings device;
    EXPECT_EQ(device.GetAutoConnectMode(), 1);
    EXPECT_TRUE(device.GetEnableSMSSend());
    EXPECT_TRUE(device.GetLoadInbox());
    EXPECT_TRUE(device.GetStoreLoadedInboxOnDB());
    EXPECT_TRUE(device.GetDeviceCode().isEmpty());
    EXPECT_TRUE(device.GetMessageSignature().isEmpty());
    const TVGSMDeviceSettings &modem = device.GetGSMDeviceSettings();
    EXPECT_FALSE(modem.GetUsePredefSMSMemoryType());
    EXPECT_FALSE(modem.GetUsePredefPhonebookMemoryType());
    EXPECT_FALSE(modem.GetUsePINSIMCard());
    EXPECT_EQ(modem.GetPINSIMCard(), 0);
    const TVCommPortSettings &port = modem.GetCommPortSettings();
    // Index 13 is the default, and it and the default custom rate both give 115200, so either way
    // of reading the rate agrees on a new port.
    EXPECT_EQ(port.GetBaudRateIndex(), 13);
    EXPECT_EQ(port.GetBaudRate(), 115200);
    EXPECT_EQ(port.GetCustomBaudRate(), 115200);
    EXPECT_EQ(port.GetFlowControl().GetFlowControlMode(), TVFlowControl::ModeHardware);
    EXPECT_EQ(port.GetFlowControl().GetControlRts(), TVFlowControl::RtsHandshake);
    EXPECT_TRUE(port.GetFlowControl().GetOutCtsFlow());
}

TEST(TVCommPortSettings, BaudRateTable)
{
    struct Row {
        int index;
        int rate;
    };
    // Indexes 1 to 15 map to fixed rates; 16, -1 and 1000 fall outside the table and read as
    // 115200, not as the custom rate.
    const Row rows[] = {{1, 110},      {2, 300},      {3, 600},       {4, 1200},   {5, 2400},   {6, 4800},
                        {7, 9600},     {8, 14400},    {9, 19200},     {10, 38400}, {11, 56000}, {12, 57600},
                        {13, 115200},  {14, 128000},  {15, 256000},   {16, 115200}, {-1, 115200}, {1000, 115200}};
    TVCommPortSettings port;
    // The custom rate is set to 9600 so that a fallback to 115200 can be told apart from a
    // fallback to the custom rate.
    port.SetCustomBaudRate(9600);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.index);
        port.SetBaudRateIndex(row.index);
        EXPECT_EQ(port.GetBaudRate(), row.rate);
    }
    // Index 0 alone selects the custom rate: here it reads 9600, set above.
    port.SetBaudRateIndex(0);
    EXPECT_EQ(port.GetBaudRate(), 9600);
}

TEST(TVCommPortSettings, CustomRateHasAFloor)
{
    TVCommPortSettings port;
    // Rates below 110, including negative ones, are raised to 110 rather than rejected.
    port.SetCustomBaudRate(50);
    EXPECT_EQ(port.GetCustomBaudRate(), 110);
    port.SetCustomBaudRate(-9600);
    EXPECT_EQ(port.GetCustomBaudRate(), 110);
    port.SetCustomBaudRate(9600);
    EXPECT_EQ(port.GetCustomBaudRate(), 9600);
}

TEST(TVFlowControl, PresetsAndRecognition)
{
    TVFlowControl flow;
    // The software preset turns on XON/XOFF in both directions, clears CTS output flow and sets
    // RTS control to 0.
    flow.SetFlowControlMode(TVFlowControl::ModeSoftware);
    EXPECT_TRUE(flow.GetXonXoffIn());
    EXPECT_TRUE(flow.GetXonXoffOut());
    EXPECT_FALSE(flow.GetOutCtsFlow());
    EXPECT_EQ(flow.GetControlRts(), 0);
    EXPECT_EQ(flow.GetFlowControlMode(), TVFlowControl::ModeSoftware);

    // The mode is derived from the fields rather than stored, so the getter still recognises the
    // software preset.
    flow.SetFlowControlMode(TVFlowControl::ModeCustom); // keeps everything
    EXPECT_TRUE(flow.GetXonXoffIn());
    EXPECT_EQ(flow.GetFlowControlMode(), TVFlowControl::ModeSoftware);
    flow.SetDsrSensitivity(true);
    // Changing any single field away from the preset makes the mode read as custom.
    EXPECT_EQ(flow.GetFlowControlMode(), TVFlowControl::ModeCustom);

    flow.SetControlDtr(TVFlowControl::DtrEnabled);
    flow.SetOutDsrFlow(true);
    // A preset number with no meaning clears every line and flow field, and the all-clear state is
    // recognised as ModeNone.
    flow.SetFlowControlMode(7); // unknown preset: everything cleared
    EXPECT_EQ(flow.GetControlDtr(), 0);
    EXPECT_EQ(flow.GetControlRts(), 0);
    EXPECT_FALSE(flow.GetDsrSensitivity() || flow.GetOutCtsFlow() || flow.GetOutDsrFlow() || flow.GetTxContinueOnXoff()
                 || flow.GetXonXoffIn() || flow.GetXonXoffOut());
    EXPECT_EQ(flow.GetFlowControlMode(), TVFlowControl::ModeNone);

    flow.SetFlowControlMode(TVFlowControl::ModeHardware);
    EXPECT_EQ(flow.GetFlowControlMode(), TVFlowControl::ModeHardware);
    // The hardware preset leaves DTR at 0, so turning DTR on leaves no preset that matches.
    flow.SetControlDtr(TVFlowControl::DtrEnabled); // DTR on is no preset
    EXPECT_EQ(flow.GetFlowControlMode(), TVFlowControl::ModeCustom);
}

// One parameter row: setup adjusts a flow object that starts at ModeNone, and the other fields
// hold the expected serial line setup.
struct LineCase {
    const char *name;
    std::function<void(TVFlowControl &)> setup;
    TVSerialFlow flow;
    // An empty optional means the setup leaves that line to the flow mode; true or false means it
    // drives the line to that level.
    std::optional<bool> dtr;
    std::optional<bool> rts;
    // How many configured options the serial line setup lists as ones it cannot carry out.
    int inertCount;
};

// A row is shown by its name.
void PrintTo(const LineCase &row, std::ostream *os) { *os << row.name; }

class TVFlowControlLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(TVFlowControlLine, MapsToWhatTheTtyCanDo)
{
    const LineCase &c = GetParam();
    TVFlowControl flow;
    // Each row starts from the all-clear preset, so its setup lambda states only its differences.
    flow.SetFlowControlMode(TVFlowControl::ModeNone);
    c.setup(flow);
    const TVSerialLineSetup line = flow.ToSerialLineSetup();
    EXPECT_EQ(line.flow, c.flow);
    EXPECT_EQ(line.dataTerminalReady, c.dtr);
    EXPECT_EQ(line.requestToSend, c.rts);
    // On a failure the inert option names are printed, joined by "|", to show which options were
    // counted.
    EXPECT_EQ(line.inertOptions.size(), c.inertCount) << line.inertOptions.join("|").toStdString();
}

// For example CtsOnlyStillHardware: CTS output flow alone is enough for hardware flow, RTS is left
// unset and one option is inert.
const LineCase kLineCases[] = {
    {"None", [](TVFlowControl &) {}, TVSerialFlow::None, false, false, 0},
    {"HardwarePreset", [](TVFlowControl &f) { f.SetFlowControlMode(TVFlowControl::ModeHardware); },
     TVSerialFlow::Hardware, false, std::nullopt, 0},
    {"SoftwarePresetWithDtrRts",
     [](TVFlowControl &f) {
         f.SetFlowControlMode(TVFlowControl::ModeSoftware);
         f.SetControlDtr(TVFlowControl::DtrEnabled);
         f.SetControlRts(TVFlowControl::RtsEnabled);
     },
     TVSerialFlow::Software, true, true, 0},
    {"CtsOnlyStillHardware", [](TVFlowControl &f) { f.SetOutCtsFlow(true); }, TVSerialFlow::Hardware, false,
     std::nullopt, 1},
    {"XoffOneWay", [](TVFlowControl &f) { f.SetXonXoffOut(true); }, TVSerialFlow::Software, false, false, 1},
    {"BothFlowsPreferHardware",
     [](TVFlowControl &f) {
         // With both kinds of flow on, hardware wins and XON/XOFF counts as one inert option.
         f.SetFlowControlMode(TVFlowControl::ModeHardware);
         f.SetXonXoffIn(true);
         f.SetXonXoffOut(true);
     },
     TVSerialFlow::Hardware, false, std::nullopt, 1},
    {"DsrOptionsAreInert",
     [](TVFlowControl &f) {
         // DTR handshake asserts DTR; DSR sensitivity, DSR output flow, TX-continue-on-XOFF and
         // RTS toggle cannot be mapped, hence five inert options and no flow.
         f.SetControlDtr(TVFlowControl::DtrHandshake);
         f.SetDsrSensitivity(true);
         f.SetOutDsrFlow(true);
         f.SetTxContinueOnXoff(true);
         f.SetControlRts(TVFlowControl::RtsToggle);
     },
     TVSerialFlow::None, true, std::nullopt, 5},
};

// Each instance is named after its row, so a failure reports "Rows/.../XoffOneWay" and not an
// index.
INSTANTIATE_TEST_SUITE_P(Rows, TVFlowControlLine, ::testing::ValuesIn(kLineCases),
                         [](const ::testing::TestParamInfo<LineCase> &info) { return info.param.name; });

TEST(TVSMSServiceSettings, SetIDReachesModemAndDatabaseButNotPort)
{
    TVSMSServiceSettings device;
    // The port and flow IDs are saved before SetID so the test can show that SetID leaves them
    // unchanged.
    const QString portId = device.GetCommPortSettings().GetID();
    const QString flowId = device.GetCommPortSettings().GetFlowControl().GetID();
    // SetID sets the device's own ID and those of the database and GSM children; the port and its
    // flow control keep the IDs they were built with.
    device.SetID("{ROW-ID}");
    EXPECT_EQ(device.GetID(), "{ROW-ID}");
    EXPECT_EQ(device.GetDBConnectionSettings().GetID(), "{ROW-ID}");
    EXPECT_EQ(device.GetGSMDeviceSettings().GetID(), "{ROW-ID}");
    EXPECT_EQ(device.GetCommPortSettings().GetID(), portId);
    EXPECT_EQ(device.GetCommPortSettings().GetFlowControl().GetID(), flowId);
}

// Every field in the tree is set to a value other than its default, so a field Assign skipped
// would keep its default and fail an expectation.
TEST(TVSMSServiceSettings, AssignCopiesEveryField)
{
    TVSMSServiceSettings source;
    source.SetID("{SRC}");
    source.SetDeviceCode("GSM7");
    source.SetAutoConnectMode(0);
    source.SetEnableSMSSend(false);
    source.SetLoadInbox(false);
    source.SetStoreLoadedInboxOnDB(false);
    source.SetMessageSignature(QString::fromUtf8(" -- Grüße"));
    source.GetDBConnectionSettings().SetConnectionString("Driver=QSQLITE");
    TVGSMDeviceSettings &modem = source.GetGSMDeviceSettings();
    modem.SetDeviceCode("GSM7");
    modem.SetUsePredefSMSMemoryType(true);
    modem.SetPredefListSMSMemoryType("SM,ME");
    modem.SetUsePredefPhonebookMemoryType(true);
    modem.SetPredefListPhonebookMemoryType("{SRC}");
    modem.SetUsePINSIMCard(true);
    modem.SetPINSIMCard(1234);
    TVCommPortSettings &port = modem.GetCommPortSettings();
    port.SetPortName("/dev/ttyUSB2");
    port.SetBaudRateIndex(0);
    port.SetCustomBaudRate(460800);
    port.SetExtraInitializationCommand("AT+CNMI=2,1\r\nAT+CSCS=\"GSM\"");
    port.GetFlowControl().SetFlowControlMode(TVFlowControl::ModeSoftware);
    // Changing TX-continue after the software preset moves the mode away from the preset; the copy
    // must show the same custom mode.
    port.GetFlowControl().SetTxContinueOnXoff(true);

    TVSMSServiceSettings copy;
    copy.Assign(source);
    EXPECT_EQ(copy.GetID(), "{SRC}");
    EXPECT_EQ(copy.GetGSMDeviceSettings().GetID(), "{SRC}");
    EXPECT_EQ(copy.GetDeviceCode(), "GSM7");
    EXPECT_EQ(copy.GetAutoConnectMode(), 0);
    EXPECT_FALSE(copy.GetEnableSMSSend());
    EXPECT_FALSE(copy.GetLoadInbox());
    EXPECT_FALSE(copy.GetStoreLoadedInboxOnDB());
    EXPECT_EQ(copy.GetMessageSignature(), source.GetMessageSignature());
    EXPECT_EQ(copy.GetDBConnectionSettings().GetConnectionString(), "Driver=QSQLITE");
    const TVGSMDeviceSettings &cmodem = copy.GetGSMDeviceSettings();
    EXPECT_EQ(cmodem.GetDeviceCode(), "GSM7");
    EXPECT_TRUE(cmodem.GetUsePredefSMSMemoryType());
    EXPECT_EQ(cmodem.GetPredefListSMSMemoryType(), "SM,ME");
    EXPECT_TRUE(cmodem.GetUsePredefPhonebookMemoryType());
    EXPECT_EQ(cmodem.GetPredefListPhonebookMemoryType(), "{SRC}");
    EXPECT_TRUE(cmodem.GetUsePINSIMCard());
    EXPECT_EQ(cmodem.GetPINSIMCard(), 1234);
    const TVCommPortSettings &cport = cmodem.GetCommPortSettings();
    EXPECT_EQ(cport.GetPortName(), "/dev/ttyUSB2");
    EXPECT_EQ(cport.GetBaudRate(), 460800);
    EXPECT_EQ(cport.GetExtraInitializationCommand(), port.GetExtraInitializationCommand());
    EXPECT_TRUE(cport.GetFlowControl().GetTxContinueOnXoff());
    // The mode reads custom because the copied fields no longer match a preset, while the XON/XOFF
    // field from the preset is still copied.
    EXPECT_EQ(cport.GetFlowControl().GetFlowControlMode(), TVFlowControl::ModeCustom);
    EXPECT_TRUE(cport.GetFlowControl().GetXonXoffIn());

    // The copy is independent of its source.
    source.GetCommPortSettings().SetPortName("/dev/ttyS0");
    // Changing the source after Assign must not reach the copy, which shows the nested settings
    // were copied and not shared.
    EXPECT_EQ(cport.GetPortName(), "/dev/ttyUSB2");
}

} // namespace
