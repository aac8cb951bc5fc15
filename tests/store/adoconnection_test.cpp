/*
 * Tests how TVADOConnectionThread picks a database and keeps a connection to it. The
 * ConnectionChoice test calls the static Choose directly with a table of modes and settings, with
 * no database involved. The ConnectionKeeper tests run the keeper against a real test database.
 * They drive its retry period with an injected TVManualClock, so every KeepConnected call either
 * makes an attempt or waits, deterministically. They also check the claim one engine takes on a
 * database and the refusal of a database whose schema lacks a table.
 */
#include "core/manual_clock.h"
#include "store/db/adoconnectionthread.h"
#include "store/db_fixture.h"

#include <gtest/gtest.h>

namespace {

// Builds one database entry from a connection string and its two timeouts, so each case can tell
// by the timeouts which entry Choose copied.
TVDBConnectionSettings DB(const QString &text, int connectTimeout, int commandTimeout)
{
    TVDBConnectionSettings settings;
    settings.SetConnectionString(text);
    settings.SetConnectionTimeout(connectTimeout);
    settings.SetCommandTimeout(commandTimeout);
    return settings;
}

TEST(ConnectionChoice, EachModeTakesItsDatabase)
{
    TVProgramSettingsDBSnapshot settings;
    settings.serverDB = DB(QStringLiteral("Driver=QSQLITE;Database=/srv/engine.db"), 3, 4);
    settings.clientDB = DB(QStringLiteral("Driver=QPSQL;Host=client"), 5, 6);
    const QString reported = QStringLiteral("Driver=QPSQL;Host=reported");

    struct Case {
        const char *name;
        TVConnectionMode mode;
        bool serviceMode;
        int clientConnectMode;
        std::optional<QString> reported;
        // When the engine's report is used, the timeouts still come from serverDB (3 and 4). Only
        // clientConnectMode 2 in service mode takes both the string and the timeouts (5 and 6)
        // from clientDB.
        std::optional<QString> expected;  // nullopt: no attempt
        int connectTimeout;
        int commandTimeout;
    } cases[] = {
        {"engine ignores the report", TVConnectionMode::Engine, true, 1, reported, settings.serverDB.GetConnectionString(), 3, 4},
        {"stand-alone desktop follows its engine", TVConnectionMode::Desktop, false, 1, reported, reported, 3, 4},
        {"desktop waits for the first snapshot", TVConnectionMode::Desktop, false, 0, std::nullopt, std::nullopt, 0, 0},
        {"an empty report is the embedded default", TVConnectionMode::Desktop, false, 0, QString(), QString(), 3, 4},
        {"service client follows the daemon", TVConnectionMode::Desktop, true, 0, reported, reported, 3, 4},
        {"service client with its own database", TVConnectionMode::Desktop, true, 2, std::nullopt,
         settings.clientDB.GetConnectionString(), 5, 6},
    };
    // The one settings object is reused across cases, so every case sets both the service flag and
    // the connect mode before calling Choose.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        settings.windowsServiceMode = c.serviceMode;
        settings.clientConnectMode = c.clientConnectMode;
        const auto chosen = TVADOConnectionThread::Choose(c.mode, settings, c.reported);
        // A mismatch here stops the whole test. When both sides are empty, the loop moves on,
        // since a case with no attempt has no timeouts to compare.
        ASSERT_EQ(chosen.has_value(), c.expected.has_value());
        if (!chosen)
            continue;
        EXPECT_EQ(chosen->GetConnectionString(), *c.expected);
        EXPECT_EQ(chosen->GetConnectionTimeout(), c.connectTimeout);
        EXPECT_EQ(chosen->GetCommandTimeout(), c.commandTimeout);
    }
}

// Runs the keeper against the fixture's database. The settings are changed under their lock, and
// the clock only moves when a test advances it.
class ConnectionKeeper : public DatabaseTest {
protected:
    // Writes the server connection string that an engine-mode keeper reads at its next attempt.
    void SetDatabase(const QString &text)
    {
        auto lock = m_settings.Lock();
        m_settings.GetServerSettings().GetDBConnectionSettings().SetConnectionString(text);
    }

