// The port and modem picker as a window: its rows, choosing a port, and the
// modem search over simulated modems, which ends by itself, gives up after
// its time and never outlives the picker with a port held open.

#include "core/qt_printers.h"
#include "desktop/dialogs/common/background_call.h"
#include "desktop/dialogs/devices/formcombobox.h"
#include "desktop/dialogs/devices/port_picker_rows.h"
#include "desktop/data/grid/model_fields.h"
#include "core/manual_clock.h"
#include "core/status/enginestates.h"

#include "desktop/widget_test.h"
#include "modem_search_fixture.h"
#include "event_wait.h"

#include <QComboBox>
#include <QHeaderView>
#include <QTableView>
#include <QTest>
#include <QTimer>

namespace {

using Kind = SimulatedModem::FaultKind;

// Fixture for the port picker: the helpers read its grid by field name and by the header's visual
// order, click rows as a user would, and build configured devices bound to a port.
class PortPickerTest : public WidgetTest {
protected:
    // Waits until no background call is left before the base teardown, so a probe still winding
    // down from one test cannot hold a port open into the next. The extra processEvents handles
    // whatever those calls posted as they ended.
    void TearDown() override
    {
        // Whatever a test left winding down has closed its ports.
        EXPECT_TRUE(ProcessEventsUntil([] { return TVBackgroundCalls::Running() == 0; }));
        QCoreApplication::processEvents();
        WidgetTest::TearDown();
    }

    // Finds the grid by object name. The helpers below dereference the result unchecked, so they
    // need a table with exactly this name.
    static QTableView *Grid(TFormComboBox &picker)
    {
        return picker.findChild<QTableView *>(QStringLiteral("DBGridSMSGatewayMonitor"));
    }

    // Gives one string per model row for the named field, read through FieldValue rather than by
    // column number.
    static QStringList Column(TFormComboBox &picker, const QString &field)
    {
        QStringList values;
        const QAbstractItemModel &model = *Grid(picker)->model();
        for (int row = 0; row < model.rowCount(); ++row)
            values << FieldValue(model, row, field).toString();
        return values;
    }

    // Walks the header by visual position and maps each one through logicalIndex, so the titles
    // come out in the order the user sees, even if sections were moved.
    static QStringList Titles(TFormComboBox &picker)
    {
        QStringList titles;
        QTableView *grid = Grid(picker);
        QHeaderView *header = grid->horizontalHeader();
        for (int visual = 0; visual < header->count(); ++visual)
            titles << grid->model()->headerData(header->logicalIndex(visual), Qt::Horizontal).toString();
        return titles;
    }

    // Clicks the centre of the row's first cell on the viewport. Item views take their mouse
    // events there, and visualRect is in viewport coordinates.
    static void ClickRow(TFormComboBox &picker, int row)
    {
        QTableView *grid = Grid(picker);
        const QRect cell = grid->visualRect(grid->model()->index(row, 0));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    }

