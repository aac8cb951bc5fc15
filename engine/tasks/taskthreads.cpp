/*
 * Owns the engine's event-task thread and one interval-task thread per enabled timer task. The
 * constructor starts the event-task thread waiting for the database claim, and DatabaseClaimed
 * passes that claim on. SynchroniseIntervalTasks reads the enabled task IDs on the engine's
 * connection, stops threads whose task left the list or that finished, then starts a thread for
 * each listed task that has none. Interval-task threads call ReportIntervalTask from their own
 * threads, so the per-task failure records sit behind m_taskFailuresLock.
 */
#include "engine/tasks/taskthreads.h"

#include "tasks/db/dbitemlist_compositetask.h"
#include "tasks/task_types.h"

#include <algorithm>
#include <iterator>
#include <utility>

TVTaskThreads::TVTaskThreads(const TVDBConnectionSettings &database, const Options &options, TVEngineLog log)
    : m_options(options), m_log(std::move(log))
{
    m_database.Assign(database);
    // The engine may yet be refused the database (another engine holds it).
    TVEventTaskThread::Options eventTasks = m_options.eventTasks;
    eventTasks.waitForClaim = true;
    m_eventTasks = std::make_unique<TVEventTaskThread>(m_database, m_log, eventTasks);
}

void TVTaskThreads::DatabaseClaimed()
{
    if (m_eventTasks)
        m_eventTasks->DatabaseClaimed();
}

TVTaskThreads::~TVTaskThreads()
{
    // Both stops wait for their threads, so no thread can still call ReportIntervalTask into the
    // failure map once members are destroyed.
    StopEventTasks();
    StopIntervalTasks();
}

TVTaskThreadsFactory TVTaskThreads::Factory(const Options &options)
{
    // Program settings are ignored; the options are captured by value, so each host made by this
    // factory gets its own copy.
    return [options](const TVDBConnectionSettings &database, const TVProgramSettings_Vantrel20 &,
                     const TVEngineLog &log) -> std::unique_ptr<TVTaskThreadsHost> {
        return std::make_unique<TVTaskThreads>(database, options, log);
    };
}

void TVTaskThreads::AskEventTasksToStop()
{
    // Only asks; the thread object stays, so StopEventTasks can still wait for it and drop it
    // later.
    if (m_eventTasks)
        m_eventTasks->Terminate();
}

void TVTaskThreads::StopEventTasks()
{
    if (!m_eventTasks)
        return;
    m_eventTasks->Terminate();
    m_eventTasks->WaitFor();
    m_eventTasks.reset();
}

bool TVTaskThreads::SynchroniseIntervalTasks(const QSqlDatabase &engineDatabase)
{
    TVDBItemList_CompositeTask adapter;
    adapter.SetConnection(engineDatabase);
    QStringList ids;
    // If either read fails, the function returns before any thread is stopped or started.
    if (!adapter.GetEnabledTaskIDs(ids, tmInterval) || !adapter.GetEnabledTaskIDs(ids, tmScheduled))
        return false;
    // Stopping must come first: otherwise a finished thread would still count as running in
    // StartIntervalTaskThreads, and its task would get no new thread.
    StopIntervalTaskThreads(ids);
    // A thread that finished while its task is still enabled is replaced
    // in the same synchronisation.
    StartIntervalTaskThreads(ids);
    return true;
}

void TVTaskThreads::StopIntervalTaskThreads(const QStringList &taskIds)
{
    // Threads are moved out of the list, all told to terminate, then all waited for, so their
    // shutdowns overlap and the wait lasts about as long as the slowest one.
    std::vector<std::unique_ptr<TVIntervalTaskThread>> stopping;
    for (auto it = m_intervalTasks.begin(); it != m_intervalTasks.end();) {
        // With an empty list, as StopIntervalTasks passes, every thread is stopped.
        if (taskIds.contains((*it)->GetTaskKey()) && !(*it)->IsFinished()) {
            ++it;
            continue;
        }
        stopping.push_back(std::move(*it));
        it = m_intervalTasks.erase(it);
    }
    for (auto &thread : stopping)
        thread->Terminate();
    for (auto &thread : stopping)
        thread->WaitFor();
    // A task no longer enabled is no longer failing either.
    std::lock_guard lock(m_taskFailuresLock);
    for (auto it = m_taskFailures.begin(); it != m_taskFailures.end();)
        it = taskIds.contains(it->first) ? std::next(it) : m_taskFailures.erase(it);
}

void TVTaskThreads::ReportIntervalTask(const QString &taskId, const QString &error)
{
    std::lock_guard lock(m_taskFailuresLock);
    auto found = m_taskFailures.find(taskId);
    // An empty error is a successful run: an existing record is cleared, and a task that never
    // failed gets no record.
    if (error.isEmpty()) {
        if (found != m_taskFailures.end())
            found->second.Clear(QStringLiteral("Timer task %1 runs through again").arg(taskId));
        return;
    }
    if (found == m_taskFailures.end())
        found = m_taskFailures.emplace(taskId, TVCauseLog(m_log)).first;
    found->second.Fail(kEventTaskThreadFailed,
                       QStringLiteral("Timer task %1 broke off, its thread is started again at the next "
                                      "synchronisation: %2")
                           .arg(taskId, error));
}

void TVTaskThreads::StartIntervalTaskThreads(const QStringList &taskIds)
{
    for (const QString &id : taskIds) {
        // If an ID appears twice in the list, the thread pushed for its first copy is found here,
        // so it still gets only one thread.
        const bool running = std::any_of(m_intervalTasks.begin(), m_intervalTasks.end(),
                                         [&](const auto &thread) { return thread->GetTaskKey() == id; });
        if (!running)
            m_intervalTasks.push_back(std::make_unique<TVIntervalTaskThread>(
                id, m_database, m_options.intervalTasks,
                [this](const QString &taskId, const QString &error) { ReportIntervalTask(taskId, error); }));
    }
}

// Finished threads not yet removed by a synchronisation are included.
QStringList TVTaskThreads::GetRunningTaskIds() const
{
    QStringList ids;
    for (const auto &thread : m_intervalTasks)
        ids << thread->GetTaskKey();
    return ids;
}
