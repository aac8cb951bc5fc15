/*
 * Drives the main window's device page without an engine of its own. The fixture points the
 * window's engine at a file other than the journey's database, then posts TVCorvaneMonitor
 * snapshots into the window's mailbox as an engine would, so the grid fills with test devices and
 * the window opens the database a snapshot names. Probe classes stand in for the device settings
 * dialog and the information window and record what the page hands them. The tests trigger the
 * window's actions and read back what results: commands queued in the mailbox, message box calls,
 * SMSSERVICE rows, AT trace text, rendered pixels, column widths and tool tips.
 */
#include "desktop_journey.h"

#include "core/mailbox/gsmobjectcontainer.h"
#include "core/mailbox/serverlog.h"
#include "desktop/main/devices/device_page.h"
#include "desktop/main/window_interfaces.h"
#include "core/status/corvanemonitor.h"
#include "core/status/remotecontrolcommand.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidget>

namespace {

// The device settings dialog as the device page sees it.
class ProbeDeviceDialog : public TForm0, public TVDeviceSettingsForm {
    Q_OBJECT
public:
    // Built by the form registry once the probe is registered for the add and edit device modes;
    // the args go straight to TForm0.
    explicit ProbeDeviceDialog(const Args &args) : TForm0(args) {}

    void SetConfiguredDevices(const TVItemList_SMSServiceStatus &devices) override
    {
        // Keeps the codes of the devices the page calls configured, so a test can check that the
        // dialog was told of GSM1.
        configured = Codes(devices);
    }
    // Keeps the codes the page passes on from an earlier dialog's search.
    void SetFoundDevices(const TVItemList_SMSServiceStatus &devices) override { found = Codes(devices); }
    // A search counts as done only while s_nextFinds is non-empty, so with an empty list the page
    // takes no finds from this dialog.
    bool IsSearchDone() const override { return !s_nextFinds.isEmpty(); }
    void GetFoundDevices(TVItemList_SMSServiceStatus &devices) const override
    {
        // Each entry of s_nextFinds becomes one status whose device code is the port string;
        // nothing else is set on it.
        for (const QString &port : s_nextFinds) {
            TVSMSServiceStatus status;
            status.GetSettings().SetDeviceCode(port);
            AddServiceStatusCopy(devices, status);
        }
    }

    // Device codes in list order; an empty list gives an empty result.
    static QStringList Codes(const TVItemList_SMSServiceStatus &devices)
    {
        QStringList codes;
        for (int i = 0; i < devices.GetCount(); ++i)
            codes << devices.GetItem(i)->GetSettings().GetDeviceCode();
        return codes;
    }

    QStringList configured;
    QStringList found;
    // What the modem search in the next dialog finds (none: no search).
    static inline QStringList s_nextFinds;

protected:
    // Builds no widgets and only marks the form ready, so the probe can be shown as soon as it is
    // set up.
    void SetupForm() override { SetReady(); }
};

// The device information window as the device page sees it.
class ProbeInfoWindow : public QWidget, public TVDeviceInfoWindow {
public:
    void ShowForDevice(const QString &deviceCode) override
    {
        // Each call is recorded in order, and the last code becomes GetDeviceCode's answer.
        m_code = deviceCode;
        shownFor << deviceCode;
    }
    QString GetDeviceCode() const override { return m_code; }
    void SetDeviceStatus(const TVSMSServiceStatus &status) override
    {
        // Only the device code of each status is kept, in arrival order, so a test sees which
        // device the page forwarded.
        statuses << status.GetSettings().GetDeviceCode();
    }

    QStringList shownFor;
    QStringList statuses;

private:
    QString m_code;
};

// One device in a posted snapshot; an empty operatorName gives network status 0 when posted.
struct FakeDevice {
    QString code;
    int serviceStatus;
    QString operatorName;
};

// The window with an engine that finds no database of its own, and status
// snapshots handed in by the test as an engine would post them.
class DevicePageTest : public DesktopJourneyTest {
protected:
    void SetUp() override
    {
        DesktopJourneyTest::SetUp();
        // A separate file in the settings folder keeps the window's own engine away from the
        // journey's database.
        m_settings.SetDatabaseFile(m_settings.Folder() + QStringLiteral("/engine-finds-nothing.db"));
        // s_nextFinds is static and outlives each test, so it is cleared to keep one test's finds
        // out of the next.
        ProbeDeviceDialog::s_nextFinds.clear();
    }

