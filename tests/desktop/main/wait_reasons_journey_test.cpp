// The window beside the real quelvo25: when it cannot have its database it
// says why and what to set, in the status bar and in the engine node's tool
// tip, instead of only that it connects: its own engine refused because the
// daemon holds the database, and a daemon whose database password the link
// masks.

#include "desktop_journey.h"

#include "desktop/dialogs/register_dialogs.h"
#include "service/daemon_process.h"

#include <QLabel>

#include <csignal>

namespace {

using namespace std::chrono_literals;

class WaitReasonsJourney : public DesktopJourneyTest {
protected:
    void SetUp() override
    {
        DesktopJourneyTest::SetUp();
        if (HasFatalFailure())
            return;
        RegisterDesktopDialogs(m_registry);
    }

    void TearDown() override
    {
        m_daemon.Stop(SIGTERM, 20s);
        DesktopJourneyTest::TearDown();
    }

    // The daemon on the window's database, its engine connected (and the
    // database claimed).
    void StartDaemon(const QString &connectionString)
    {
        m_daemon.SetConnectionString(connectionString);
        m_daemon.WriteSettings();
        ASSERT_TRUE(m_daemon.Start());
        ASSERT_TRUE(daemontest::WaitFor([&] { return m_daemon.Stderr().contains("KOR-207"); }, 60s))
            << m_daemon.Stderr().toStdString();
    }

    static QString EngineToolTip(TForm1 &window)
    {
        return TVTreeWidgetNodes(*window.GetExplorer().GetTree()).GetNodeToolTip(TVExplorerNodes::kEngineNode);
    }

    daemontest::DaemonProcess m_daemon;
};

// README's first hour without the window following the daemon: the
// window's own engine meets the daemon's claim. It says so where the user
// looks, and how to follow the daemon instead.
TEST_F(WaitReasonsJourney, TheWindowsEngineRefusedByTheDaemonsClaimSaysWhyAndWhatToDo)
{
    StartDaemon(QStringLiteral("Driver=QSQLITE;Database=") + DatabasePath());
    auto window = MakeWindow();
    TVHeartbeat &heartbeat = window->GetHeartbeat();
    ASSERT_TRUE(WaitUntil([&] { return heartbeat.GetWaitReasonText().contains("is in use by another engine"); }, 60s))
        << heartbeat.GetWaitReasonText().toStdString() << " | " << StatusText(*window).toStdString();
    const QString reason = heartbeat.GetWaitReasonText();
    EXPECT_TRUE(reason.contains(QStringLiteral("pid %1").arg(m_daemon.Pid()))) << reason.toStdString();
    EXPECT_TRUE(reason.contains("WindowsServiceMode=1")) << reason.toStdString();
    EXPECT_TRUE(reason.contains("ConnectPassword")) << reason.toStdString();
    EXPECT_TRUE(reason.contains(m_settings.Path())) << "names the file to edit";
    auto *panel = window->findChild<QLabel *>(QStringLiteral("StatusBarPanelReason"));
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->toolTip(), reason);
    EXPECT_TRUE(WaitUntil([&] { return EngineToolTip(*window).contains(reason); }))
        << EngineToolTip(*window).toStdString();
    EXPECT_TRUE(EngineToolTip(*window).startsWith(NodeText(*window, TVExplorerNodes::kEngineNode)));
    EXPECT_FALSE(IsConnected(*window));

    // Following the daemon as the text says: the reason goes.
    m_settings.Edit([this](TVProgramSettings_Vantrel20 &settings) {
        settings.SetWindowsServiceMode(true);
        TVCorvaneSettings_Client &client = settings.GetClientSettings();
        client.SetSMSServerHost(QStringLiteral("127.0.0.1"));
        client.SetSMSServerPort(m_daemon.Port());
        client.SetConnectPassword(daemontest::kPassword);
    });
    heartbeat.RequestEngineRestart();
    ASSERT_TRUE(WaitUntil([&] { return IsConnected(*window); }, 60s))
        << StatusText(*window).toStdString() << " | " << heartbeat.GetWaitReasonText().toStdString();
    EXPECT_TRUE(heartbeat.GetWaitReasonText().isEmpty());
    EXPECT_FALSE(panel->isVisible());
    EXPECT_FALSE(EngineToolTip(*window).contains("in use by another engine"));
}

// The link masks the daemon's database password: the window never logs in
// with the mask, and says what to set; once set, it connects.
TEST_F(WaitReasonsJourney, FollowingADaemonWhoseDatabaseHasAPasswordNeverTriesTheMask)
{
    const QString database = QStringLiteral("Driver=QSQLITE;Database=") + DatabasePath();
    StartDaemon(database + QStringLiteral(";Password=s3cret"));
    m_settings.Edit([this](TVProgramSettings_Vantrel20 &settings) {
        settings.SetWindowsServiceMode(true);
        TVCorvaneSettings_Client &client = settings.GetClientSettings();
        client.SetSMSServerHost(QStringLiteral("127.0.0.1"));
        client.SetSMSServerPort(m_daemon.Port());
        client.SetConnectPassword(daemontest::kPassword);
    });
    auto window = MakeWindow();
    TVHeartbeat &heartbeat = window->GetHeartbeat();
    QStringList attempted;
    QObject::connect(&heartbeat.GetWindowConnection(), &TVWindowConnection::AttemptStarted, window.get(),
                     [&](const QString &tried) { attempted << tried; });

    ASSERT_TRUE(WaitUntil([&] { return heartbeat.GetWaitReasonText().contains("ClientConnectMode=1"); }, 60s))
        << heartbeat.GetWaitReasonText().toStdString() << " | " << m_daemon.Stderr().toStdString();
    const QString reason = heartbeat.GetWaitReasonText();
    EXPECT_TRUE(reason.contains("Client Services\\DBConnectionString")) << reason.toStdString();
    EXPECT_TRUE(WaitUntil([&] { return EngineToolTip(*window).contains(reason); }));
    // Several of the window's 200 ms retries later, still nothing tried.
    const int attemptsBefore = heartbeat.GetWindowConnection().GetAttemptCount();
    QTest::qWait(1500);
    EXPECT_EQ(heartbeat.GetWindowConnection().GetAttemptCount(), attemptsBefore);
    for (const QString &tried : std::as_const(attempted))
        EXPECT_FALSE(tried.contains("****")) << tried.toStdString();
    EXPECT_FALSE(IsConnected(*window));

    // What the text says to set: the window's own database string.
    m_settings.Edit([&](TVProgramSettings_Vantrel20 &settings) {
        settings.GetClientSettings().SetClientConnectMode(1);
        settings.GetClientSettings().GetDBConnectionSettings().SetConnectionString(database +
                                                                                   QStringLiteral(";Password=s3cret"));
    });
    heartbeat.RequestEngineRestart();
    ASSERT_TRUE(WaitUntil([&] { return IsConnected(*window); }, 60s)) << heartbeat.GetWaitReasonText().toStdString();
    EXPECT_TRUE(heartbeat.GetWaitReasonText().isEmpty());
}

} // namespace
