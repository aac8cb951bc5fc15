// The device information window, fed with the status of a device that runs
// on a simulated modem, and the about window.

#include "core/qt_printers.h"
#include "core/settings/programsettings.h"
#include "desktop/dialogs/about/formabout.h"
#include "desktop/dialogs/devices/formgsminfo.h"
#include "desktop/dialogs/register_dialogs.h"
#include "desktop/main/dialog_registry.h"
#include "engine/fastsupervision.h"
#include "engine/polling.h"
#include "core/status/enginestates.h"
#include "engine/supervision/gsmservicethread.h"

#include "desktop/widget_test.h"
#include "modem_search_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

class InfoWindowsTest : public WidgetTest {
protected:
    // Collects the text of each edit box that GetEdits returns, in that order, so the checks below
    // can address a field by its index. Index 0 holds the port name and the later indexes hold the
    // values taken from the status snapshot.
    static QStringList Texts(const TFormGSMInfo &window)
    {
        QStringList texts;
        for (const QLineEdit *edit : window.GetEdits())
            texts << edit->text();
        return texts;
    }
};

TEST_F(InfoWindowsTest, TheDeviceWindowFollowsAModemThatRunsAndShowsUnknownWhenItStops)
{
    // The values set on the simulated modem are the ones the device reports back once the
    // supervisor has queried it, and they are what the window is expected to show.
    SimulatedModems modems;
    ModemSimulator &modem = modems.Add("modem");
    modem.WithModem([](SimulatedModem &m) {
        m.SetImei("490154203237518");
        m.SetImsi("262011234567890");
        m.SetModel("MC35i");
        m.SetManufacturer("SIEMENS");
        m.SetServiceCentre("+491710760000");
    });
    // The status carries the same ID and device code the window is shown for later, and the
    // simulated modem's port, so that the supervisor thread can open that port.
    auto status = std::make_unique<TVSMSServiceStatus>();
    status->SetID("GSM1");
    status->GetSettings().SetDeviceCode("GSM1");
    status->GetSettings().GetCommPortSettings().SetPortName(modems.Port("modem"));
    TVGSMServiceThread supervisor(std::move(status), FastSupervisorOptions());
    // The supervisor runs on its own thread. PollUntil waits for ssStarted, and Assign fills a
    // separate status object, so the window is fed that object and not the status the thread owns.
    ASSERT_TRUE(PollUntil([&] { return supervisor.GetStatus()->GetServiceStatus() == ssStarted; }));
    TVSMSServiceStatus snapshot;
    snapshot.Assign(*supervisor.GetStatus());

    // The owner is shown with a known geometry so that the centring check has real frame
    // coordinates to work from.
    QWidget owner;
    owner.setGeometry(100, 100, 800, 600);
    owner.show();
    TFormGSMInfo window(&owner, nullptr);
    // Until ShowForDevice is called, the window holds no device code.
    EXPECT_EQ(window.GetDeviceCode(), "");
    window.ShowForDevice("GSM1");
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.windowTitle(), "GSM1");
    EXPECT_EQ(window.GetDeviceCode(), "GSM1");
    const QRect frame = owner.frameGeometry();
    // The expected position is the frame's centre minus half the window's size. For example, a
    // frame starting at x 100 and 800 wide, with a window 400 wide, puts the window at x 100 + 400
    // - 200 = 300.
    EXPECT_EQ(window.pos(), QPoint(frame.left() + frame.width() / 2 - window.width() / 2,
                                   frame.top() + frame.height() / 2 - window.height() / 2))
        << "centred over its owner";

    window.SetDeviceStatus(snapshot);
    const QStringList shown = Texts(window);
    // The window has ten fields. Indexes 7 and 8 are not checked here; index 9 only has to be
    // non-empty.
    ASSERT_EQ(shown.size(), 10);
    EXPECT_EQ(shown[0], modems.Port("modem"));
    EXPECT_EQ(shown[1], "MC35i");
    EXPECT_EQ(shown[2], "SIEMENS");
    EXPECT_EQ(shown[3], "490154203237518");
    EXPECT_EQ(shown[4], "262011234567890");
    EXPECT_EQ(shown[5], "+491710760000");
    EXPECT_EQ(shown[6], "Supported") << "send PDU mode";
    EXPECT_FALSE(shown[9].isEmpty()) << "the storages the modem reported";

    // After the stop request, the test waits for ssStopped and feeds a fresh snapshot. The port
    // stays, because it comes from the settings, and each of the nine other fields must read
    // "Unknown".
    supervisor.SetRunRequest(rcStop);
    ASSERT_TRUE(PollUntil([&] { return supervisor.GetStatus()->GetServiceStatus() == ssStopped; }));
    snapshot.Assign(*supervisor.GetStatus());
    window.SetDeviceStatus(snapshot);
    const QStringList stopped = Texts(window);
    EXPECT_EQ(stopped[0], modems.Port("modem"));
    for (int i = 1; i < stopped.size(); ++i)
        EXPECT_EQ(stopped[i], "Unknown") << i;

    // Another device: the caption changes at once, the values with its next snapshot.
    window.ShowForDevice("GSM2");
    EXPECT_EQ(window.windowTitle(), "GSM2");
    // No snapshot has been set for GSM2 yet, so index 0 still shows the port from the last one.
    EXPECT_EQ(Texts(window)[0], modems.Port("modem"));
}