    TVProgramSettings_Vantrel20 m_settings;
    TVManualClock m_clock;
};

TEST_P(ConnectionKeeper, RetriesEveryPeriodUntilTheDatabaseCanBeOpened)
{
    // A SQLite file that does not exist, so the first attempt fails with NoConnection.
    SetDatabase(QStringLiteral("Driver=QSQLITE;Database=") + QDir::tempPath() + QStringLiteral("/no-such-quelvo.db"));
    TVADOConnectionThread::Options options;
    options.clock = &m_clock;
    TVADOConnectionThread keeper(TVConnectionMode::Engine, m_settings, {}, options);

    EXPECT_FALSE(keeper.KeepConnected());
    EXPECT_EQ(keeper.GetAttemptCount(), 1);
    EXPECT_EQ(keeper.GetLastError().kind, TVDBErrorKind::NoConnection);
    // The first attempt was at t=0. At t=1999 ms the period has not run out, so the call returns
    // false without trying.
    m_clock.Advance(std::chrono::milliseconds(1999));
    EXPECT_FALSE(keeper.KeepConnected());
    EXPECT_EQ(keeper.GetAttemptCount(), 1) << "no attempt inside the period";

    // The settings are read at every attempt: a corrected string is used.
    SetDatabase(ConnectionString());
    // At t=2000 ms the period has passed, so the second attempt runs and uses the string written
    // just before it.
    m_clock.Advance(std::chrono::milliseconds(1));
    EXPECT_TRUE(keeper.KeepConnected()) << keeper.GetLastError().text.toStdString();
    EXPECT_EQ(keeper.GetAttemptCount(), 2);
    EXPECT_EQ(keeper.GetConnectionString(), ConnectionString());
    EXPECT_FALSE(keeper.GetLastError().IsError());
    EXPECT_TRUE(keeper.GetConnection().Ping());

    // Open: no further attempts. Closed by its owner: reopened a period later.
    EXPECT_TRUE(keeper.KeepConnected());
    EXPECT_EQ(keeper.GetAttemptCount(), 2);
    keeper.Close();
    // Close was called at t=2000, the time of the last attempt. This call is inside the period, so
    // it makes no attempt. The period runs from the last attempt, not from the Close.
    EXPECT_FALSE(keeper.KeepConnected());
    m_clock.Advance(std::chrono::milliseconds(2000));
    EXPECT_TRUE(keeper.KeepConnected());
    EXPECT_EQ(keeper.GetAttemptCount(), 3);
}

// In desktop mode the string comes from the reported snapshot. Until the callback returns a value,
// no attempt is counted at all.
TEST_P(ConnectionKeeper, DesktopModeMakesNoAttemptBeforeTheFirstSnapshot)
{
    std::optional<QString> reported;
    TVADOConnectionThread::Options options;
    options.clock = &m_clock;
    options.purpose = QStringLiteral("desktop");
    // The lambda captures reported by reference, so the later assignment is what the keeper sees
    // at its next call.
    TVADOConnectionThread keeper(TVConnectionMode::Desktop, m_settings, [&] { return reported; }, options);
    EXPECT_FALSE(keeper.KeepConnected());
    EXPECT_EQ(keeper.GetAttemptCount(), 0);

    reported = ConnectionString();
    m_clock.Advance(std::chrono::milliseconds(2000));
    EXPECT_TRUE(keeper.KeepConnected()) << keeper.GetLastError().text.toStdString();
    EXPECT_EQ(keeper.GetAttemptCount(), 1);
}

