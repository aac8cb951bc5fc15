// The desktop program following the installed daemon: the real quelvo25
// drives a simulated modem on the journey's database, the window logs in
// over the service link, shows the device, sends it start and stop, and
// keeps up when the daemon goes away and comes back.

#include "desktop_journey.h"

#include "desktop/data/grid/offlinedataset_status.h"
#include "desktop/dialogs/register_dialogs.h"
#include "desktop/main/devices/device_page.h"
#include "desktop/main/link/corvane_tcpclient.h"
#include "service/daemon_process.h"
#include "tools/modemsimulator.h"

#include <QAction>

#include <csignal>

namespace {

using namespace std::chrono_literals;

class DesktopServiceJourney : public DesktopJourneyTest {
protected:
    void SetUp() override
    {
        DesktopJourneyTest::SetUp();
        if (HasFatalFailure())
            return;
        // The program's own dialogs, as the real window has them (the
        // blocked-number page among them).
        RegisterDesktopDialogs(m_registry);
        QString error;
        ASSERT_TRUE(m_modem.Start(&error)) << error.toStdString();
        AddDevice(QStringLiteral("GSM1"), m_modem.SlavePath());
        m_daemon.SetConnectionString(QStringLiteral("Driver=QSQLITE;Database=") + DatabasePath());
        m_daemon.WriteSettings();
        ASSERT_TRUE(m_daemon.Start());
        ASSERT_TRUE(m_daemon.WaitListening()) << m_daemon.Stderr().toStdString();
        m_settings.Edit([this](TVProgramSettings_Vantrel20 &settings) {
            settings.SetWindowsServiceMode(true);
            TVCorvaneSettings_Client &client = settings.GetClientSettings();
            client.SetSMSServerHost(QStringLiteral("127.0.0.1"));
            client.SetSMSServerPort(m_daemon.Port());
            client.SetConnectPassword(daemontest::kPassword);
        });
    }

    void TearDown() override
    {
        m_daemon.Stop(SIGTERM, 20s);
        DesktopJourneyTest::TearDown();
    }

    QString EngineNode(const char *state) const
    {
        return QStringLiteral("Corvane @127.0.0.1:%1 %2").arg(m_daemon.Port()).arg(QString::fromLatin1(state));
    }

