/*
 * Supplies the process-wide real clock and takes stamps from any TVClock. A stamp keeps both
 * readings, but elapsed time and ordering use only the monotonic one.
 */
#include "core/time_stamp.h"

#include "core/wall_clock.h"

#include <utility>

namespace {

class SystemClock final : public TVClock {
public:
    SteadyTime SteadyNow() const override { return std::chrono::steady_clock::now(); }
    QDateTime WallNow() const override { return WallClock::Now(); }
};

} // namespace

const TVClock &TVClock::System()
{
    // A function-local static is initialised once, even when the first calls run at the same time,
    // so every caller gets the same object.
    static const SystemClock clock;
    return clock;
}

TVTimeStamp::TVTimeStamp(TVClock::SteadyTime steady, QDateTime wall)
    : m_taken(true), m_steady(steady), m_wall(std::move(wall))
{
}

TVTimeStamp TVTimeStamp::Now(const TVClock &clock)
{
    return TVTimeStamp(clock.SteadyNow(), clock.WallNow());
}

std::chrono::nanoseconds TVTimeStamp::ElapsedUntilNow(const TVClock &clock) const
{
    if (!m_taken)
        return std::chrono::nanoseconds::max();
    return clock.SteadyNow() - m_steady;
}

bool TVTimeStamp::IsLaterThan(const TVTimeStamp &other) const
{
    if (!m_taken)
        return false;
    if (!other.m_taken)
        return true;
    return m_steady > other.m_steady;
}

bool TVTimeStamp::operator==(const TVTimeStamp &other) const
{
    // The wall time is not compared, and two stamps that were never taken are equal.
    if (m_taken != other.m_taken)
        return false;
    return !m_taken || m_steady == other.m_steady;
}
