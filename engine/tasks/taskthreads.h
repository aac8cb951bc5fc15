#pragma once

#include "core/cause_log.h"
#include "core/settings/dbconnectionsettings.h"
#include "engine/tasks/eventtaskthread.h"
#include "engine/tasks/intervaltaskthread.h"
#include "engine/tasks/taskthreadshost.h"

#include <QStringList>

#include <map>
#include <memory>
#include <mutex>
#include <vector>

struct TVTaskThreadsOptions {
    TVEventTaskThreadOptions eventTasks;
    TVIntervalTaskThreadOptions intervalTasks;
};

// The engine's task threads: the event-task thread, made at once (it opens
// its connection once the engine has claimed the database), and one
// interval-task thread per enabled timer task, kept in line with the TASK
// table by the engine's task synchronisation. Engine thread only, except
// construction and the stops at the engine's end.
class TVTaskThreads final : public TVTaskThreadsHost {
public:
    using Options = TVTaskThreadsOptions;

    // log: the engine's (none: failures go unreported, for tests of the
    // threads alone).
    TVTaskThreads(const TVDBConnectionSettings &database, const Options &options = Options(), TVEngineLog log = {});
    ~TVTaskThreads() override;

    // The factory the engine takes in its options.
    static TVTaskThreadsFactory Factory(const Options &options = Options());

    bool RunsEventTasks() const override { return m_eventTasks != nullptr; }
    bool SynchroniseIntervalTasks(const QSqlDatabase &engineDatabase) override;
    void DatabaseClaimed() override;
    void AskEventTasksToStop() override;
    void StopEventTasks() override;
    void StopIntervalTasks() override { StopIntervalTaskThreads(QStringList()); }

    // Threads of tasks not in the list, and finished ones, are stopped.
    void StopIntervalTaskThreads(const QStringList &taskIds);
    // Every task of the list without a thread gets one.
    void StartIntervalTaskThreads(const QStringList &taskIds);
    QStringList GetRunningTaskIds() const;

private:
    // What an interval-task thread reports (TVIntervalTaskThread::Report).
    void ReportIntervalTask(const QString &taskId, const QString &error);

    const Options m_options;
    const TVEngineLog m_log;
    // Per timer task: its threads' errors, logged once per cause and once
    // more when a due run goes through. Threads of a task come and go (one
    // that broke off is replaced at the next synchronisation), the record
    // stays; the task threads report from their own threads.
    std::mutex m_taskFailuresLock;
    std::map<QString, TVCauseLog> m_taskFailures;
    TVDBConnectionSettings m_database;
    std::unique_ptr<TVEventTaskThread> m_eventTasks;
    std::vector<std::unique_ptr<TVIntervalTaskThread>> m_intervalTasks;
};
