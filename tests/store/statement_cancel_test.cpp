#include "store/db/statement_cancel.h"

#include "db_fixture.h"

#include <chrono>
#include <future>
#include <thread>

namespace {

using namespace std::chrono_literals;

// How long a thread is given to end once its statement is cancelled: far
// more than a cancel takes, far less than the statement runs uncancelled.
constexpr auto kEndWithin = 120s;

struct Ended {
    bool ran = false;
    QString error;
};

struct CancelCase {
    const char *name;
    bool beforeAttach; // the cancel comes before the statement's thread attaches
};

class StatementCancelTest : public DatabaseTest {
protected:
    // A statement that runs for many minutes unless stopped: on PostgreSQL
    // beyond the session's statement time-out (which ends it with another
    // text than a cancel does).
    QString EndlessStatement() const
    {
        if (IsPostgreSQL())
            return QStringLiteral("SELECT pg_sleep(600)");
        return QStringLiteral("WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 100000000000) "
                              "SELECT COUNT(*) FROM c");
    }

    // The text each database gives a statement stopped on request.
    QString CancelledText() const
    {
        return IsPostgreSQL() ? QStringLiteral("canceling statement due to user request") : QStringLiteral("interrupted");
    }

    // Runs sql on a connection and thread of their own, cancel attached;
    // attached is set once it is.
    std::future<Ended> Run(const QString &sql, TVStatementCancel &cancel, std::promise<void> &attached)
    {
        return std::async(std::launch::async, [this, sql, &cancel, &attached] {
            Ended ended;
            TVDBConnection connection;
            if (!connection.Open(ConnectionString(), QStringLiteral("cancelled"))) {
                ended.error = connection.GetLastError().text;
                attached.set_value();
                return ended;
            }
            cancel.Attach(connection.Database());
            attached.set_value();
            QSqlQuery query(connection.Database());
            ended.ran = query.exec(sql);
            ended.error = query.lastError().text();
            query.finish();
            cancel.Detach();
            return ended;
        });
    }
};

// A statement that would run for minutes ends at once with the database's
// "stopped on request" error, whether the cancel comes while it runs or
// before its connection was even ready.
TEST_P(StatementCancelTest, ARunningStatementEndsOnCancel)
{
    const CancelCase cases[] = {
        {"CancelledWhileItRuns", false},
        {"CancelledBeforeItsConnectionIsReady", true},
    };
    for (const CancelCase &c : cases) {
        SCOPED_TRACE(c.name);
        TVStatementCancel cancel;
        if (c.beforeAttach)
            cancel.Cancel();
        std::promise<void> attached;
        std::future<Ended> run = Run(EndlessStatement(), cancel, attached);
        attached.get_future().wait();
        if (!c.beforeAttach) {
            // Into the statement, most likely; a cancel just before it
            // starts stops it as well.
            std::this_thread::sleep_for(200ms);
            cancel.Cancel();
        }
        ASSERT_EQ(run.wait_for(kEndWithin), std::future_status::ready) << "the statement was not stopped";
        const Ended ended = run.get();
        EXPECT_FALSE(ended.ran);
        EXPECT_TRUE(ended.error.contains(CancelledText())) << ended.error.toStdString();
        EXPECT_TRUE(cancel.IsCancelled());
    }
}

// Attached and not cancelled, statements run as always; once detached, a
// cancel no longer reaches the connection.
TEST_P(StatementCancelTest, StatementsRunUntilCancelledAndAfterDetach)
{
    TVStatementCancel cancel;
    ASSERT_TRUE(cancel.Attach(Db()));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM INBOX")).toInt(), 0);
    cancel.Detach();
    cancel.Cancel();
    EXPECT_TRUE(cancel.IsCancelled());
    std::this_thread::sleep_for(300ms); // a PostgreSQL request would have gone out by now
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM INBOX")).toInt(), 0);
}

QUELVO_DATABASE_SUITE(StatementCancelTest);

} // namespace
