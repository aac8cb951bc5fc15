/*
 * Holds one pin timer per RefreshStopwatch value, all on the same clock, and maps a refresh
 * request's kind to the stopwatch it marks.
 */
#include "desktop/main/heartbeat/refresh_stopwatches.h"

RefreshStopwatches::RefreshStopwatches(const TVClock &clock)
    : m_timers{TVPinTimer(clock), TVPinTimer(clock), TVPinTimer(clock), TVPinTimer(clock),
               TVPinTimer(clock), TVPinTimer(clock), TVPinTimer(clock)}
{
}

RefreshStopwatch RefreshStopwatches::ForRefreshKind(int kind)
{
    switch (kind) {
    case 0:
        return RefreshStopwatch::Inbox;
    case 1:
    case 9:
    case 12:
    case 13:
        return RefreshStopwatch::Outbox;
    // Unknown kinds, negatives included, mark the task list.
    default:
        return RefreshStopwatch::Tasks;
    }
}