    void PostSnapshot(TForm1 &window, const QList<FakeDevice> &devices)
    {
        auto snapshot = std::make_unique<TVCorvaneMonitor>();
        snapshot->SetServerState(esRunning);
        // The snapshot names the journey's database; tests wait for IsConnected after posting it.
        snapshot->SetDBConnectionString(QStringLiteral("Driver=QSQLITE;Database=") + DatabasePath());
        for (const FakeDevice &d : devices) {
            TVSMSServiceStatus status;
            // The row ID is built from the code, e.g. {ROW-GSM1}, so each device gets a distinct
            // ID.
            status.SetID(QStringLiteral("{ROW-") + d.code + QLatin1Char('}'));
            status.GetSettings().SetDeviceCode(d.code);
            status.SetServiceStatus(d.serviceStatus);
            status.GetDeviceStatus().SetOperatorName(d.operatorName);
            // Network status is 1 only when an operator name is given; GSM2 in the information
            // test has none and gets 0.
            status.GetDeviceStatus().SetNetworkStatus(d.operatorName.isEmpty() ? 0 : 1);
            snapshot->AddServiceStatus(status);
        }
        // Ownership of the snapshot moves into the mailbox, from which the window reads it as an
        // engine result.
        window.GetMailbox().AddResult(std::move(snapshot));
    }

    static QAction *Action(TForm1 &window, const char *name)
    {
        QAction *action = window.findChild<QAction *>(QString::fromLatin1(name));
        // EXPECT rather than ASSERT, because gtest's fatal asserts only work in functions
        // returning void; a missing action is reported with its name.
        EXPECT_NE(action, nullptr) << name;
        return action;
    }

    static void Select(TForm1 &window, const QString &code)
    {
        QTableView *grid = window.GetDevicePage().GetGrid();
        // Every row whose first column matches gets the current index, so with duplicate codes the
        // last one wins.
        for (int row = 0; row < grid->model()->rowCount(); ++row)
            if (grid->model()->index(row, 0).data().toString() == code)
                grid->setCurrentIndex(grid->model()->index(row, 0));
        // Fails when the code is absent or the page did not take the selection; as a helper it
        // only returns, and the calling test carries on.
        ASSERT_EQ(window.GetDevicePage().GetSelectedDeviceCode(), code);
    }

    // The device commands waiting in the window's mailbox.
    static QStringList PostedCommands(TForm1 &window)
    {
        TVItemList_GSMObject requests;
        // TakeAllRequests empties the mailbox's requests, so a second call sees only commands
        // posted after the first.
        window.GetMailbox().TakeAllRequests(requests);
        QStringList commands;
        for (int i = 0; i < requests.GetCount(); ++i) {
            // Requests other than remote control commands are skipped, and any command other than
            // rcStart is written as stop.
            const auto *command = dynamic_cast<const TVGSMCommand_GSMServiceRemoteControl *>(requests.GetItem(i));
            if (command)
                commands << QStringLiteral("%1 %2").arg(command->GetDeviceCode(),
                                                         command->GetCommand() == rcStart ? "start" : "stop");
        }
        return commands;
    }

