/*
 * Tests TVSMSServiceStatus, which holds the service state, run request, change times, nested
 * settings and device status. The tests cover the texts it builds from these values, its
 * deep-copying Assign and its behaviour when two threads assign in opposite directions.
 * TVItemList_SMSServiceStatus is tested for copying and deletion, TVCorvaneMonitor for keeping its
 * own copies of service statuses, and the remote-control command for its defaults. Fill gives a
 * status a value in every checked field that differs from a new object's, and ExpectSameStatus
 * compares exactly those fields, so the two helpers together detect any field a copy leaves out.
 */
#include "core/status/corvanemonitor.h"
#include "core/status/remotecontrolcommand.h"
#include "core/status/smsservicestatus.h"

#include "core/qt_printers.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// A fixed base time for change stamps. Fill offsets each stamp by a different number of seconds,
// so a swapped pair of fields would be noticed.
const QDateTime kMonday(QDate(2024, 3, 4), QTime(9, 30, 0));

// Status 7 and -1 lie outside the enumeration and give empty text.
TEST(ServiceStatusText, NamesEveryStatusAndNothingOutsideTheEnumeration)
{
    const struct {
        int status;
        const char *text;
    } rows[] = {
        {ssStopped, "Stopped"}, {ssStarting, "Starting"}, {ssStarted, "Started"}, {ssPaused, "Paused"},
        {ssStopping, "Stopping"}, {ssUnknown, "Unknown"}, {7, ""}, {-1, ""},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.status);
        TVSMSServiceStatus status;
        status.SetServiceStatus(row.status);
        EXPECT_EQ(status.GetServiceStatusText(), QString::fromLatin1(row.text));
    }
}

// The operator name appears only for home and roaming, and roaming adds a suffix. Not registered,
// searching and denied have fixed texts, while unknown and out-of-range values give empty text.
TEST(ServiceStatusText, NetworkTextFollowsTheRegistration)
{
    const struct {
        int network;
        const char *text;
    } rows[] = {
        {nsNotRegistered, "(No Network)"},
        {nsHomeNetwork, "Orange F"},
        {nsSearching, "(Searching Network...)"},
        {nsRegistrationDenied, "(SIM rejected)"},
        {nsUnknown, ""},
        {nsRoaming, "Orange F (Roaming)"},
        {99, ""},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.network);
        TVSMSServiceStatus status;
        status.GetDeviceStatus().SetOperatorName("Orange F");
        status.GetDeviceStatus().SetNetworkStatus(row.network);
        EXPECT_EQ(status.GetNetworkText(), QString::fromLatin1(row.text));
    }
}

// One situation for GetProcessText: the service status, the withReason flag and the device fields.
// The defaults describe an idle, ready device on its home network with no errors.
struct ProcessRow {
    const char *name;
    int serviceStatus;
    bool withReason;
    int network = nsHomeNetwork;
    int process = dpIdle;
    int deviceState = dsReady;
    int cmeError = TVGSMDeviceStatus::NoErrorCode;
    int portError = TVGSMDeviceStatus::NoErrorCode;
    int eventCode = 0;
    const char *failedCommand = "";
    const char *text = "";
};

