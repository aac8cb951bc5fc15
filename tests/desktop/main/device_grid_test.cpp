/*
 * Checks two parts of the device grid. TVDeviceRowLook::For is run over a table of cases: each
 * turns a service status and an operator text into a row background, a text colour and the enabled
 * state of the start, stop and info commands. The grid's column set is then applied through a
 * TVColumnSetProxy to a dataset synced from a one-device status list. The header's titles, order
 * and widths and the cells' values are compared with what DeviceGridColumns() lists.
 */
#include "desktop/data/grid/offlinedataset_status.h"
#include "desktop/main/devices/device_grid.h"
#include "core/status/enginestates.h"
#include "core/status/smsservicestatus.h"

#include "desktop/widget_test.h"

#include <QHeaderView>
#include <QTableView>

namespace {

// One row of the parameter table: the two inputs to For, then the expected background, whether the
// text is white, and whether start, stop and info are enabled.
struct LookCase {
    const char *name;
    int serviceStatus;
    const char *operatorText;
    QColor background;
    bool whiteText;
    bool start;
    bool stop;
    bool info;
};

// gtest prints a parameter through a PrintTo it finds by argument lookup; printing just the name
// keeps failure messages short instead of dumping the struct's bytes.
void PrintTo(const LookCase &c, std::ostream *os) { *os << c.name; }

class DeviceRowLookTest : public ::testing::TestWithParam<LookCase> {};

TEST_P(DeviceRowLookTest, ColourAndCommandsFollowTheDevicesState)
{
    const LookCase &c = GetParam();
    const TVDeviceRowLook look = TVDeviceRowLook::For(c.serviceStatus, QString::fromLatin1(c.operatorText));
    EXPECT_EQ(look.background, c.background);
    EXPECT_EQ(look.whiteText, c.whiteText);
    EXPECT_EQ(look.startEnabled, c.start);
    EXPECT_EQ(look.stopEnabled, c.stop);
    EXPECT_EQ(look.infoEnabled, c.info);
}

// Read across the table: a started device with a real operator name is green with white text and
// info on. Started without network, starting, stopping and unknown are olive with dark text and
// info off. Stopped is maroon with white text, start on and stop off, even with an operator name
// left over.
const QColor kGreen(0, 128, 0);
const QColor kOlive(128, 128, 0);
const QColor kMaroon(128, 0, 0);

// The last argument names each instance after its case, so a failure reads as
// States/DeviceRowLookTest.ColourAndCommandsFollowTheDevicesState/StoppedWithOperatorLeft.
INSTANTIATE_TEST_SUITE_P(
    States, DeviceRowLookTest,
    ::testing::Values(LookCase{"StartedOnNetwork", ssStarted, "Telekom.de", kGreen, true, false, true, true},
                      LookCase{"StartedRoaming", ssStarted, "Vodafone (Roaming)", kGreen, true, false, true, true},
                      LookCase{"StartedNoNetwork", ssStarted, "(No Network)", kOlive, false, false, true, false},
                      LookCase{"StartedSearching", ssStarted, "(Searching Network...)", kOlive, false, false, true, false},
                      LookCase{"StartedSimRejected", ssStarted, "(SIM rejected)", kOlive, false, false, true, false},
                      LookCase{"Starting", ssStarting, "", kOlive, false, false, true, false},
                      LookCase{"Stopping", ssStopping, "Telekom.de", kOlive, false, false, true, false},
                      LookCase{"Unknown", ssUnknown, "", kOlive, false, false, true, false},
                      LookCase{"Stopped", ssStopped, "", kMaroon, true, true, false, false},
                      LookCase{"StoppedWithOperatorLeft", ssStopped, "Telekom.de", kMaroon, true, true, false, false}),
    [](const auto &info) { return std::string(info.param.name); });

class DeviceGridColumnsTest : public WidgetTest {};

TEST_F(DeviceGridColumnsTest, ShowsTheChosenColumnsInOrderWithTheirTitlesAndWidths)
{
    // One stopped device, GSM1 on /dev/ttyUSB0, is synced into the dataset whose table becomes the
    // proxy's source.
    TGOfflineADODataSet_SMSServiceStatus dataSet;
    TVItemList_SMSServiceStatus devices;
    TVSMSServiceStatus status;
    status.SetID(QStringLiteral("{ROW1}"));
    status.GetSettings().SetDeviceCode(QStringLiteral("GSM1"));
    status.GetSettings().GetCommPortSettings().SetPortName(QStringLiteral("/dev/ttyUSB0"));
    status.SetServiceStatus(ssStopped);
    AddServiceStatusCopy(devices, status);
    dataSet.SyncWithStatusList(devices);

    TVColumnSetProxy proxy(DeviceGridColumns());
    proxy.setSourceModel(dataSet.GetDataSet());
    QTableView view;
    view.setModel(&proxy);
    // ApplyTo is called once the view has its model, so it acts on the proxy's header sections.
    proxy.ApplyTo(view);

    const TVGridColumns columns = DeviceGridColumns();
    ASSERT_EQ(proxy.columnCount(), columns.size());
    QHeaderView *header = view.horizontalHeader();
    for (int visual = 0; visual < columns.size(); ++visual) {
        SCOPED_TRACE(columns.at(visual).fieldName.toStdString());
        // The set's order is checked by visual position, and the header maps it to the logical
        // column, so a moved section is still compared where it shows.
        const int logical = header->logicalIndex(visual);
        EXPECT_EQ(proxy.headerData(logical, Qt::Horizontal).toString(), columns.at(visual).title);
        // The set's width, or the title's where that is wider.
        const int title = header->fontMetrics().horizontalAdvance(columns.at(visual).title) + 16;
        EXPECT_EQ(header->sectionSize(logical), std::max(columns.at(visual).width, title));
    }
    const QStringList titles = [&] {
        QStringList t;
        for (const TVGridColumn &c : columns)
            t << c.title;
        return t;
    }();
    EXPECT_EQ(titles, (QStringList{"Device Code", "COM Port", "Status", "Process", "Device Name", "Operator Name",
                                   "Signal Strength", "Battery", "SMSC", "IMEI", "IMSI"}));
    EXPECT_EQ(proxy.data(proxy.index(0, proxy.ColumnOf(QStringLiteral("DEVICECODE")))).toString(),
              QStringLiteral("GSM1"));
    EXPECT_EQ(proxy.data(proxy.index(0, proxy.ColumnOf(QStringLiteral("PORTNAME")))).toString(),
              QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(proxy.data(proxy.index(0, proxy.ColumnOf(QStringLiteral("SERVICESTATUSNAME")))).toString(),
              QStringLiteral("Stopped"));
    // ColumnOf gives -1 for a field the column set does not list.
    EXPECT_EQ(proxy.ColumnOf(QStringLiteral("DEVICEGUID")), -1) << "not one of the grid's columns";
}

} // namespace
