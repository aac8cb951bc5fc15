// The real quelvo25 with a simulated modem and an enabled SQL event task
// that notes every received message's text and sender: bursts bigger than
// any bound, a SIGTERM while the task is behind, a SIGHUP reload and a
// SIGKILL, each followed by a start; in the end every stored message is in
// the task's table exactly once. On SQLite and PostgreSQL.

#include "daemon_with_modem.h"
#include "tasks/task_fixture.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {

using namespace daemontest;

const QString kDeviceId = QStringLiteral("{7D1E3B9F-2C4A-4E8B-A1D3-5F6E7A8B9C01}");

class DaemonEventTasks : public DaemonWithModemOf<TaskDatabaseTest> {
protected:
    void SetUp() override
    {
        TaskDatabaseTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        PrepareModemAndDaemon(kDeviceId);
        if (HasFatalFailure())
            return;
        Exec(QStringLiteral("CREATE TABLE JOURNEY (TXT VARCHAR(40), NUMBER VARCHAR(40))"));
        TVCompositeTask task;
        task.SetTaskName(QStringLiteral("Opt-out list"));
        task.SetTaskMode(tmEvent);
        task.SetTaskEnabled(true);
        task.SetKeywordFilterType(kfNone);
        task.SetEnableDBTask(true);
        task.SetDBTaskSQLScript(
            QStringLiteral("INSERT INTO JOURNEY (TXT, NUMBER) VALUES (<#INBOXMESSAGE>, <#INBOXMOBILENUMBER>)"));
        StoreTask(task);
    }

    void TearDown() override
    {
        m_daemon.Stop(SIGTERM, 60s);
        TaskDatabaseTest::TearDown();
    }

    // Message i: text "journey i" from one of seven senders.
    static QByteArray Message(int i)
    {
        return TaskTesting::DeliverFrom(Sender(i), QStringLiteral("journey %1").arg(i));
    }
    static QString Sender(int i) { return QStringLiteral("+4917200%1").arg(i % 7); }

    // Messages first ... first + count - 1 wait on the modem; announced with
    // +CMTI when the daemon runs.
    void OnModem(int first, int count, bool announce)
    {
        for (int i = first; i < first + count; ++i) {
            if (announce)
                m_modem.DeliverMessage("SM", Message(i));
            else
                m_modem.WithModem([&](SimulatedModem &modem) { modem.StoreMessage("SM", Message(i)); });
        }
    }

    int Waiting() { return Count(QStringLiteral("EVENTTASKQUEUE")); }
    int Stored() { return Count(QStringLiteral("INBOX")); }
    int Noted() { return Count(QStringLiteral("JOURNEY")); }
    int LogCount(const QByteArray &needle) { return int(m_daemon.Log().count(needle)); }

    // Until a burst is being stored and the task is behind it.
    bool WaitBehind(int storedAtLeast)
    {
        return WaitFor([&] { return Stored() >= storedAtLeast && Waiting() > 0; }, 180s);
    }

    std::string State()
    {
        return QStringLiteral("%1 stored, %2 waiting, %3 noted").arg(Stored()).arg(Waiting()).arg(Noted()).toStdString();
    }

};

TEST_P(DaemonEventTasks, EveryStoredMessageReachesTheTaskOnceThroughBurstsStopReloadAndKill)
{
    constexpr int kFirstBurst = 1200;
    constexpr int kSecondBurst = 300;
    constexpr int kThirdBurst = 300;
    constexpr int kAll = kFirstBurst + kSecondBurst + kThirdBurst;

    // A burst bigger than any bound, waiting on the modem at the start.
    OnModem(0, kFirstBurst, false);
    ASSERT_TRUE(m_daemon.Start());
    ASSERT_TRUE(WaitBehind(1)) << State() << m_daemon.Stderr().toStdString();
    int exitCode = -1;
    ASSERT_TRUE(m_daemon.Stop(SIGTERM, 120s, &exitCode)) << State();
    EXPECT_EQ(exitCode, 0);

    // Started again: it takes up what waits; a reload while a second burst
    // is stored.
    ASSERT_TRUE(m_daemon.Start());
    ASSERT_TRUE(WaitFor([&] { return LogCount("KOR-207") >= 2; }, 60s)) << m_daemon.Log().toStdString();
    OnModem(kFirstBurst, kSecondBurst, true);
    ASSERT_TRUE(WaitBehind(kFirstBurst + 1)) << State();
    const int connectedBefore = LogCount("KOR-207");
    ::kill(static_cast<pid_t>(m_daemon.Pid()), SIGHUP);
    ASSERT_TRUE(WaitFor([&] { return LogCount("KOR-207") > connectedBefore; }, 120s))
        << "reloaded and connected again\n" << m_daemon.Log().toStdString();

    // A third burst, and the daemon is killed while the task is behind it.
    OnModem(kFirstBurst + kSecondBurst, kThirdBurst, true);
    ASSERT_TRUE(WaitBehind(kFirstBurst + kSecondBurst + 1)) << State();
    ASSERT_TRUE(m_daemon.Stop(SIGKILL, 30s));
    m_modem.EndExclusiveUse();

    ASSERT_TRUE(m_daemon.Start());
    // Done: all stored and gone from the modem (what was stored before the
    // kill but not deleted yet is listed again, found stored, and deleted),
    // nothing waits for the task.
    const auto modemEmpty = [&] {
        return m_modem.WithModem([](SimulatedModem &modem) { return modem.StoredMessages().isEmpty(); });
    };
    ASSERT_TRUE(WaitFor([&] { return Stored() == kAll && modemEmpty() && Waiting() == 0 && Noted() >= kAll; }, 300s))
        << State() << "\n" << m_daemon.Stderr().toStdString();
    ASSERT_TRUE(m_daemon.Stop(SIGTERM, 120s, &exitCode));
    EXPECT_EQ(exitCode, 0);

    EXPECT_EQ(Noted(), kAll);
    EXPECT_EQ(Count(QStringLiteral("(SELECT DISTINCT TXT FROM JOURNEY) D")), kAll) << "each message once";
    for (int i : {0, 1, kFirstBurst - 1, kFirstBurst, kAll - 1})
        EXPECT_EQ(Count(QStringLiteral("JOURNEY"), QStringLiteral("TXT=? AND NUMBER=?"),
                        {QStringLiteral("journey %1").arg(i), Sender(i)}),
                  1)
            << i;
    EXPECT_EQ(Count(QStringLiteral("JOURNEY J"), QStringLiteral("NOT EXISTS (SELECT 1 FROM INBOX I WHERE "
                                                                 "I.SMSMESSAGE=J.TXT AND I.ANUMBER=J.NUMBER)")),
              0)
        << "each as stored";
    EXPECT_EQ(Count(QStringLiteral("TASKLOG")), kAll);
    EXPECT_FALSE(m_daemon.Log().contains("gave up")) << m_daemon.Log().toStdString();
}

QUELVO_DATABASE_SUITE(DaemonEventTasks);

}  // namespace
