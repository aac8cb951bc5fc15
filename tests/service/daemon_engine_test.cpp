// The real quelvo25 with its engine, a simulated modem as device SIM1 and the
// database on SQLite and PostgreSQL: the status reaches a logged-in client,
// device commands take effect, an SMS queued with plain SQL goes out, and a
// stop writes the engine's last lines.

#include "core/pdu/concat_header.h"
#include "core/pdu/sms_deliver.h"
#include "daemon_with_modem.h"
#include "qt_printers.h"
#include "core/link/link_messages.h"

#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <set>

namespace {

using namespace daemontest;

const QString kDeviceId = QStringLiteral("{5C0F2A8E-1D4B-4F7A-9C3E-2B6D8E0A1F11}");
const QString kOutboxId = QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}");

class DaemonWithModem : public DaemonWithModemOf<DatabaseTest> {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        PrepareModemAndDaemon(kDeviceId);
        if (HasFatalFailure())
            return;
        StartDaemon();
    }

    void TearDown() override
    {
        m_daemon.Stop(SIGTERM, 20s);
        DatabaseTest::TearDown();
    }

    void LogIn(RawClient &client)
    {
        ASSERT_TRUE(client.Connect(m_daemon.Port()));
        client.Send(TVLinkMessages::Login(kPassword));
        ASSERT_TRUE(client.ReadUntil(TVLinkMessages::LoggedIn(), 10s)) << client.Received().toStdString();
    }

    // Reads status messages until one shows SIM1 with the service status.
    bool WaitForServiceStatus(RawClient &client, int serviceStatus)
    {
        client.ClearReceived();
        return client.ReadUntil("<DEVICE>DEVICECODE='SIM1';PORTNAME='" + m_modem.SlavePath().toUtf8()
                                    + "';SERVICESTATUS=" + QByteArray::number(serviceStatus) + ";",
                                60s);
    }

};

TEST_P(DaemonWithModem, PushesStatusAndObeysStopAndStart)
{
    RawClient client;
    LogIn(client);
    ASSERT_TRUE(WaitForServiceStatus(client, 2)) << client.Received().toStdString();
    EXPECT_TRUE(client.Received().contains("<SERVERSTATUS>GUID={")) << client.Received().toStdString();
    EXPECT_TRUE(client.Received().contains(";CODE=1;DBCONNECTIONSTRING="));

    client.Send(TVLinkMessages::DeviceCommand(QStringLiteral("SIM1"), 1));
    EXPECT_TRUE(WaitForServiceStatus(client, 0)) << client.Received().toStdString();
    client.Send(TVLinkMessages::DeviceCommand(QStringLiteral("SIM1"), 0));
    EXPECT_TRUE(WaitForServiceStatus(client, 2)) << client.Received().toStdString();
}

TEST_P(DaemonWithModem, SendsAnSmsQueuedWithSql)
{
    ASSERT_TRUE(Db().transaction());
    Exec(QStringLiteral("INSERT INTO OUTBOXMASTER (OUTBOXID, SMSMESSAGE, DEVICECODE) VALUES (?, ?, ?)"),
         {kOutboxId, QStringLiteral("Your parcel has arrived."), QStringLiteral("SIM1")});
    Exec(QStringLiteral("INSERT INTO OUTBOXRECIPIENT (OUTBOXRECIPIENTID, OUTBOXID, RECIPIENT, RECIPIENTTYPE, COPY) "
                        "VALUES (?, ?, ?, 0, 1)"),
         {QStringLiteral("{0D2A4E5B-1C3F-4A6B-9E8D-7F6A5B4C3D2E}"), kOutboxId, QStringLiteral("+4917012345678")});
    ASSERT_TRUE(Db().commit());

    EXPECT_TRUE(WaitFor([&] { return Scalar(QStringLiteral("SELECT SMSTYPE FROM OUTBOXMASTER WHERE OUTBOXID = ?"),
                                            {kOutboxId}).toInt() == 2; },
                        90s))
        << m_daemon.Stderr().toStdString();
    const auto submissions = m_modem.WithModem([](SimulatedModem &m) { return m.Submissions(); });
    ASSERT_EQ(submissions.size(), 1);
    EXPECT_GE(submissions[0].messageReference, 0);
    EXPECT_EQ(Count(QStringLiteral("OUTBOXLOG"), QStringLiteral("SENT = 1")), 1);
}

