/*
 * Checks three parts of the heartbeat code. TVRefreshPlan::Due reads seven stopwatches on a manual
 * clock and decides which lists to reload. WantedConnectionString picks the connection string the
 * window should use from the settings and the reported one. TVStatusBarText builds the status bar
 * and engine panel texts. The plan tests are table-driven: each PlanCase arranges the stopwatches
 * and the clock through its lambda, and the test compares the four flags Due returns. Time moves
 * only where a case calls Advance, so the ages below are exact.
 */
#include "core/manual_clock.h"
#include "core/settings/programsettings.h"
#include "desktop/main/heartbeat/refresh_plan.h"
#include "desktop/main/heartbeat/status_bar_text.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

namespace {

using std::chrono::seconds;

// One row of the plan table; its name also labels the generated test.
struct PlanCase {
    const char *name;
    // Arranges the stopwatches (all started at t=0) and moves the clock.
    std::function<void(RefreshStopwatches &, TVManualClock &)> arrange;
    // The four reload flags Due should return for this arrangement.
    TVRefreshPlan expected;
};

// Lets gtest print a case by its name instead of its raw bytes.
void PrintTo(const PlanCase &c, std::ostream *os) { *os << c.name; }

class RefreshPlanTest : public ::testing::TestWithParam<PlanCase> {};

TEST_P(RefreshPlanTest, ReloadsOnlyWhatIsPinnedOrOlderThanTwentySeconds)
{
    const PlanCase &c = GetParam();
    TVManualClock clock;
    RefreshStopwatches stopwatches(clock);
    // Starting every stopwatch at t=0 makes every list fresh before the case runs.
    // NeverStartedStopwatchesAreDueAtOnce below shows that an unstarted stopwatch counts as due.
    for (RefreshStopwatch which : {RefreshStopwatch::EngineRestart, RefreshStopwatch::Inbox, RefreshStopwatch::Outbox,
                                   RefreshStopwatch::StatusReport, RefreshStopwatch::Contacts,
                                   RefreshStopwatch::Groups, RefreshStopwatch::Tasks})
        stopwatches.Get(which).Start();
    c.arrange(stopwatches, clock);

    const TVRefreshPlan plan = TVRefreshPlan::Due(stopwatches);
    EXPECT_EQ(plan.messageLists, c.expected.messageLists);
    EXPECT_EQ(plan.contacts, c.expected.contacts);
    EXPECT_EQ(plan.groups, c.expected.groups);
    EXPECT_EQ(plan.tasks, c.expected.tasks);

    // Once reloaded, nothing is due until something is asked again or ages.
    plan.MarkDone(stopwatches);
    // This holds for every case, including the 21-second one where all four lists were due.
    EXPECT_FALSE(TVRefreshPlan::Due(stopwatches).Any());
}

// Builds an expected plan from four flags, in the order messages, contacts, groups, tasks.
TVRefreshPlan Plan(bool messages, bool contacts, bool groups, bool tasks)
{
    TVRefreshPlan plan;
    plan.messageLists = messages;
    plan.contacts = contacts;
    plan.groups = groups;
    plan.tasks = tasks;
    return plan;
}

// Moves the clock 10 ms past the start and calls Mark on one stopwatch. That list then counts as
// due although it is far younger than 20 s.
void Pin(RefreshStopwatches &s, TVManualClock &clock, RefreshStopwatch which)
{
    clock.Advance(std::chrono::milliseconds(10));
    s.Get(which).Mark();
}

// The 20 s and 21 s cases fix the limit: an age of exactly 20 s is still fresh, and any age above
// it is due. The inbox, outbox and status report stopwatches all feed the single messageLists
// flag, and an EngineRestart mark reloads no list.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefreshPlanTest,
    ::testing::Values(
        PlanCase{"FreshNothingDue", [](auto &, auto &clock) { clock.Advance(seconds(5)); }, Plan(false, false, false, false)},
        PlanCase{"TwentySecondsStillFresh", [](auto &, auto &clock) { clock.Advance(seconds(20)); },
                 Plan(false, false, false, false)},
        PlanCase{"TwentyOneSecondsAllDue", [](auto &, auto &clock) { clock.Advance(seconds(21)); },
                 Plan(true, true, true, true)},
        PlanCase{"InboxNoticeReloadsTheMessageViews",
                 [](auto &s, auto &clock) { Pin(s, clock, RefreshStopwatch::Inbox); }, Plan(true, false, false, false)},
        PlanCase{"StatusReportNoticeReloadsTheMessageViews",
                 [](auto &s, auto &clock) { Pin(s, clock, RefreshStopwatch::StatusReport); },
                 Plan(true, false, false, false)},
        PlanCase{"OutboxNoticeReloadsTheMessageViews",
                 [](auto &s, auto &clock) { Pin(s, clock, RefreshStopwatch::Outbox); }, Plan(true, false, false, false)},
        PlanCase{"ContactNotice", [](auto &s, auto &clock) { Pin(s, clock, RefreshStopwatch::Contacts); },
                 Plan(false, true, false, false)},
        PlanCase{"GroupNotice", [](auto &s, auto &clock) { Pin(s, clock, RefreshStopwatch::Groups); },
                 Plan(false, false, true, false)},
        PlanCase{"TaskEdited", [](auto &s, auto &clock) { Pin(s, clock, RefreshStopwatch::Tasks); },
                 Plan(false, false, false, true)},
        PlanCase{"EngineRestartReloadsNoList",
                 [](auto &s, auto &clock) { Pin(s, clock, RefreshStopwatch::EngineRestart); },
                 Plan(false, false, false, false)},
        PlanCase{"OnlyTheOldOnesAge",
                 [](auto &s, auto &clock) {
                     clock.Advance(seconds(15));
                     s.Get(RefreshStopwatch::Contacts).Start();
                     s.Get(RefreshStopwatch::Inbox).Start();
                     // At 25 s, contacts and inbox are 10 s old and not due, while groups and
                     // tasks are 25 s old and due.
                     clock.Advance(seconds(10));
                 },
                 // Outbox and status report are 25 s old: the message views are due.
                 Plan(true, false, true, true)}),
    [](const auto &info) { return std::string(info.param.name); });

