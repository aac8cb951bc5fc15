#include "engine/tasks/taskthreads.h"

#include "tasks/db/dbitemlist_compositetask.h"
#include "tasks/task_types.h"

#include <algorithm>
#include <utility>

TVTaskThreads::TVTaskThreads(TVGSMObjectContainer &eventMailbox, const TVDBConnectionSettings &database,
                             const Options &options, TVEngineLog log)
    : m_options(options), m_log(std::move(log))
{
    m_database.Assign(database);
    m_eventTasks = std::make_unique<TVEventTaskThread>(eventMailbox, m_database, m_options.eventTasks);
}

TVTaskThreads::~TVTaskThreads()
{
    StopEventTasks();
    StopIntervalTasks();
}

TVTaskThreadsFactory TVTaskThreads::Factory(const Options &options)
{
    return [options](TVGSMObjectContainer &eventMailbox, const TVDBConnectionSettings &database,
                     const TVProgramSettings_Vantrel20 &,
                     const TVEngineLog &log) -> std::unique_ptr<TVTaskThreadsHost> {
        return std::make_unique<TVTaskThreads>(eventMailbox, database, options, log);
    };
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
    if (!adapter.GetEnabledTaskIDs(ids, tmInterval) || !adapter.GetEnabledTaskIDs(ids, tmScheduled))
        return false;
    StopIntervalTaskThreads(ids);
    // A thread that finished while its task is still enabled is replaced
    // in the same synchronisation.
    StartIntervalTaskThreads(ids);
    return true;
}

void TVTaskThreads::StopIntervalTaskThreads(const QStringList &taskIds)
{
    std::vector<std::unique_ptr<TVIntervalTaskThread>> stopping;
    for (auto it = m_intervalTasks.begin(); it != m_intervalTasks.end();) {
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
}

void TVTaskThreads::StartIntervalTaskThreads(const QStringList &taskIds)
{
    for (const QString &id : taskIds) {
        const bool running = std::any_of(m_intervalTasks.begin(), m_intervalTasks.end(),
                                         [&](const auto &thread) { return thread->GetTaskKey() == id; });
        if (!running)
            m_intervalTasks.push_back(std::make_unique<TVIntervalTaskThread>(id, m_database, m_options.intervalTasks));
    }
}

QStringList TVTaskThreads::GetRunningTaskIds() const
{
    QStringList ids;
    for (const auto &thread : m_intervalTasks)
        ids << thread->GetTaskKey();
    return ids;
}