    bool ShowsDevices(TForm1 &window, int count)
    {
        // Waits with WaitUntil's default timeout for the grid to show exactly count rows.
        return WaitUntil([&] { return window.GetDevicePage().GetGrid()->model()->rowCount() == count; });
    }
};

TEST_F(DevicePageTest, StartAndStopFollowTheSelectedDeviceAndGoToTheEngine)
{
    auto window = MakeWindow();
    PostSnapshot(*window, {{QStringLiteral("GSM1"), ssStarted, QStringLiteral("Telekom.de")},
                           {QStringLiteral("GSM2"), ssStopped, QString()}});
    ASSERT_TRUE(ShowsDevices(*window, 2));
    ASSERT_TRUE(WaitUntil([&] { return IsConnected(*window); })) << "the reported database";
    QAction *start = Action(*window, "actionGSMServiceStart");
    QAction *stop = Action(*window, "actionGSMServiceStop");

    // GSM1 is started, so only stop is enabled; GSM2 is stopped, so only start is.
    Select(*window, QStringLiteral("GSM1"));
    EXPECT_FALSE(start->isEnabled());
    EXPECT_TRUE(stop->isEnabled());
    stop->trigger();
    Select(*window, QStringLiteral("GSM2"));
    EXPECT_TRUE(start->isEnabled());
    EXPECT_FALSE(stop->isEnabled());
    start->trigger();
    // Both commands sit in the mailbox in the order they were triggered, each for the device
    // selected at that moment.
    EXPECT_EQ(PostedCommands(*window), (QStringList{QStringLiteral("GSM1 stop"), QStringLiteral("GSM2 start")}));
    // Edit and remove need a device; there are two.
    EXPECT_TRUE(Action(*window, "actionGSMServiceRemove")->isEnabled());
}

TEST_F(DevicePageTest, WithAnEmptyGridTheDeviceCommandsDoNothing)
{
    auto window = MakeWindow();
    TVDevicePage &page = window->GetDevicePage();
    // With no rows each command returns at once: nothing is posted, no AT window is shown and no
    // question is asked.
    page.StartSelectedDevice();
    page.StopSelectedDevice();
    page.ShowATCommandWindowForSelected(true);
    page.RemoveDevice();
    page.EditDevice();
    // An empty device code posts nothing either.
    page.PostDeviceCommand(QString(), rcStart);
    EXPECT_TRUE(PostedCommands(*window).isEmpty());
    EXPECT_FALSE(page.IsATWindowShown());
    EXPECT_TRUE(MessageBox::calls().isEmpty());
    EXPECT_FALSE(Action(*window, "actionGSMServiceStart")->isEnabled());
    EXPECT_FALSE(Action(*window, "actionGSMServiceRemove")->isEnabled());
}

TEST_F(DevicePageTest, TheATWindowShowsTheTracesOfOneDevice)
{
    auto window = MakeWindow();
    TVDevicePage &page = window->GetDevicePage();
    auto *memo = window->findChild<QPlainTextEdit *>(QStringLiteral("MemoATCommand"));
    auto *tabs = window->findChild<QTabWidget *>(QStringLiteral("PageControlSMSGatewayMonitor"));
    QWidget *panel = window->findChild<QWidget *>(QStringLiteral("PanelGSMDevicesDetail"));
    ASSERT_TRUE(memo && tabs && panel);
    // The window opens on the inbox; the device grid is on the devices page.
    window->ShowView(ExplorerView::DevicesAndTasks);
    // The AT panel and its hide action stay hidden until the show action runs for a selected
    // device.
    EXPECT_FALSE(panel->isVisible());
    EXPECT_FALSE(Action(*window, "actionHideATCommandWindow")->isVisible());

    PostSnapshot(*window, {{QStringLiteral("GSM1"), ssStarted, QStringLiteral("Telekom.de")},
                           {QStringLiteral("GSM2"), ssStarted, QStringLiteral("Telekom.de")}});
    ASSERT_TRUE(ShowsDevices(*window, 2));
    Select(*window, QStringLiteral("GSM1"));
    Action(*window, "actionShowATCommandWindow")->trigger();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(Action(*window, "actionHideATCommandWindow")->isVisible());
    // The tab's title carries the device code in brackets.
    EXPECT_EQ(tabs->tabText(tabs->currentIndex()), QStringLiteral("[GSM1] AT Command"));

    const auto trace = [&](const QString &device, const QString &text) {
        auto line = std::make_unique<TVGSMServerLogATCommand>();
        line->SetEvent(device, TVGSMServerLogATCommand::EventCode, text, device);
        window->GetMailbox().AddResult(std::move(line));
    };
    trace(QStringLiteral("GSM1"), QStringLiteral("AT+CMGL=1"));
    trace(QStringLiteral("GSM2"), QStringLiteral("AT+CSQ"));
    // Only lines for the device the AT window follows reach the memo; the GSM2 line is dropped
    // while it follows GSM1.
    ASSERT_TRUE(WaitUntil([&] { return memo->toPlainText().contains(QStringLiteral("AT+CMGL=1")); }));
    EXPECT_FALSE(memo->toPlainText().contains(QStringLiteral("AT+CSQ")));

    // Another device: what the window showed goes.
    page.SetATCommandWindow(true, QStringLiteral("GSM2"));
    // Switching devices clears the memo at once, before any line of the new device arrives.
    EXPECT_TRUE(memo->toPlainText().isEmpty());
    trace(QStringLiteral("GSM2"), QStringLiteral("AT+CSQ"));
    ASSERT_TRUE(WaitUntil([&] { return memo->toPlainText().contains(QStringLiteral("AT+CSQ")); }));

    Action(*window, "actionHideATCommandWindow")->trigger();
    EXPECT_FALSE(panel->isVisible());
    // Hiding the panel also clears the page's shown state.
    EXPECT_FALSE(page.IsATWindowShown());
}

TEST_F(DevicePageTest, RemoveAsksWithTheCodeQuotedAndDeletesTheRowOnYes)
{
    // An apostrophe in the code shows how the question quotes it.
    AddDevice(QStringLiteral("O'Neil"), QStringLiteral("/dev/ttyUSB0"));
    auto window = MakeWindow();
    PostSnapshot(*window, {{QStringLiteral("O'Neil"), ssStopped, QString()}});
    ASSERT_TRUE(ShowsDevices(*window, 1));
    ASSERT_TRUE(WaitUntil([&] { return IsConnected(*window); }));
    Select(*window, QStringLiteral("O'Neil"));
    const auto rows = [&] { return Scalar(QStringLiteral("SELECT COUNT(*) FROM SMSSERVICE")).toInt(); };

    // Answering No keeps the row, and the question must come up once only.
    MessageBox::setNextAnswer(MessageBox::Button::No);
    Action(*window, "actionGSMServiceRemove")->trigger();
    ASSERT_EQ(MessageBox::calls().size(), 1);
    const MessageBox::Call question = MessageBox::calls().at(0);
    // The apostrophe is doubled inside the quotes: O'Neil shows as 'O''Neil'.
    EXPECT_EQ(question.text, QStringLiteral("Are you sure you want to delete GSM Device 'O''Neil'?"));
    EXPECT_EQ(question.icon, QMessageBox::Warning);
    EXPECT_EQ(question.caption, QStringLiteral("Quelvo"));
    // No is the default button, so just confirming the box keeps the device.
    EXPECT_EQ(question.defaultButton, MessageBox::Button::No);
    EXPECT_EQ(rows(), 1);

    MessageBox::setNextAnswer(MessageBox::Button::Yes);
    Action(*window, "actionGSMServiceRemove")->trigger();
    // On Yes the row goes from the SMSSERVICE table itself.
    EXPECT_EQ(rows(), 0);
}

TEST_F(DevicePageTest, TheDeviceDialogGetsTheKnownDevicesAndKeepsWhatItsSearchFound)
{
    // The probe serves both the add and the edit device dialog.
    m_registry.RegisterForm<ProbeDeviceDialog>({FormMode::AddDevice, FormMode::EditDevice});
    auto window = MakeWindow();
    PostSnapshot(*window, {{QStringLiteral("GSM1"), ssStarted, QStringLiteral("Telekom.de")}});
    ASSERT_TRUE(ShowsDevices(*window, 1));
    ASSERT_TRUE(WaitUntil([&] { return Action(*window, "actionGSMServiceAdd")->isEnabled(); }));

    QList<ProbeDeviceDialog *> seen;
    QStringList keys;
    // Each dialog the window runs modally comes here and ends as Accepted; the probe has already
    // been told the configured devices by then.
    RunModalWith([&](TForm0 &dialog) {
        auto *probe = dynamic_cast<ProbeDeviceDialog *>(&dialog);
        EXPECT_NE(probe, nullptr);
        if (probe) {
            seen << probe;
            keys << QStringLiteral("%1:%2").arg(int(dialog.GetMode())).arg(dialog.GetKey());
            EXPECT_EQ(probe->configured, QStringList{QStringLiteral("GSM1")});
        }
        return int(QDialog::Accepted);
    });
    // Finds are set only for the add dialog and cleared before the edit dialog, whose search then
    // counts as not done.
    ProbeDeviceDialog::s_nextFinds = {QStringLiteral("/dev/ttyUSB0"), QStringLiteral("/dev/ttyUSB1")};
    Action(*window, "actionGSMServiceAdd")->trigger();
    ProbeDeviceDialog::s_nextFinds.clear();
    Select(*window, QStringLiteral("GSM1"));
    QStringList foundInSecond;
    RunModalWith([&](TForm0 &dialog) {
        keys << QStringLiteral("%1:%2").arg(int(dialog.GetMode())).arg(dialog.GetKey());
        foundInSecond = dynamic_cast<ProbeDeviceDialog &>(dialog).found;
        return int(QDialog::Accepted);
    });
    Action(*window, "actionGSMServiceEdit")->trigger();

    // The first entry is the add dialog's mode number with key 0, the second the edit dialog's
    // mode with the selected code GSM1.
    EXPECT_EQ(keys, (QStringList{QStringLiteral("8:0"), QStringLiteral("7:GSM1")}));
    // The edit dialog is handed what the add dialog's search found.
    EXPECT_EQ(foundInSecond, (QStringList{QStringLiteral("/dev/ttyUSB0"), QStringLiteral("/dev/ttyUSB1")}));
    // A dialog without a search keeps the finds for the next one.
    EXPECT_EQ(window->GetDevicePage().GetFoundDevices().GetCount(), 2);
}

TEST_F(DevicePageTest, TheInformationWindowFollowsItsDevice)
{
    ProbeInfoWindow *info = nullptr;
    // The window owns the probe through the returned pointer; info is kept only to inspect it.
    m_registry.RegisterWindow(DesktopWindow::DeviceInfo, [&](QWidget *, TVCoreProp *) {
        auto window = std::make_unique<ProbeInfoWindow>();
        info = window.get();
        return std::unique_ptr<QWidget>(std::move(window));
    });
    auto window = MakeWindow();
    // The factory has run while the window was built, before any snapshot.
    ASSERT_NE(info, nullptr);
    QAction *infoAction = Action(*window, "actionGSMDeviceInfo");
    PostSnapshot(*window, {{QStringLiteral("GSM1"), ssStarted, QStringLiteral("Telekom.de")},
                           {QStringLiteral("GSM2"), ssStarted, QString()}});
    ASSERT_TRUE(ShowsDevices(*window, 2));
    // Snapshots reach the information window only once it follows a device.
    EXPECT_TRUE(info->statuses.isEmpty()) << "it follows no device yet";

    Select(*window, QStringLiteral("GSM2"));
    // GSM2 is started but has no operator and network status 0, so the info action stays off.
    EXPECT_FALSE(infoAction->isEnabled()) << "no network: nothing to tell";
    Select(*window, QStringLiteral("GSM1"));
    ASSERT_TRUE(infoAction->isEnabled());
    infoAction->trigger();
    EXPECT_EQ(info->shownFor, QStringList{QStringLiteral("GSM1")});

    PostSnapshot(*window, {{QStringLiteral("GSM1"), ssStarted, QStringLiteral("Telekom.de")},
                           {QStringLiteral("GSM2"), ssStarted, QString()}});
    ASSERT_TRUE(WaitUntil([&] { return !info->statuses.isEmpty(); }));
    // After the next snapshot only the followed device, GSM1, is forwarded.
    EXPECT_EQ(info->statuses, QStringList{QStringLiteral("GSM1")});
}

// Part of the code cell of a row, inside the frame a selection draws.
QImage CodeCell(QTableView &grid, int row)
{
    // Pending events are processed first so the selection and the latest paint are in the viewport
    // before grabbing.
    QApplication::processEvents();
    // The cell is shrunk 4 px on every side to keep the selection frame out of the sample.
    const QRect cell = grid.visualRect(grid.model()->index(row, 0)).adjusted(4, 4, -4, -4);
    return grid.viewport()->grab(cell).toImage();
}

// Pixels of a text drawn on maroon: white text blends towards white (green
// above the background's 0), black text towards black (red below 128).
struct TextPixels {
    int light = 0;
    int dark = 0;
};

TextPixels OnMaroon(const QImage &image)
{
    TextPixels pixels;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor colour = image.pixelColor(x, y);
            // Maroon (128, 0, 0) counts as neither; white (255, 255, 255) counts as light and
            // black (0, 0, 0) as dark. A pixel can count as both.
            if (colour.green() > 100)
                ++pixels.light;
            if (colour.red() < 100)
                ++pixels.dark;
        }
    }
    return pixels;
}