TEST_P(DaemonWithModem, StopsWithinTenSecondsWithTheEnginesLastLinesInTheLog)
{
    RawClient client;
    LogIn(client);
    ASSERT_TRUE(WaitForServiceStatus(client, 2)) << client.Received().toStdString();
    int exitCode = -1;
    ASSERT_TRUE(m_daemon.Stop(SIGTERM, 10s, &exitCode)) << "did not end within 10 s";
    EXPECT_EQ(exitCode, 0);
    const QByteArray log = m_daemon.Log();
    EXPECT_TRUE(log.contains("KOR-203")) << log.toStdString();  // Corvane Stopping
    EXPECT_TRUE(log.contains("KOR-204"));                         // Corvane Stopped
    EXPECT_TRUE(log.trimmed().split('\n').last().contains("KOR-104"));
    // The engine's lines reached standard error too (the journal).
    EXPECT_TRUE(m_daemon.Stderr().contains("KOR-202")) << m_daemon.Stderr().toStdString();
}

// The engine's PostgreSQL session ends under it (a server stop or restart,
// as the engine sees it): the log says so in the engine's own lines, not
// once more for every statement it had kept prepared on the session, and
// the engine connects again.
TEST_P(DaemonWithModem, ALostServerSessionIsLoggedByTheEngineAloneAndItConnectsAgain)
{
    if (!IsPostgreSQL())
        GTEST_SKIP() << "an SQLite file has no server session to lose";
    // A message sent keeps the queue's statements prepared on the session.
    Exec(QStringLiteral("INSERT INTO OUTBOXMASTER (OUTBOXID, SMSMESSAGE, DEVICECODE) VALUES (?, ?, ?)"),
         {kOutboxId, QStringLiteral("Before the session ends."), QStringLiteral("SIM1")});
    Exec(QStringLiteral("INSERT INTO OUTBOXRECIPIENT (OUTBOXRECIPIENTID, OUTBOXID, RECIPIENT, RECIPIENTTYPE, COPY) "
                        "VALUES (?, ?, ?, 0, 1)"),
         {QStringLiteral("{0D2A4E5B-1C3F-4A6B-9E8D-7F6A5B4C3D2E}"), kOutboxId, QStringLiteral("+4917012345678")});
    ASSERT_TRUE(WaitFor([&] { return Scalar(QStringLiteral("SELECT SMSTYPE FROM OUTBOXMASTER WHERE OUTBOXID = ?"),
                                            {kOutboxId}).toInt() == 2; },
                        90s))
        << m_daemon.Stderr().toStdString();
    // The engine's session names its daemon.
    const QString application = QStringLiteral("quelvo25 pid %1 %").arg(m_daemon.Pid());
    ASSERT_EQ(Scalar(QStringLiteral("SELECT COUNT(pg_terminate_backend(pid)) FROM pg_stat_activity WHERE "
                                    "application_name LIKE ?"),
                     {application})
                  .toInt(),
              1);
    ASSERT_TRUE(WaitFor([&] { return m_daemon.Log().count("KOR-207") >= 2; }, 60s)) << m_daemon.Log().toStdString();
    int exitCode = -1;
    ASSERT_TRUE(m_daemon.Stop(SIGTERM, 20s, &exitCode));
    const QByteArray log = m_daemon.Log();
    // The loss is one line: the engine's own, with no driver warning per
    // statement it had kept before it.
    EXPECT_EQ(log.count("KOR-208"), 1) << log.toStdString();
    EXPECT_EQ(log.count("Unable to free statement"), 0) << log.toStdString();
    EXPECT_EQ(log.count("KOR-2000"), 0) << log.toStdString();
    EXPECT_FALSE(log.contains("KOR-2204")) << "the queue is no failure of its own\n" << log.toStdString();
}

