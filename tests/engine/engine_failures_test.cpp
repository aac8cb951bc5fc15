// Failures that stop the engine's work must leave a line in its log: once
// per cause, and once more when they clear. Each test breaks one thing the
// way an operator meets it, lets the engine run into it over and over, and
// mends it again.

#include "core/event_codes.h"
#include "core/status/corvanemonitor.h"
#include "enginefixture.h"
#include "engine/tasks/taskthreadshost.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <atomic>
#include <stdexcept>

namespace {

class EngineFailures : public EngineTest {
protected:
    // The lines of the engine's log file with the event code.
    QStringList LogLines(EventCode code) const
    {
        QStringList lines;
        const QString mark = QStringLiteral(" ; KOR-%1 ; ").arg(code);
        for (const QString &line : LogText().split(QLatin1Char('\n')))
            if (line.contains(mark))
                lines << line;
        return lines;
    }

    // The problem named by the latest snapshot the owner received; nullopt
    // before the first.
    std::optional<QString> LastProblem()
    {
        DrainOwner();
        for (int i = m_ownerResults.GetCount() - 1; i >= 0; --i)
            if (const auto *snapshot = dynamic_cast<const TVCorvaneMonitor *>(m_ownerResults.GetItem(i)))
                return snapshot->GetProblem();
        return std::nullopt;
    }

    // Makes the engine drop its connection and open a new one: its device
    // list cannot be read for a moment.
    void MakeTheEngineConnectAgain()
    {
        const int connects = LogText().count(QStringLiteral("KOR-207"));
        Exec(QStringLiteral("ALTER TABLE SMSSERVICE RENAME TO SMSSERVICE_AWAY"));
        ASSERT_TRUE(Eventually([&] { return m_engine->GetState() == esDBDisconnected; })) << LogText().toStdString();
        Exec(QStringLiteral("ALTER TABLE SMSSERVICE_AWAY RENAME TO SMSSERVICE"));
        ASSERT_TRUE(Eventually([&] { return LogText().count(QStringLiteral("KOR-207")) > connects; }))
            << LogText().toStdString();
    }

    void QueueMessage(const QString &outboxId, const QString &text)
    {
        Exec(QStringLiteral("INSERT INTO OUTBOXMASTER (OUTBOXID, SMSMESSAGE, DEVICECODE) VALUES (?, ?, 'GSM1')"),
             {outboxId, text});
        Exec(QStringLiteral("INSERT INTO OUTBOXRECIPIENT (OUTBOXRECIPIENTID, OUTBOXID, RECIPIENT, RECIPIENTTYPE, "
                            "COPY) VALUES (?, ?, '+4917000000001', 0, 1)"),
             {outboxId + QStringLiteral("-R"), outboxId});
    }
};

// A column of the queue renamed by hand: the queued message waits, which
// the log says once and the engine's status says for as long as it lasts;
// renamed back, the message goes out and the log says so once.
TEST_P(EngineFailures, ASendQueueThatCannotBeReadIsLoggedOnceAndShownInTheStatusUntilItClears)
{
    const int gsm1 = AddModem(QStringLiteral("GSM1"));
    StartEngine();
    ASSERT_TRUE(Eventually([&] { return LastProblem().has_value(); }));
    Exec(QStringLiteral("ALTER TABLE OUTBOXMASTER RENAME COLUMN VALIDITYPERIOD TO VALIDITY_AWAY"));
    QueueMessage(QStringLiteral("{M-1}"), QStringLiteral("waits"));

    ASSERT_TRUE(Eventually([&] {
        const std::optional<QString> problem = LastProblem();
        return problem && problem->contains(QStringLiteral("cannot read the send queue"));
    })) << LogText().toStdString();
    // Many more steps: the line stands alone.
    const int snapshots = OwnerResultsOfKind(gokMonitor);
    ASSERT_TRUE(Eventually([&] {
        DrainOwner();
        return OwnerResultsOfKind(gokMonitor) >= snapshots + 20;
    }));
    EXPECT_TRUE(LastProblem()->startsWith(QStringLiteral("Queued messages wait: cannot read the send queue: ")))
        << LastProblem()->toStdString();
    EXPECT_EQ(LogLines(kEventSendingQueryFailed).size(), 1) << LogText().toStdString();
    EXPECT_TRUE(Submitted(gsm1).isEmpty());

    Exec(QStringLiteral("ALTER TABLE OUTBOXMASTER RENAME COLUMN VALIDITY_AWAY TO VALIDITYPERIOD"));
    ASSERT_TRUE(Eventually([&] { return Folder(QStringLiteral("{M-1}")) == 2; })) << LogText().toStdString();
    ASSERT_TRUE(Eventually([&] { return LastProblem() == QString(); }));
    StopEngine();
    const QStringList lines = LogLines(kEventSendingQueryFailed);
    ASSERT_EQ(lines.size(), 2) << LogText().toStdString();
    EXPECT_TRUE(lines[1].contains(QStringLiteral("The send queue is read again; queued messages are sent (after ")))
        << lines[1].toStdString();
    EXPECT_EQ(Submitted(gsm1).size(), 1);
}

// An index of the message views that the engine's database user may not
// add (PostgreSQL: a user without ownership of the tables; SQLite: an
// object of the same name in the way): the searches run the slow way, which
// the log says once, and once more when a later connection finds the index
// made.
TEST_P(EngineFailures, AnOptionalSchemaAdditionTheUserMayNotMakeIsLoggedOnceAndWhenItIsThere)
{
    QString connectionString = ConnectionString();
    QString limitedUser;
    Exec(QStringLiteral("DROP INDEX IX_INBOX_COUNT"));
    if (IsPostgreSQL()) {
        const QString schema = QRegularExpression(QStringLiteral("Schema=([^;]*)")).match(connectionString).captured(1);
        limitedUser = schema + QStringLiteral("_limited");
        Exec(QStringLiteral("CREATE ROLE %1 LOGIN").arg(limitedUser));
        Exec(QStringLiteral("GRANT USAGE ON SCHEMA %1 TO %2").arg(schema, limitedUser));
        Exec(QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA %1 TO %2").arg(schema, limitedUser));
        connectionString.replace(QRegularExpression(QStringLiteral("User=[^;]*")), QStringLiteral("User=") + limitedUser);
    } else {
        // The count indexes are looked for by name: both must be missing.
        Exec(QStringLiteral("DROP INDEX IX_OUTBOXMASTER_COUNT"));
        Exec(QStringLiteral("CREATE TABLE IX_INBOX_COUNT (IN_THE_WAY INTEGER)"));
    }
    StartEngine(Settings(connectionString), FastOptions());
    ASSERT_TRUE(Eventually([&] { return m_engine->GetState() == esRunning; })) << LogText().toStdString();
    MakeTheEngineConnectAgain();
    if (HasFatalFailure())
        return;
    {
        const QStringList lines = LogLines(kEventSchemaAdditionSkipped);
        ASSERT_EQ(lines.size(), 1) << "one line for two connections\n" << LogText().toStdString();
        EXPECT_TRUE(lines[0].contains(QStringLiteral("cannot add folder count indexes to the database: ")))
            << lines[0].toStdString();
        EXPECT_TRUE(lines[0].contains(QStringLiteral("; without it the message views count and search the tables the "
                                                     "plain way, only slower; it is tried again at every connection")))
            << lines[0].toStdString();
    }

    if (IsPostgreSQL())
        Exec(QStringLiteral("GRANT %1 TO %2")
                 .arg(QRegularExpression(QStringLiteral("User=([^;]*)")).match(ConnectionString()).captured(1),
                      limitedUser));
    else
        Exec(QStringLiteral("DROP TABLE IX_INBOX_COUNT"));
    MakeTheEngineConnectAgain();
    StopEngine();
    const QStringList lines = LogLines(kEventSchemaAdditionSkipped);
    ASSERT_EQ(lines.size(), 2) << LogText().toStdString();
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("The database has its folder count indexes now")))
        << lines[1].toStdString();
    if (IsPostgreSQL()) {
        Exec(QStringLiteral("DROP OWNED BY %1").arg(limitedUser));
        Exec(QStringLiteral("DROP ROLE %1").arg(limitedUser));
    }
}

