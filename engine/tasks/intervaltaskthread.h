#pragma once

#include "core/settings/dbconnectionsettings.h"
#include "core/time_stamp.h"
#include "engine/supervision/serverthread.h"

#include <QString>

#include <atomic>
#include <chrono>

struct TVIntervalTaskThreadOptions {
    // The schedule is looked at this often.
    std::chrono::milliseconds passPeriod{10};
    // The clock the schedule and the task log read.
    const TVClock *clock = &TVClock::System();
};

// Keeps the schedule of one timer task (interval or scheduled once) and runs
// the task when it is due. It finishes when the task has nothing more to do:
// run once, switched off, deleted, or its run state could not be saved. The
// engine's task synchronisation then stops it (and starts a new one while
// the task is still enabled).
class TVIntervalTaskThread final : public TVServerThread {
public:
    using Options = TVIntervalTaskThreadOptions;

    // database: the engine's database settings, copied. Starts running.
    TVIntervalTaskThread(const QString &taskId, const TVDBConnectionSettings &database,
                         const Options &options = Options());
    ~TVIntervalTaskThread() override;

    bool IsFinished() const { return m_finished.load(); }
    const QString &GetTaskKey() const { return m_taskId; }

protected:
    void Execute() override;

private:
    const QString m_taskId;
    const Options m_options;
    TVDBConnectionSettings m_database;
    std::atomic<bool> m_finished{false};
};
