// The device dialog's rules without a window: code proposal and checks, the
// picker's rows, the running-search text and the device information texts.

#include "core/qt_printers.h"
#include "desktop/dialogs/devices/device_code_rules.h"
#include "desktop/dialogs/devices/gsminfo_texts.h"
#include "desktop/dialogs/devices/port_picker_rows.h"
#include "engine/status/enginestates.h"

#include "row_name.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace {

// One row of the proposal table. name becomes the test's name through PrintTo and RowName, and
// existing holds the codes already stored.
struct ProposalCase {
    const char *name;
    QStringList existing;
    QString expected;
};

void PrintTo(const ProposalCase &c, std::ostream *os) { *os << c.name; }

class DeviceCodeProposal : public ::testing::TestWithParam<ProposalCase> {};

TEST_P(DeviceCodeProposal, OffersTheFirstFreeNumber)
{
    EXPECT_EQ(TVDeviceCodeRules::ProposeCode(GetParam().existing), GetParam().expected);
}

// Returns GSMDEVICE1 up to GSMDEVICE<last>. With 997 the proposal is GSMDEVICE998; with 998 it is
// empty, so no number above 998 is offered.
QStringList AllCodesUpTo(int last)
{
    QStringList codes;
    for (int n = 1; n <= last; ++n)
        codes << QStringLiteral("GSMDEVICE%1").arg(n);
    return codes;
}

// An empty table gives 1, and a gap gives the gap's number. Codes are matched exactly, so
// "gsmdevice1", "GSM1" and "MODEM" leave number 1 free.
INSTANTIATE_TEST_SUITE_P(
    Rows, DeviceCodeProposal,
    ::testing::Values(ProposalCase{"empty table", {}, "GSMDEVICE1"},
                      ProposalCase{"a gap after the first", {"GSMDEVICE1", "GSMDEVICE3"}, "GSMDEVICE2"},
                      ProposalCase{"other names do not count", {"GSM1", "gsmdevice1", "MODEM"}, "GSMDEVICE1"},
                      ProposalCase{"all but the last taken", AllCodesUpTo(997), "GSMDEVICE998"},
                      ProposalCase{"every number taken", AllCodesUpTo(998), ""}),
    RowName<ProposalCase>);

// rowId is the row being edited, and ownerRowId is the row that already holds the code, nullopt
// when no row does. The check rejects a code only when its owner differs from rowId. port defaults
// to a real name, so only the rows that give a port check it.
struct CheckCase {
    const char *name;
    QString code;
    QString rowId;
    std::optional<QString> ownerRowId;
    QString expected;
    QString port = QStringLiteral("/dev/ttyUSB0");
};

void PrintTo(const CheckCase &c, std::ostream *os) { *os << c.name; }

class DeviceCodeCheck : public ::testing::TestWithParam<CheckCase> {};

// Problems numbers the failures from 1 in the order they are found and lists the last one first.
// For "O'N" owned by {B} while {A} is edited, "[2]" for the duplicate reads above "[1]" for the
// invalid character.
TEST_P(DeviceCodeCheck, NumbersTheFailuresLastFirst)
{
    const CheckCase &c = GetParam();
    EXPECT_EQ(TVDeviceCodeRules::Problems(c.code, c.port, c.rowId, c.ownerRowId).toStdString(),
              c.expected.toStdString());
}

// Tail of the invalid-character message, given exactly as Problems produces it, with the trailing
// blank line that separates entries.
const QString kInvalid = QStringLiteral(
    " containt some invalid character.\nOnly [a-z], [A-Z], [0-9], -(dash), _(under score)  are permitted.\n\n");

// In these rows an empty code is reported alone, even when another row owns it or the port is
// empty. A port of blanks counts as no port. An apostrophe in the code shows doubled in the
// messages.
INSTANTIATE_TEST_SUITE_P(
    Rows, DeviceCodeCheck,
    ::testing::Values(
        CheckCase{"new code", "GSM_2-a", "{A}", std::nullopt, ""},
        CheckCase{"own code kept", "GSM1", "{A}", QString("{A}"), ""},
        CheckCase{"empty code alone", "", "{A}", QString("{B}"),
                  "[1] Device Code Is Null. Please specify 'Device Code'\n\n"},
        CheckCase{"invalid character", "GSM 1", "{A}", std::nullopt, "[1] Device Code name 'GSM 1'" + kInvalid},
        CheckCase{"another device's code", "GSM1", "{A}", QString("{B}"),
                  "[1] There's already Device Code named 'GSM1' , please Specify another name\n\n"},
        CheckCase{"invalid and taken: the duplicate reads first", "O'N", "{A}", QString("{B}"),
                  "[2] There's already Device Code named 'O''N' , please Specify another name\n\n"
                  "[1] Device Code name 'O''N'" +
                      kInvalid},
        CheckCase{"no port", "GSM1", "{A}", std::nullopt, "[1] COM Port Is Null. Please specify 'COM Port'\n\n", ""},
        CheckCase{"a port of blanks", "GSM1", "{A}", std::nullopt,
                  "[1] COM Port Is Null. Please specify 'COM Port'\n\n", "  "},
        CheckCase{"taken and no port: the port reads first", "GSM1", "{A}", QString("{B}"),
                  "[2] COM Port Is Null. Please specify 'COM Port'\n\n"
                  "[1] There's already Device Code named 'GSM1' , please Specify another name\n\n",
                  ""},
        CheckCase{"empty code and no port: the code alone", "", "{A}", std::nullopt,
                  "[1] Device Code Is Null. Please specify 'Device Code'\n\n", ""}),
    RowName<CheckCase>);

