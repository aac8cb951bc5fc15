#include "desktop/data/views/view_counter.h"

#include "store/db/db_connection.h"
#include "store/db/db_transaction.h"
#include "store/db/statement_cancel.h"

#include <QSqlQuery>
#include <QThread>

#include <memory>

namespace {

// The parallel workers one statement may take at most, unless the server
// gives it more by itself or none at all (its administrator's choice). The
// planner gives a table of a few hundred megabytes three at most anyway;
// the cap leaves the server's other workers to its other sessions.
// PostgreSQL's default of two leaves a count of a large table's matches to
// three processes where four read them in three quarters of the time.
const QString kMoreWorkers = QStringLiteral(
    "SELECT set_config('max_parallel_workers_per_gather', CAST(CASE WHEN W BETWEEN 1 AND 3 THEN 4 ELSE W END AS TEXT), "
    "true) FROM (SELECT CAST(current_setting('max_parallel_workers_per_gather') AS INTEGER) AS W) Q");

// The count's statements on this connection, which is the count's alone and
// nobody waits on: on PostgreSQL in a transaction of their own, whose
// settings let a statement take more parallel workers and end with it.
std::optional<int> CountAside(const QSqlDatabase &db, const TVViewQuery &query, TVDBError &error)
{
    if (DBDriverOf(db) != TVDBDriver::PostgreSQL)
        return TVViewRowReader::Count(db, query, error);
    TVDBTransaction scope(db);
    // Without the setting the count runs all the same, the way any
    // statement runs.
    if (scope.IsActive() && !QSqlQuery(db).exec(kMoreWorkers))
        scope.Rollback();
    const std::optional<int> rows = TVViewRowReader::Count(db, query, error);
    // Nothing was written: the settings go with the transaction.
    scope.Rollback();
    return rows;
}

} // namespace

struct TVViewCounter::Run {
    TVStatementCancel cancel;
};

TVViewCounter::TVViewCounter(ConnectionString connectionString, QObject *parent)
    : QObject(parent), m_connectionString(std::move(connectionString))
{
}

TVViewCounter::~TVViewCounter()
{
    for (const std::shared_ptr<Run> &run : std::as_const(m_threads))
        run->cancel.Cancel();
    for (QThread *thread : m_threads.keys()) {
        thread->wait();
        delete thread;
    }
}

void TVViewCounter::Count(const TVViewQuery &query, Done done)
{
    auto rows = std::make_shared<std::optional<int>>();
    Read([rows, query](const QSqlDatabase &db, TVDBError &error) { *rows = CountAside(db, query, error); },
         [rows, done = std::move(done)](const TVDBError &error) {
             if (done)
                 done(*rows, error);
         });
}

void TVViewCounter::Read(Work work, Finished finished)
{
    const QString connection = m_connectionString ? m_connectionString() : QString();
    auto error = std::make_shared<TVDBError>();
    auto run = std::make_shared<Run>();
    ++m_running;
    QThread *thread = QThread::create([error, run, work = std::move(work), connection] {
        if (connection.isEmpty()) {
            *error = TVDBError::Make(TVDBErrorKind::Refused, QStringLiteral("the window has no database"));
            return;
        }
        TVDBConnection db;
        if (!db.Open(connection, QStringLiteral("view-read"))) {
            *error = db.GetLastError();
            return;
        }
        run->cancel.Attach(db.Database());
        work(db.Database(), *error);
        // Before the connection closes.
        run->cancel.Detach();
    });
    thread->setObjectName(QStringLiteral("view read"));
    m_threads.insert(thread, run);
    connect(thread, &QThread::finished, this, [this, thread, error, finished = std::move(finished)] {
        m_threads.remove(thread);
        thread->deleteLater();
        --m_running;
        if (finished)
            finished(*error);
    });
    thread->start();
}
