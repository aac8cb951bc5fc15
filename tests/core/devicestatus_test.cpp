/*
 * Tests for the GSM device status record. Two tables of member pointers describe every integer and
 * text field: how to set and get it, a value set in tests, its value after construction and
 * whether Reset keeps it. The field tests walk these tables to check construction, Reset and
 * Assign. Two threaded tests check that Assign takes a consistent snapshot while another thread
 * writes, and that two records assigned to each other concurrently do not deadlock. Parameterised
 * tests fix the battery text, signal text and display name built from the raw fields.
 */
#include "core/mailbox/devicestatus.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// One row per field: how to write it, how to read it, a value that differs
// from every default, and whether Reset must keep it.
struct IntField {
    // Shown by SCOPED_TRACE so a failed check names its field.
    const char *name;
    void (TVGSMDeviceStatus::*set)(int);
    int (TVGSMDeviceStatus::*get)() const;
    // Chosen to differ from afterConstruction, so a copy or reset that left a field alone is
    // caught.
    int value;
    // Values a new record holds for fields not yet read from the device, such as 99 for signal
    // strength and 65535 for the last CME and CMS errors.
    int afterConstruction;
    // Only DeviceProcess, EventCode and WinApiError in the integer table are kept across Reset.
    bool keptByReset;
};

struct TextField {
    const char *name;
    void (TVGSMDeviceStatus::*set)(const QString &);
    QString (TVGSMDeviceStatus::*get)() const;
    bool keptByReset;
};

// Adding a field to the record needs a row here, or the construction, Reset and Assign tests will
// not cover it.
const IntField kIntFields[] = {
    {"NetworkStatus", &TVGSMDeviceStatus::SetNetworkStatus, &TVGSMDeviceStatus::GetNetworkStatus, 5, 4, false},
    {"SignalStrength", &TVGSMDeviceStatus::SetSignalStrength, &TVGSMDeviceStatus::GetSignalStrength, 20, 99, false},
    {"BatteryChargeLevel", &TVGSMDeviceStatus::SetBatteryChargeLevel, &TVGSMDeviceStatus::GetBatteryChargeLevel, 80, -1, false},
    {"PowerSourceType", &TVGSMDeviceStatus::SetPowerSourceType, &TVGSMDeviceStatus::GetPowerSourceType, 1, -1, false},
    {"DeviceCMGFPDU", &TVGSMDeviceStatus::SetDeviceCMGFPDU, &TVGSMDeviceStatus::GetDeviceCMGFPDU, 1, 0, false},
    {"DeviceCMGLPDU", &TVGSMDeviceStatus::SetDeviceCMGLPDU, &TVGSMDeviceStatus::GetDeviceCMGLPDU, 2, 0, false},
    {"DeviceCDS", &TVGSMDeviceStatus::SetDeviceCDS, &TVGSMDeviceStatus::GetDeviceCDS, 1, 0, false},
    {"DeviceCMTI", &TVGSMDeviceStatus::SetDeviceCMTI, &TVGSMDeviceStatus::GetDeviceCMTI, 2, 0, false},
    {"HandshakeState", &TVGSMDeviceStatus::SetHandshakeState, &TVGSMDeviceStatus::GetHandshakeState, 7, 0, false},
    {"HaltReason", &TVGSMDeviceStatus::SetHaltReason, &TVGSMDeviceStatus::GetHaltReason, 2, 0, false},
    {"DeviceProcess", &TVGSMDeviceStatus::SetDeviceProcess, &TVGSMDeviceStatus::GetDeviceProcess, 3, 0, true},
    {"LastCMEError", &TVGSMDeviceStatus::SetLastCMEError, &TVGSMDeviceStatus::GetLastCMEError, 10, 65535, false},
    {"LastCMSError", &TVGSMDeviceStatus::SetLastCMSError, &TVGSMDeviceStatus::GetLastCMSError, 330, 65535, false},
    {"EventCode", &TVGSMDeviceStatus::SetEventCode, &TVGSMDeviceStatus::GetEventCode, 404, 0, true},
    {"DeviceState", &TVGSMDeviceStatus::SetDeviceState, &TVGSMDeviceStatus::GetDeviceState, 3, 0, false},
    {"WinApiError", &TVGSMDeviceStatus::SetWinApiError, &TVGSMDeviceStatus::GetWinApiError, 2, 65535, true},
};