TEST_F(InfoWindowsTest, TheAboutWindowTakesItsLabelsAnewEachTimeItIsShown)
{
    QWidget owner;
    TFormAbout about(&owner);
    // The caption is set at construction, before ShowAbout has been called.
    EXPECT_EQ(about.windowTitle(), "About Quelvo");
    TVProgramSettings_Vantrel20 settings;
    // ShowAbout fills the labels from the settings object passed in. A default-built settings
    // object yields "Version 2.5.8".
    about.ShowAbout(settings);
    EXPECT_TRUE(about.isVisible());
    EXPECT_TRUE(about.isModal()) << "window-modal, without a nested event loop";
    EXPECT_EQ(about.findChild<QLabel *>("LabelProductName")->text(), "PC Vantrel");
    EXPECT_EQ(about.findChild<QLabel *>("LabelProductVersion")->text(), "Version 2.5.8");
    // Clicking OK hides the window but keeps the object, so it can be shown again.
    QTest::mouseClick(about.findChild<QPushButton *>("ButtonOK"), Qt::LeftButton);
    EXPECT_FALSE(about.isVisible());

    // This local subclass gives a settings object built with 3, 0, 1. Showing the window again
    // with it must re-read the labels rather than keep the first ones.
    class LaterBuild : public TVProgramSettings_Vantrel20 {
    public:
        LaterBuild() : TVProgramSettings_Vantrel20(3, 0, 1) {}
    } later;
    about.ShowAbout(later);
    // GetSettings returns the address of the object last passed to ShowAbout.
    EXPECT_EQ(about.GetSettings(), &later);
    EXPECT_EQ(about.findChild<QLabel *>("LabelProductVersion")->text(), "Version 3.0.1");
    // Closing here keeps the window from staying visible past the test.
    about.close();
}

TEST_F(InfoWindowsTest, TheRegistryMakesTheWindowsTheMainWindowCastsTo)
{
    // RegisterDesktopDialogs fills the registry. Each window kind must be registered and must come
    // back as the interface type the main window casts it to.
    TVDialogRegistry registry;
    RegisterDesktopDialogs(registry);
    QWidget owner;
    for (const DesktopWindow kind : {DesktopWindow::About, DesktopWindow::DeviceInfo, DesktopWindow::PortPicker})
        EXPECT_TRUE(registry.HasWindow(kind));
    auto about = registry.CreateWindow(DesktopWindow::About, &owner, nullptr);
    EXPECT_NE(dynamic_cast<TVAboutWindow *>(about.get()), nullptr);
    auto info = registry.CreateWindow(DesktopWindow::DeviceInfo, &owner, nullptr);
    EXPECT_NE(dynamic_cast<TVDeviceInfoWindow *>(info.get()), nullptr);
    // The port picker is only required to be created, with no type check.
    EXPECT_NE(registry.CreateWindow(DesktopWindow::PortPicker, &owner, nullptr), nullptr);
    // The form made in AddDevice mode must come back as a TVDeviceSettingsForm.
    auto device = registry.CreateForm(FormMode::AddDevice, &owner, {}, "0", nullptr);
    ASSERT_NE(device, nullptr);
    EXPECT_NE(dynamic_cast<TVDeviceSettingsForm *>(device.get()), nullptr);
}

} // namespace