    ModemSimulator m_modem;
    daemontest::DaemonProcess m_daemon;
};

TEST_F(DesktopServiceJourney, FollowsTheDaemonThroughDeviceCommandsAndARestart)
{
    auto window = MakeWindow();
    TVHeartbeat &heartbeat = window->GetHeartbeat();
    ASSERT_NE(heartbeat.GetLinkClient(), nullptr);
    EXPECT_FALSE(heartbeat.GetEngineRunner().IsRunning()) << "the daemon runs the engine, not the window";
    // The window opens the daemon's database and no other: the greeting
    // before the login names none, and must not send the window to the
    // built-in default (which exists on a machine where the gateway ran).
    QStringList attempted;
    QObject::connect(&heartbeat.GetWindowConnection(), &TVWindowConnection::AttemptStarted, window.get(),
                     [&](const QString &database) { attempted << database; });

    // Logged in, the window opens the database the daemon reports.
    ASSERT_TRUE(WaitUntil([&] { return IsConnected(*window); }, 60s))
        << StatusText(*window).toStdString() << "\n" << m_daemon.Stderr().toStdString();
    EXPECT_EQ(heartbeat.GetLinkClient()->GetState(), lcLoggedIn);
    EXPECT_EQ(heartbeat.GetWindowConnection().GetConnectionString(),
              QStringLiteral("Driver=QSQLITE;Database=") + DatabasePath());
    EXPECT_EQ(heartbeat.GetEngineRunner().GetStartCount(), 0);

    // The device grid shows the daemon's modem.
    const TVMemoryTable &devices = *window->GetDevicePage().GetDeviceDataSet().GetDataSet();
    const auto deviceState = [&] {
        return devices.RowCount() == 1 ? devices.Value(0, QStringLiteral("SERVICESTATUSNAME")).toString() : QString();
    };
    ASSERT_TRUE(WaitUntil([&] { return deviceState() == QStringLiteral("Started"); }, 60s))
        << deviceState().toStdString() << "\n" << m_daemon.Stderr().toStdString();
    EXPECT_EQ(window->GetDevicePage().GetSelectedDeviceCode(), QStringLiteral("GSM1"));
    EXPECT_TRUE(WaitUntil([&] { return NodeText(*window, TVExplorerNodes::kEngineNode) == EngineNode("[Started]"); }))
        << NodeText(*window, TVExplorerNodes::kEngineNode).toStdString();

    // Stop and start go to the daemon, which drives the modem.
    QAction *stop = window->findChild<QAction *>(QStringLiteral("actionGSMServiceStop"));
    QAction *start = window->findChild<QAction *>(QStringLiteral("actionGSMServiceStart"));
    ASSERT_TRUE(stop && start);
    ASSERT_TRUE(WaitUntil([&] { return stop->isEnabled(); }));
    stop->trigger();
    ASSERT_TRUE(WaitUntil([&] { return deviceState() == QStringLiteral("Stopped"); }, 60s)) << deviceState().toStdString();
    ASSERT_TRUE(WaitUntil([&] { return start->isEnabled(); }));
    start->trigger();
    ASSERT_TRUE(WaitUntil([&] { return deviceState() == QStringLiteral("Started"); }, 60s)) << deviceState().toStdString();

    // The daemon stops: the link notices, and once nothing has been heard
    // for a while the grid empties and the node says the window waits.
    ASSERT_TRUE(m_daemon.Stop(SIGTERM, 20s));
    EXPECT_TRUE(WaitUntil([&] { return heartbeat.GetLinkClient()->GetState() != lcLoggedIn; }, 20s));
    ASSERT_TRUE(WaitUntil([&] { return NodeText(*window, TVExplorerNodes::kEngineNode) == EngineNode("[Connecting...]"); },
                          60s))
        << NodeText(*window, TVExplorerNodes::kEngineNode).toStdString();
    EXPECT_EQ(devices.RowCount(), 0);
    EXPECT_FALSE(heartbeat.GetEngineRunner().IsRunning());

    // It comes back: the same link client logs in again and the grid fills.
    TVCorvane_TCPClient *linkBefore = heartbeat.GetLinkClient();
    ASSERT_TRUE(m_daemon.Start());
    ASSERT_TRUE(m_daemon.WaitListening()) << m_daemon.Stderr().toStdString();
    ASSERT_TRUE(WaitUntil([&] { return deviceState() == QStringLiteral("Started"); }, 60s))
        << deviceState().toStdString() << " link state " << int(heartbeat.GetLinkClient()->GetState());
    EXPECT_EQ(heartbeat.GetLinkClient()->GetState(), lcLoggedIn);
    EXPECT_TRUE(WaitUntil([&] { return NodeText(*window, TVExplorerNodes::kEngineNode) == EngineNode("[Started]"); }));
    EXPECT_TRUE(IsConnected(*window));
    // The daemon's greeting on the way in names no database; the window
    // neither restarts its link nor lets go of the database for it.
    EXPECT_EQ(heartbeat.GetLinkClient(), linkBefore);
    const QString daemonDatabase = QStringLiteral("Driver=QSQLITE;Database=") + DatabasePath();
    EXPECT_EQ(attempted.count(daemonDatabase), attempted.size()) << attempted.join(QStringLiteral(" | ")).toStdString();
}

TEST_F(DesktopServiceJourney, ARestartIntoStandAloneModeLetsGoOfTheLink)
{
    auto window = MakeWindow();
    TVHeartbeat &heartbeat = window->GetHeartbeat();
    ASSERT_TRUE(WaitUntil([&] { return IsConnected(*window); }, 60s)) << StatusText(*window).toStdString();
    ASSERT_NE(heartbeat.GetLinkClient(), nullptr);

    // The daemon steps aside (it would hold the modem), service mode is
    // switched off and the settings dialog asks for a restart.
    ASSERT_TRUE(m_daemon.Stop(SIGTERM, 20s));
    m_settings.Edit([](TVProgramSettings_Vantrel20 &settings) { settings.SetWindowsServiceMode(false); });
    window->RequestEngineRestart();
    ASSERT_TRUE(WaitUntil([&] { return heartbeat.GetEngineRunner().IsRunning(); }));
    EXPECT_EQ(heartbeat.GetLinkClient(), nullptr);
    ASSERT_TRUE(WaitUntil([&] { return IsConnected(*window); }, 60s)) << StatusText(*window).toStdString();
    EXPECT_TRUE(WaitUntil([&] { return NodeText(*window, TVExplorerNodes::kEngineNode) == "Corvane [Started]"; }))
        << NodeText(*window, TVExplorerNodes::kEngineNode).toStdString();
}

} // namespace