// Builds a status row whose code serves as both the ID and the device code. It defaults to a
// stopped service and an empty IMEI.
std::unique_ptr<TVSMSServiceStatus> Device(const QString &code, const QString &port, int serviceStatus = ssStopped,
                                           const QString &imei = {})
{
    auto status = std::make_unique<TVSMSServiceStatus>();
    status->SetID(code);
    status->GetSettings().SetDeviceCode(code);
    status->GetSettings().GetCommPortSettings().SetPortName(port);
    status->SetServiceStatus(serviceStatus);
    status->GetDeviceStatus().SetIMEI(imei);
    return status;
}

// Reads one value per row, in list order, so expectations can compare whole columns.
QStringList Column(const TVItemList_SMSServiceStatus &rows, const std::function<QString(const TVSMSServiceStatus &)> &f)
{
    QStringList values;
    for (int i = 0; i < rows.GetCount(); ++i)
        values << f(*rows.GetItem(i));
    return values;
}

// Build makes one row for each system port, in the order given, and fills it from the configured
// and found devices on that port.
TEST(PortPickerRows, OneRowPerPortWithTheDevicesOnItAndTheModemFoundThere)
{
    TVItemList_SMSServiceStatus configured;
    configured.Add(Device("GSM1", "/dev/ttyUSB0", ssStarted, "111"));
    configured.Add(Device("GSM2", "/dev/ttyUSB0"));
    configured.Add(Device("GONE", "/dev/ttyUSB9"));
    // Differs from /dev/ttyUSB1 only in case, so it must not join that port's row.
    configured.Add(Device("CASE", "/dev/TTYUSB1"));
    TVItemList_SMSServiceStatus found;
    found.Add(Device("", "/dev/ttyUSB1", ssStarted, "222"));

    TVItemList_SMSServiceStatus rows;
    TVPortPickerRows::Build({"/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/ttyS0"}, configured, found, rows);

    EXPECT_EQ(Column(rows, [](const auto &r) { return r.GetSettings().GetCommPortSettings().GetPortName(); }),
              (QStringList{"/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/ttyS0"}));
    // Both codes of one port, in list order; a device on a port that is gone
    // is not shown; ports compare exactly.
    EXPECT_EQ(Column(rows, [](const auto &r) { return r.GetSettings().GetDeviceCode(); }),
              (QStringList{"GSM1,GSM2", "", ""}));
    // On /dev/ttyUSB0 the last configured device is GSM2, whose IMEI is empty, so the row shows
    // "". On /dev/ttyUSB1 the found modem gives "222".
    EXPECT_EQ(Column(rows, [](const auto &r) { return r.GetDeviceStatus().GetIMEI(); }),
              (QStringList{"", "222", ""}))
        << "the last configured device of a port gives the identity, a found modem overrides it";
    EXPECT_EQ(Column(rows, [](const auto &r) { return r.GetID(); }),
              (QStringList{"/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/ttyS0"}))
        << "rows are keyed by their port, so a refresh rewrites them in place";
}

// PortSettingsSource picks the last started configured device on the port, otherwise a found
// device on it, otherwise null.
TEST(PortPickerRows, APortThatRunsOrWasFoundGivesItsSerialSettings)
{
    TVItemList_SMSServiceStatus configured;
    configured.Add(Device("RUN1", "/dev/ttyUSB0", ssStarted));
    configured.Add(Device("RUN2", "/dev/ttyUSB0", ssStarted));
    configured.Add(Device("IDLE", "/dev/ttyUSB1", ssStopped));
    TVItemList_SMSServiceStatus found;
    found.Add(Device("F1", "/dev/ttyUSB1", ssStarted));

    const TVSMSServiceStatus *first = TVPortPickerRows::PortSettingsSource("/dev/ttyUSB0", configured, found);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetSettings().GetDeviceCode(), "RUN2") << "the last running device wins";
    const TVSMSServiceStatus *second = TVPortPickerRows::PortSettingsSource("/dev/ttyUSB1", configured, found);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetSettings().GetDeviceCode(), "F1") << "a stopped device gives nothing; the find does";
    EXPECT_EQ(TVPortPickerRows::PortSettingsSource("/dev/ttyS0", configured, found), nullptr);
}

