// The link client's rules without a socket: when it connects, what it makes
// of the daemon's messages, which states survive a hang-up, and what it
// sends. Time is a manual clock.

#include "desktop/main/link/link_client_session.h"

#include "core/manual_clock.h"
#include "core/mailbox/gsmobjectcontainer.h"
#include "core/qt_printers.h"
#include "core/status/remotecontrolcommand.h"
#include "link_test_support.h"
#include "core/link/link_messages.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// The password contains a quote, and it goes into the login message built by Login.
const QString kPassword = QStringLiteral("pa'ss");
const QByteArray kGreeting = TVLinkMessages::Greeting("2.5.8") + TVLinkMessages::PasswordWanted();
// One complete status block: the server part with engine code 1 and an empty connection string,
// and a single device GSM1 whose service status is 2.
const QByteArray kStatus = "<SMSSTB><SERVERSTATUS>GUID={1};CODE=1;DBCONNECTIONSTRING=;</SERVERSTATUS>"
                           "<DEVICE>DEVICECODE='GSM1';PORTNAME='/dev/ttyUSB0';SERVICESTATUS=2</DEVICE></SMSSTB>";

// Drives the session by hand. The test plays the socket's events (Connecting, Connected, Received,
// Failed, Disconnected) and calls Tick under a manual clock; whatever the session posts lands in
// m_mailbox.
class LinkClientSession : public ::testing::Test {
protected:
    // A tick after the pacing period, as the heartbeat makes them.
    TVLinkClientTick NextTick(std::chrono::milliseconds wait = 1500ms)
    {
        m_clock.Advance(wait);
        return m_session.Tick(m_mailbox);
    }

    // Connect, greeting and login as the daemon answers them.
    void LogIn()
    {
        // The first tick asks for a connection, and Connected returns the login bytes to send.
        // Greeting, login reply and status then arrive in one read and are processed at the
        // following tick. The snapshots are drained so each test starts with an empty mailbox.
        ASSERT_TRUE(NextTick().connect);
        m_session.Connecting();
        EXPECT_EQ(m_session.Connected(), TVLinkMessages::Login(kPassword));
        m_session.Received(kGreeting + TVLinkMessages::LoggedIn() + kStatus);
        NextTick();
        ASSERT_EQ(m_session.GetState(), lcLoggedIn);
        TakeSnapshots(m_mailbox);
    }

    void PostCommand(const QString &device, int command)
    {
        auto request = std::make_unique<TVGSMCommand_GSMServiceRemoteControl>();
        request->SetDeviceCode(device);
        request->SetCommand(command);
        m_mailbox.AddRequest(std::move(request));
    }

    TVManualClock m_clock;
    TVGSMObjectContainer m_mailbox;
    TVLinkClientSession m_session{kPassword, m_clock};
};

TEST_F(LinkClientSession, ConnectsAtTheFirstTickThenAtMostEveryElevenSeconds)
{
    EXPECT_EQ(m_session.GetState(), lcDisconnected);
    EXPECT_TRUE(m_session.Tick(m_mailbox).connect);
    m_session.Connecting();
    m_session.Failed(TVLinkSocketError::ConnectionRefused);
    m_session.Disconnected();
    EXPECT_EQ(m_session.GetState(), lcConnectionRefused);

    int attempts = 0;
    for (int tick = 0; tick < 20; ++tick) {  // 10 s of heartbeats
        m_clock.Advance(500ms);
        attempts += m_session.Tick(m_mailbox).connect ? 1 : 0;
    }
    EXPECT_EQ(attempts, 0);
    m_clock.Advance(1500ms);
    EXPECT_TRUE(m_session.Tick(m_mailbox).connect);
}