TEST_F(DevicePageTest, AStoppedDeviceReadsWhiteOnMaroonSelectedOrNot)
{
    auto window = MakeWindow();
    // A fixed size gives the grid room to paint its cells.
    window->resize(1000, 700);
    window->ShowView(ExplorerView::DevicesAndTasks);
    PostSnapshot(*window, {{QStringLiteral("GSM1"), ssStopped, QString()}, {QStringLiteral("GSM2"), ssStopped, QString()}});
    ASSERT_TRUE(ShowsDevices(*window, 2));
    ASSERT_TRUE(WaitUntil([&] { return IsConnected(*window); })) << "the grid works only with its database";
    Select(*window, QStringLiteral("GSM1"));
    QTableView *grid = window->GetDevicePage().GetGrid();
    ASSERT_TRUE(grid->isEnabled());
    // Row 0 holds GSM1 and is selected; row 1 is not, and both must look alike.
    ASSERT_TRUE(grid->selectionModel()->isRowSelected(0, {}));
    for (int row : {0, 1}) {
        SCOPED_TRACE(row == 0 ? "selected" : "not selected");
        const QImage cell = CodeCell(*grid, row);
        ASSERT_FALSE(cell.isNull());
        // The pixel at the cell's right edge, halfway down, is taken as the background and must be
        // maroon even when selected.
        EXPECT_EQ(cell.pixelColor(cell.width() - 1, cell.height() / 2), QColor(128, 0, 0)) << "the background";
        const TextPixels text = OnMaroon(cell);
        EXPECT_GT(text.light, 0) << "white text";
        // One dark pixel means black text was drawn somewhere in the cell.
        EXPECT_EQ(text.dark, 0) << "no black text";
    }
}