// A stopwatch that was never started has no age, and Due treats it as stale for all four lists.
TEST(RefreshPlan, NeverStartedStopwatchesAreDueAtOnce)
{
    TVManualClock clock;
    RefreshStopwatches stopwatches(clock);
    const TVRefreshPlan plan = TVRefreshPlan::Due(stopwatches);
    EXPECT_TRUE(plan.messageLists && plan.contacts && plan.groups && plan.tasks);
}

// serviceMode and clientConnectMode go into the settings snapshot. reported is the connection
// string passed in, nullopt when none has come yet, and wanted is the expected result.
struct WantedCase {
    const char *name;
    bool serviceMode;
    int clientConnectMode;
    std::optional<QString> reported;
    const char *wanted;
};

void PrintTo(const WantedCase &c, std::ostream *os) { *os << c.name; }

class WantedConnectionStringTest : public ::testing::TestWithParam<WantedCase> {};

// The server string is set but appears in no expected result. The client string replaces the
// report only in service mode with client mode 1.
TEST_P(WantedConnectionStringTest, FollowsTheReportUnlessTheClientHasItsOwnDatabase)
{
    const WantedCase &c = GetParam();
    TVProgramSettingsDBSnapshot settings;
    settings.windowsServiceMode = c.serviceMode;
    settings.clientConnectMode = c.clientConnectMode;
    settings.serverDB.SetConnectionString(QStringLiteral("Driver=QSQLITE;Database=/srv/services.db"));
    settings.clientDB.SetConnectionString(QStringLiteral("Driver=QSQLITE;Database=/srv/client.db"));
    EXPECT_EQ(WantedConnectionString(settings, c.reported).toStdString(), std::string(c.wanted));
}