TEST_F(LinkClientSession, ActsAtMostOnceASecond)
{
    EXPECT_TRUE(m_session.Tick(m_mailbox).connect);
    m_session.Received("<SMSSTB><CONNECT>STATE=1</CONNECT></SMSSTB>");
    m_clock.Advance(1000ms);
    m_session.Tick(m_mailbox);
    EXPECT_EQ(m_mailbox.GetResultCount(), 0) << "a tick within the second did something";
    m_clock.Advance(1ms);
    m_session.Tick(m_mailbox);
    EXPECT_EQ(m_mailbox.GetResultCount(), 1);
}

// The status block is split across two reads, cut at byte 40. Three snapshots come out, and only
// the last one (the rejoined status) carries a device. A logged-in session does not ask to connect
// even 11 s later.
TEST_F(LinkClientSession, LoginPostsOneSnapshotPerBlockAndEndsLoggedIn)
{
    ASSERT_TRUE(NextTick().connect);
    m_session.Connecting();
    EXPECT_EQ(m_session.GetState(), lcConnecting);
    m_session.Connected();
    // Greeting and password request in one read, the rest about 2 s later
    // in two reads.
    m_session.Received(kGreeting);
    NextTick();
    EXPECT_EQ(m_session.GetState(), lcPasswordWanted);
    m_session.Received(TVLinkMessages::LoggedIn() + kStatus.left(40));
    m_session.Received(kStatus.mid(40));
    NextTick();
    EXPECT_EQ(m_session.GetState(), lcLoggedIn);

    const auto snapshots = TakeSnapshots(m_mailbox);
    ASSERT_EQ(snapshots.size(), 3u);
    EXPECT_EQ(snapshots[0]->GetServiceStatusList().GetCount(), 0);
    EXPECT_EQ(snapshots[1]->GetServiceStatusList().GetCount(), 0);
    EXPECT_EQ(snapshots[2]->GetServerState(), 1);
    ASSERT_EQ(snapshots[2]->GetServiceStatusList().GetCount(), 1);
    EXPECT_EQ(snapshots[2]->GetServiceStatusList().GetItem(0)->GetSettings().GetDeviceCode(), QStringLiteral("GSM1"));
    EXPECT_FALSE(NextTick(11s).connect) << "a logged-in client connected again";
}

// error empty means a plain hang-up with no socket error; after is the state expected once the
// blocks read before the hang-up have been processed.
struct EndCase {
    const char *name;
    QByteArray lastBlock;                  // received before the hang-up
    std::optional<TVLinkSocketError> error;
    LinkClientState after;
};

void PrintTo(const EndCase &c, std::ostream *os) { *os << c.name; }

class LinkClientEnds : public LinkClientSession, public ::testing::WithParamInterface<EndCase> {};

