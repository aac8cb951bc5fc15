#pragma once

// A gate that a statement of the code under test waits at, on its own
// connection, until the test lets it through: so that the statement is
// surely running while the test looks, however busy the machine, and ends
// when the test wants, never after a time guessed for a quiet machine.
//
// The test puts WaitStatement() into a trigger body, or WaitCondition() into
// a WHERE clause (of a view), and closes the gate; a statement then waits:
// - on PostgreSQL for an advisory lock that the test's own connection holds
//   (a lock wait, which a cancel of the statement also ends);
// - on SQLite in the SQL function quelvo_test_gate(), which every SQLite
//   connection of the test program gets: it returns once the gate is open,
//   fails with "refused by test" when the test says so, and with SQLite's
//   "interrupted" when the statement is cancelled meanwhile. Statements of
//   the thread that closed the gate (the test's own) pass it.
// Open lets the waiting statements on; Fail makes them fail. The gate opens
// when it goes, so that no statement is left waiting for a test that ended.

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace statementgate {

// The SQLite side: one gate for the whole program (its tests run one after
// the other).
struct SQLiteGate {
    std::mutex mutex;
    std::condition_variable changed;
    bool closed = false;
    std::thread::id closer;
    int waiting = 0;
    // Counts the openings; whether the last one failed its waiters.
    quint64 openings = 0;
    bool failed = false;

    static SQLiteGate &Get()
    {
        static SQLiteGate gate;
        return gate;
    }
};

// Longest a statement waits at a gate whose test forgot to open it.
constexpr std::chrono::minutes kLongestWait{10};

inline void GateFunction(sqlite3_context *context, int, sqlite3_value **)
{
    SQLiteGate &gate = SQLiteGate::Get();
    std::unique_lock lock(gate.mutex);
    if (!gate.closed || std::this_thread::get_id() == gate.closer) {
        sqlite3_result_int(context, 1);
        return;
    }
    const quint64 opening = gate.openings;
    const auto opened = [&] { return gate.openings != opening; };
    const auto until = std::chrono::steady_clock::now() + kLongestWait;
    ++gate.waiting;
    while (!gate.changed.wait_for(lock, std::chrono::milliseconds(10), opened) &&
           std::chrono::steady_clock::now() < until) {
        // A cancel of the waiting statement (sqlite3_interrupt, or a progress
        // handler that says stop) shows in a statement run on its connection:
        // one of some thousand virtual machine steps, so that a handler that
        // looks every thousand steps gets its turn.
        lock.unlock();
        const int run = sqlite3_exec(sqlite3_context_db_handle(context),
                                     "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 2000) "
                                     "SELECT COUNT(*) FROM c",
                                     nullptr, nullptr, nullptr);
        lock.lock();
        if (run == SQLITE_INTERRUPT) {
            --gate.waiting;
            sqlite3_result_error_code(context, SQLITE_INTERRUPT);
            return;
        }
    }
    --gate.waiting;
    if (opened() && gate.failed)
        sqlite3_result_error(context, "refused by test", -1);
    else
        sqlite3_result_int(context, 1);
}

// Statements that began to run on SQLite connections of other threads than
// the watcher's, whose text starts with the watched one (see
// SQLiteStatementWatch).
struct SQLiteWatch {
    std::mutex mutex;
    QByteArray prefix;
    std::thread::id watcher;
    int started = 0;

    static SQLiteWatch &Get()
    {
        static SQLiteWatch watch;
        return watch;
    }
};

inline int TraceStatement(unsigned, void *, void *statement, void *)
{
    SQLiteWatch &watch = SQLiteWatch::Get();
    std::lock_guard lock(watch.mutex);
    const char *text = sqlite3_sql(static_cast<sqlite3_stmt *>(statement));
    if (!watch.prefix.isEmpty() && text && std::this_thread::get_id() != watch.watcher &&
        QByteArray(text).startsWith(watch.prefix))
        ++watch.started;
    return 0;
}

// Calls of quelvo_test_count() on any SQLite connection (see CallCounter).
inline std::atomic<int> g_counted{0};

inline void CountFunction(sqlite3_context *context, int, sqlite3_value **)
{
    sqlite3_result_int(context, ++g_counted);
}

inline int AddGateFunction(sqlite3 *db, char **, const sqlite3_api_routines *)
{
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT, TraceStatement, nullptr);
    sqlite3_create_function_v2(db, "quelvo_test_count", 0, SQLITE_UTF8, nullptr, CountFunction, nullptr, nullptr,
                               nullptr);
    return sqlite3_create_function_v2(db, "quelvo_test_gate", 0, SQLITE_UTF8, nullptr, GateFunction, nullptr, nullptr,
                                      nullptr);
}

// Every SQLite connection the program opens from now on gets the function;
// called before any test runs, so the test's own connections have it too.
inline const bool kGateFunctionRegistered = [] {
    return sqlite3_auto_extension(reinterpret_cast<void (*)()>(&AddGateFunction)) == SQLITE_OK;
}();

} // namespace statementgate

class StatementGate {
public:
    // db: the test's own connection (on PostgreSQL it holds the lock).
    StatementGate(const QSqlDatabase &db, bool postgres) : m_db(db), m_postgres(postgres)
    {
        EXPECT_TRUE(statementgate::kGateFunctionRegistered);
        if (m_postgres)
            m_key = Scalar(QStringLiteral("SELECT pg_backend_pid()")).toLongLong();
    }
    ~StatementGate() { Open(); }
    StatementGate(const StatementGate &) = delete;
    StatementGate &operator=(const StatementGate &) = delete;

