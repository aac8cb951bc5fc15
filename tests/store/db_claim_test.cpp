// One engine per database: the claim taken on an engine's connection, on
// both databases.

#include "db_fixture.h"
#include "store/db/db_claim.h"

#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

namespace {

class DatabaseClaim : public DatabaseTest {
protected:
    // A second connection to the same database, as a second engine has.
    void OpenSecond()
    {
        ASSERT_TRUE(m_second.Open(ConnectionString(), QStringLiteral("second")))
            << m_second.GetLastError().text.toStdString();
    }

    TVDBConnection m_second;
};

TEST_P(DatabaseClaim, SecondEngineIsRefusedWithTheHolderNamedUntilTheFirstLetsGo)
{
    OpenSecond();
    TVDBClaim first;
    TVDBClaim second;
    TVDBError error;
    ASSERT_TRUE(first.Take(Db(), QStringLiteral("quelvo25 pid 4242 on gw1"), error)) << error.text.toStdString();
    EXPECT_TRUE(first.IsHeld());

    EXPECT_FALSE(second.Take(m_second.Database(), QStringLiteral("quelvo25 pid 5353 on gw2"), error));
    EXPECT_FALSE(second.IsHeld());
    EXPECT_EQ(error.kind, TVDBErrorKind::Refused);
    EXPECT_TRUE(error.text.contains(QStringLiteral("in use by another engine"))) << error.text.toStdString();
    EXPECT_TRUE(error.text.contains(QStringLiteral("quelvo25 pid 4242 on gw1"))) << error.text.toStdString();

    // The first engine's connection closes: its claim goes with it.
    first.Release();
    Connection().Close();
    EXPECT_TRUE(second.Take(m_second.Database(), QStringLiteral("quelvo25 pid 5353 on gw2"), error))
        << error.text.toStdString();
}

// An engine restarted within the same process (new settings) takes the
// claim right after the old one gave it up: no waiting for the server to
// end the old session.
TEST_P(DatabaseClaim, ReleasedClaimIsFreeAtOnceAndCanBeTakenAgain)
{
    OpenSecond();
    TVDBClaim first;
    TVDBClaim second;
    TVDBError error;
    ASSERT_TRUE(first.Take(Db(), QStringLiteral("old engine"), error)) << error.text.toStdString();
    first.Release();
    EXPECT_FALSE(first.IsHeld());
    // The old engine's connection is still open here.
    ASSERT_TRUE(second.Take(m_second.Database(), QStringLiteral("new engine"), error)) << error.text.toStdString();
    EXPECT_FALSE(first.Take(Db(), QStringLiteral("old engine"), error)) << "held by the new one now";
    second.Release();
    EXPECT_TRUE(first.Take(Db(), QStringLiteral("old engine"), error)) << error.text.toStdString();
}

TEST_P(DatabaseClaim, ClaimOfAVanishedSessionOrProcessDoesNotOutliveIt)
{
    OpenSecond();
    TVDBError error;
    TVDBClaim stale;
    ASSERT_TRUE(stale.Take(Db(), QStringLiteral("stale engine"), error)) << error.text.toStdString();
    if (IsPostgreSQL()) {
        // The server ends the stale engine's session (a restart, a cut
        // network): its lock ends with it, whatever the engine believes.
        // Named by its server process, not by its name, which the tests
        // running beside this one on the same server use too.
        const QVariant stalePid = Scalar(QStringLiteral("SELECT pg_backend_pid()"));
        ASSERT_TRUE(stalePid.isValid());
        QSqlQuery query(m_second.Database());
        TVDBError killError;
        ASSERT_TRUE(RunSQL(query, {QStringLiteral("SELECT pg_terminate_backend(?)"), {stalePid}}, killError))
            << killError.text.toStdString();
        ASSERT_TRUE(query.next());
        EXPECT_TRUE(query.value(0).toBool());
    } else {
        // A process that ends drops its lock; the stale file stays behind
        // and is no obstacle.
        stale.Release();
        EXPECT_TRUE(QFileInfo::exists(TVDBClaim::LockFilePath(Db().databaseName())));
    }
    // The server needs a moment to end the session it was told to end (on a
    // busy machine, some seconds).
    TVDBClaim next;
    bool taken = false;
    for (int attempt = 0; attempt < 600 && !taken; ++attempt) {
        taken = next.Take(m_second.Database(), QStringLiteral("next engine"), error);
        if (!taken)
            QThread::msleep(50);
    }
    EXPECT_TRUE(taken) << error.text.toStdString();
}

QUELVO_DATABASE_SUITE(DatabaseClaim);

} // namespace