TEST_P(LinkClientEnds, LeaveTheStateThatSaysWhy)
{
    const EndCase &c = GetParam();
    ASSERT_TRUE(NextTick().connect);
    m_session.Connecting();
    // Refused and host-not-found never reach a connection, so nothing is received. An empty
    // optional compares unequal to both values, so a plain hang-up does connect and receive.
    if (c.error != TVLinkSocketError::ConnectionRefused && c.error != TVLinkSocketError::HostNotFound) {
        m_session.Connected();
        m_session.Received(kGreeting + c.lastBlock);
    }
    if (c.error)
        m_session.Failed(*c.error);
    m_session.Disconnected();
    // Blocks are handled only at a tick, so the state is checked after it. In ResetAfterLogin, the
    // LoggedIn block handled here must not override the disconnect.
    NextTick();  // the blocks that came before the hang-up are read now
    EXPECT_EQ(m_session.GetState(), c.after);
    // Whatever the reason, the client tries again.
    EXPECT_TRUE(NextTick(10s).connect);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LinkClientEnds,
    ::testing::Values(EndCase{"WrongPassword", TVLinkMessages::Refused(), std::nullopt, lcRefused},
                      EndCase{"DaemonNotRunning", {}, TVLinkSocketError::ConnectionRefused, lcConnectionRefused},
                      EndCase{"HostUnknown", {}, TVLinkSocketError::HostNotFound, lcHostNotFound},
                      // Blocks read just before a hang-up must not leave the
                      // client looking connected: it would never connect again.
                      EndCase{"ResetAfterLogin", TVLinkMessages::LoggedIn(), TVLinkSocketError::Other, lcDisconnected},
                      EndCase{"DaemonHungUp", {}, std::nullopt, lcDisconnected}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(LinkClientSession, AHangUpWithNothingUnreadIsDisconnected)
{
    LogIn();
    m_session.Failed(TVLinkSocketError::Other);
    m_session.Disconnected();
    EXPECT_EQ(m_session.GetState(), lcDisconnected);
    EXPECT_TRUE(NextTick(10s).connect);
}

// The cut "GS" left over from the first connection must be thrown away at the hang-up. Otherwise
// the next connection's first bytes would complete a device GSM9 block. Only the PasswordWanted
// block, with no devices, may yield a snapshot.
TEST_F(LinkClientSession, ABlockCutByTheHangUpIsNotJoinedToTheNextConnection)
{
    LogIn();
    m_session.Received("<SMSSTB><SERVERSTATUS>CODE=1;</SERVERSTATUS><DEVICE>DEVICECODE='GS");
    m_session.Disconnected();
    ASSERT_TRUE(NextTick(10s).connect);
    // Connected is called here without Connecting, unlike in LogIn.
    m_session.Connected();
    m_session.Received("M9'</DEVICE></SMSSTB>" + TVLinkMessages::PasswordWanted());
    NextTick();
    const auto snapshots = TakeSnapshots(m_mailbox);
    ASSERT_EQ(snapshots.size(), 1u);
    EXPECT_EQ(snapshots[0]->GetServiceStatusList().GetCount(), 0);
    EXPECT_EQ(m_session.GetState(), lcPasswordWanted);
}

// All queued requests are consumed at one tick. Commands are sent in queue order and joined into
// tick.send, and any other object is just removed.
TEST_F(LinkClientSession, SendsDeviceCommandsAtTheNextTickAndFreesEveryRequest)
{
    LogIn();
    PostCommand(QStringLiteral("GSM1"), rcStop);
    m_mailbox.AddRequest(std::make_unique<TVGSMObject>());  // not a command: only freed
    PostCommand(QStringLiteral("O'Hara"), rcStart);
    const TVLinkClientTick tick = NextTick();
    EXPECT_EQ(tick.send, TVLinkMessages::DeviceCommand(QStringLiteral("GSM1"), rcStop) +
                             TVLinkMessages::DeviceCommand(QStringLiteral("O'Hara"), rcStart));
    // On the wire, rcStop is COMMAND=1 and rcStart is COMMAND=0, and the quote in O'Hara is
    // doubled inside the single-quoted code.
    EXPECT_EQ(tick.send, QByteArray("<SMSSCA>DEVICECODE='GSM1';COMMAND=1</SMSSCA>"
                                    "<SMSSCA>DEVICECODE='O''Hara';COMMAND=0</SMSSCA>"));
    EXPECT_EQ(m_mailbox.GetRequestCount(), 0);
    EXPECT_EQ(m_mailbox.GetCurrentRequest(), nullptr);
    // With the queue empty, the next tick has nothing to send.
    EXPECT_TRUE(NextTick().send.isEmpty());
}

// The unreadable SIGNALSTRENGTH does not cost either block its snapshot, so two come out.
// TakeBadFields hands the list over and empties it, which is why a second call is empty.
TEST_F(LinkClientSession, ReportsUnreadableNumbersAndKeepsReading)
{
    LogIn();
    m_session.Received("<SMSSTB><DEVICE>DEVICECODE='GSM1';SIGNALSTRENGTH=strong</DEVICE></SMSSTB>" + kStatus);
    NextTick();
    EXPECT_EQ(TakeSnapshots(m_mailbox).size(), 2u);
    EXPECT_EQ(m_session.TakeBadFields(), QByteArrayList{"SIGNALSTRENGTH=strong"});
    EXPECT_TRUE(m_session.TakeBadFields().isEmpty());
}

}  // namespace