    // A statement that waits at the gate, for a trigger's body: plpgsql on
    // PostgreSQL, SQL on SQLite.
    QString WaitStatement() const
    {
        return m_postgres ? QStringLiteral("PERFORM pg_advisory_xact_lock_shared(%1);").arg(m_key)
                          : QStringLiteral("SELECT quelvo_test_gate();");
    }

    // A condition that waits at the gate and then holds, for a WHERE clause.
    QString WaitCondition() const
    {
        return m_postgres
                   ? QStringLiteral("(SELECT COUNT(*) FROM (SELECT pg_advisory_xact_lock_shared(%1)) g) = 1").arg(m_key)
                   : QStringLiteral("quelvo_test_gate() = 1");
    }

    // From now on statements of other connections wait at the gate.
    void Close()
    {
        if (m_closed)
            return;
        m_closed = true;
        if (m_postgres) {
            Scalar(QStringLiteral("SELECT pg_advisory_lock(%1)").arg(m_key));
            return;
        }
        auto &gate = statementgate::SQLiteGate::Get();
        std::lock_guard lock(gate.mutex);
        gate.closed = true;
        gate.closer = std::this_thread::get_id();
    }

    // How many statements wait at the gate now.
    int Waiting()
    {
        if (m_postgres) {
            return Scalar(QStringLiteral("SELECT COUNT(*) FROM pg_locks WHERE locktype = 'advisory' AND NOT granted "
                                         "AND classid = 0 AND objid = %1 AND objsubid = 1")
                              .arg(m_key))
                .toInt();
        }
        auto &gate = statementgate::SQLiteGate::Get();
        std::lock_guard lock(gate.mutex);
        return gate.waiting;
    }

    // Lets the statements that wait go on, and those that come later pass.
    void Open() { Release(false); }
    // Ends the statements that wait with an error; those that come later pass.
    void Fail() { Release(true); }

private:
    void Release(bool fail)
    {
        if (!m_closed)
            return;
        m_closed = false;
        if (m_postgres) {
            if (fail) {
                Scalar(QStringLiteral("SELECT COUNT(pg_cancel_backend(pid)) FROM pg_locks WHERE locktype = 'advisory' "
                                      "AND NOT granted AND classid = 0 AND objid = %1 AND objsubid = 1")
                           .arg(m_key));
            }
            Scalar(QStringLiteral("SELECT pg_advisory_unlock(%1)").arg(m_key));
            return;
        }
        auto &gate = statementgate::SQLiteGate::Get();
        std::lock_guard lock(gate.mutex);
        gate.closed = false;
        ++gate.openings;
        gate.failed = fail;
        gate.changed.notify_all();
    }

    QVariant Scalar(const QString &sql)
    {
        QSqlQuery query(m_db);
        if (!query.exec(sql) || !query.next()) {
            ADD_FAILURE() << sql.toStdString() << ": " << query.lastError().text().toStdString();
            return {};
        }
        return query.value(0);
    }

    QSqlDatabase m_db;
    bool m_postgres;
    qint64 m_key = 0;
    bool m_closed = false;
};

// Counts the statements of other threads' SQLite connections that begin to
// run with the given text (SQLite shows nobody another connection's
// statements; a test that holds a lock learns so that a statement now waits
// for it). One watch at a time.
class SQLiteStatementWatch {
public:
    explicit SQLiteStatementWatch(const QByteArray &prefix)
    {
        EXPECT_TRUE(statementgate::kGateFunctionRegistered);
        auto &watch = statementgate::SQLiteWatch::Get();
        std::lock_guard lock(watch.mutex);
        watch.prefix = prefix;
        watch.watcher = std::this_thread::get_id();
        watch.started = 0;
    }
    ~SQLiteStatementWatch()
    {
        auto &watch = statementgate::SQLiteWatch::Get();
        std::lock_guard lock(watch.mutex);
        watch.prefix.clear();
    }
    SQLiteStatementWatch(const SQLiteStatementWatch &) = delete;
    SQLiteStatementWatch &operator=(const SQLiteStatementWatch &) = delete;

    int Started() const
    {
        auto &watch = statementgate::SQLiteWatch::Get();
        std::lock_guard lock(watch.mutex);
        return watch.started;
    }
};

// Counts the statements that evaluate Condition() (which always holds), on
// any connection, also those whose work is then refused and rolled back:
// for a test that waits until something was tried so many times. On
// PostgreSQL a sequence of the test's schema counts, on SQLite the test
// program's quelvo_test_count(). One counter at a time.
class CallCounter {
public:
    CallCounter(const QSqlDatabase &db, bool postgres) : m_db(db), m_postgres(postgres)
    {
        EXPECT_TRUE(statementgate::kGateFunctionRegistered);
        if (m_postgres) {
            QSqlQuery query(m_db);
            EXPECT_TRUE(query.exec(QStringLiteral("CREATE SEQUENCE IF NOT EXISTS quelvo_test_count")))
                << query.lastError().text().toStdString();
        }
        m_base = Counted();
    }

    QString Condition() const
    {
        return m_postgres ? QStringLiteral("nextval('quelvo_test_count') > 0") : QStringLiteral("quelvo_test_count() > 0");
    }

    // Evaluations of Condition() since the counter was made.
    int Count() { return Counted() - m_base; }

private:
    int Counted()
    {
        if (!m_postgres)
            return statementgate::g_counted.load();
        QSqlQuery query(m_db);
        if (!query.exec(QStringLiteral("SELECT CASE WHEN is_called THEN last_value ELSE 0 END FROM quelvo_test_count")) ||
            !query.next()) {
            ADD_FAILURE() << query.lastError().text().toStdString();
            return 0;
        }
        return query.value(0).toInt();
    }

    QSqlDatabase m_db;
    bool m_postgres;
    int m_base = 0;
};