// Text fields start empty; of these, only FailedCommand survives Reset.
const TextField kTextFields[] = {
    {"IMEI", &TVGSMDeviceStatus::SetIMEI, &TVGSMDeviceStatus::GetIMEI, false},
    {"IMSI", &TVGSMDeviceStatus::SetIMSI, &TVGSMDeviceStatus::GetIMSI, false},
    {"DeviceManufacturer", &TVGSMDeviceStatus::SetDeviceManufacturer, &TVGSMDeviceStatus::GetDeviceManufacturer, false},
    {"DeviceName", &TVGSMDeviceStatus::SetDeviceName, &TVGSMDeviceStatus::GetDeviceName, false},
    {"DeviceCSCA", &TVGSMDeviceStatus::SetDeviceCSCA, &TVGSMDeviceStatus::GetDeviceCSCA, false},
    {"OperatorName", &TVGSMDeviceStatus::SetOperatorName, &TVGSMDeviceStatus::GetOperatorName, false},
    {"LastCMEErrorCommand", &TVGSMDeviceStatus::SetLastCMEErrorCommand, &TVGSMDeviceStatus::GetLastCMEErrorCommand, false},
    {"LastCMSErrorCommand", &TVGSMDeviceStatus::SetLastCMSErrorCommand, &TVGSMDeviceStatus::GetLastCMSErrorCommand, false},
    {"FailedCommand", &TVGSMDeviceStatus::SetFailedCommand, &TVGSMDeviceStatus::GetFailedCommand, true},
    {"SMSMemoryList", &TVGSMDeviceStatus::SetSMSMemoryList, &TVGSMDeviceStatus::GetSMSMemoryList, false},
    {"PhonebookMemoryList", &TVGSMDeviceStatus::SetPhonebookMemoryList, &TVGSMDeviceStatus::GetPhonebookMemoryList, false},
};

// Each text field gets a value naming it, e.g. "value of IMEI", so a copy into the wrong field
// shows up as a mismatch.
QString TextValue(const TextField &f) { return QStringLiteral("value of %1").arg(QLatin1String(f.name)); }

// Writes the test value into every field listed in both tables through the member pointers.
void FillEveryField(TVGSMDeviceStatus &status)
{
    for (const IntField &f : kIntFields)
        (status.*f.set)(f.value);
    for (const TextField &f : kTextFields)
        (status.*f.set)(TextValue(f));
}

TEST(DeviceStatusFields, NewRecordHoldsTheUnknownValues)
{
    TVGSMDeviceStatus status;
    for (const IntField &f : kIntFields) {
        SCOPED_TRACE(f.name);
        // New records must hold the afterConstruction value, which for text fields is always an
        // empty string.
        EXPECT_EQ((status.*f.get)(), f.afterConstruction);
    }
    for (const TextField &f : kTextFields) {
        SCOPED_TRACE(f.name);
        EXPECT_TRUE((status.*f.get)().isEmpty());
    }
    // Derived texts are empty while the raw fields hold their unknown values.
    EXPECT_TRUE(status.GetSignalText().isEmpty());
    EXPECT_TRUE(status.GetBatteryText().isEmpty());
    EXPECT_TRUE(status.GetDeviceDisplayName().isEmpty());
}

TEST(DeviceStatusFields, ResetKeepsOnlyWhyThePreviousOpeningEnded)
{
    TVGSMDeviceStatus status;
    FillEveryField(status);
    // Reset restores each field to its construction value unless the field is marked kept, in
    // which case the value written just before survives.
    status.Reset();
    for (const IntField &f : kIntFields) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ((status.*f.get)(), f.keptByReset ? f.value : f.afterConstruction);
    }
    for (const TextField &f : kTextFields) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ((status.*f.get)(), f.keptByReset ? TextValue(f) : QString());
    }
}

TEST(DeviceStatusFields, AssignCopiesEveryFieldButNotTheId)
{
    TVGSMDeviceStatus source;
    FillEveryField(source);
    TVGSMDeviceStatus copy;
    // The copy's own ID is saved first because Assign must leave it untouched while copying every
    // field in both tables.
    const QString copyId = copy.GetID();
    copy.Assign(source);
    for (const IntField &f : kIntFields) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ((copy.*f.get)(), f.value);
    }
    for (const TextField &f : kTextFields) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ((copy.*f.get)(), TextValue(f));
    }
    EXPECT_EQ(copy.GetID(), copyId);

    // The copy is independent of its source afterwards.
    source.SetIMEI(QStringLiteral("changed"));
    // The copy keeps the IMEI it was given even after the source changes.
    EXPECT_EQ(copy.GetIMEI(), QStringLiteral("value of IMEI"));
}

