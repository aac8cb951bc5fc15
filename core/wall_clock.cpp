/*
 * Keeps one thread-local record. While any Pin lives on the thread, Now returns the reading that
 * the outermost Pin took, and the last Pin to end clears it. The counter grows only for real
 * readings, once for each outermost Pin.
 */
#include "core/wall_clock.h"

namespace {

struct PinnedReading {
    int depth = 0;
    int readings = 0;
    QDateTime pinned;
};

thread_local PinnedReading t_reading;

} // namespace

QDateTime WallClock::Now()
{
    if (t_reading.depth > 0)
        return t_reading.pinned;
    ++t_reading.readings;
    return QDateTime::currentDateTime();
}

int WallClock::Readings() { return t_reading.readings; }

WallClock::Pin::Pin()
{
    if (t_reading.depth++ > 0)
        return;
    ++t_reading.readings;
    t_reading.pinned = QDateTime::currentDateTime();
}

WallClock::Pin::~Pin()
{
    if (--t_reading.depth == 0)
        t_reading.pinned = QDateTime();
}