// Outside service mode the client connect mode is ignored; with nothing reported in that mode, the
// result is the empty string.
INSTANTIATE_TEST_SUITE_P(
    Cases, WantedConnectionStringTest,
    ::testing::Values(
        WantedCase{"InProcessFollowsTheEngine", false, 0, QStringLiteral("Driver=QSQLITE;Database=/a.db"),
                   "Driver=QSQLITE;Database=/a.db"},
        WantedCase{"InProcessClientModeIgnored", false, 1, QStringLiteral("Driver=QSQLITE;Database=/a.db"),
                   "Driver=QSQLITE;Database=/a.db"},
        WantedCase{"ServiceFollowsTheDaemon", true, 0, QStringLiteral("Driver=QSQLITE;Database=/d.db"),
                   "Driver=QSQLITE;Database=/d.db"},
        WantedCase{"ServiceWithItsOwnDatabase", true, 1, QStringLiteral("Driver=QSQLITE;Database=/d.db"),
                   "Driver=QSQLITE;Database=/srv/client.db"},
        WantedCase{"NothingReportedYet", false, 0, std::nullopt, ""}),
    [](const auto &info) { return std::string(info.param.name); });

// Starting from an empty text counts as a switch of base text, so the first tick shows three dots.
// The dots then cycle through none, one, two and three. With both flags true the text becomes the
// connected one.
TEST(StatusBarText, ConnectedShowsTheDatabaseElseAnimatesOneStepPerTick)
{
    const QString base = QStringLiteral("Connecting to SMS Database");
    QString text;
    QStringList seen;
    for (int i = 0; i < 5; ++i) {
        text = TVStatusBarText::Next(text, false, false);
        seen << text;
    }
    EXPECT_EQ(seen, (QStringList{base + "...", base, base + ".", base + "..", base + "..."}));
    EXPECT_EQ(TVStatusBarText::Next(text, true, true), QStringLiteral("Connected to SMS Database"));
    // Waiting for the daemon to report its database has its own words.
    EXPECT_EQ(TVStatusBarText::Next(QStringLiteral("Connected to SMS Database"), false, true),
              QStringLiteral("Connecting to Corvane system service..."));
    // Switching base texts starts the new one's animation at its end.
    EXPECT_EQ(TVStatusBarText::Next(base + ".", false, true), QStringLiteral("Connecting to Corvane system service..."));
}

// The engine panel beside it: the engine node's words, and in service mode
// the link's, for every state of the link.
TEST(StatusBarText, TheEnginePanelSaysWhereTheEngineAndTheLinkStand)
{
    // Without a link state, the engine node's text comes back as is, only trimmed of its trailing
    // space.
    EXPECT_EQ(TVStatusBarText::Engine(QStringLiteral("Corvane [Started]"), std::nullopt),
              QStringLiteral("Corvane [Started]"));
    EXPECT_EQ(TVStatusBarText::Engine(QStringLiteral("Corvane "), std::nullopt), QStringLiteral("Corvane"));
    // Pairs each link state with the words expected after " - "; every line names the address
    // passed in.
    const struct {
        LinkClientState state;
        const char *text;
    } links[] = {
        {lcLoggedIn, "Link: logged in to host:2026"},
        {lcConnecting, "Link: connecting to host:2026"},
        {lcPasswordWanted, "Link: logging in to host:2026"},
        {lcRefused, "Link: host:2026 refused the password"},
        {lcHostNotFound, "Link: host of host:2026 not found"},
        {lcDisconnected, "Link: not connected to host:2026"},
        {lcConnectionRefused, "Link: host:2026 refused the connection (is the daemon running?)"},
    };
    for (const auto &link : links) {
        // Tags any failure with the expected words, so the failing state can be told apart inside
        // the loop.
        SCOPED_TRACE(link.text);
        EXPECT_EQ(TVStatusBarText::Engine(QStringLiteral("Corvane @host:2026 [Connecting...]"), link.state,
                                          QStringLiteral("host:2026")),
                  QStringLiteral("Corvane @host:2026 [Connecting...] - ") + QString::fromLatin1(link.text));
    }
}

} // namespace
