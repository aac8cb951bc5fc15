/*
 * Keeps one steady reading and one wall reading under a single mutex. Advance moves both by the
 * same step, and SetWallTime moves only the wall one, so differences of steady readings ignore
 * wall jumps.
 */
#include "core/manual_clock.h"

TVManualClock::TVManualClock(const QDateTime &wallStart)
    // Any fixed origin will do; only differences of steady readings matter.
    : m_steady(std::chrono::hours(1000)), m_wall(wallStart)
{
}

TVClock::SteadyTime TVManualClock::SteadyNow() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_steady;
}

QDateTime TVManualClock::WallNow() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_wall;
}

void TVManualClock::Advance(std::chrono::milliseconds step)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_steady += step;
    // A step of 1500 ms adds 1500 ms to both readings.
    m_wall = m_wall.addMSecs(step.count());
}

void TVManualClock::SetWallTime(const QDateTime &wall)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_wall = wall;
}
