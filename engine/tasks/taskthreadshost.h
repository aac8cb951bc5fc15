#pragma once

#include "core/event_codes.h"

#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <memory>

class TVDBConnectionSettings;
class TVProgramSettings_Vantrel20;

// The engine's task threads as the engine drives them: one event-task thread
// that acts on the messages the engine stores (marked for it in the database,
// TVEventTaskQueue), and one interval-task thread per enabled timer task.
class TVTaskThreadsHost {
public:
    virtual ~TVTaskThreadsHost() = default;

    // Whether an event-task thread acts on stored messages; when none does,
    // the engine does not mark the messages it stores for the event tasks.
    virtual bool RunsEventTasks() const = 0;
    // Brings the interval-task threads in line with the enabled timer tasks
    // (interval, then scheduled) of the TASK table, read on the engine's
    // connection: threads of tasks no longer enabled, and finished ones, are
    // stopped; enabled tasks without a thread get one. False when the task
    // table could not be read (nothing changed then).
    virtual bool SynchroniseIntervalTasks(const QSqlDatabase &engineDatabase) = 0;
    // The engine holds its claim on the database (its connection is up):
    // the event tasks may work on it from now on. Engine thread.
    virtual void DatabaseClaimed() {}
    // Asks the event-task thread to end after the batch it works on, without
    // waiting; what is left stays marked for the next start. Any thread.
    virtual void AskEventTasksToStop() = 0;
    // Stops the event-task thread and waits for it.
    virtual void StopEventTasks() = 0;
    // Stops every interval-task thread.
    virtual void StopIntervalTasks() = 0;
};

// One event for the engine's log file: its code and message. Callable from
// any thread.
using TVEngineLog = std::function<void(EventCode code, const QString &message)>;

// Makes the task threads of an engine: a copy of the engine's database
// settings, the program settings (not owned, outlive the host) and the
// engine's log, which the task threads report their failures to.
using TVTaskThreadsFactory = std::function<std::unique_ptr<TVTaskThreadsHost>(
    const TVDBConnectionSettings &database, const TVProgramSettings_Vantrel20 &settings, const TVEngineLog &log)>;
