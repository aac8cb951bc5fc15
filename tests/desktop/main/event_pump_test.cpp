/*
 * Tests the event pump, which drains a mailbox of result objects on each Pump call and turns them
 * into calls on a view. Engine trace lines go to the AT window, status snapshots fill the device
 * grid, the information window and the engine node, and database change notices pin the refresh
 * stopwatch of their table. The fixture wires a manual clock, a recording view, the stopwatches
 * and a shared snapshot into one pump. Each test posts objects, calls Pump and reads what the view
 * recorded. Time moves only through the manual clock, which also drives the silence timeout, and
 * the mailbox is expected empty after a pump whether objects were shown or ignored.
 */
#include "core/mailbox/gsmobjectcontainer.h"
#include "core/mailbox/serverlog.h"
#include "core/manual_clock.h"
#include "desktop/main/events/event_pump.h"
#include "core/status/corvanemonitor.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <memory>

namespace {

using namespace std::chrono_literals;

// Records what the pump shows.
class RecordingView : public TVEventPumpView {
public:
    bool IsATWindowShown() const override { return atShown; }
    QString GetWatchedDeviceCode() const override { return watched; }
    int ATLineCount() const override { return int(atLines.size()); }
    // Clears are counted, so a test can tell a real clear from a memo that merely grew.
    void ClearAT() override
    {
        atLines.clear();
        ++clears;
    }
    // This mimics a memo that appends text to its last line. The first fragment continues the
    // current last line, and each later fragment becomes a line of its own.
    void AppendAT(const QString &text) override
    {
        // The memo's lines: the text starts with a line break.
        QStringList lines = text.split(QStringLiteral("\r\n"));
        // With an empty memo the first fragment is kept as a line by itself, so an empty leading
        // fragment then counts as a line.
        if (!atLines.isEmpty() && !lines.isEmpty())
            atLines.last() += lines.takeFirst();
        atLines += lines;
    }
    // The list is rebuilt on each call, so a later snapshot with no devices leaves it empty. Calls
    // are counted, so a test can see that no snapshot was shown.
    void ShowDevices(const TVItemList_SMSServiceStatus &devices) override
    {
        shownDevices.clear();
        for (int i = 0; i < devices.GetCount(); ++i)
            shownDevices << devices.GetItem(i)->GetSettings().GetDeviceCode();
        ++deviceShows;
    }
    // editing and look stay at -1 until the pump calls them and then hold 1 or 0, so a test can
    // tell "never called" from either answer.
    void EnableDeviceEditing(bool haveDevices) override { editing = haveDevices ? 1 : 0; }
    QString GetDeviceInfoCode() const override { return infoCode; }
    void ShowDeviceInfo(const TVSMSServiceStatus &status) override
    {
        infoShown << status.GetSettings().GetDeviceCode();
    }
    void SetEngineLook(bool stopped) override { look = stopped ? 1 : 0; }
    void SetEngineNodeText(const QString &text) override { nodeText = text; }

    bool atShown = false;
    QString watched;
    QStringList atLines;
    int clears = 0;
    QStringList shownDevices;
    int deviceShows = 0;
    int editing = -1;
    QString infoCode;
    QStringList infoShown;
    int look = -1;
    QString nodeText;
};

class EventPumpTest : public ::testing::Test {
protected:
    // The pump is built from references to members, so it must stay the last declared field; the
    // members it uses are then constructed first.
    EventPumpTest() : m_stopwatches(m_clock), m_pump(m_view, m_stopwatches, m_snapshot, m_clock)
    {
        m_snapshot.SetTimeStamp(m_clock.WallNow());
        for (RefreshStopwatch which : {RefreshStopwatch::Inbox, RefreshStopwatch::Outbox,
                                       RefreshStopwatch::StatusReport, RefreshStopwatch::Contacts,
                                       RefreshStopwatch::Groups, RefreshStopwatch::Tasks})
            m_stopwatches.Get(which).Start();
        // All six list stopwatches start one second before a test body runs, so change times can
        // be placed before or after each start. EngineRestart is never started here.
        m_clock.Advance(1s);
    }

