/*
 * Tests of TVWindowConnection, the object that keeps the window's database connection open, driven
 * by a manual clock, a SQLite file in a temporary folder and a connection string the test
 * "reports" through m_reported. Make builds the keeper with a callback that reads m_reported on
 * every call, so a test can change the report after construction. Each test calls Resume and then
 * KeepConnected over and over, as a heartbeat would. Advancing the clock is the only thing that
 * makes a retry due. m_probes counts the after-connect hook, once for each successful opening.
 */
#include "core/manual_clock.h"
#include "core/settings/programsettings.h"
#include "desktop/main/heartbeat/window_connection.h"
#include "store/db/db_connection.h"
#include "store/db/scratch_database.h"

#include "desktop/widget_test.h"

#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

namespace {

using namespace std::chrono_literals;

class WindowConnectionTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // Only a path: the file does not exist until CreateDatabase runs, so a test decides when
        // the database appears.
        m_file = m_dir.filePath(QStringLiteral("gateway.db"));
        // Set before Make copies the options, so retry periods follow m_clock.Advance and not real
        // time.
        m_options.clock = &m_clock;
    }

    TVWindowConnection &Make()
    {
        // Replaces any earlier keeper and destroys it; the lambda captures this, so the keeper
        // must not outlive the fixture.
        m_keeper = std::make_unique<TVWindowConnection>(
            m_connection, m_settings, [this] { return m_reported; }, m_options);
        m_keeper->SetAfterConnect([this] { ++m_probes; });
        return *m_keeper;
    }

    void CreateDatabase()
    {
        QString error;
        // A fatal assertion here leaves only this helper, so the calling test goes on after a
        // failed creation.
        ASSERT_TRUE(TVScratchDatabase::CreateSQLite(m_file, QStringLiteral(QUELVO_SOURCE_DIR "/schema/sqlite.sql"), error))
            << error.toStdString();
    }
    QString SQLiteString() const { return QStringLiteral("Driver=QSQLITE;Database=") + m_file; }

    QTemporaryDir m_dir;
    QString m_file;
    TVManualClock m_clock;
    TVProgramSettings_Vantrel20 m_settings;
    TVDBConnection m_connection;
    TVWindowConnection::Options m_options;
    std::optional<QString> m_reported;
    int m_probes = 0;
    // Declared last, so it is destroyed first, before the clock, settings and connection it was
    // given.
    std::unique_ptr<TVWindowConnection> m_keeper;
};

TEST_F(WindowConnectionTest, WaitsForTheFirstEngineStartAndForTheEnginesReport)
{
    CreateDatabase();
    TVWindowConnection &keeper = Make();
    keeper.KeepConnected();
    // Before Resume, KeepConnected makes no attempt even though the database exists.
    EXPECT_EQ(keeper.GetAttemptCount(), 0) << "not resumed yet";

    keeper.Resume();
    keeper.KeepConnected();
    EXPECT_FALSE(keeper.IsConnected());
    // An empty report (nullopt) is not counted as an attempt.
    EXPECT_EQ(keeper.GetAttemptCount(), 0) << "nothing reported yet";

    // The report is taken up at once, not after a retry period.
    m_reported = SQLiteString();
    keeper.KeepConnected();
    ASSERT_TRUE(keeper.IsConnected()) << keeper.GetLastError().text.toStdString();
    EXPECT_EQ(keeper.GetConnectionString(), SQLiteString());
    EXPECT_EQ(m_probes, 1);
    // The flag is consumed: it is true once after each new opening and false on the next call.
    EXPECT_TRUE(keeper.TakeConnectedAnew());
    EXPECT_FALSE(keeper.TakeConnectedAnew());
    // The window's statements never wait long.
    EXPECT_EQ(keeper.GetAppliedDatabase().GetConnectionTimeout(), 2);
    EXPECT_EQ(keeper.GetAppliedDatabase().GetCommandTimeout(), 5);

    keeper.KeepConnected();
    EXPECT_EQ(keeper.GetAttemptCount(), 1) << "an open connection is left alone";
}

TEST_F(WindowConnectionTest, RetriesEveryTwoSecondsUntilTheDatabaseIsThere)
{
    m_reported = SQLiteString();
    TVWindowConnection &keeper = Make();
    keeper.Resume();
    keeper.KeepConnected();
    EXPECT_EQ(keeper.GetAttemptCount(), 1);
    EXPECT_FALSE(keeper.IsConnected());
    EXPECT_TRUE(keeper.GetLastError().text.contains(QStringLiteral("does not exist")));

    // 1999 ms is 1 ms short of the 2 s period, so no second attempt is made yet.
    m_clock.Advance(1999ms);
    keeper.KeepConnected();
    EXPECT_EQ(keeper.GetAttemptCount(), 1);

    CreateDatabase();
    // 1999 + 2 = 2001 ms since the failure, so the second attempt runs and now finds the file.
    m_clock.Advance(2ms);
    keeper.KeepConnected();
    EXPECT_EQ(keeper.GetAttemptCount(), 2);
    EXPECT_TRUE(keeper.IsConnected());
    EXPECT_EQ(m_probes, 1);

    // An engine restart: the next attempt follows at once.
    keeper.Disconnect(true);
    EXPECT_FALSE(keeper.IsConnected());
    keeper.KeepConnected();
    EXPECT_TRUE(keeper.IsConnected());
    EXPECT_EQ(keeper.GetAttemptCount(), 3);
    EXPECT_TRUE(keeper.TakeConnectedAnew());

    // Let go (the database became unusable): the next attempt waits.
    keeper.Disconnect();
    EXPECT_FALSE(keeper.IsConnected());
    // Disconnect clears the pending "connected anew" flag, and no opening follows until the period
    // has passed.
    EXPECT_FALSE(keeper.TakeConnectedAnew());
    keeper.KeepConnected();
    EXPECT_EQ(keeper.GetAttemptCount(), 3);
    m_clock.Advance(2001ms);
    keeper.KeepConnected();
    EXPECT_TRUE(keeper.IsConnected());
    EXPECT_TRUE(keeper.TakeConnectedAnew());
    // One probe for each successful attempt, 2, 3 and 4; the failed attempt 1 made none.
    EXPECT_EQ(m_probes, 3);
}