TEST_P(DaemonWithModem, SecondDaemonOnTheSameDatabaseIsRefusedNamingTheFirst)
{
    // Its own settings file and port, the same database: a second run.sh
    // beside the service.
    ASSERT_TRUE(WaitFor([&] { return m_daemon.Stderr().contains("KOR-207"); }, 30s)) << m_daemon.Stderr().toStdString();
    DaemonProcess second;
    second.SetConnectionString(ConnectionString());
    second.WriteSettings();
    QByteArray output;
    EXPECT_EQ(DaemonProcess::RunOnce({QStringLiteral("--config"), second.ConfigPath()}, {}, &output, 60s), 1);
    EXPECT_TRUE(output.contains("is in use by another engine")) << output.toStdString();
    EXPECT_TRUE(output.contains("quelvo25 pid " + QByteArray::number(m_daemon.Pid()))) << output.toStdString();
    // Whole, however long the path (PostgreSQL keeps 63 bytes of a
    // session's name; the rest comes from the schema's ENGINECLAIM row).
    EXPECT_TRUE(output.contains(m_daemon.ConfigPath().toUtf8())) << "names the first one's settings file";
    // The first one works on undisturbed.
    EXPECT_TRUE(m_daemon.IsRunning());
    RawClient client;
    LogIn(client);
    EXPECT_TRUE(WaitForServiceStatus(client, 2)) << client.Received().toStdString();
}

// The daemon is killed while the modem holds the first part of a long
// message: the network may well take that part, but its answer never
// reaches the send log. The message goes out again after the restart under
// the same concatenation reference, so the handset joins the parts (a part
// twice is dropped by it) instead of keeping a stray fragment.
TEST_P(DaemonWithModem, ALongMessageKilledWithItsFirstPartOutGoesOnUnderTheSameReference)
{
    m_modem.SetSubmitDelay(4s);
    const QString text = QString(153, u'a') + QString(153, u'b') + QString(40, u'c');
    ASSERT_TRUE(Db().transaction());
    Exec(QStringLiteral("INSERT INTO OUTBOXMASTER (OUTBOXID, SMSMESSAGE, DEVICECODE, LONGSMS) VALUES (?, ?, ?, 1)"),
         {kOutboxId, text, QStringLiteral("SIM1")});
    Exec(QStringLiteral("INSERT INTO OUTBOXRECIPIENT (OUTBOXRECIPIENTID, OUTBOXID, RECIPIENT, RECIPIENTTYPE, COPY) "
                        "VALUES (?, ?, ?, 0, 1)"),
         {QStringLiteral("{0D2A4E5B-1C3F-4A6B-9E8D-7F6A5B4C3D2E}"), kOutboxId, QStringLiteral("+4917012345678")});
    ASSERT_TRUE(Db().commit());
    const auto submissions = [&] { return m_modem.WithModem([](SimulatedModem &m) { return m.Submissions(); }); };
    ASSERT_TRUE(WaitFor([&] { return submissions().size() == 1; }, 90s)) << m_daemon.Stderr().toStdString();
    ASSERT_TRUE(m_daemon.Stop(SIGKILL, 10s));
    m_modem.EndExclusiveUse();
    m_modem.SetSubmitDelay(0ms);

    ASSERT_TRUE(m_daemon.Start());
    ASSERT_TRUE(WaitFor([&] { return Scalar(QStringLiteral("SELECT SMSTYPE FROM OUTBOXMASTER WHERE OUTBOXID = ?"),
                                            {kOutboxId}).toInt() == 2; },
                        90s))
        << m_daemon.Stderr().toStdString();
    std::set<int> references;
    std::map<int, int> sequences;
    for (const auto &submission : submissions()) {
        ASSERT_GE(submission.messageReference, 0);
        const TSMSDeliverPdu pdu = ReadSmsDeliver(submission.pdu);
        ASSERT_TRUE(pdu.Ok() && pdu.isSubmit) << submission.pdu.toStdString();
        const std::optional<TVConcatInfo> concat = ParseConcatHeader(pdu.header.toHex().toUpper(), true);
        ASSERT_TRUE(concat.has_value()) << submission.pdu.toStdString();
        references.insert(concat->reference);
        ++sequences[concat->sequence];
    }
    EXPECT_EQ(references.size(), 1u) << "one concatenation reference for every part, before and after the kill";
    EXPECT_EQ(sequences, (std::map<int, int>{{1, 2}, {2, 1}, {3, 1}})) << "part 1 again after the kill, then the rest";
}

QUELVO_DATABASE_SUITE(DaemonWithModem);

}  // namespace
