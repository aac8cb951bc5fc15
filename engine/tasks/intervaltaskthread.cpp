#include "engine/tasks/intervaltaskthread.h"

#include "tasks/interval_task.h"

#include <exception>

TVIntervalTaskThread::TVIntervalTaskThread(const QString &taskId, const TVDBConnectionSettings &database,
                                           const Options &options)
    : m_taskId(taskId), m_options(options)
{
    m_database.Assign(database);
    Start();
}

TVIntervalTaskThread::~TVIntervalTaskThread()
{
    Terminate();
    WaitFor();
}

void TVIntervalTaskThread::Execute()
{
    try {
        TVIntervalTask_CompositeTask runner;
        runner.SetClock(*m_options.clock);
        runner.SetDBConnectionSettings(m_database);
        runner.SetID(m_taskId);
        // A task that cannot be read leaves its timer off: the first pass
        // finishes the thread.
        runner.Load();
        while (!IsTerminated()) {
            if (runner.RunPass().finished)
                break;
            Sleep(m_options.passPeriod);
        }
    } catch (const std::exception &) {
    }
    m_finished = true;
}