TEST_F(WindowConnectionTest, ServiceModeWithItsOwnDatabaseNeedsNoReport)
{
    CreateDatabase();
    // m_reported stays empty here, so the string comes from the client settings alone.
    m_settings.SetWindowsServiceMode(true);
    m_settings.GetClientSettings().SetClientConnectMode(1);
    m_settings.GetClientSettings().GetDBConnectionSettings().SetConnectionString(SQLiteString());
    TVWindowConnection &keeper = Make();
    keeper.Resume();
    keeper.KeepConnected();
    EXPECT_TRUE(keeper.IsConnected()) << keeper.GetLastError().text.toStdString();
    EXPECT_EQ(keeper.GetConnectionString(), SQLiteString());
}

TEST_F(WindowConnectionTest, AServerThatDoesNotAnswerIsGivenUpWithoutWaiting)
{
    quint16 port = 0;
    {
        // The server is destroyed at the end of this block, so the port it was given normally has
        // no listener afterwards.
        QTcpServer closed;
        ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
        port = closed.serverPort();
    }
    m_reported = QStringLiteral("Driver=QPSQL;Host=127.0.0.1;Port=%1;Database=quelvo;User=quelvo").arg(port);
    TVWindowConnection &keeper = Make();
    keeper.Resume();
    keeper.KeepConnected();
    // The attempt goes on in the background: the window was not held up.
    EXPECT_FALSE(keeper.IsConnected());
    EXPECT_EQ(keeper.GetAttemptCount(), 1);
    // qWaitFor runs the event loop for up to 10 s, letting the background attempt deliver its
    // error.
    ASSERT_TRUE(QTest::qWaitFor([&] { return keeper.GetLastError().IsError(); }, 10000));
    EXPECT_TRUE(keeper.GetLastError().text.contains(QStringLiteral("does not answer")))
        << keeper.GetLastError().text.toStdString();
    // A failed attempt never runs the after-connect hook.
    EXPECT_EQ(m_probes, 0);

    // After a failure, the next attempt again waits a full 2 s period.
    m_clock.Advance(2001ms);
    keeper.KeepConnected();
    EXPECT_EQ(keeper.GetAttemptCount(), 2);
}

TEST_F(WindowConnectionTest, APostgreSQLServerThatAnswersIsOpened)
{
    // Runs only where a server string is supplied through the environment.
    const QString server = qEnvironmentVariable("QUELVO_TEST_PG");
    if (server.isEmpty())
        GTEST_SKIP() << "QUELVO_TEST_PG is not set";
    m_reported = server;
    TVWindowConnection &keeper = Make();
    keeper.Resume();
    keeper.KeepConnected();
    ASSERT_TRUE(QTest::qWaitFor([&] { return keeper.IsConnected() || keeper.GetLastError().IsError(); }, 10000));
    EXPECT_TRUE(keeper.IsConnected()) << keeper.GetLastError().text.toStdString();
    EXPECT_EQ(m_probes, 1);
    EXPECT_TRUE(keeper.TakeConnectedAnew());
}

// The daemon reports its database with the password masked: the window
// never logs in with "****" (a server would count one more failed login of
// this host every 2 s), and says why it waits.
TEST_F(WindowConnectionTest, AMaskedPasswordIsNeverTried)
{
    CreateDatabase();
    // The masking is found under either key, Password or pwd, and for either driver.
    const QString rows[] = {
        QStringLiteral("Driver=QPSQL;Host=127.0.0.1;Port=1;Database=quelvo;User=quelvo;Password=****"),
        QStringLiteral("Driver=QPSQL;Host=db.example;Database=quelvo;User=quelvo;pwd=****"),
        SQLiteString() + QStringLiteral(";Password=****"),
    };
    for (const QString &reported : rows) {
        SCOPED_TRACE(reported.toStdString());
        m_reported = reported;
        // Each row gets a fresh keeper, so its attempt count and flags start from zero.
        TVWindowConnection &keeper = Make();
        QStringList attempts;
        QObject::connect(&keeper, &TVWindowConnection::AttemptStarted,
                         [&](const QString &database) { attempts << database; });
        keeper.Resume();
        // Three turns, each more than 2 s apart, give any retry time to start if one were due.
        for (int turn = 0; turn < 3; ++turn) {
            keeper.KeepConnected();
            m_clock.Advance(2001ms);
        }
        EXPECT_TRUE(attempts.isEmpty()) << attempts.join(u'|').toStdString();
        EXPECT_EQ(keeper.GetAttemptCount(), 0);
        EXPECT_FALSE(keeper.IsConnected());
        EXPECT_TRUE(keeper.IsReportMasked());
        // Waiting on a masked report is not counted as a failed attempt.
        EXPECT_FALSE(keeper.HasFailedAttempt());
    }
    // A real password is tried.
    m_reported = SQLiteString() + QStringLiteral(";Password=secret");
    TVWindowConnection &keeper = Make();
    keeper.Resume();
    keeper.KeepConnected();
    EXPECT_FALSE(keeper.IsReportMasked());
    EXPECT_EQ(keeper.GetAttemptCount(), 1);
    EXPECT_TRUE(keeper.IsConnected()) << keeper.GetLastError().text.toStdString();
}

} // namespace