    // A configured device whose ID and device code are both code, sitting on port.
    static std::unique_ptr<TVSMSServiceStatus> Configured(const QString &code, const QString &port)
    {
        auto status = std::make_unique<TVSMSServiceStatus>();
        status->SetID(code);
        status->GetSettings().SetDeviceCode(code);
        status->GetSettings().GetCommPortSettings().SetPortName(port);
        return status;
    }
};

// Three system ports. Two devices share /dev/ttyUSB1, and one sits on /dev/ttyUSB7, which the
// system does not list. The rows follow the system ports only, so /dev/ttyUSB7 gets no row. The
// two codes on the shared port come out joined as "GSM1,GSM2".
TEST_F(PortPickerTest, ShowsEveryPortWithItsDevicesAndChoosesTheClickedOne)
{
    TVPortPickerOptions options;
    options.systemPorts = [] { return QStringList{"/dev/ttyS0", "/dev/ttyUSB0", "/dev/ttyUSB1"}; };
    TFormComboBox picker(nullptr, nullptr, options);
    picker.GetConfiguredDevices().Add(Configured("GSM1", "/dev/ttyUSB1"));
    picker.GetConfiguredDevices().Add(Configured("GSM2", "/dev/ttyUSB1"));
    picker.GetConfiguredDevices().Add(Configured("OLD", "/dev/ttyUSB7"));
    picker.SetCurrentPort("/dev/ttyUSB1");
    picker.show();

    EXPECT_EQ(picker.windowTitle(), "GSM Device Setings");
    EXPECT_EQ(Titles(picker), (QStringList{"COM Port", "Device Name", "IMEI", "Operator Name", "Device Code"}));
    EXPECT_EQ(Column(picker, "PORTNAME"), (QStringList{"/dev/ttyS0", "/dev/ttyUSB0", "/dev/ttyUSB1"}));
    EXPECT_EQ(Column(picker, "DEVICECODE"), (QStringList{"", "", "GSM1,GSM2"}));
    // SetCurrentPort before show selects that port's row: /dev/ttyUSB1 is the third system port,
    // so row 2.
    EXPECT_EQ(Grid(picker)->currentIndex().row(), 2) << "the current port's row is selected";
    EXPECT_FALSE(picker.IsPortChosen());

    // One click both hides the picker and records the row's port. value_or turns a missing choice
    // into a readable mismatch instead of an exception.
    ClickRow(picker, 1);
    EXPECT_FALSE(picker.isVisible());
    EXPECT_TRUE(picker.IsPortChosen());
    EXPECT_EQ(picker.GetChosenPort().value_or("(none)"), "/dev/ttyUSB0");

    // Opening again forgets the choice; a port without a row selects the first.
    picker.SetCurrentPort("/dev/ttyACM9");
    picker.show();
    EXPECT_FALSE(picker.IsPortChosen());
    EXPECT_FALSE(picker.GetChosenPort().has_value());
    EXPECT_EQ(Grid(picker)->currentIndex().row(), 0);

    // A click beside the grid closes it without a choice.
    QTest::mouseClick(&picker, Qt::LeftButton, {}, QPoint(-20, -20));
    // The point (-20, -20) lies outside the picker, so the click lands beside it. The picker hides
    // and records no port.
    EXPECT_FALSE(picker.isVisible());
    EXPECT_FALSE(picker.IsPortChosen());
}

// The picker's top-left must equal the combo box's bottom-left in global coordinates. With the box
// at (40, 30) in the dialog, that is the dialog's global origin plus (40, 30 + box height).
TEST_F(PortPickerTest, OpensBelowItsComboBox)
{
    QWidget dialog;
    QComboBox box(&dialog);
    box.move(40, 30);
    dialog.show();
    TVPortPickerOptions options;
    options.systemPorts = [] { return QStringList{"/dev/ttyS0"}; };
    TFormComboBox picker(&dialog, nullptr, options);
    picker.SetComboBox(&box);
    picker.show();
    EXPECT_EQ(picker.pos(), box.mapToGlobal(QPoint(0, box.height())));
}

// One listed port does not exist and one answers as a modem. The search must end on its own once
// both probes are done, with exactly one device found.
TEST_F(PortPickerTest, ASearchFindsTheModemThatAnswersAndEndsWhenNoProbeIsLeft)
{
    SimulatedModems modems;
    ModemSimulator &modem = modems.Add("modem");
    modem.WithModem([](SimulatedModem &m) {
        m.SetImei("490154203237518");
        m.SetModel("MC35i");
        m.SetOperatorName("Quelvo Net");
    });
    const QString missing = modems.Port("no-such-port");
    TFormComboBox picker(nullptr, nullptr, SimulatedModems::PickerOptions({missing, modems.Port("modem")}));
    picker.show();

    // The search runs from one tick of the picker's timer until a later
    // one, which a busy machine may bring at once: the second request goes
    // in right after the tick that began the search, from the timer itself.
    const QList<QTimer *> timers = picker.findChildren<QTimer *>(Qt::FindDirectChildrenOnly);
    // Exactly one direct-child timer is expected, so the handler below hooks the one that drives
    // the search.
    ASSERT_EQ(timers.size(), 1);
    bool requestedAgain = false;
    // On each tick, the first tick that finds the picker searching calls StartSearch again.
    // requestedAgain keeps it to a single extra call.
    QObject::connect(timers.front(), &QTimer::timeout, &picker, [&] {
        if (!requestedAgain && picker.IsSearching()) {
            requestedAgain = true;
            picker.StartSearch(); // a second request while one runs changes nothing
        }
    });
    // Right after StartSearch the search is not done, so it does not finish inside the call.
    picker.StartSearch();
    EXPECT_FALSE(picker.IsSearchDone());
    ASSERT_TRUE(ProcessEventsUntil([&] { return picker.IsSearchDone(); }));
    // requestedAgain only turns true on a tick while IsSearching held, so the second request
    // really came in mid-search.
    EXPECT_TRUE(requestedAgain) << "the search was seen running";

    EXPECT_FALSE(picker.IsSearching());
    EXPECT_FALSE(picker.GetStatusText().endsWith('.')) << "no dots once it ended";
    ASSERT_EQ(picker.GetFoundDevices().GetCount(), 1);
    const TVSMSServiceStatus &found = *picker.GetFoundDevices().GetItem(0);
    EXPECT_EQ(found.GetSettings().GetCommPortSettings().GetPortName(), modems.Port("modem"));
    // The found modem's status is ssStarted, and its port is the simulated modem's.
    EXPECT_EQ(found.GetServiceStatus(), ssStarted);

    // Rows are found by port name rather than by position, so the order of the rows is not
    // assumed. The port with no device behind it keeps an empty IMEI.
    const QStringList ports = Column(picker, "PORTNAME");
    const int row = ports.indexOf(modems.Port("modem"));
    ASSERT_GE(row, 0);
    EXPECT_EQ(Column(picker, "IMEI")[row], "490154203237518");
    EXPECT_TRUE(Column(picker, "DEVICENAME")[row].contains("MC35i"));
    EXPECT_EQ(Column(picker, "IMEI")[ports.indexOf(missing)], "");
}

// The modem never answers AT+CGSN, so only the search's own time limit can end it. A manual clock
// drives that limit, and it moves only when the test advances it.
TEST_F(PortPickerTest, ASearchThatNoModemEndsGivesUpAfterItsTime)
{
    SimulatedModems modems;
    ModemSimulator &stuck = modems.Add("stuck");
    stuck.WithModem([](SimulatedModem &m) { m.SetCommandFault("AT+CGSN", {Kind::NoAnswer}); });
    TVManualClock clock;
    TVPortPickerOptions options = SimulatedModems::PickerOptions({modems.Port("stuck")});
    options.searcher.probe.device.timing.timeoutScale = 1.0; // only the give-up ends this probe
    // The picker keeps a pointer to the clock. The clock is declared before the picker, so it is
    // destroyed after it.
    options.clock = &clock;
    TFormComboBox picker(nullptr, nullptr, options);

    picker.StartSearch();
    // First wait until AT+CGSN has reached the modem, so the probe is stuck waiting on it.
    ASSERT_TRUE(ProcessEventsUntil([&] { return SimulatedModems::Commands(stuck, "AT+CGSN") > 0; }));
    QStringList texts;
    // Each pass strips the search text and keeps the suffix. Seeing both "." and ".." shows the
    // dots change while the search runs.
    EXPECT_TRUE(ProcessEventsUntil([&] {
        texts << picker.GetStatusText().mid(TVPortPickerRows::SearchText().size());
        return texts.contains(".") && texts.contains("..");
    })) << "dots while it runs: " << texts.join(u'|').toStdString();
    EXPECT_TRUE(picker.IsSearching());

    // Advancing 21 seconds of manual time is enough for the search to give up.
    clock.Advance(std::chrono::seconds(21));
    ASSERT_TRUE(ProcessEventsUntil([&] { return picker.IsSearchDone(); }));
    EXPECT_FALSE(picker.IsSearching());
    EXPECT_FALSE(picker.GetStatusText().endsWith('.'));
    EXPECT_EQ(picker.GetFoundDevices().GetCount(), 0);
    // At most one descriptor may stay open on the simulated side. The check waits with a longer
    // limit of 10000.
    ASSERT_TRUE(ProcessEventsUntil([&] { return SimulatedModems::OpenDescriptors(stuck) <= 1; }, 10000))
        << "the probe closed the port";
}

// The count of open descriptors before the picker exists is the baseline to return to.
TEST_F(PortPickerTest, APickerFreedMidSearchStopsItsProbesAndClosesTheirPorts)
{
    SimulatedModems modems;
    ModemSimulator &stuck = modems.Add("stuck");
    stuck.WithModem([](SimulatedModem &m) { m.SetCommandFault("AT+CGSN", {Kind::NoAnswer}); });
    const int before = SimulatedModems::OpenDescriptors(stuck);
    TVPortPickerOptions options = SimulatedModems::PickerOptions({modems.Port("stuck")});
    options.searcher.probe.device.timing.timeoutScale = 1.0;
    auto picker = std::make_unique<TFormComboBox>(nullptr, nullptr, options);
    picker->StartSearch();
    ASSERT_TRUE(ProcessEventsUntil([&] { return SimulatedModems::Commands(stuck, "AT+CGSN") > 0; }));
    // While the probe is stuck on AT+CGSN, the count stays above the baseline.
    EXPECT_GT(SimulatedModems::OpenDescriptors(stuck), before) << "the probe holds the port";

    // Destroying the picker starts exactly one background call and returns without waiting on it.
    // That call then has to finish, and when it has, the descriptor count is back at the baseline.
    const int startedBefore = TVBackgroundCalls::StartedSoFar();
    picker.reset();
    EXPECT_EQ(TVBackgroundCalls::StartedSoFar(), startedBefore + 1)
        << "the probes wind down on a thread of their own, not here";
    ASSERT_TRUE(ProcessEventsUntil([] { return TVBackgroundCalls::Running() == 0; }, 10000));
    EXPECT_EQ(SimulatedModems::OpenDescriptors(stuck), before) << "no probe keeps the port open";
}

} // namespace