// The device grid's numbers and codes are whole at every size of the
// window, and the grid is used to its edge where there is room.
TEST_F(DevicePageTest, TheDeviceGridShowsItsNumbersWhole)
{
    auto window = MakeWindow();
    window->ShowView(ExplorerView::DevicesAndTasks);
    auto snapshot = std::make_unique<TVCorvaneMonitor>();
    snapshot->SetServerState(esRunning);
    snapshot->SetDBConnectionString(QStringLiteral("Driver=QSQLITE;Database=") + DatabasePath());
    // Long ports and codes, and full-length numbers below, test the widths at their widest.
    const QString ports[] = {QStringLiteral("/dev/ttyUSB10"), QStringLiteral("/dev/gsm-sales-floor")};
    for (int i = 0; i < 2; ++i) {
        TVSMSServiceStatus status;
        status.SetID(QStringLiteral("{ROW-%1}").arg(i));
        status.GetSettings().SetDeviceCode(QStringLiteral("GSMDEVICE%1").arg(i + 11));
        status.GetSettings().GetCommPortSettings().SetPortName(ports[i]);
        status.SetServiceStatus(ssStarted);
        TVGSMDeviceStatus &modem = status.GetDeviceStatus();
        modem.SetOperatorName(QStringLiteral("A1 Telekom Austria"));
        modem.SetNetworkStatus(1);
        modem.SetSignalStrength(31);
        modem.SetBatteryChargeLevel(100);
        modem.SetDeviceCSCA(QStringLiteral("+436640501000"));
        modem.SetIMEI(QStringLiteral("356938035643809"));
        modem.SetIMSI(QStringLiteral("232011234567890"));
        modem.SetDeviceName(QStringLiteral("HUAWEI E3372h-153"));
        snapshot->AddServiceStatus(status);
    }
    window->GetMailbox().AddResult(std::move(snapshot));
    ASSERT_TRUE(ShowsDevices(*window, 2));
    QTableView *grid = window->GetDevicePage().GetGrid();
    // Three window sizes, from small to wide.
    for (const QSize size : {QSize(800, 540), QSize(1000, 700), QSize(1600, 1000)}) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
        window->resize(size);
        // Three rounds of events let the resize and the layout that follows it run before widths
        // are read.
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
        const QAbstractItemModel *model = grid->model();
        int used = 0;
        for (int column = 0; column < model->columnCount(); ++column) {
            used += grid->columnWidth(column);
            const QString title = model->headerData(column, Qt::Horizontal).toString();
            // Only the number and code columns must be whole; the other columns are left out of
            // the check.
            if (!QStringList{"Device Code", "COM Port", "Signal Strength", "Battery", "SMSC", "IMEI", "IMSI"}.contains(title))
                continue;
            for (int row = 0; row < model->rowCount(); ++row) {
                const QString text = model->index(row, column).data().toString();
                // The text's pixel width must fit in its column.
                EXPECT_LE(grid->fontMetrics().horizontalAdvance(text), grid->columnWidth(column))
                    << title.toStdString() << ": " << text.toStdString();
            }
        }
        // Only at the widest size must the columns fill the viewport.
        if (size.width() >= 1600)
            EXPECT_GE(used, grid->viewport()->width()) << "no empty strip at the right";
    }
}