    void PostTrace(const QString &device, const QString &text)
    {
        auto trace = std::make_unique<TVGSMServerLogATCommand>();
        trace->SetEvent(device, TVGSMServerLogATCommand::EventCode, text, device);
        trace->SetTimeStamp(m_clock.WallNow());
        m_mailbox.AddResult(std::move(trace));
    }

    // A snapshot of devices (code, last inbox change, last report change).
    struct Device {
        QString code;
        QDateTime inbox;
        QDateTime report;
    };
    // The default database text keeps a snapshot naming a database unless a test passes its own.
    void PostSnapshot(int state, const QList<Device> &devices, const QString &database = QStringLiteral("db"))
    {
        auto snapshot = std::make_unique<TVCorvaneMonitor>();
        snapshot->SetServerState(state);
        snapshot->SetDBConnectionString(database);
        snapshot->SetTimeStamp(m_clock.WallNow());
        for (const Device &d : devices) {
            TVSMSServiceStatus status;
            // The ID wraps the device code in braces, so each status stays distinct per device.
            status.SetID(QStringLiteral("{") + d.code + QLatin1Char('}'));
            status.GetSettings().SetDeviceCode(d.code);
            status.SetLastInboxChange(d.inbox);
            status.SetLastStatusReportChange(d.report);
            snapshot->AddServiceStatus(status);
        }
        m_mailbox.AddResult(std::move(snapshot));
    }

    // Service mode makes the node text carry the context's link host and port, as the expected
    // texts show.
    void Pump(bool serviceMode = false)
    {
        TVEventPumpContext context;
        context.serviceMode = serviceMode;
        context.linkHost = QStringLiteral("gateway.local");
        context.linkPort = 2026;
        m_pump.Pump(m_mailbox, context);
    }

    bool Pinned(RefreshStopwatch which) const { return m_stopwatches.Get(which).IsPinned(); }