// Task threads whose synchronisation throws at every turn: the engine's
// pass breaks off each time, which its log says once, and once more when
// the synchronisation goes through again.
class ThrowingTaskThreads final : public TVTaskThreadsHost {
public:
    explicit ThrowingTaskThreads(std::atomic<int> &throws, std::atomic<bool> &throwing)
        : m_throws(throws), m_throwing(throwing)
    {
    }
    bool RunsEventTasks() const override { return false; }
    bool SynchroniseIntervalTasks(const QSqlDatabase &) override
    {
        if (!m_throwing.load())
            return true;
        ++m_throws;
        throw std::runtime_error("the task list is out of reach");
    }
    void AskEventTasksToStop() override {}
    void StopEventTasks() override {}
    void StopIntervalTasks() override {}

private:
    std::atomic<int> &m_throws;
    std::atomic<bool> &m_throwing;
};

TEST_P(EngineFailures, AnEnginePassThatBreaksOffEveryTimeIsLoggedOnceAndOnceMoreWhenItGoesThrough)
{
    std::atomic<int> throws{0};
    std::atomic<bool> throwing{true};
    TVCorvaneA::Options options = FastOptions();
    options.taskThreads = [&](const TVDBConnectionSettings &, const TVProgramSettings_Vantrel20 &,
                              const TVEngineLog &) {
        return std::make_unique<ThrowingTaskThreads>(throws, throwing);
    };
    StartEngine(Settings(ConnectionString()), options);
    ASSERT_TRUE(Eventually([&] { return throws.load() >= 20; }));
    ASSERT_TRUE(Eventually([&] { return !LogLines(kEventEnginePassFailed).isEmpty(); }));
    EXPECT_EQ(LogLines(kEventEnginePassFailed).size(), 1) << LogText().toStdString();
    EXPECT_TRUE(LogLines(kEventEnginePassFailed).value(0).endsWith(
        QStringLiteral("An engine pass broke off while synchronising the devices and tasks, the next one starts "
                       "after the pause: the task list is out of reach")))
        << LogText().toStdString();

    throwing = false;
    ASSERT_TRUE(Eventually([&] { return LogLines(kEventEnginePassFailed).size() >= 2; })) << LogText().toStdString();
    StopEngine();
    const QStringList lines = LogLines(kEventEnginePassFailed);
    ASSERT_EQ(lines.size(), 2) << LogText().toStdString();
    EXPECT_TRUE(lines[1].contains(
        QStringLiteral("Engine passes get through while synchronising the devices and tasks again (after ")))
        << lines[1].toStdString();
}

QUELVO_DATABASE_SUITE(EngineFailures);

}  // namespace
