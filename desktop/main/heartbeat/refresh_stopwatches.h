#pragma once

#include "core/pin_timer.h"

#include <array>

// The main window's seven stopwatches: each is marked when its work is asked
// for and started when the heartbeat has done it.
enum class RefreshStopwatch {
    EngineRestart,
    Inbox,
    Outbox,
    StatusReport,
    Contacts,
    Groups,
    Tasks,
};

class RefreshStopwatches {
public:
    explicit RefreshStopwatches(const TVClock &clock = TVClock::System());

    TVPinTimer &Get(RefreshStopwatch which) { return m_timers[std::size_t(which)]; }
    const TVPinTimer &Get(RefreshStopwatch which) const { return m_timers[std::size_t(which)]; }

    // The list a refresh request names: callers pass a folder kind or the
    // FormMode of the dialog that changed data. 0 the inbox; 1, 9, 12 and 13
    // (outbox, an opened outbox message, draft, template) the outbox;
    // anything else the task list.
    static RefreshStopwatch ForRefreshKind(int kind);

private:
    std::array<TVPinTimer, 7> m_timers;
};
