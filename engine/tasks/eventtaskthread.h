#pragma once

#include "core/mailbox/gsmobjectcontainer.h"
#include "core/settings/dbconnectionsettings.h"
#include "core/time_stamp.h"
#include "engine/supervision/serverthread.h"

#include <chrono>

struct TVEventTaskThreadOptions {
    // One pass, then this pause.
    std::chrono::milliseconds passPeriod{300};
    // A closed connection is opened again when more than this has passed
    // since the last attempt.
    std::chrono::milliseconds reconnectPeriod{5000};
    const TVClock *clock = &TVClock::System();
};

// Runs the enabled event tasks (auto-reply and SQL actions on received
// messages) over the messages the engine stored, which it takes from the
// event mailbox. The tasks are read from the TASK table for every batch, so
// a changed task acts on the next message. Messages that arrive while no
// event task is enabled are let go: a task acts only on what arrives while
// it is on. While the thread's connection is closed, or the tasks cannot be
// read, the messages wait in the mailbox.
// Every task of a batch sees every message of it: one task that fails does
// not keep the batch from the others.
class TVEventTaskThread final : public TVServerThread {
public:
    using Options = TVEventTaskThreadOptions;

    // eventMailbox: the engine's, not owned. database: copied; the thread
    // opens its own connection with it. Starts running.
    TVEventTaskThread(TVGSMObjectContainer &eventMailbox, const TVDBConnectionSettings &database,
                      const Options &options = Options());
    ~TVEventTaskThread() override;

protected:
    void Execute() override;

private:
    const Options m_options;
    TVGSMObjectContainer &m_eventMailbox;
    TVDBConnectionSettings m_database;
};