TEST(ServiceStatusText, ProcessTextBySituation)
{
    const char *const offNetwork =
        "Can not send/receive SMS, Disconnected from GSM Network. Please check SIM Card";
    // While Started, the text comes from the device process unless the device is not registered,
    // which gives the off-network message. While Starting, it comes from the device state. While
    // Stopped, it is empty without withReason, and with it the CME error is checked first, then
    // the port error, then the event code. Event 404 adds the failed command in parentheses when
    // one is known. Paused, stopping, unknown and out-of-range statuses give empty text whatever
    // the device fields hold.
    const ProcessRow rows[] = {
        {"started idle", ssStarted, false, nsHomeNetwork, dpIdle, dsReady, 0xFFFF, 0xFFFF, 0, "", "Iddle"},
        {"started executing", ssStarted, false, nsHomeNetwork, dpExecutingCommand, dsReady, 0xFFFF, 0xFFFF, 0, "",
         "Ececuting Command..."},
        {"started sending", ssStarted, false, nsRoaming, dpSendingSMS, dsReady, 0xFFFF, 0xFFFF, 0, "", "Sending SMS"},
        {"started loading, network unknown", ssStarted, false, nsUnknown, dpLoadingSMS, dsReady, 0xFFFF, 0xFFFF, 0, "",
         "Loading SMS from GSM device..."},
        {"started reading properties", ssStarted, true, nsHomeNetwork, dpReadingProperties, dsReady, 0xFFFF, 0xFFFF, 0,
         "", "Read GSM Device properties..."},
        {"started opening", ssStarted, false, nsHomeNetwork, dpOpening, dsReady, 0xFFFF, 0xFFFF, 0, "",
         "Opening GSM Device..."},
        {"started deleting", ssStarted, false, nsHomeNetwork, dpDeletingSMS, dsReady, 0xFFFF, 0xFFFF, 0, "",
         "Deleting SMS on GSM device..."},
        {"started, process without text", ssStarted, false, nsHomeNetwork, dpNotOpened, dsReady, 0xFFFF, 0xFFFF, 0, "",
         ""},
        {"started off the network while sending", ssStarted, false, nsNotRegistered, dpSendingSMS, dsReady, 0xFFFF,
         0xFFFF, 0, "", offNetwork},
        {"starting, port closed", ssStarting, false, nsUnknown, dpOpening, dsClosed, 0xFFFF, 0xFFFF, 0, "",
         "Opening COM port"},
        {"starting, handshake", ssStarting, false, nsUnknown, dpOpening, dsHandshaking, 0xFFFF, 0xFFFF, 0, "",
         "Handshaking, checking GSM Device capabilities"},
        {"stopped without the reason", ssStopped, false, nsUnknown, dpIdle, dsClosed, 10, 2, 404, "AT+CMGS=20", ""},
        {"stopped, CME error wins over the port error", ssStopped, true, nsUnknown, dpIdle, dsClosed, 10, 2, 405, "",
         "Stopped due to CMEE Error [10] SIM not inserted"},
        {"stopped, port error", ssStopped, true, nsUnknown, dpIdle, dsClosed, 0xFFFF, 2, 405, "",
         "Device Disconnected failed to open COM port (WINAPI error:2)"},
        {"stopped, no answer to a command", ssStopped, true, nsUnknown, dpIdle, dsClosed, 0xFFFF, 0xFFFF, 404,
         "AT+CMGS=20", "Device Disconnected device not responding (AT+CMGS=20)"},
        {"stopped, no answer, command unknown", ssStopped, true, nsUnknown, dpIdle, dsClosed, 0xFFFF, 0xFFFF, 404, "",
         "Device Disconnected device not responding"},
        {"stopped, other event", ssStopped, true, nsUnknown, dpIdle, dsClosed, 0xFFFF, 0xFFFF, 4000, "AT",
         "Device is not found"},
        {"stopped, port never tried", ssStopped, true, nsUnknown, dpIdle, dsClosed, 0xFFFF, 0x10000, 400, "",
         "Device Connecting"},
        {"paused", ssPaused, true, nsHomeNetwork, dpIdle, dsReady, 10, 2, 404, "AT", ""},
        {"stopping", ssStopping, true, nsHomeNetwork, dpIdle, dsReady, 10, 2, 404, "AT", ""},
        {"unknown", ssUnknown, true, nsHomeNetwork, dpIdle, dsReady, 10, 2, 404, "AT", ""},
        {"outside the enumeration", 7, true, nsHomeNetwork, dpIdle, dsReady, 10, 2, 404, "AT", ""},
    };
    for (const ProcessRow &row : rows) {
        SCOPED_TRACE(row.name);
        TVSMSServiceStatus status;
        status.SetServiceStatus(row.serviceStatus);
        TVGSMDeviceStatus &device = status.GetDeviceStatus();
        device.SetNetworkStatus(row.network);
        device.SetDeviceProcess(row.process);
        device.SetDeviceState(row.deviceState);
        device.SetLastCMEError(row.cmeError);
        device.SetWinApiError(row.portError);
        device.SetEventCode(row.eventCode);
        device.SetFailedCommand(QString::fromLatin1(row.failedCommand));
        // In these rows withReason changes the text only for the Stopped status.
        EXPECT_EQ(status.GetProcessText(row.withReason), QString::fromLatin1(row.text));
    }
}

