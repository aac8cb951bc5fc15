/*
 * Runs each count on a thread created for that call. Read takes the connection string at call
 * time, opens a fresh connection on the thread, runs the work there and hands a shared error back
 * through a finished handler queued to the counter's thread. Count wraps Read, and its two lambdas
 * share one result slot.
 */
#include "desktop/data/view_counter.h"

#include "store/db/db_connection.h"

#include <QThread>

#include <memory>

TVViewCounter::TVViewCounter(ConnectionString connectionString, QObject *parent)
    : QObject(parent), m_connectionString(std::move(connectionString))
{
}

void TVViewCounter::Count(const TVViewQuery &query, Done done)
{
    // Shared by the worker lambda and the answer lambda, so the count written on the thread is
    // still there when done runs; it stays nullopt when the connection fails and the work never
    // runs.
    auto rows = std::make_shared<std::optional<int>>();
    Read([rows, query](const QSqlDatabase &db, TVDBError &error) { *rows = TVViewRowReader::Count(db, query, error); },
         [rows, done = std::move(done)](const TVDBError &error) {
             if (done)
                 done(*rows, error);
         });
}

void TVViewCounter::Read(Work work, Finished finished)
{
    // Read on the calling thread before the thread starts; an unset function or an empty string
    // ends in a Refused error on the thread.
    const QString connection = m_connectionString ? m_connectionString() : QString();
    auto error = std::make_shared<TVDBError>();
    // Raised here and lowered only in the finished handler, so it counts every thread from start
    // to answer.
    ++m_running;
    QThread *thread = QThread::create([error, work = std::move(work), connection] {
        if (connection.isEmpty()) {
            *error = TVDBError::Make(TVDBErrorKind::Refused, QStringLiteral("the window has no database"));
            return;
        }
        TVDBConnection db;
        if (!db.Open(connection, QStringLiteral("view-read"))) {
            *error = db.GetLastError();
            return;
        }
        work(db.Database(), *error);
    });
    thread->setObjectName(QStringLiteral("view read"));
    // With this as context the handler runs on the counter's thread, and not at all once the
    // counter is destroyed: then neither done nor the m_running decrement happens.
    connect(thread, &QThread::finished, this, [this, error, finished = std::move(finished)] {
        --m_running;
        if (finished)
            finished(*error);
    });
    // The thread deletes itself whether or not the counter still exists.
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}
