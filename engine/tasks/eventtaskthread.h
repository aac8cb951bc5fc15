#pragma once

#include "core/settings/dbconnectionsettings.h"
#include "core/time_stamp.h"
#include "engine/supervision/serverthread.h"
#include "engine/tasks/taskthreadshost.h"
#include "tasks/event_queue_runner.h"

#include <atomic>
#include <chrono>

struct TVEventTaskThreadOptions {
    // A pass, then this pause; after a pass that took a whole batch, only
    // the short one, so a backlog is worked off at once while the engine
    // still gets the database between two batches.
    std::chrono::milliseconds passPeriod{300};
    std::chrono::milliseconds batchPause{50};
    // A closed connection is opened again when more than this has passed
    // since the last attempt.
    std::chrono::milliseconds reconnectPeriod{5000};
    // How many messages a pass takes, and how often a message may fail
    // alone before it is given up.
    TVEventTaskQueueLimits limits;
    const TVClock *clock = &TVClock::System();
    // The engine's thread: no connection until the engine holds its claim
    // on the database (DatabaseClaimed). A second engine, refused the
    // database another one works on, must neither act on that one's
    // received messages nor leave a journal beside the name it reached the
    // file by.
    bool waitForClaim = false;
};

// Runs the enabled event tasks (auto-reply and SQL actions on received
// messages) over the messages the engine stored and marked for them in
// EVENTTASKQUEUE, a batch a pass, on a connection of its own
// (TVEventTaskQueueRunner says how a batch is held and what a failure does).
// The tasks are read from the TASK table for every batch, so a changed task
// acts on the next message. Every task of a batch sees every message of it,
// in the order they were stored. While the connection is closed, or the
// tasks cannot be read, the marks wait in the table; a stop, a reload or a
// kill leaves them there for the next start.
//
// Logged once per distinct cause and once more when it clears
// (TVCauseLog): a database the thread cannot reach and a pass that cannot go
// through (event code 205), what an action of a task could not do (205),
// and an error caught at the thread's edge (211). Logged as they come (205):
// each message given up, and a message that holds the tasks up.
class TVEventTaskThread final : public TVServerThread {
public:
    using Options = TVEventTaskThreadOptions;

    // database: copied; the thread opens its own connection with it. log:
    // the engine's (none: nothing is logged, for tests of the thread
    // alone). Starts running.
    TVEventTaskThread(const TVDBConnectionSettings &database, TVEngineLog log, const Options &options = Options());
    ~TVEventTaskThread() override;

    // The engine holds its claim on the database: a thread that waits for
    // it opens its connection at its next turn. Any thread.
    void DatabaseClaimed() { m_claimed = true; }

protected:
    void Execute() override;

private:
    const Options m_options;
    TVDBConnectionSettings m_database;
    const TVEngineLog m_log;
    std::atomic<bool> m_claimed{false};
};
