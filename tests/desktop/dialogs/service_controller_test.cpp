// The systemd controller against stand-ins of systemctl, pkexec and the
// daemon: every operation answers through its callback while the event loop
// keeps running, errors carry systemctl's own words, and a command that
// hangs is killed.

#include "core/qt_printers.h"
#include "desktop/dialogs/settings/service_controller.h"

#include "core/settings/programsettings.h"

#include "desktop/widget_test.h"
#include "service_standins.h"

#include <QDir>
#include <QTimer>

#include <optional>

namespace {

class ServiceControllerTest : public WidgetTest {
protected:
    // What one Done callback reported.
    struct Outcome {
        bool ok = false;
        QString error;
    };

    // Hands the operation a callback that stores its result, then pumps events until a result is
    // there. If none comes, it records a nonfatal failure and returns nullopt.
    std::optional<Outcome> Await(const std::function<void(TVServiceController::Done)> &operation)
    {
        std::optional<Outcome> outcome;
        operation([&](bool ok, const QString &error) { outcome = Outcome{ok, error}; });
        if (!ProcessEventsUntil([&] { return outcome.has_value(); }))
            ADD_FAILURE() << "no answer";
        return outcome;
    }

    // Asks for the unit's state and pumps events for the answer. A missing answer comes back as
    // -100, so the comparison fails visibly.
    int State(TVServiceController &controller)
    {
        std::optional<int> state;
        controller.QueryState([&](int s, const QString &) { state = s; });
        EXPECT_TRUE(ProcessEventsUntil([&] { return state.has_value(); }));
        return state.value_or(-100);
    }