TEST(DeviceStatusFields, AssignFromItselfChangesNothing)
{
    TVGSMDeviceStatus status;
    status.SetOperatorName(QStringLiteral("Op"));
    // Assigning a record to itself must leave its fields unchanged.
    status.Assign(status);
    EXPECT_EQ(status.GetOperatorName(), QStringLiteral("Op"));
}

// The driver's thread writes while the engine copies: every copied field must
// hold a value the writer actually wrote (run under ThreadSanitizer too).
TEST(DeviceStatusConcurrency, AssignWhileTheDriverWrites)
{
    TVGSMDeviceStatus live;
    std::atomic<bool> stop{false};
    // The writer loops set, set, Reset as fast as it can, so snapshots are taken both before and
    // after each Reset.
    std::thread driver([&] {
        int n = 0;
        while (!stop.load()) {
            live.SetIMEI(QStringLiteral("IMEI-%1").arg(n));
            live.SetSignalStrength(n % 32);
            live.Reset();
            ++n;
        }
    });
    TVGSMDeviceStatus snapshot;
    for (int i = 0; i < 2000; ++i) {
        snapshot.Assign(live);
        const QString imei = snapshot.GetIMEI();
        ASSERT_TRUE(imei.isEmpty() || imei.startsWith(QStringLiteral("IMEI-"))) << imei.toStdString();
        const int rssi = snapshot.GetSignalStrength();
        // 99 is the value Reset restores and the writer only writes 0 to 31, so anything else
        // means a torn or half-written read.
        ASSERT_TRUE(rssi == 99 || (rssi >= 0 && rssi < 32)) << rssi;
    }
    stop = true;
    driver.join();
}

// Each thread locks both records in opposite order; if Assign took the two locks naively, the
// threads could wait on each other for ever.
TEST(DeviceStatusConcurrency, TwoRecordsAssignedToEachOtherDoNotDeadlock)
{
    TVGSMDeviceStatus a;
    TVGSMDeviceStatus b;
    a.SetIMEI(QStringLiteral("A"));
    b.SetIMEI(QStringLiteral("B"));
    std::thread t1([&] {
        for (int i = 0; i < 5000; ++i)
            a.Assign(b);
    });
    std::thread t2([&] {
        for (int i = 0; i < 5000; ++i)
            b.Assign(a);
    });
    t1.join();
    t2.join();
    // Whichever Assign runs last copies the other record, so once both threads finish the IMEIs
    // match.
    EXPECT_EQ(a.GetIMEI(), b.GetIMEI());
}

// Level and powerSource go straight into SetBatteryChargeLevel and SetPowerSourceType; expected is
// the text GetBatteryText must return.
struct BatteryCase {
    const char *name;
    int level;
    int powerSource;
    const char *expected;
};

// A row is shown by its name.
void PrintTo(const BatteryCase &row, std::ostream *os) { *os << row.name; }

class DeviceStatusBatteryText : public testing::TestWithParam<BatteryCase> {};

TEST_P(DeviceStatusBatteryText, Shows)
{
    TVGSMDeviceStatus status;
    status.SetBatteryChargeLevel(GetParam().level);
    status.SetPowerSourceType(GetParam().powerSource);
    EXPECT_EQ(status.GetBatteryText(), QString::fromLatin1(GetParam().expected));
}

// Power source 0 shows the level as a percent; 1 adds " (charging)" even when the level is
// unknown; 2 always shows "OK"; levels above 100 and sources outside 0 to 2 give empty text.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceStatusBatteryText,
    testing::Values(BatteryCase{"OnBattery", 85, 0, "85%"}, BatteryCase{"EmptyBattery", 0, 0, "0%"},
                    BatteryCase{"FullAndCharging", 100, 1, "100% (charging)"},
                    BatteryCase{"LevelAboveHundred", 101, 0, ""},
                    BatteryCase{"UnknownLevelCharging", -1, 1, " (charging)"},
                    BatteryCase{"ExternalPowerIgnoresLevel", 37, 2, "OK"},
                    BatteryCase{"ExternalPowerUnknownLevel", -1, 2, "OK"},
                    BatteryCase{"UnknownPowerSource", 50, -1, ""},
                    BatteryCase{"PowerSourceOutOfRange", 50, 3, ""}),
    [](const testing::TestParamInfo<BatteryCase> &info) { return std::string(info.param.name); });