// A status whose every field differs from a new object's.
void Fill(TVSMSServiceStatus &status, const QString &code)
{
    // A fresh GUID makes sure the ID comparisons cannot pass just because two new objects share a
    // default ID.
    status.SetID(TVBase::NewGuidText());
    status.SetServiceStatus(ssStarted);
    status.SetRunRequest(rcStop);
    status.SetLastPhonebookChange(kMonday);
    status.SetLastInboxChange(kMonday.addSecs(1));
    status.SetLastOutboxChange(kMonday.addSecs(2));
    status.SetLastStatusReportChange(kMonday.addSecs(3));
    status.GetSettings().SetDeviceCode(code);
    status.GetSettings().SetAutoConnectMode(0);
    status.GetSettings().SetMessageSignature("-- " + code);
    status.GetSettings().GetCommPortSettings().SetPortName("/dev/ttyUSB3");
    status.GetDeviceStatus().SetIMEI("356938035643809");
    status.GetDeviceStatus().SetNetworkStatus(nsRoaming);
    status.GetDeviceStatus().SetDeviceProcess(dpSendingSMS);
}

// Compares every field Fill sets, including the settings ID, which SetID passes down to the nested
// objects.
void ExpectSameStatus(const TVSMSServiceStatus &copy, const TVSMSServiceStatus &source)
{
    EXPECT_EQ(copy.GetID(), source.GetID());
    EXPECT_EQ(copy.GetServiceStatus(), source.GetServiceStatus());
    EXPECT_EQ(copy.GetRunRequest(), source.GetRunRequest());
    EXPECT_EQ(copy.GetLastPhonebookChange(), source.GetLastPhonebookChange());
    EXPECT_EQ(copy.GetLastInboxChange(), source.GetLastInboxChange());
    EXPECT_EQ(copy.GetLastOutboxChange(), source.GetLastOutboxChange());
    EXPECT_EQ(copy.GetLastStatusReportChange(), source.GetLastStatusReportChange());
    EXPECT_EQ(copy.GetSettings().GetID(), source.GetSettings().GetID());
    EXPECT_EQ(copy.GetSettings().GetDeviceCode(), source.GetSettings().GetDeviceCode());
    EXPECT_EQ(copy.GetSettings().GetAutoConnectMode(), source.GetSettings().GetAutoConnectMode());
    EXPECT_EQ(copy.GetSettings().GetMessageSignature(), source.GetSettings().GetMessageSignature());
    EXPECT_EQ(copy.GetSettings().GetCommPortSettings().GetPortName(),
              source.GetSettings().GetCommPortSettings().GetPortName());
    EXPECT_EQ(copy.GetDeviceStatus().GetIMEI(), source.GetDeviceStatus().GetIMEI());
    EXPECT_EQ(copy.GetDeviceStatus().GetNetworkStatus(), source.GetDeviceStatus().GetNetworkStatus());
    EXPECT_EQ(copy.GetDeviceProcess(), source.GetDeviceProcess());
}

TEST(SMSServiceStatus, StartsUnknownWithNoChangesAndTheCreationTime)
{
    // The creation time must fall between before and the time read after construction.
    const QDateTime before = QDateTime::currentDateTime();
    TVSMSServiceStatus status;
    // A new status reports unknown, requests start and has null change times.
    EXPECT_EQ(status.GetServiceStatus(), ssUnknown);
    EXPECT_EQ(status.GetRunRequest(), rcStart);
    EXPECT_TRUE(status.GetLastInboxChange().isNull());
    EXPECT_TRUE(status.GetLastOutboxChange().isNull());
    EXPECT_TRUE(status.GetLastPhonebookChange().isNull());
    EXPECT_TRUE(status.GetLastStatusReportChange().isNull());
    EXPECT_GE(status.GetCreated(), before);
    EXPECT_LE(status.GetCreated(), QDateTime::currentDateTime());
}

// SetID passes the ID down to the device status, the settings and the settings' nested sections,
// so all nested objects carry their owner's ID.
TEST(SMSServiceStatus, SetIdReachesTheModemStatusAndTheSettings)
{
    TVSMSServiceStatus status;
    const QString id = TVBase::NewGuidText();
    status.SetID(id);
    EXPECT_EQ(status.GetID(), id);
    EXPECT_EQ(status.GetDeviceStatus().GetID(), id);
    EXPECT_EQ(status.GetSettings().GetID(), id);
    EXPECT_EQ(status.GetSettings().GetGSMDeviceSettings().GetID(), id);
    EXPECT_EQ(status.GetSettings().GetDBConnectionSettings().GetID(), id);
}

