#include "desktop/data/view_counter.h"

#include "store/db/db_connection.h"

#include <QThread>

#include <memory>

namespace {

struct Counted {
    std::optional<int> rows;
    TVDBError error;
};

} // namespace

TVViewCounter::TVViewCounter(ConnectionString connectionString, QObject *parent)
    : QObject(parent), m_connectionString(std::move(connectionString))
{
}

void TVViewCounter::Count(const TVViewQuery &query, Done done)
{
    const QString connection = m_connectionString ? m_connectionString() : QString();
    auto counted = std::make_shared<Counted>();
    ++m_running;
    QThread *thread = QThread::create([counted, query, connection] {
        if (connection.isEmpty()) {
            counted->error = TVDBError::Make(TVDBErrorKind::Refused, QStringLiteral("the window has no database"));
            return;
        }
        TVDBConnection db;
        if (!db.Open(connection, QStringLiteral("view-count"))) {
            counted->error = db.GetLastError();
            return;
        }
        counted->rows = TVViewRowReader::Count(db.Database(), query, counted->error);
    });
    thread->setObjectName(QStringLiteral("view count"));
    connect(thread, &QThread::finished, this, [this, counted, done = std::move(done)] {
        --m_running;
        if (done)
            done(counted->rows, counted->error);
    });
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}
