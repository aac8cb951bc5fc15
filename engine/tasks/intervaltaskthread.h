#pragma once

#include "core/settings/dbconnectionsettings.h"
#include "core/time_stamp.h"
#include "engine/supervision/serverthread.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <functional>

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
// the task is still enabled). An error that ends the thread is reported
// to the owner (see Report).
class TVIntervalTaskThread final : public TVServerThread {
public:
    using Options = TVIntervalTaskThreadOptions;

    // How the thread's work went, for its owner's log: an error that ended
    // the thread (error set), or a due run that went through (error empty).
    // Called on the thread.
    using Report = std::function<void(const QString &taskId, const QString &error)>;

    // database: the engine's database settings, copied. Starts running.
    TVIntervalTaskThread(const QString &taskId, const TVDBConnectionSettings &database,
                         const Options &options = Options(), Report report = {});
    ~TVIntervalTaskThread() override;

    bool IsFinished() const { return m_finished.load(); }
    const QString &GetTaskKey() const { return m_taskId; }

protected:
    void Execute() override;

private:
    const QString m_taskId;
    const Options m_options;
    const Report m_report;
    TVDBConnectionSettings m_database;
    std::atomic<bool> m_finished{false};
};
