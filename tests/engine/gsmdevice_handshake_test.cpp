/*
 * Drives a single TVGSMDevice through its modem handshake against a simulated modem, using the
 * DeviceOnSimulator fixture. Each test sets the modem's behaviour under its lock with WithModem:
 * refused commands, CMS or CME errors, silence, a PIN request, or queued unsolicited lines. The
 * test then runs Handshake and checks the commands the simulator received, the device status, and
 * the event codes and other results left in the mailbox. Two parameter tables cover missing
 * capabilities and busy answers. The last test checks the clamping of the loop sleep and PDU
 * time-out setters on a device without a port.
 */
#include "devicefixture.h"

#include "core/settings/flowcontrol.h"
#include "core/mailbox/receivedpdu.h"

#include <QCoreApplication>
#include <QSerialPort>

#include <cerrno>

namespace {

using ms = std::chrono::milliseconds;
using Kind = SimulatedModem::FaultKind;

// The exact sequence a modem that answers everything receives. Tests whose faults should not
// change the command flow compare against all of it.
const QList<QByteArray> kFullHandshake = {
    "AT", "ATE1", "AT+CGMM", "AT+CGMI", "AT+CMEE=1", "AT+CPIN?", "AT+CMGF=0", "AT+CMGL=?", "AT+CPMS=?",
    "AT+CPBS=?", "AT+CNMI=?", "AT+CNMI=2,1,0,1,0", "AT+COPS?", "AT+CGSN", "AT+CSCA?", "AT^CURC=0", "AT+CIMI",
    "AT+CREG?",
};

TEST_F(DeviceOnSimulator, HandshakeRunsInOrderAndFillsTheStatus)
{
    // The simulator's reported storages and registration status feed the SMS memory list, the
    // storages and the network status checked below.
    m_sim.WithModem([](SimulatedModem &m) {
        m.SetStorages({"SM", "ME", "MT"});
        m.SetRegistration(5);
    });
    ASSERT_TRUE(Handshake());
    EXPECT_EQ(Commands(), kFullHandshake);
    EXPECT_TRUE(m_device->IsPortOpen());
    EXPECT_EQ(m_status.GetDeviceState(), dsReady);
    EXPECT_EQ(m_device->GetProcess(), dpReadingProperties) << "the first property pass is due at once";
    EXPECT_EQ(m_status.GetDeviceName(), "SIM900");
    EXPECT_EQ(m_status.GetDeviceManufacturer(), "SIMCOM_Ltd");
    EXPECT_EQ(m_status.GetIMEI(), "356938035643809");
    EXPECT_EQ(m_status.GetIMSI(), "244912345678901");
    EXPECT_EQ(m_status.GetDeviceCSCA(), "+358405202000");
    EXPECT_EQ(m_status.GetOperatorName(), "Sim Operator");
    EXPECT_EQ(m_status.GetNetworkStatus(), 5);
    EXPECT_EQ(m_status.GetSMSMemoryList(), "SM,ME,MT");
    EXPECT_EQ(m_status.GetPhonebookMemoryList(), "SM,ME,ON");
    EXPECT_EQ(m_device->GetSMSStorages().GetStorages(), (QList<QByteArray>{"SM", "ME", "MT"}));
    EXPECT_EQ(m_status.GetDeviceCMGFPDU(), capSupported);
    EXPECT_EQ(m_status.GetDeviceCMGLPDU(), capSupported);
    EXPECT_EQ(m_status.GetDeviceCDS(), capSupported);
    EXPECT_EQ(m_status.GetDeviceCMTI(), capSupported);
    EXPECT_EQ(m_status.GetLastCMEError(), TVGSMDeviceStatus::NoErrorCode);
    EXPECT_EQ(m_status.GetWinApiError(), 0);

    // Every received chunk is traced as it came, echo included.
    TVItemList_GSMObject others;
    // Only events 400 and 401 come out of a good handshake. Every other result must be an AT trace
    // with code 4300 for port GSM1, and their texts joined rebuild the received stream in order.
    EXPECT_EQ(TakeEventCodes(&others), (QList<int>{400, 401}));
    QString traced;
    for (int i = 0; i < others.GetCount(); ++i) {
        auto *trace = dynamic_cast<TVGSMServerLogATCommand *>(others.GetItem(i));
        ASSERT_NE(trace, nullptr);
        EXPECT_EQ(trace->GetCode(), 4300);
        EXPECT_EQ(trace->GetPortName(), "GSM1");
        traced += trace->GetMessage();
    }
    // With echo on, each command comes back with its carriage return before the "\r\nOK\r\n"
    // answer.
    EXPECT_TRUE(traced.startsWith("AT\r\r\nOK\r\nATE1\r\r\nOK\r\nAT+CGMM\r\r\nSIM900\r\n\r\nOK\r\n"))
        << traced.left(80).toStdString();
}

TEST_F(DeviceOnSimulator, PredefinedStorageListWinsOverTheReportedOne)
{
    m_settings.GetGSMDeviceSettings().SetUsePredefSMSMemoryType(true);
    m_settings.GetGSMDeviceSettings().SetPredefListSMSMemoryType("ME");
    // With the predefined list on, "ME" replaces the reported storages for use, while the status
    // keeps the reported "SM,ME".
    ASSERT_TRUE(Handshake());
    EXPECT_EQ(m_status.GetSMSMemoryList(), "SM,ME") << "the status shows what the modem reported";
    EXPECT_EQ(m_device->GetSMSStorages().GetStorages(), QList<QByteArray>{"ME"});
}

TEST_F(DeviceOnSimulator, ExtraInitLinesRunBetweenTheTwoEchoCommands)
{
    // Driver settings ride in the same text and reach the modem as "AT";
    // a value that is not a number changes nothing.
    m_settings.GetCommPortSettings().SetExtraInitializationCommand(
        "AT+CSCS=\"GSM\"\r\nSMSPARAMEXECINTERVAL=1000\r\nSMSPARAMCGMS2TIMEOUT=soon\r\n"
        "SMSPARAMCGMS2TIMEOUT=45000\r\n\r\n");
    ASSERT_TRUE(Handshake());
    const QList<QByteArray> start = Commands().mid(0, 8);
    // Trace: AT and ATE1, then the AT+CSCS line, then one "AT" for each of the three SMSPARAM
    // lines; the two empty lines send nothing. ATE1 then runs again and the handshake proceeds
    // with AT+CGMM.
    EXPECT_EQ(start, (QList<QByteArray>{"AT", "ATE1", "AT+CSCS=\"GSM\"", "AT", "AT", "AT", "ATE1", "AT+CGMM"}));
    // 1000 comes from SMSPARAMEXECINTERVAL. The PDU time-out is 45000 from the last
    // SMSPARAMCGMS2TIMEOUT line, the "soon" line having changed nothing.
    EXPECT_EQ(m_device->GetLoopSleep(), 1000);
    EXPECT_EQ(m_device->GetPDUTimeout(), 45000);
    EXPECT_EQ(m_status.GetDeviceState(), dsReady);
}

TEST_F(DeviceOnSimulator, IndicationRefusedThreeTimesStillEndsTheHandshake)
{
    m_sim.WithModem([](SimulatedModem &m) {
        // The Kind::None entry for the test command keeps it answered, so only the setting
        // commands are refused.
        m.SetCommandFault("AT+CNMI=", {Kind::Error, 0, -1});
        m.SetCommandFault("AT+CNMI=?", {Kind::None, 0, -1});
    });
    ASSERT_TRUE(Handshake());
    // The first setting is tried once and the fallback twice, three refusals in all; AT+COPS? then
    // shows the handshake went on without indications.
    EXPECT_EQ(CommandsFrom("AT+CNMI=?").mid(0, 5),
              (QList<QByteArray>{"AT+CNMI=?", "AT+CNMI=2,1,0,1,0", "AT+CNMI=1,1,0,1,0", "AT+CNMI=1,1,0,1,0",
                                 "AT+COPS?"}));
    EXPECT_EQ(m_status.GetDeviceCDS(), capNotSupported);
    EXPECT_EQ(m_status.GetDeviceCMTI(), capNotSupported);
    EXPECT_EQ(m_status.GetDeviceState(), dsReady);
}

TEST_F(DeviceOnSimulator, TimeOutAfterSilenceClosesWithEvent404)
{
    // The modem never answers, so the first command, "AT\r", is the one that times out.
    m_sim.WithModem([](SimulatedModem &m) { m.SetSilent(true); });
    ASSERT_TRUE(Handshake());
    EXPECT_FALSE(m_device->IsPortOpen());
    EXPECT_EQ(m_status.GetHaltReason(), hrTimeout);
    EXPECT_EQ(m_status.GetEventCode(), 404) << "the close's 403 does not hide why";
    EXPECT_EQ(m_status.GetFailedCommand(), "AT\r");
    EXPECT_EQ(TakeEventCodes(), (QList<int>{400, 401, 403, 404}));
    // A second time-out does nothing: event 8 acts once per opening.
    m_device->CheckTimeout();
    EXPECT_TRUE(TakeEventCodes().isEmpty());
}

TEST_F(DeviceOnSimulator, SimPinRequiredClosesAfterThePinQuery)
{
    m_sim.WithModem([](SimulatedModem &m) { m.SetPinRequired(true); });
    // The handshake stops right after the PIN query, with the SIM-check halt reason and event
    // 4101.
    ASSERT_TRUE(Handshake());
    EXPECT_FALSE(m_device->IsPortOpen());
    EXPECT_EQ(Commands().last(), "AT+CPIN?");
    EXPECT_EQ(m_status.GetHaltReason(), hrSIMCheck);
    EXPECT_EQ(m_status.GetEventCode(), 4101);
    EXPECT_EQ(m_status.GetDeviceState(), dsClosed);
}

// One row per capability case: the commands answered "ERROR", the reading and sending settings,
// and whether the modem should stay open and in which handshake state.
struct CapabilityCase {
    const char *name;
    QList<QByteArray> failing;  // commands answered "ERROR"
    bool loadInbox;
    bool enableSend;
    bool staysOpen;
    int handshakeState;
};

// A row is shown by its name.
void PrintTo(const CapabilityCase &row, std::ostream *os) { *os << row.name; }

class CapabilityCheck : public DeviceOnSimulator, public ::testing::WithParamInterface<CapabilityCase> {};

// Every row ends with the missing-capability halt reason, even where the modem stays open. A
// missing capability closes the modem only when a setting needs it; for example, no listing with
// reading on closes it, while with reading off it stays send-only.
TEST_P(CapabilityCheck, DecidesWhetherTheModemStays)
{
    const CapabilityCase &c = GetParam();
    m_settings.SetLoadInbox(c.loadInbox);
    m_settings.SetEnableSMSSend(c.enableSend);
    m_sim.WithModem([&](SimulatedModem &m) {
        for (const QByteArray &command : c.failing)
            m.SetCommandFault(command, {Kind::Error, 0, -1});
    });
    ASSERT_TRUE(Handshake());
    EXPECT_EQ(m_device->IsPortOpen(), c.staysOpen);
    EXPECT_EQ(m_status.GetHandshakeState(), c.handshakeState);
    EXPECT_EQ(m_status.GetHaltReason(), hrMissingCapability);
    EXPECT_EQ(m_status.GetDeviceState(), c.staysOpen ? dsReady : dsClosed) << "a closed modem is never ready";
}

INSTANTIATE_TEST_SUITE_P(
    Modems, CapabilityCheck,
    ::testing::Values(CapabilityCase{"ErrorToAT", {"AT"}, false, true, false, hsNoPDUSupport},
                      CapabilityCase{"NoListingReadingOff", {"AT+CMGL=?"}, false, true, true, hsSendOnly},
                      CapabilityCase{"NoListingReadingOn", {"AT+CMGL=?"}, true, true, false, hsSendOnly},
                      CapabilityCase{"NoPduModeSendingOff", {"AT+CMGF=0"}, false, false, true, hsReadOnly},
                      CapabilityCase{"NoPduModeSendingOn", {"AT+CMGF=0"}, false, true, false, hsReadOnly},
                      CapabilityCase{"NoPduAtAll", {"AT+CMGF=0", "AT+CMGL=?"}, false, true, false, hsNoPDUSupport}),
    [](const ::testing::TestParamInfo<CapabilityCase> &info) { return std::string(info.param.name); });

TEST_F(DeviceOnSimulator, AnswerWaitingInThePortAfterAStallIsNoTimeOut)
{
    // 0.01 scales the command time-out to 200 ms, so the 400 ms sleep below is twice the time-out.
    m_timing.timeoutScale = 0.01;  // 200 ms
    TVGSMDevice &device = Open();
    device.Tick();  // the handshake begins
    device.Tick();  // "AT" goes out
    // Waits until the simulator has logged "AT" without ticking the device, so the answer is
    // already in the port when the stall begins.
    ASSERT_TRUE(RunUntilWithoutTicks([&] { return Commands().contains("AT"); }));
    // The device thread is kept off the CPU for longer than the time-out
    // while the modem's answer arrives.
    std::this_thread::sleep_for(ms(400));
    device.Tick();
    EXPECT_TRUE(device.IsPortOpen());
    EXPECT_NE(m_status.GetEventCode(), 404);
    EXPECT_EQ(device.GetCommandSet().GetCommandId(), cmdEchoOn) << "the waiting OK answered AT";
}

TEST_F(DeviceOnSimulator, UnsolicitedLinesAreTakenOutOfAReplyInProgress)
{
    // SMS-STATUS-REPORT: delivered (TP-ST 0) to +31628870634.
    const QByteArray report = "0006D60B911326880736F4111011719551401110117195714000";
    m_sim.WithModem([&](SimulatedModem &m) {
        m.SetCommandFault("AT+CGMM", {Kind::None, 0, -1});
        // A ring, a new-message indication, a status report and a USSD line are queued ahead of an
        // echo, so they arrive inside a reply the handshake is reading.
        m.QueueBeforeNextEcho(SimulatedModem::RingLine() + SimulatedModem::NewMessageIndication("SM", 4) +
                              SimulatedModem::StatusReportIndication(report) + "\r\n+CUSD: 0,\"Saldo\",15\r\n");
    });
    ASSERT_TRUE(Handshake());
    EXPECT_EQ(m_status.GetDeviceState(), dsReady);
    EXPECT_EQ(m_status.GetDeviceName(), "SIM900") << "nothing unsolicited leaked into the model";
    const int mask = m_device->GetErrorMask();
    // Each unsolicited kind sets its own bit in the error mask instead of ending up in the parsed
    // reply.
    EXPECT_TRUE(mask & (1 << deNewMessageIndication));
    EXPECT_TRUE(mask & (1 << deStatusReport));
    EXPECT_TRUE(mask & (1 << deUSSD));

    TVItemList_GSMObject others;
    TakeEventCodes(&others);
    int reports = 0;
    // Only received-PDU results are counted. The status report is the one such result, with memory
    // index -1 and no memory type because nothing is stored on the modem.
    for (int i = 0; i < others.GetCount(); ++i) {
        auto *pdu = dynamic_cast<TVReceivedPDU_SMSInbox *>(others.GetItem(i));
        if (!pdu)
            continue;
        ++reports;
        EXPECT_EQ(pdu->GetPDU(), report);
        EXPECT_EQ(pdu->GetMemoryIndex(), -1) << "nothing to delete on the modem";
        EXPECT_TRUE(pdu->GetMemoryType().isEmpty());
        EXPECT_EQ(pdu->GetDeviceCode(), "GSM1");
    }
    EXPECT_EQ(reports, 1);
}

// A busy case: the command answered with +CMS ERROR and its code.
struct BusyCase {
    const char *name;
    QByteArray command;
    int code;
};

// A row is shown by its name.
void PrintTo(const BusyCase &row, std::ostream *os) { *os << row.name; }

class ModemBusy : public DeviceOnSimulator, public ::testing::WithParamInterface<BusyCase> {};

TEST_P(ModemBusy, ClosesWithTheReasonInTheStatus)
{
    const BusyCase &c = GetParam();
    // Every listed code makes the device close with event 4058, recording the code and the command
    // with its carriage return.
    m_sim.WithModem([&](SimulatedModem &m) { m.SetCommandFault(c.command, {Kind::CmsError, c.code, -1}); });
    ASSERT_TRUE(Handshake());
    EXPECT_FALSE(m_device->IsPortOpen()) << "an idle handshaking device would wait for ever";
    EXPECT_EQ(m_status.GetEventCode(), 4058);
    EXPECT_EQ(m_status.GetLastCMSError(), c.code);
    EXPECT_EQ(m_status.GetLastCMSErrorCommand(), c.command + "\r");
    // The busy command must be the last one the simulator received.
    EXPECT_EQ(Commands().last(), c.command) << "nothing written after the busy answer";
}

INSTANTIATE_TEST_SUITE_P(Codes, ModemBusy,
                         ::testing::Values(BusyCase{"PduModeSimBusy", "AT+CMGF=0", 314},
                                           BusyCase{"ListTestInitialising", "AT+CMGL=?", 515},
                                           BusyCase{"StorageTestInitialising", "AT+CPMS=?", 517}),
                         [](const ::testing::TestParamInfo<BusyCase> &info) { return std::string(info.param.name); });

TEST_F(DeviceOnSimulator, OtherCmsErrorToTheListTestMeansNoListing)
{
    // A CMS code outside the busy table, given to the list test, counts as no listing: send-only,
    // open, and the full command sequence still runs.
    m_sim.WithModem([](SimulatedModem &m) { m.SetCommandFault("AT+CMGL=?", {Kind::CmsError, 500, -1}); });
    ASSERT_TRUE(Handshake());
    EXPECT_EQ(m_status.GetDeviceCMGLPDU(), capNotSupported);
    EXPECT_EQ(m_status.GetHandshakeState(), hsSendOnly);
    EXPECT_TRUE(m_device->IsPortOpen()) << "reading is off, sending works";
    EXPECT_EQ(Commands(), kFullHandshake);
}

TEST_F(DeviceOnSimulator, CmeErrorClosesExceptWhereTolerated)
{
    m_sim.WithModem([](SimulatedModem &m) {
        // CME code 4 is set on two commands the handshake tolerates it on; code 10 on AT+CIMI ends
        // the handshake with event 4099.
        m.SetCommandFault("AT+CGMM", {Kind::CmeError, 4, -1});
        m.SetCommandFault("AT^CURC=0", {Kind::CmeError, 4, -1});
        m.SetCommandFault("AT+CIMI", {Kind::CmeError, 10, -1});
    });
    ASSERT_TRUE(Handshake());
    EXPECT_FALSE(m_device->IsPortOpen());
    EXPECT_EQ(Commands().last(), "AT+CIMI") << "+CME to AT+CGMM and AT^CURC=0 was tolerated";
    EXPECT_EQ(m_status.GetHaltReason(), hrCMEError);
    EXPECT_EQ(m_status.GetLastCMEError(), 10);
    EXPECT_EQ(m_status.GetLastCMEErrorCommand(), "AT+CIMI\r");
    EXPECT_EQ(m_status.GetEventCode(), 4099);
}

TEST_F(DeviceOnSimulator, OpeningAMissingPortLogs405WithTheSystemError)
{
    // The port does not exist, so opening fails with ENOENT in the status. The mailbox holds
    // exactly two logs: 400 for connecting, then 405 with the system error text and number and a
    // hint about the device being plugged in.
    m_settings.GetCommPortSettings().SetPortName("/dev/quelvo-no-such-port");
    TVGSMDevice &device = Open();
    EXPECT_FALSE(device.IsPortOpen());
    EXPECT_EQ(m_status.GetWinApiError(), ENOENT);
    TVItemList_GSMObject results;
    m_mailbox.TakeAllResults(results);
    ASSERT_EQ(results.GetCount(), 2);
    auto *connecting = static_cast<TVGSMServerLog *>(results.GetItem(0));
    auto *failed = static_cast<TVGSMServerLog *>(results.GetItem(1));
    EXPECT_EQ(connecting->GetCode(), 400);
    EXPECT_EQ(failed->GetCode(), 405);
    EXPECT_TRUE(failed->GetMessage().startsWith("/dev/quelvo-no-such-port: No such file or directory (error 2). "))
        << failed->GetMessage().toStdString();
    EXPECT_TRUE(failed->GetMessage().contains("plugged in")) << failed->GetMessage().toStdString();
    EXPECT_EQ(m_status.GetDeviceState(), dsClosed);
}

// Another program has the port (here: a port of this test): the log names
// the process that holds the lock, not the errno Qt's lock file left.
TEST_F(DeviceOnSimulator, OpeningALockedPortNamesTheLockHolder)
{
    // The holder opens the simulator's port first, so the device's open finds it locked by this
    // same process and must name its pid and program, with EBUSY in the status.
    QSerialPort holder(m_sim.SlavePath());
    ASSERT_TRUE(holder.open(QIODevice::ReadWrite)) << holder.errorString().toStdString();
    TVGSMDevice &device = Open();
    EXPECT_FALSE(device.IsPortOpen());
    TVItemList_GSMObject results;
    m_mailbox.TakeAllResults(results);
    ASSERT_EQ(results.GetCount(), 2);
    auto *failed = static_cast<TVGSMServerLog *>(results.GetItem(1));
    EXPECT_EQ(failed->GetCode(), 405);
    const QString pid = QString::number(QCoreApplication::applicationPid());
    EXPECT_TRUE(failed->GetMessage().startsWith(m_sim.SlavePath() + ": locked by process " + pid + " (engine_tests)"))
        << failed->GetMessage().toStdString();
    EXPECT_TRUE(failed->GetMessage().contains("lock file ")) << failed->GetMessage().toStdString();
    EXPECT_EQ(m_status.GetWinApiError(), EBUSY);
    holder.close();
}

TEST(TVGSMDevice, LoopSleepAndPduTimeoutAreClamped)
{
    // A device without a mailbox or port is enough to exercise the setters.
    TVGSMDevice device(nullptr);
    const struct {
        int in, sleep;
    } sleeps[] = {{100, 200}, {1600, 1600}, {5000, 2000}, {1500, 1500}, {200, 200}, {2000, 2000}};
    for (const auto &s : sleeps) {
        SCOPED_TRACE(s.in);
        device.SetLoopSleep(s.in);
        EXPECT_EQ(device.GetLoopSleep(), s.sleep);
    }
    const struct {
        int in, timeout;
    } timeouts[] = {{10000, 20000}, {200000, 180000}, {45000, 45000}};
    for (const auto &t : timeouts) {
        SCOPED_TRACE(t.in);
        device.SetPDUTimeout(t.in);
        EXPECT_EQ(device.GetPDUTimeout(), t.timeout);
    }
}

}  // namespace
