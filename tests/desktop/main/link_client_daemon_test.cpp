// The link client against the real quelvo25 with a simulated modem: login,
// the device grid's data, stop and start of the device, and the daemon
// stopped and started again while the client keeps ticking.

#include "desktop/main/link/corvane_tcpclient.h"

#include "core/mailbox/gsmobjectcontainer.h"
#include "core/status/remotecontrolcommand.h"
#include "link_test_support.h"
#include "service/daemon_with_modem.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {

using namespace daemontest;

const char kImei[] = "490154203237518";
const QString kDeviceId = QStringLiteral("{9D4E7B21-3C5A-4F8E-B1D2-6A7C8E9F0A12}");

// Each test gets a database, a simulated modem and a started daemon, plus a link client pointed at
// the daemon's loopback port with the test password. The client reports what it reads through
// m_mailbox.
class LinkClientDaemon : public DaemonWithModemOf<DatabaseTest> {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        // SetUp stops at the first skip or fatal failure, so no later step runs against a
        // half-prepared daemon; in that case m_client stays null.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The IMEI is set before the daemon starts, so the modem reports it from the first query
        // and the test can compare it later.
        m_modem.WithModem([](SimulatedModem &m) { m.SetImei(kImei); });
        PrepareModemAndDaemon(kDeviceId);
        if (HasFatalFailure())
            return;
        StartDaemon();
        if (HasFatalFailure())
            return;

        TVLinkClientSettings settings;
        settings.host = QStringLiteral("127.0.0.1");
        settings.port = m_daemon.Port();
        settings.password = kPassword;
        m_client = std::make_unique<TVCorvane_TCPClient>(m_mailbox, settings);
    }

    void TearDown() override
    {
        // The order is fixed: the client is released first, then the daemon gets SIGTERM with up
        // to 20 s to exit, and only then is the database torn down.
        m_client.reset();
        m_daemon.Stop(SIGTERM, 20s);
        DatabaseTest::TearDown();
    }

    bool Pump(const std::function<bool()> &check, std::chrono::milliseconds limit)
    {
        return PumpUntil(*m_client, check, limit);
    }

    // The newest snapshot that arrived since the last call, if any.
    const TVCorvaneMonitor *Latest()
    {
        // Every call drains all pending snapshots from the mailbox and keeps only the last one.
        // When nothing new has arrived, the previous snapshot in m_latest is returned; before the
        // first snapshot the result is null.
        auto snapshots = TakeSnapshots(m_mailbox);
        if (!snapshots.empty())
            m_latest = std::move(snapshots.back());
        return m_latest.get();
    }

    // The status of SIM1 in the newest snapshot, when it is there.
    const TVSMSServiceStatus *Device()
    {
        // Because this goes through Latest(), each call also drains the mailbox. The first device
        // whose code is "SIM1" is returned.
        const TVCorvaneMonitor *snapshot = Latest();
        if (!snapshot)
            return nullptr;
        const TVItemList_SMSServiceStatus &list = snapshot->GetServiceStatusList();
        for (int i = 0; i < list.GetCount(); ++i) {
            if (list.GetItem(i)->GetSettings().GetDeviceCode() == QStringLiteral("SIM1"))
                return list.GetItem(i);
        }
        return nullptr;
    }

    // Pumps the client until SIM1 reports the wanted service status, or until the limit passes (60
    // s by default); returns whether it got there.
    bool WaitForServiceStatus(int serviceStatus, std::chrono::milliseconds limit = 60s)
    {
        return Pump(
            [&] {
                const TVSMSServiceStatus *device = Device();
                return device && device->GetServiceStatus() == serviceStatus;
            },
            limit);
    }

    void PostCommand(int command)
    {
        // The request only waits in the mailbox; the client picks it up at one of its later ticks
        // during Pump.
        auto request = std::make_unique<TVGSMCommand_GSMServiceRemoteControl>();
        request->SetDeviceCode(QStringLiteral("SIM1"));
        request->SetCommand(command);
        m_mailbox.AddRequest(std::move(request));
    }

    TVGSMObjectContainer m_mailbox;
    std::unique_ptr<TVCorvane_TCPClient> m_client;
    std::unique_ptr<TVCorvaneMonitor> m_latest;
};

TEST_P(LinkClientDaemon, FollowsTheDaemonThroughCommandsAndARestart)
{
    // The first wait also covers login and the daemon's first status. On failure it prints the
    // client's state and the daemon's stderr.
    ASSERT_TRUE(WaitForServiceStatus(ssStarted)) << LinkStateName(m_client->GetState()) << "\n"
                                                 << m_daemon.Stderr().toStdString();
    EXPECT_EQ(m_client->GetState(), lcLoggedIn);
    // What the device grid shows.
    const TVSMSServiceStatus *device = Device();
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->GetSettings().GetCommPortSettings().GetPortName(), m_modem.SlavePath());
    EXPECT_EQ(m_latest->GetServerState(), esRunning);
    EXPECT_EQ(m_latest->GetDBConnectionString(), ConnectionString()) << "no password to mask in it";
    EXPECT_TRUE(m_latest->GetID().startsWith(u'{'));
    // The IMEI can arrive in a later snapshot than the started status, so it gets a wait of its
    // own. Calling Device() twice is harmless because m_latest keeps the last snapshot.
    EXPECT_TRUE(Pump([&] { return Device() && Device()->GetDeviceStatus().GetIMEI() == QLatin1String(kImei); }, 30s));

    PostCommand(rcStop);
    EXPECT_TRUE(WaitForServiceStatus(ssStopped)) << m_daemon.Stderr().toStdString();
    PostCommand(rcStart);
    EXPECT_TRUE(WaitForServiceStatus(ssStarted)) << m_daemon.Stderr().toStdString();

    // The daemon goes away: the client notices, tries again and gets in
    // once the daemon listens again.
    ASSERT_TRUE(m_daemon.Stop(SIGTERM, 20s));
    // Two waits: first for the client to drop out of the logged-in state, then for a reconnect
    // attempt to be refused while nothing listens.
    EXPECT_TRUE(Pump([&] { return m_client->GetState() != lcLoggedIn; }, 10s));
    EXPECT_TRUE(Pump([&] { return m_client->GetState() == lcConnectionRefused; }, 20s))
        << LinkStateName(m_client->GetState());
    // Old snapshots are dropped here so that the next wait for ssStarted can only be met by a
    // status sent after the restart.
    m_latest.reset();
    TakeSnapshots(m_mailbox);
    ASSERT_TRUE(m_daemon.Start());
    ASSERT_TRUE(m_daemon.WaitListening()) << m_daemon.Stderr().toStdString();
    EXPECT_TRUE(WaitForServiceStatus(ssStarted)) << LinkStateName(m_client->GetState());
    EXPECT_EQ(m_client->GetState(), lcLoggedIn);
}

QUELVO_DATABASE_SUITE(LinkClientDaemon);

}  // namespace
