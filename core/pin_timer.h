#pragma once

#include "core/time_stamp.h"

// Stopwatch of the sleeping loops: remembers when an activity last ran
// (Start) and, separately, when it was last asked for (Mark), and answers
// "have more than n whole seconds passed since the start?". A stopwatch that
// was never started counts as started long ago, so the first question after
// creation always answers yes. Measured on the monotonic clock.
// Belongs to one thread; no lock.
class TVPinTimer {
public:
    explicit TVPinTimer(const TVClock &clock = TVClock::System());

    void Start();
    const TVTimeStamp &GetStartTime() const { return m_start; }
    void Mark();
    const TVTimeStamp &GetMarkTime() const { return m_mark; }

    // True when more than the given number of whole seconds have passed since
    // the last Start: IsTimeout(10) turns true once 11 whole seconds have gone.
    bool IsTimeout(int seconds) const;

    // A request is pending: the mark is later than the last start.
    bool IsPinned() const { return m_mark.IsLaterThan(m_start); }

private:
    const TVClock *m_clock;
    TVTimeStamp m_start;
    TVTimeStamp m_mark;
};