// rssi is the raw value for SetSignalStrength; expected is the signal text, empty when the value
// cannot be shown.
struct SignalCase {
    const char *name;
    int rssi;
    const char *expected;
};

// A row is shown by its name.
void PrintTo(const SignalCase &row, std::ostream *os) { *os << row.name; }

class DeviceStatusSignalText : public testing::TestWithParam<SignalCase> {};

TEST_P(DeviceStatusSignalText, Shows)
{
    TVGSMDeviceStatus status;
    status.SetSignalStrength(GetParam().rssi);
    // Each row sets only the signal strength on a fresh record, so the text depends on that one
    // field.
    EXPECT_EQ(status.GetSignalText(), QString::fromLatin1(GetParam().expected));
}

// Thresholds: up to 70 Very Good, 85 Good, 94 Low, 110 Very Low, then No Signal.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceStatusSignalText,
    testing::Values(SignalCase{"Best", 31, "-51 dBm (Very Good)"}, SignalCase{"VeryGoodEdge", 21, "-69 dBm (Very Good)"},
                    SignalCase{"GoodJustBelow", 20, "-71 dBm (Good)"}, SignalCase{"GoodEdge", 13, "-84 dBm (Good)"},
                    SignalCase{"LowFirst", 12, "-86 dBm (Low)"}, SignalCase{"Low", 9, "-92 dBm (Low)"},
                    SignalCase{"LowEdge", 8, "-94 dBm (Low)"},
                    SignalCase{"VeryLowFirst", 7, "-95 dBm (Very Low)"}, SignalCase{"VeryLow", 2, "-105 dBm (Very Low)"},
                    SignalCase{"NoSignalOne", 1, "-111 dBm (No Signal)"}, SignalCase{"NoSignalZero", 0, "-113 dBm (No Signal)"},
                    SignalCase{"Unknown", 99, ""}, SignalCase{"Reserved", 50, ""}, SignalCase{"JustAboveRange", 32, ""},
                    SignalCase{"Negative", -1, ""}, SignalCase{"AboveUnknown", 100, ""}),
    [](const testing::TestParamInfo<SignalCase> &info) { return std::string(info.param.name); });

// Manufacturer and model go into the two raw fields; expected is the combined name.
struct DisplayNameCase {
    const char *name;
    const char *manufacturer;
    const char *model;
    const char *expected;
};

// A row is shown by its name.
void PrintTo(const DisplayNameCase &row, std::ostream *os) { *os << row.name; }

class DeviceStatusDisplayName : public testing::TestWithParam<DisplayNameCase> {};

TEST_P(DeviceStatusDisplayName, Shows)
{
    TVGSMDeviceStatus status;
    status.SetDeviceManufacturer(QString::fromLatin1(GetParam().manufacturer));
    status.SetDeviceName(QString::fromLatin1(GetParam().model));
    // The display name is built only from the manufacturer and device name fields.
    EXPECT_EQ(status.GetDeviceDisplayName(), QString::fromLatin1(GetParam().expected));
}

// The model is shown alone when it already contains the maker with the same case; otherwise "maker
// model". With no model the name is empty even if a maker is known.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceStatusDisplayName,
    testing::Values(DisplayNameCase{"ModelContainsMaker", "HUAWEI", "HUAWEI E173", "HUAWEI E173"},
                    DisplayNameCase{"MakerAndModel", "WAVECOM", "Q2403A", "WAVECOM Q2403A"},
                    DisplayNameCase{"MakerWithoutModel", "SIEMENS", "", ""},
                    DisplayNameCase{"ModelWithoutMaker", "", "MC35i", "MC35i"},
                    DisplayNameCase{"CaseDiffersSoMakerIsAdded", "Huawei", "HUAWEI E173", "Huawei HUAWEI E173"},
                    DisplayNameCase{"Nothing", "", "", ""}),
    [](const testing::TestParamInfo<DisplayNameCase> &info) { return std::string(info.param.name); });

} // namespace