TEST_P(ConnectionKeeper, EngineConnectionClaimsItsDatabaseAndTakesItAgainAfterReconnecting)
{
    SetDatabase(ConnectionString());
    QStringList reports;
    TVADOConnectionThread::Options options;
    options.clock = &m_clock;
    // Collects one entry per claim outcome: "held" on success, otherwise the refusal text.
    options.claimReport = [&](bool held, const QString &refusal) {
        reports << (held ? QStringLiteral("held") : refusal);
    };
    TVADOConnectionThread::Options firstOptions = options;
    firstOptions.claimOwner = QStringLiteral("first engine");
    TVADOConnectionThread first(TVConnectionMode::Engine, m_settings, {}, firstOptions);
    TVADOConnectionThread second(TVConnectionMode::Engine, m_settings, {}, options);

    // The order matters: first claims the database before second tries. The refusal then names
    // first's claimOwner, and the reports list is held then refused.
    ASSERT_TRUE(first.KeepConnected()) << first.GetLastError().text.toStdString();
    EXPECT_FALSE(second.KeepConnected());
    EXPECT_FALSE(second.IsOpen()) << "a refused engine keeps no connection";
    EXPECT_TRUE(second.GetLastError().text.contains(QStringLiteral("first engine")))
        << second.GetLastError().text.toStdString();
    ASSERT_EQ(reports.size(), 2);
    EXPECT_EQ(reports[0], QStringLiteral("held"));
    EXPECT_TRUE(reports[1].contains(QStringLiteral("in use by another engine")));

    // A desktop connection to the same database claims nothing.
    TVADOConnectionThread::Options desktopOptions = options;
    desktopOptions.purpose = QStringLiteral("desktop");
    std::optional<QString> reported = ConnectionString();
    TVADOConnectionThread desktop(TVConnectionMode::Desktop, m_settings, [&] { return reported; }, desktopOptions);
    // The desktop-purpose keeper opens the same database while first holds the claim, and it is
    // not refused.
    EXPECT_TRUE(desktop.KeepConnected()) << desktop.GetLastError().text.toStdString();

    // The first engine's connection drops: the second takes over at its
    // next attempt, and the first, reconnecting, is the one refused now.
    first.Close();
    m_clock.Advance(std::chrono::milliseconds(2000));
    EXPECT_TRUE(second.KeepConnected()) << second.GetLastError().text.toStdString();
    EXPECT_FALSE(first.KeepConnected());
    EXPECT_EQ(first.GetAttemptCount(), 2);
    EXPECT_TRUE(first.GetLastError().text.contains(QStringLiteral("in use by another engine")));
}

// A table of the schema missing makes the database no connection for the
// gateway: the keeper names what is missing and the schema file to load,
// rather than opening a connection whose queries fail.
TEST_P(ConnectionKeeper, ADatabaseLackingATableIsNoConnectionAndSaysWhatToLoad)
{
    // TASKLOG is dropped, so the schema check fails before a connection is kept.
    Exec(QStringLiteral("DROP TABLE TASKLOG"));
    SetDatabase(ConnectionString());
    TVADOConnectionThread::Options options;
    options.clock = &m_clock;
    TVADOConnectionThread keeper(TVConnectionMode::Engine, m_settings, {}, options);
    EXPECT_FALSE(keeper.KeepConnected());
    EXPECT_FALSE(keeper.IsOpen());
    const QString reason = keeper.GetLastError().text;
    EXPECT_EQ(keeper.GetLastError().kind, TVDBErrorKind::NoConnection);
    EXPECT_TRUE(reason.contains(QStringLiteral("lacks the tables TASKLOG,"))) << reason.toStdString();
    // The schema file named depends on the backend the suite is running against.
    EXPECT_TRUE(reason.contains(IsPostgreSQL() ? QStringLiteral("schema/postgresql.sql") : QStringLiteral("schema/sqlite.sql")))
        << reason.toStdString();

    // Restored, the next attempt connects.
    Exec(QStringLiteral("CREATE TABLE TASKLOG (TASKLOGID VARCHAR(38) PRIMARY KEY)"));
    m_clock.Advance(std::chrono::milliseconds(2000));
    EXPECT_TRUE(keeper.KeepConnected()) << keeper.GetLastError().text.toStdString();
}

// Instantiates the parameterized ConnectionKeeper tests, which branch on IsPostgreSQL above.
QUELVO_DATABASE_SUITE(ConnectionKeeper);

} // namespace
