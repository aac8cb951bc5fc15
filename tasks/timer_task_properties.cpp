#include "tasks/timer_task_properties.h"

#include "core/util.h"
#include "tasks/task_types.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr qint64 kMsPerDay = 24LL * 60 * 60 * 1000;

QDate WallEpoch()
{
    return QDate(1899, 12, 30);
}

// Local wall-clock time as milliseconds since 1899-12-30 00:00, the same
// scale as the stored day numbers: a day is always 24 hours here, so a
// daily task keeps its time of day across a daylight-saving change. A null
// date-time is the epoch itself (the far past).
qint64 WallMs(const QDateTime &value)
{
    if (!value.isValid())
        return 0;
    const QDateTime local = value.toLocalTime();
    return WallEpoch().daysTo(local.date()) * kMsPerDay + local.time().msecsSinceStartOfDay();
}

QDateTime FromWallMs(qint64 ms)
{
    qint64 days = ms / kMsPerDay;
    qint64 rest = ms % kMsPerDay;
    if (rest < 0) {
        rest += kMsPerDay;
        --days;
    }
    return TVUtil::LocalDateTime(WallEpoch().addDays(days), QTime::fromMSecsSinceStartOfDay(int(rest)));
}

} // namespace

TVTimerTaskProperties::TVTimerTaskProperties(const TVClock &clock)
    : m_lastExecCycle(clock.WallNow()), m_nextExecCycle(m_lastExecCycle)
{
}

void TVTimerTaskProperties::Assign(const TVTimerTaskProperties &other)
{
    if (&other == this)
        return;
    m_mode = other.m_mode;
    m_enabled = other.m_enabled;
    m_interval = other.m_interval;
    m_isLastExecMissed = other.m_isLastExecMissed;
    m_lastExecCycle = other.m_lastExecCycle;
    m_lastExec = other.m_lastExec;
    m_nextExecCycle = other.m_nextExecCycle;
    m_cycleTolerance = other.m_cycleTolerance;
    m_cycleToleranceMode = other.m_cycleToleranceMode;
}

double TVTimerTaskProperties::CycleStepInDays(double interval)
{
    if (!std::isfinite(interval) || interval <= 0.0)
        return 0.0;
    return interval > 1.0 ? std::floor(interval) : interval;
}

qint64 TVTimerTaskProperties::CycleAnchor(qint64 stepMs) const
{
    const qint64 next = WallMs(m_nextExecCycle);
    if (!m_lastExecCycle.isValid() || !m_nextExecCycle.isValid())
        return next;
    // A cycle point that daylight saving skipped (02:30 on the spring
    // change) is kept as the moment it stands for (03:30). Going on from
    // that reading would move a daily task to 03:30 for good. When the
    // last cycle plus one step, moved past the gap the same way, is exactly
    // the stored next cycle, that next cycle stands for the skipped reading
    // and the cycles go on from it.
    const qint64 fromLast = WallMs(m_lastExecCycle) + stepMs;
    if (fromLast < next && FromWallMs(fromLast) == m_nextExecCycle)
        return fromLast;
    return next;
}

bool TVTimerTaskProperties::CheckDue(bool &due, bool &missed, const TVClock &clock)
{
    due = false;
    if (!IsTimerTaskMode(m_mode) || !m_enabled)
        return false;
    // No stored interval needs more than a million days; capping keeps the
    // millisecond arithmetic far from overflow.
    const double stepDays = std::min(CycleStepInDays(m_interval), 1.0e6);
    const qint64 stepMs = std::llround(stepDays * double(kMsPerDay));
    if (stepMs <= 0)
        return false;
    const QDateTime nowTime = clock.WallNow();
    const qint64 now = WallMs(nowTime);
    if (WallMs(m_nextExecCycle) > now)
        return false;

    due = true;
    // The first cycle point strictly after now, in one step however many
    // cycles a pause skipped; the one before it is the cycle that has come.
    const qint64 anchor = CycleAnchor(stepMs);
    const qint64 newNext = anchor + ((now - anchor) / stepMs + 1) * stepMs;
    const qint64 cycle = newNext - stepMs;
    // A task that runs again and again answers for its latest cycle. A task
    // that runs once has one cycle only, the time it was set for: checked
    // days later, it is late by days, not by the minutes since the latest
    // multiple of its interval.
    const QDateTime cameAt = m_mode == tmScheduled ? m_nextExecCycle : FromWallMs(cycle);
    // Real time, not clock readings: a cycle that daylight saving moved is
    // not late by the hour the clock jumped.
    const qint64 lateness = cameAt.isValid() ? std::max<qint64>(0, cameAt.msecsTo(nowTime)) : now;

    m_lastExecCycle = FromWallMs(cycle);
    m_lastExec = m_lastExecCycle;
    m_nextExecCycle = FromWallMs(newNext);

    // lateness / step <= tolerance %. Doubles hold both sides exactly for
    // every lateness and step that occur, and cannot overflow on a stored
    // tolerance of any size.
    const bool inTime = double(lateness) * 100.0 <= double(m_cycleTolerance) * double(stepMs);
    if (inTime) {
        m_isLastExecMissed = false;
    } else {
        missed = true;
        m_isLastExecMissed = true;
    }
    if (m_mode == tmScheduled)
        m_enabled = false;
    return inTime;
}