TEST(SMSServiceStatus, AssignCopiesEverythingButTheCreationTimeAndStaysIndependent)
{
    TVSMSServiceStatus source;
    Fill(source, "GSM1");
    TVSMSServiceStatus copy;
    // The copy is given its own creation time before Assign, and that time must survive the call.
    copy.StampCreated();
    const QDateTime copyCreated = copy.GetCreated();
    copy.Assign(source);
    ExpectSameStatus(copy, source);
    EXPECT_EQ(copy.GetDeviceStatus().GetID(), source.GetID());
    EXPECT_EQ(copy.GetCreated(), copyCreated);

    // The source is changed after the copy. The copy keeping its old values shows that the
    // settings and device status were copied rather than shared.
    source.SetServiceStatus(ssStopped);
    source.GetSettings().SetDeviceCode("GSM9");
    source.GetDeviceStatus().SetIMEI("1");
    source.SetLastInboxChange(kMonday.addDays(1));
    EXPECT_EQ(copy.GetServiceStatus(), ssStarted);
    EXPECT_EQ(copy.GetSettings().GetDeviceCode(), "GSM1");
    EXPECT_EQ(copy.GetDeviceStatus().GetIMEI(), "356938035643809");
    EXPECT_EQ(copy.GetLastInboxChange(), kMonday.addSecs(1));

    // Assigning an object to itself must leave its values intact.
    copy.Assign(copy);
    EXPECT_EQ(copy.GetSettings().GetDeviceCode(), "GSM1");
}

TEST(SMSServiceStatus, TwoThreadsAssigningAPairToEachOtherNeverDeadlock)
{
    // A deadlock hangs the test until the test runner's time-out.
    TVSMSServiceStatus a, b;
    Fill(a, "A");
    Fill(b, "B");
    // Each thread repeatedly assigns its partner into its own object while also writing the
    // partner's status. The two threads run in opposite directions, so the Assign calls overlap
    // both ways.
    auto swap = [](TVSMSServiceStatus &to, TVSMSServiceStatus &from) {
        for (int i = 0; i < 2000; ++i) {
            to.Assign(from);
            from.SetServiceStatus(i % 2 ? ssStarted : ssStarting);
        }
    };
    std::thread one(swap, std::ref(a), std::ref(b));
    std::thread two(swap, std::ref(b), std::ref(a));
    one.join();
    two.join();
    // Fill pairs device code X with signature "-- X". Both values must therefore come from the
    // same source, which shows the settings were copied as one unit.
    const QString code = a.GetSettings().GetDeviceCode();
    EXPECT_TRUE(code == "A" || code == "B");
    EXPECT_EQ(a.GetSettings().GetMessageSignature(), "-- " + code) << "settings copied whole, never mixed";
}

TEST(SMSServiceStatusList, CopyFromAppendsIndependentCopiesInOrder)
{
    TVItemList_SMSServiceStatus source;
    for (const char *code : {"GSM1", "GSM2", "GSM3"}) {
        auto status = std::make_unique<TVSMSServiceStatus>();
        Fill(*status, code);
        source.Add(std::move(status));
    }
    TVItemList_SMSServiceStatus copy;
    // A copy of GSM3 is placed first, so CopyFrom must append rather than replace. Source items 0
    // to 2 then show up at positions 1 to 3, giving a count of 4.
    AddServiceStatusCopy(copy, *source.GetItem(2));
    copy.CopyFrom(source);
    ASSERT_EQ(copy.GetCount(), 4);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // The pointers must differ, since the list holds its own objects. After source.Clear, item
        // 1 still reads GSM1.
        EXPECT_NE(copy.GetItem(i + 1), source.GetItem(i));
        ExpectSameStatus(*copy.GetItem(i + 1), *source.GetItem(i));
    }
    source.Clear();
    EXPECT_EQ(copy.GetItem(1)->GetSettings().GetDeviceCode(), "GSM1");

    copy.CopyFrom(copy);
    EXPECT_EQ(copy.GetCount(), 4) << "copying a list into itself adds nothing";
}

TEST(SMSServiceStatusList, DeleteFreesInsideTheListAndIgnoresAnyOtherIndex)
{
    // Indices -1, 3 and 100 fall outside the three items and leave the list as it was. Index 0
    // removes the first item, and index 2 removes the last.
    const struct {
        int index;
        int countAfter;
        const char *firstCode;
    } rows[] = {
        {-1, 3, "GSM1"}, {3, 3, "GSM1"}, {100, 3, "GSM1"}, {0, 2, "GSM2"}, {2, 2, "GSM1"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.index);
        TVItemList_SMSServiceStatus list;
        for (const char *code : {"GSM1", "GSM2", "GSM3"}) {
            auto status = std::make_unique<TVSMSServiceStatus>();
            status->GetSettings().SetDeviceCode(code);
            list.Add(std::move(status));
        }
        list.Delete(row.index);
        EXPECT_EQ(list.GetCount(), row.countAfter);
        EXPECT_EQ(list.GetItem(0)->GetSettings().GetDeviceCode(), row.firstCode);
    }
}