// NextSearchText adds one dot to the base text and goes back to none after three. Text that
// doesn't start that way also goes back to none, so "anything" gives "", then ".", "..", "...", ""
// and ".".
TEST(PortPickerRows, TheSearchTextCountsUpToThreeDotsAndStartsOver)
{
    const QString base = TVPortPickerRows::SearchText();
    EXPECT_EQ(base, "Search Supported GSM Device Connected to PC");
    QStringList seen;
    QString text = "anything";
    for (int i = 0; i < 6; ++i) {
        text = TVPortPickerRows::NextSearchText(text);
        seen << text.mid(base.size());
    }
    EXPECT_EQ(seen, (QStringList{"", ".", "..", "...", "", "."}));
}

// sendPdu, loadPdu and cds are the capability values the device reports, and each feeds one of the
// rows that reads Supported, Not supported or Unknown.
struct InfoCase {
    const char *name;
    int serviceStatus;
    int sendPdu;
    int loadPdu;
    int cds;
    QStringList expected; // the nine rows below the port; "=" leaves the row as it was
};

void PrintTo(const InfoCase &c, std::ostream *os) { *os << c.name; }

class DeviceInfoTexts : public ::testing::TestWithParam<InfoCase> {};

// From copies the port as it is. rows holds nine optional texts, and an empty one tells the window
// to leave that label as it was.
TEST_P(DeviceInfoTexts, ShowWhatAStartedDeviceReports)
{
    const InfoCase &c = GetParam();
    auto status = Device("GSM1", "/dev/ttyUSB0", c.serviceStatus, "490154203237518");
    TVGSMDeviceStatus &device = status->GetDeviceStatus();
    device.SetDeviceName("MC35i");
    device.SetDeviceManufacturer("SIEMENS");
    device.SetIMSI("262011234567890");
    device.SetDeviceCSCA("+491710760000");
    device.SetDeviceCMGFPDU(c.sendPdu);
    device.SetDeviceCMGLPDU(c.loadPdu);
    device.SetDeviceCDS(c.cds);
    device.SetSMSMemoryList("SM,ME");

    const TVGSMInfoTexts texts = TVGSMInfoTexts::From(*status);
    EXPECT_EQ(texts.port, "/dev/ttyUSB0");
    ASSERT_EQ(c.expected.size(), int(texts.rows.size()));
    for (int i = 0; i < c.expected.size(); ++i) {
        SCOPED_TRACE(i);
        // value_or puts a visible placeholder in place of a missing row, so a failure shows that a
        // row was empty rather than an empty string.
        if (c.expected[i] == "=")
            EXPECT_FALSE(texts.rows[i].has_value());
        else
            EXPECT_EQ(texts.rows[i].value_or("(unchanged)"), c.expected[i]);
    }
}

// In these rows, 1 reads Supported, a loadPdu of 2 reads Not supported, and a cds of 0 reads
// Unknown. A sendPdu of 7 and a loadPdu of -1 leave their rows unchanged. A stopped device shows
// Unknown in every row, whatever its status holds.
INSTANTIATE_TEST_SUITE_P(
    Rows, DeviceInfoTexts,
    ::testing::Values(
        InfoCase{"started",
                 ssStarted,
                 1,
                 1,
                 1,
                 {"MC35i", "SIEMENS", "490154203237518", "262011234567890", "+491710760000", "Supported", "Supported",
                  "Supported", "SM,ME"}},
        InfoCase{"started, listing refused",
                 ssStarted,
                 1,
                 2,
                 0,
                 {"MC35i", "SIEMENS", "490154203237518", "262011234567890", "+491710760000", "Supported",
                  "Not supported", "Unknown", "SM,ME"}},
        InfoCase{"started, a capability out of range",
                 ssStarted,
                 7,
                 -1,
                 1,
                 {"MC35i", "SIEMENS", "490154203237518", "262011234567890", "+491710760000", "=", "=", "Supported",
                  "SM,ME"}},
        InfoCase{"stopped",
                 ssStopped,
                 1,
                 1,
                 1,
                 {"Unknown", "Unknown", "Unknown", "Unknown", "Unknown", "Unknown", "Unknown", "Unknown", "Unknown"}}),
    RowName<InfoCase>);

} // namespace
