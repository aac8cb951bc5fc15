#include "store/db/statement_cancel.h"

#include "db_fixture.h"

#include <QSqlDriver>

#include <sqlite3.h>

#include <atomic>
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

// Set by the endless statement on SQLite once it runs (its first row calls
// statement_started()); on PostgreSQL the server's activity view tells.
struct Started {
    std::atomic<bool> sqlite{false};
};

// Gives statement_started() to an SQLite connection: it sets started and
// returns 1. Nothing for other databases.
void AddStartedFunction(const QSqlDatabase &db, Started &started)
{
    const QVariant handle = db.driver()->handle();
    if (qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return;
    sqlite3 *connection = *static_cast<sqlite3 *const *>(handle.data());
    sqlite3_create_function_v2(
        connection, "statement_started", 0, SQLITE_UTF8, &started,
        [](sqlite3_context *context, int, sqlite3_value **) {
            static_cast<Started *>(sqlite3_user_data(context))->sqlite = true;
            sqlite3_result_int(context, 1);
        },
        nullptr, nullptr, nullptr);
}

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
        return QStringLiteral("WITH RECURSIVE c(i) AS (SELECT statement_started() UNION ALL SELECT i + 1 FROM c "
                              "WHERE i < 100000000000) SELECT COUNT(*) FROM c");
    }

    // Waits until the endless statement runs on the other connection; false
    // when it never did.
    bool WaitUntilRunning(const Started &started)
    {
        const auto deadline = std::chrono::steady_clock::now() + kEndWithin;
        while (std::chrono::steady_clock::now() < deadline) {
            if (IsPostgreSQL() ? Scalar(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE "
                                                          "state = 'active' AND pid <> pg_backend_pid() "
                                                          "AND wait_event = 'PgSleep'"))
                                         .toInt() > 0
                               : started.sqlite.load())
                return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }

    // The text each database gives a statement stopped on request.
    QString CancelledText() const
    {
        return IsPostgreSQL() ? QStringLiteral("canceling statement due to user request") : QStringLiteral("interrupted");
    }

    // Runs sql on a connection and thread of their own, cancel attached;
    // attached is set once it is.
    std::future<Ended> Run(const QString &sql, TVStatementCancel &cancel, std::promise<void> &attached,
                           Started &started)
    {
        return std::async(std::launch::async, [this, sql, &cancel, &attached, &started] {
            Ended ended;
            TVDBConnection connection;
            if (!connection.Open(ConnectionString(), QStringLiteral("cancelled"))) {
                ended.error = connection.GetLastError().text;
                attached.set_value();
                return ended;
            }
            AddStartedFunction(connection.Database(), started);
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
        Started started;
        std::future<Ended> run = Run(EndlessStatement(), cancel, attached, started);
        attached.get_future().wait();
        if (!c.beforeAttach) {
            EXPECT_TRUE(WaitUntilRunning(started)) << "the statement never ran";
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
    // A statement that outlasts the period a PostgreSQL request is sent
    // again with, which would have caught it.
    const QString lasting = IsPostgreSQL() ? QStringLiteral("SELECT COUNT(*) FROM INBOX, (SELECT pg_sleep(0.3)) w")
                                           : QStringLiteral("SELECT COUNT(*) FROM INBOX");
    EXPECT_EQ(Scalar(lasting).toInt(), 0);
}

QUELVO_DATABASE_SUITE(StatementCancelTest);

} // namespace