// Each new monitor is a monitor-kind object with state 0, empty texts, no devices and an ID of its
// own.
TEST(CorvaneMonitor, EverySnapshotIsAStatusObjectWithANewId)
{
    TVCorvaneMonitor first, second;
    EXPECT_EQ(first.GetKind(), gokMonitor);
    EXPECT_EQ(first.GetServerState(), 0);
    EXPECT_TRUE(first.GetDBConnectionString().isEmpty());
    EXPECT_TRUE(first.GetStatusText().isEmpty());
    EXPECT_EQ(first.GetServiceStatusList().GetCount(), 0);
    EXPECT_FALSE(first.GetID().isEmpty());
    EXPECT_NE(first.GetID(), second.GetID());
}

TEST(CorvaneMonitor, AddServiceStatusKeepsACopyAndTheCallerItsObject)
{
    TVCorvaneMonitor monitor;
    TVSMSServiceStatus live;
    Fill(live, "GSM1");
    // The monitor stores a copy. Setting the caller's object to stopping afterwards does not
    // change the stored item.
    monitor.AddServiceStatus(live);
    live.SetServiceStatus(ssStopping);
    ASSERT_EQ(monitor.GetServiceStatusList().GetCount(), 1);
    EXPECT_NE(monitor.GetServiceStatusList().GetItem(0), &live);
    EXPECT_EQ(monitor.GetServiceStatusList().GetItem(0)->GetServiceStatus(), ssStarted);
}

// Assign takes the other monitor's ID, server state, connection string and time stamp. It replaces
// the device list with copies of the other's, whether the target had more devices, fewer, or the
// other has none. The target's status text is kept.
TEST(CorvaneMonitor, AssignTakesTheOthersDevicesOnly)
{
    const struct {
        const char *name;
        int devicesBefore;
        int devicesOfOther;
    } rows[] = {{"fewer devices", 3, 1}, {"more devices", 1, 3}, {"an engine without devices", 2, 0}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        TVCorvaneMonitor target, other;
        for (int i = 0; i < row.devicesBefore; ++i) {
            TVSMSServiceStatus status;
            Fill(status, "OLD" + QString::number(i));
            target.AddServiceStatus(status);
        }
        for (int i = 0; i < row.devicesOfOther; ++i) {
            TVSMSServiceStatus status;
            Fill(status, "NEW" + QString::number(i));
            other.AddServiceStatus(status);
        }
        other.SetServerState(esRunning);
        other.SetDBConnectionString("Driver=QSQLITE;Database=/var/lib/quelvo/sms.db");
        other.SetTimeStamp(kMonday);
        // Set only on the target, so the check after Assign shows that the status text is not
        // overwritten.
        target.SetStatusText("<SMSSTB>kept</SMSSTB>");

        target.Assign(other);
        EXPECT_EQ(target.GetID(), other.GetID());
        EXPECT_EQ(target.GetServerState(), esRunning);
        EXPECT_EQ(target.GetDBConnectionString(), other.GetDBConnectionString());
        EXPECT_EQ(target.GetTimeStamp(), kMonday);
        EXPECT_EQ(target.GetStatusText(), "<SMSSTB>kept</SMSSTB>");
        ASSERT_EQ(target.GetServiceStatusList().GetCount(), row.devicesOfOther);
        for (int i = 0; i < row.devicesOfOther; ++i) {
            EXPECT_NE(target.GetServiceStatusList().GetItem(i), other.GetServiceStatusList().GetItem(i));
            ExpectSameStatus(*target.GetServiceStatusList().GetItem(i), *other.GetServiceStatusList().GetItem(i));
        }
    }
}

TEST(RemoteControlCommand, IsAStopCommandOfKindTenUntilSet)
{
    // A new command is of remote-control kind and holds rcStop until SetCommand changes it.
    TVGSMCommand_GSMServiceRemoteControl command;
    EXPECT_EQ(command.GetKind(), gokRemoteControl);
    EXPECT_EQ(command.GetCommand(), rcStop);
    command.SetCommand(rcStart);
    command.SetDeviceCode("GSM2");
    EXPECT_EQ(command.GetCommand(), rcStart);
    EXPECT_EQ(command.GetDeviceCode(), "GSM2");
}

}  // namespace