// The status bar names the engine's state beside the database's, and the
// engine's node says all of its text in its tool tip however narrow the
// explorer is.
TEST_F(DevicePageTest, TheStatusBarAndTheNodesToolTipSayTheEnginesState)
{
    auto window = MakeWindow();
    PostSnapshot(*window, {{QStringLiteral("GSM1"), ssStarted, QStringLiteral("Telekom.de")}});
    ASSERT_TRUE(WaitUntil([&] {
        return window->GetHeartbeat().GetEngineStatusText() == QStringLiteral("Corvane [Started]");
    })) << window->GetHeartbeat().GetEngineStatusText().toStdString();
    auto *panel = window->findChild<QLabel *>(QStringLiteral("StatusBarPanelEngine"));
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    QTreeWidgetItem *node = TVTreeWidgetNodes(*window->GetExplorer().GetTree()).Node(TVExplorerNodes::kEngineNode);
    ASSERT_NE(node, nullptr);
    // The window's engine finds no database here: once it has said so, the
    // reason follows the node's text in its tool tip.
    const QString reason = window->GetHeartbeat().GetWaitReasonText();
    // Both tool tips are accepted because the engine may not have reported its wait reason yet;
    // once it has, a blank line and the reason follow the node's text.
    EXPECT_TRUE(node->toolTip(0) == QStringLiteral("Corvane [Started]") ||
                (!reason.isEmpty() && node->toolTip(0) == QStringLiteral("Corvane [Started]\n\n") + reason))
        << node->toolTip(0).toStdString();
    // Node 1 is the inbox, which has nothing to add, so its tool tip is just its text.
    QTreeWidgetItem *inbox = TVTreeWidgetNodes(*window->GetExplorer().GetTree()).Node(1);
    ASSERT_NE(inbox, nullptr);
    EXPECT_EQ(inbox->toolTip(0), inbox->text(0));
}

} // namespace

#include "device_page_test.moc"