    TVManualClock m_clock;
    RecordingView m_view;
    RefreshStopwatches m_stopwatches;
    TVCorvaneMonitor m_snapshot;
    TVGSMObjectContainer m_mailbox;
    TVEventPump m_pump;
};

TEST_F(EventPumpTest, TracesReachTheATWindowOnlyForTheWatchedDevice)
{
    PostTrace(QStringLiteral("A"), QStringLiteral("AT+CSQ"));
    Pump();
    // While the window is hidden, even a trace from a device that is later watched shows nothing.
    EXPECT_TRUE(m_view.atLines.isEmpty()) << "hidden window";

    m_view.atShown = true;
    m_view.watched = QStringLiteral("A");
    PostTrace(QStringLiteral("A"), QStringLiteral("AT+CSQ"));
    PostTrace(QStringLiteral("B"), QStringLiteral("AT+CMGL=1"));
    PostTrace(QStringLiteral("A"), QStringLiteral("+CSQ: 20,99"));
    Pump();
    // Only device A's two traces are shown, and together they fill five lines. The second line
    // begins with a bracket, and B's command never appears.
    EXPECT_EQ(m_view.atLines.size(), 5);
    EXPECT_TRUE(m_view.atLines.contains(QStringLiteral("AT+CSQ")));
    EXPECT_TRUE(m_view.atLines.contains(QStringLiteral("+CSQ: 20,99")));
    EXPECT_FALSE(m_view.atLines.contains(QStringLiteral("AT+CMGL=1")));
    EXPECT_TRUE(m_view.atLines.at(1).startsWith(QLatin1Char('[')));
    EXPECT_EQ(m_mailbox.GetResultCount(), 0) << "everything taken is freed, shown or not";
}

TEST_F(EventPumpTest, TheATWindowIsClearedOnlyWhenItHoldsMoreThanTwoThousandLines)
{
    m_view.atShown = true;
    m_view.watched = QStringLiteral("A");
    // Exactly kMaxATLines lines cause no clear, while one more line causes a clear. In both cases
    // the new trace ends up as the last line.
    for (const int lines : {TVEventPump::kMaxATLines, TVEventPump::kMaxATLines + 1}) {
        SCOPED_TRACE(lines);
        m_view.atLines = QStringList(lines, QStringLiteral("x"));
        m_view.clears = 0;
        PostTrace(QStringLiteral("A"), QStringLiteral("OK"));
        Pump();
        EXPECT_EQ(m_view.clears, lines > TVEventPump::kMaxATLines ? 1 : 0);
        EXPECT_EQ(m_view.atLines.last(), QStringLiteral("OK"));
    }
}

TEST_F(EventPumpTest, ASnapshotFillsTheGridTheNodeAndTheInformationWindow)
{
    m_view.infoCode = QStringLiteral("GSM2");
    // The information window is fed only for the device code the view reports, GSM2 here.
    PostSnapshot(esRunning, {{QStringLiteral("GSM1"), {}, {}}, {QStringLiteral("GSM2"), {}, {}}},
                 QStringLiteral("Driver=QSQLITE;Database=/var/lib/quelvo/quelvo.db"));
    EXPECT_FALSE(m_pump.HasReported());
    Pump();
    EXPECT_EQ(m_view.shownDevices, (QStringList{QStringLiteral("GSM1"), QStringLiteral("GSM2")}));
    EXPECT_EQ(m_view.editing, 1);
    EXPECT_EQ(m_view.infoShown, QStringList{QStringLiteral("GSM2")});
    // Outside service mode the node text carries no host. A look of 0 means not stopped, and the
    // snapshot's connection string is copied into the shared snapshot.
    EXPECT_EQ(m_view.look, 0);
    EXPECT_EQ(m_view.nodeText, QStringLiteral("Corvane [Started]"));
    EXPECT_TRUE(m_pump.HasReported());
    EXPECT_EQ(m_snapshot.GetDBConnectionString(), QStringLiteral("Driver=QSQLITE;Database=/var/lib/quelvo/quelvo.db"));

    // An engine without devices: nothing to edit or remove.
    PostSnapshot(esRunning, {});
    Pump();
    EXPECT_TRUE(m_view.shownDevices.isEmpty());
    EXPECT_EQ(m_view.editing, 0);

    // Reset forgets that a report came and empties the stored connection string.
    m_pump.Reset();
    EXPECT_FALSE(m_pump.HasReported());
    EXPECT_TRUE(m_snapshot.GetDBConnectionString().isEmpty());
}

// A send queue the engine cannot read stops every send with no other sign
// in the window: its node says so beside the state, until it clears.
TEST_F(EventPumpTest, TheEngineNodeShowsWhatStopsTheEnginesWorkWhileItLasts)
{
    for (const bool serviceMode : {false, true}) {
        SCOPED_TRACE(serviceMode ? "the daemon's engine" : "the window's own engine");
        auto failing = std::make_unique<TVCorvaneMonitor>();
        failing->SetServerState(esRunning);
        // The problem text follows the state after " - " and takes the host prefix in service
        // mode. The next snapshot without a problem drops it.
        failing->SetProblem(QStringLiteral("Queued messages wait: cannot read the send queue: no such column"));
        failing->SetTimeStamp(m_clock.WallNow());
        m_mailbox.AddResult(std::move(failing));
        Pump(serviceMode);
        EXPECT_EQ(m_view.nodeText.toStdString(),
                  std::string(serviceMode ? "Corvane @gateway.local:2026 " : "Corvane ")
                      + "[Started] - Queued messages wait: cannot read the send queue: no such column");
        PostSnapshot(esRunning, {});
        Pump(serviceMode);
        EXPECT_EQ(m_view.nodeText.toStdString(),
                  std::string(serviceMode ? "Corvane @gateway.local:2026 " : "Corvane ") + "[Started]");
    }
}

TEST_F(EventPumpTest, ABlockThatNamesNoDatabaseIsNoReportOfOne)
{
    // The daemon's greeting and login answer come before its status: they
    // show (no) devices but must not make the window open a database.
    auto greeting = std::make_unique<TVCorvaneMonitor>();
    // This block names no database, so it must not count as a report or change the stored
    // connection string.
    greeting->SetNamesDatabase(false);
    m_mailbox.AddResult(std::move(greeting));
    Pump(true);
    EXPECT_FALSE(m_pump.HasReported());

    PostSnapshot(esRunning, {{QStringLiteral("GSM1"), {}, {}}}, QStringLiteral("Driver=QSQLITE;Database=/srv/q.db"));
    Pump(true);
    ASSERT_TRUE(m_pump.HasReported());

    // A later greeting (the daemon came back) keeps the database known.
    greeting = std::make_unique<TVCorvaneMonitor>();
    greeting->SetNamesDatabase(false);
    m_mailbox.AddResult(std::move(greeting));
    Pump(true);
    EXPECT_TRUE(m_pump.HasReported());
    EXPECT_EQ(m_snapshot.GetDBConnectionString(), QStringLiteral("Driver=QSQLITE;Database=/srv/q.db"));
}

struct StateCase {
    const char *name;
    int state;
    bool serviceMode;
    const char *nodeText; // "" keeps the node's text
};

void PrintTo(const StateCase &c, std::ostream *os) { *os << c.name; }

class EngineStateTextTest : public EventPumpTest, public ::testing::WithParamInterface<StateCase> {};

TEST_P(EngineStateTextTest, TheEngineNodeSaysWhatTheEngineDoes)
{
    const StateCase &c = GetParam();
    // Presetting the text shows whether the pump writes the node at all.
    m_view.nodeText = QStringLiteral("unchanged");
    PostSnapshot(c.state, {});
    Pump(c.serviceMode);
    EXPECT_EQ(m_view.nodeText.toStdString(), std::string(*c.nodeText ? c.nodeText : "unchanged"));
}

// The last two cases expect the node's text left as it was.
INSTANTIATE_TEST_SUITE_P(
    States, EngineStateTextTest,
    ::testing::Values(StateCase{"Running", esRunning, false, "Corvane [Started]"},
                      StateCase{"Starting", 2, false, "Corvane [Starting...]"},
                      StateCase{"Stopping", 3, false, "Corvane [Stopping...]"},
                      StateCase{"RunningInServiceMode", esRunning, true, "Corvane @gateway.local:2026 [Started]"},
                      StateCase{"ConnectedKeepsTheText", esConnected, false, ""},
                      StateCase{"LinkOnlyBlockKeepsTheText", 0, true, ""}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(EventPumpTest, NewerDeviceChangesPinTheirListsOnce)
{
    // The inbox stopwatch started one second before now. The GSM1 inbox change is 500 ms after
    // that start, and the GSM2 report change is 5 s before it.
    const QDateTime inboxStart = m_stopwatches.Get(RefreshStopwatch::Inbox).GetStartTime().GetDateTime();
    const QDateTime newer = inboxStart.addMSecs(500);
    PostSnapshot(esRunning, {{QStringLiteral("GSM1"), newer, {}}, {QStringLiteral("GSM2"), {}, inboxStart.addSecs(-5)}});
    Pump();
    EXPECT_TRUE(Pinned(RefreshStopwatch::Inbox));
    EXPECT_FALSE(Pinned(RefreshStopwatch::StatusReport)) << "an older report change";

    // The heartbeat reloads the message views ...
    m_clock.Advance(1s);
    m_stopwatches.Get(RefreshStopwatch::Inbox).Start();
    // ... so the same change time marks nothing at the next snapshot.
    PostSnapshot(esRunning, {{QStringLiteral("GSM1"), newer, {}}});
    Pump();
    EXPECT_FALSE(Pinned(RefreshStopwatch::Inbox));

    // A report change 100 ms ahead of now is later than the StatusReport stopwatch's start, so it
    // pins that stopwatch.
    PostSnapshot(esRunning, {{QStringLiteral("GSM1"), {}, m_clock.WallNow().addMSecs(100)}});
    Pump();
    EXPECT_TRUE(Pinned(RefreshStopwatch::StatusReport));
}

struct NoticeCase {
    const char *name;
    // table is the number a change notice carries, and pinned is the one stopwatch expected to
    // pin, or none.
    int table;
    std::optional<RefreshStopwatch> pinned;
};

void PrintTo(const NoticeCase &c, std::ostream *os) { *os << c.name; }

class ChangeNoticeTest : public EventPumpTest, public ::testing::WithParamInterface<NoticeCase> {};

TEST_P(ChangeNoticeTest, PinsTheStopwatchOfItsTable)
{
    const NoticeCase &c = GetParam();
    // A notice pins the stopwatch of its table only; an unlisted number pins none, and none of
    // these pins EngineRestart.
    m_mailbox.AddResult(std::make_unique<TVGSMServerLogEventDB>(c.table));
    Pump();
    for (RefreshStopwatch which : {RefreshStopwatch::EngineRestart, RefreshStopwatch::Inbox, RefreshStopwatch::Outbox,
                                   RefreshStopwatch::StatusReport, RefreshStopwatch::Contacts,
                                   RefreshStopwatch::Groups, RefreshStopwatch::Tasks}) {
        SCOPED_TRACE(int(which));
        // Comparing an empty optional to a value gives false, so for the unknown table every
        // stopwatch must stay unpinned.
        EXPECT_EQ(Pinned(which), c.pinned == which);
    }
    EXPECT_EQ(m_view.deviceShows, 0) << "a notice is no snapshot";
}

INSTANTIATE_TEST_SUITE_P(Tables, ChangeNoticeTest,
                         ::testing::Values(NoticeCase{"Inbox", 0, RefreshStopwatch::Inbox},
                                           NoticeCase{"Outbox", 1, RefreshStopwatch::Outbox},
                                           NoticeCase{"Contacts", 2, RefreshStopwatch::Contacts},
                                           NoticeCase{"Groups", 3, RefreshStopwatch::Groups},
                                           NoticeCase{"StatusReports", 4, RefreshStopwatch::StatusReport},
                                           NoticeCase{"Unknown", 9, std::nullopt}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(EventPumpTest, ThirtySecondsOfSilenceEmptyTheGridAndSayWhy)
{
    PostSnapshot(esRunning, {{QStringLiteral("GSM1"), {}, {}}});
    Pump();
    ASSERT_EQ(m_view.shownDevices.size(), 1);

    // Exactly 30 000 ms after the last snapshot leaves the grid alone. One more millisecond
    // empties it, sets the stopped look and names the engine stopped.
    m_clock.Advance(30000ms);
    m_view.look = -1;
    Pump();
    EXPECT_EQ(m_view.shownDevices.size(), 1) << "30 000 ms is not yet silence";
    EXPECT_EQ(m_view.look, -1);

    m_clock.Advance(1ms);
    Pump();
    EXPECT_TRUE(m_view.shownDevices.isEmpty());
    EXPECT_EQ(m_view.look, 1);
    EXPECT_EQ(m_view.nodeText, QStringLiteral("Corvane [Stopped]"));

    // In service mode the same silence reads as connecting to the link host and port.
    Pump(true);
    EXPECT_EQ(m_view.nodeText, QStringLiteral("Corvane @gateway.local:2026 [Connecting...]"));
}

TEST_F(EventPumpTest, ObjectsOfOtherKindsAreOnlyFreed)
{
    // A plain log event is taken and freed without any view call.
    auto event = std::make_unique<TVGSMServerLogEvent>();
    event->SetEvent(QStringLiteral("GSM1"), 404, QStringLiteral("gone"), QStringLiteral("/dev/ttyUSB0"));
    m_mailbox.AddResult(std::move(event));
    // A kind number on an object of another class does not fool the pump.
    auto stray = std::make_unique<TVGSMServerLogEvent>();
    stray->SetKind(gokMonitor);
    m_mailbox.AddResult(std::move(stray));
    Pump();
    EXPECT_EQ(m_mailbox.GetResultCount(), 0);
    EXPECT_EQ(m_view.deviceShows, 0);
    // Nothing about the pump's report state changes either.
    EXPECT_FALSE(m_pump.HasReported());
}

} // namespace
