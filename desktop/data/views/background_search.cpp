/*
 * Each Launch gives a run a number and a thread of its own. m_threads maps the thread to its
 * shared Run, so that Stop and the destructor can cancel it. Results reach this object only
 * through Post, which drops them when the run is cancelled, and again on arrival unless the run is
 * still the current search or refresh. Start and Refresh read through a RunConnection, whose
 * statements the run's cancel can interrupt.
 */
#include "desktop/data/views/background_search.h"

#include "desktop/data/views/sms_search_view.h"
#include "store/db/db_connection.h"
#include "store/db/statement_cancel.h"

#include <QThread>

// Held by both the thread's lambda and m_threads, so the worker and this object see the same
// cancel; id 0 is never given to a run.
struct TVBackgroundSearch::Run {
    quint64 id = 0;
    TVStatementCancel cancel;
};

namespace {

// The connection of a run, with its statements open to a cancel; the
// connection closes after the cancel has let go of it.
class RunConnection {
public:
    RunConnection(const QString &connectionString, TVStatementCancel &cancel) : m_cancel(cancel)
    {
        if (m_connection.Open(connectionString, QStringLiteral("search")))
            m_cancel.Attach(m_connection.Database());
    }
    // The body runs before m_connection is destroyed, so the cancel lets go while the connection
    // is still open.
    ~RunConnection() { m_cancel.Detach(); }

    bool IsOpen() const { return m_connection.IsOpen(); }
    QSqlDatabase Database() const { return m_connection.Database(); }
    const TVDBError &GetLastError() const { return m_connection.GetLastError(); }

private:
    TVDBConnection m_connection;
    TVStatementCancel &m_cancel;
};

} // namespace

TVBackgroundSearch::TVBackgroundSearch(QObject *parent) : QObject(parent) {}

TVBackgroundSearch::~TVBackgroundSearch()
{
    // The window's end: whatever runs is cancelled, and its thread ends
    // with its statement.
    for (const std::shared_ptr<Run> &run : std::as_const(m_threads))
        run->cancel.Cancel();
    // Waits for every thread, including stopped ones. Each thread is deleted here because its
    // finished handler is tied to this object and no longer runs to remove and delete it.
    for (QThread *thread : m_threads.keys()) {
        thread->wait();
        delete thread;
    }
}

quint64 TVBackgroundSearch::Launch(const std::function<void(Run &run)> &work)
{
    auto run = std::make_shared<Run>();
    // Numbers start at 1, so 0 in m_search or m_refresh means that none runs.
    run->id = ++m_lastRun;
    QThread *thread = QThread::create([run, work] { work(*run); });
    thread->setObjectName(QStringLiteral("search"));
    m_threads.insert(thread, run);
    // Queued after everything the run posted.
    connect(thread, &QThread::finished, this, [this, thread] {
        m_threads.remove(thread);
        thread->deleteLater();
        if (m_threads.isEmpty())
            emit Idle();
    });
    thread->start();
    return run->id;
}

void TVBackgroundSearch::Post(const Run &run, std::function<void()> deliver)
{
    // First check, on the worker thread: a cancelled run queues nothing.
    if (run.cancel.IsCancelled())
        return;
    const quint64 id = run.id;
    QMetaObject::invokeMethod(
        this,
        [this, id, deliver = std::move(deliver)] {
            // Second check, on this thread: Stop or a newer Start may have cleared or replaced the
            // number after the run posted.
            if (id == m_search || id == m_refresh)
                deliver();
        },
        Qt::QueuedConnection);
}

void TVBackgroundSearch::Start(const Request &request)
{
    Stop();
    // m_search gets the number only after Launch returns, while the thread may already run. Its
    // deliveries are queued to this thread, so they are checked only after the assignment.
    m_search = Launch([this, request](Run &run) {
        const auto fail = [&](const TVDBError &error) {
            Post(run, [this, error] {
                // Cleared on this thread before the signal, so IsSearching is already false when
                // Failed arrives.
                m_search = 0;
                emit Failed(error);
            });
        };
        RunConnection connection(request.connectionString, run.cancel);
        if (!connection.IsOpen()) {
            fail(connection.GetLastError());
            return;
        }
        TVDBItemList_SMSSearch view;
        view.SetConnection(connection.Database());
        view.SetSQLDialect(request.dialect);
        view.SetIndexFieldNames(request.order);
        view.SetCacheSize(request.pageSize);
        view.SetMaxRecordCount(request.maxRows);
        if (!view.SetSearch(request.param) || !view.OpenBrowse()) {
            fail(view.GetLastError());
            return;
        }
        TVMessageViewModel &model = *view.GetViewModel();
        // The first page goes out before counting starts, so the window can show rows while the
        // count runs.
        Post(run, [this, rows = model.GetSnapshot()] { emit PageRead(rows); });
        const std::optional<int> count = model.CountAll();
        Post(run, [this, count] {
            m_search = 0;
            emit Counted(count);
        });
    });
}

void TVBackgroundSearch::Refresh(const Request &request, const TVMessageViewModel::Snapshot &rows)
{
    // A refresh never overlaps a search or another refresh; the call is simply ignored.
    if (m_search != 0 || m_refresh != 0)
        return;
    m_refresh = Launch([this, request, rows](Run &run) {
        RunConnection connection(request.connectionString, run.cancel);
        std::optional<TVMessageViewModel::Snapshot> refreshed;
        if (connection.IsOpen()) {
            TVMessageViewModel model;
            // Open or Refresh failing leaves refreshed empty: m_refresh is still cleared, but no
            // signal is sent.
            if (model.Open(connection.Database(), rows) && model.Refresh())
                refreshed = model.GetSnapshot();
        }
        Post(run, [this, refreshed] {
            m_refresh = 0;
            if (refreshed)
                emit Refreshed(*refreshed);
        });
    });
}

void TVBackgroundSearch::Stop()
{
    // Only the current runs are cancelled; threads stopped earlier keep their entry until they
    // finish.
    for (const std::shared_ptr<Run> &run : std::as_const(m_threads)) {
        if (run->id == m_search || run->id == m_refresh)
            run->cancel.Cancel();
    }
    m_search = 0;
    m_refresh = 0;
}