    ServiceStandIns m_standIns;
};

TEST_F(ServiceControllerTest, QueriesStartsStopsAndReloadsTheUnit)
{
    TVServiceController controller(m_standIns.Options());
    EXPECT_EQ(State(controller), ServiceNotFound);
    m_standIns.SetInstalled(true);
    EXPECT_EQ(State(controller), ServiceStopped);

    ASSERT_TRUE(Await([&](auto done) { controller.Start(done); })->ok);
    EXPECT_EQ(State(controller), ServiceRunning);
    ASSERT_TRUE(Await([&](auto done) { controller.Reload(done); })->ok);
    ASSERT_TRUE(Await([&](auto done) { controller.Stop(done); })->ok);
    EXPECT_EQ(State(controller), ServiceStopped);

    const QStringList calls = m_standIns.Calls();
    EXPECT_TRUE(calls.contains("systemctl start quelvo258.service"));
    EXPECT_TRUE(calls.contains("systemctl reload quelvo258.service"));
    EXPECT_TRUE(calls.contains("systemctl stop quelvo258.service"));
    EXPECT_TRUE(calls.contains("systemctl show --property=LoadState,ActiveState quelvo258.service"));
    // No command is still pending once every answer has arrived.
    EXPECT_EQ(controller.Running(), 0);
}

TEST_F(ServiceControllerTest, AFailureCarriesSystemctlsErrorOutput)
{
    TVServiceController controller(m_standIns.Options());
    m_standIns.SetInstalled(true);
    m_standIns.Fail("fail-start", "Job for quelvo258.service failed because the control process exited.");
    const std::optional<Outcome> outcome = Await([&](auto done) { controller.Start(done); });
    ASSERT_TRUE(outcome);
    EXPECT_FALSE(outcome->ok);
    EXPECT_TRUE(outcome->error.contains("systemctl start quelvo258.service")) << outcome->error.toStdString();
    EXPECT_TRUE(outcome->error.contains("the control process exited")) << outcome->error.toStdString();
}

// With the systemctl path pointing at nothing, the process cannot start at all. The test waits on
// the error rather than the state, because the state starts at 0.
TEST_F(ServiceControllerTest, ASystemctlThatCannotRunMeansNotInstalledWithTheReason)
{
    TVServiceControlOptions options = m_standIns.Options();
    options.systemctl = m_standIns.Path("no-such-systemctl");
    TVServiceController controller(options);
    std::optional<QString> error;
    int state = 0;
    controller.QueryState([&](int s, const QString &e) {
        state = s;
        error = e;
    });
    ASSERT_TRUE(ProcessEventsUntil([&] { return error.has_value(); }));
    EXPECT_EQ(state, ServiceNotFound);
    EXPECT_TRUE(error->contains("could not be run")) << error->toStdString();
}

// hang-stop makes systemctl sleep for 60 seconds, and the controller's limit is 300 ms. The 10 ms
// ticker counts ticks during the wait: more than 5 shows the event loop kept running while the
// command hung. After the kill, no command is left running.
TEST_F(ServiceControllerTest, ACommandThatHangsIsKilledAfterItsTimeOutWhileTheWindowGoesOn)
{
    TVServiceControlOptions options = m_standIns.Options();
    options.controlTimeout = std::chrono::milliseconds(300);
    TVServiceController controller(options);
    m_standIns.SetInstalled(true);
    m_standIns.Fail("hang-stop", "");

    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(10);
    const std::optional<Outcome> outcome = Await([&](auto done) { controller.Stop(done); });
    ASSERT_TRUE(outcome);
    EXPECT_FALSE(outcome->ok);
    EXPECT_TRUE(outcome->error.contains("did not finish")) << outcome->error.toStdString();
    EXPECT_GT(ticks, 5) << "the event loop ran while the command hung";
    EXPECT_EQ(controller.Running(), 0);
}

TEST_F(ServiceControllerTest, InstallRunsTheDaemonThroughPkexecThenStartsTheUnit)
{
    TVServiceControlOptions options = m_standIns.Options();
    options.daemonConfigFile = "/srv/quelvo/quelvo.conf";
    TVServiceController controller(options);
    ASSERT_TRUE(Await([&](auto done) { controller.Install(done); })->ok);
    EXPECT_EQ(State(controller), ServiceRunning);
    const QStringList calls = m_standIns.Calls();
    const QString daemon = m_standIns.Path("quelvo25");
    EXPECT_TRUE(calls.contains("pkexec " + daemon + " --install --config /srv/quelvo/quelvo.conf"))
        << calls.join('\n').toStdString();
    EXPECT_LT(calls.indexOf("pkexec " + daemon + " --install --config /srv/quelvo/quelvo.conf"),
              calls.indexOf("systemctl start quelvo258.service"));

    ASSERT_TRUE(Await([&](auto done) { controller.Uninstall(done); })->ok);
    EXPECT_EQ(State(controller), ServiceNotFound);
    const QStringList after = m_standIns.Calls();
    EXPECT_LT(after.indexOf("systemctl stop quelvo258.service"),
              after.indexOf("pkexec " + daemon + " --uninstall --config /srv/quelvo/quelvo.conf"))
        << "stopped before it is removed";
}

TEST_F(ServiceControllerTest, AsRootTheDaemonRunsWithoutPkexec)
{
    TVServiceControlOptions options = m_standIns.Options();
    options.elevate = false;
    TVServiceController controller(options);
    ASSERT_TRUE(Await([&](auto done) { controller.Install(done); })->ok);
    for (const QString &call : m_standIns.Calls())
        EXPECT_FALSE(call.startsWith("pkexec")) << call.toStdString();
    EXPECT_TRUE(m_standIns.Calls().contains("quelvo25 --install"));
}

// The daemon exits 1 with the fail-install text, which must come back in the error. systemctl
// start must never be called.
TEST_F(ServiceControllerTest, AFailedInstallationSaysWhyAndStartsNothing)
{
    TVServiceController controller(m_standIns.Options());
    m_standIns.Fail("fail-install", "quelvo25: cannot write /etc/systemd/system/quelvo258.service");
    const std::optional<Outcome> outcome = Await([&](auto done) { controller.Install(done); });
    ASSERT_TRUE(outcome);
    EXPECT_FALSE(outcome->ok);
    EXPECT_TRUE(outcome->error.contains("cannot write /etc/systemd/system")) << outcome->error.toStdString();
    EXPECT_FALSE(m_standIns.Calls().contains("systemctl start quelvo258.service"));
}

// The inner scope destroys the controller while systemctl start hangs. HangStarted is awaited
// first so the command is really running by then. Waiting up to 120000 covers both a kill and the
// full 60 seconds. Posted events are then handled, and the callback must still not have run.
TEST_F(ServiceControllerTest, DestroyingTheControllerDropsTheAnswerOfARunningCommand)
{
    m_standIns.SetInstalled(true);
    m_standIns.Fail("hang-start", "");
    bool answered = false;
    {
        TVServiceController controller(m_standIns.Options());
        controller.Start([&](bool, const QString &) { answered = true; });
        ASSERT_TRUE(ProcessEventsUntil([&] { return m_standIns.HangStarted("start"); }));
    }
    // The command ends with its controller, and what its end left behind is
    // handled.
    ASSERT_TRUE(ProcessEventsUntil([&] { return m_standIns.HangEnded("start"); }, 120000));
    ASSERT_TRUE(ProcessPostedEvents());
    EXPECT_FALSE(answered);
}

// The unit name comes from the settings' service name, and the daemon's path is the install folder
// joined with the program name. For builds both into the options.
TEST(ServiceControlOptions, NamesTheUnitAndFindsTheDaemonInTheInstallFolder)
{
    TVProgramSettings_Vantrel20 settings;
    EXPECT_EQ(TVServiceControlOptions::UnitName(settings.GetServiceName()), "quelvo258.service");
    settings.SetInstallDir("/opt/quelvo");
    EXPECT_EQ(TVServiceControlOptions::DaemonProgram(settings), "/opt/quelvo/quelvo25");
    const TVServiceControlOptions options = TVServiceControlOptions::For(settings);
    EXPECT_EQ(options.unitName, "quelvo258.service");
    EXPECT_EQ(options.daemonProgram, "/opt/quelvo/quelvo25");
}

} // namespace
