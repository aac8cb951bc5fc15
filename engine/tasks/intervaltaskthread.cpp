#include "engine/tasks/intervaltaskthread.h"

#include "tasks/interval_task.h"

#include <exception>
#include <utility>

TVIntervalTaskThread::TVIntervalTaskThread(const QString &taskId, const TVDBConnectionSettings &database,
                                           const Options &options, Report report)
    : m_taskId(taskId), m_options(options), m_report(std::move(report))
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
            const TVIntervalTaskPass pass = runner.RunPass();
            if (pass.due && m_report)
                m_report(m_taskId, QString());
            if (pass.finished)
                break;
            Sleep(m_options.passPeriod);
        }
    } catch (const std::exception &e) {
        // The thread ends; the engine's next synchronisation starts a new
        // one while the task is enabled.
        if (m_report)
            m_report(m_taskId, QString::fromLocal8Bit(e.what()));
    }
    m_finished = true;
}
