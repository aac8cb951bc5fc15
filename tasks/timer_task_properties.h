#pragma once

#include "core/base.h"
#include "core/time_stamp.h"

#include <QDateTime>

// The schedule of one timer task (TaskMode 1 interval or 2 scheduled): when
// it is due next, its interval, how late a due cycle may still run, whether
// the last cycle was missed and whether the timer is still on. The id is the
// task's TASKID. The runner fills it from the TASK row and writes it back
// after each due cycle.
//
// Times are local wall-clock date-times (a null one is "never", the far
// past); the interval is a span in days (one hour is 1/24).
class TVTimerTaskProperties : public TVBase {
public:
    // LastExecCycle and NextExecCycle start at the clock's now.
    explicit TVTimerTaskProperties(const TVClock &clock = TVClock::System());

    // Copies the nine fields, not the id.
    virtual void Assign(const TVTimerTaskProperties &other);

    // The due test, called every few milliseconds by the task's thread.
    // due is set when a cycle point has come (whether it runs or is missed);
    // missed is set when that cycle came later than the tolerance allows.
    // True when the task is to run now.
    //
    // A due call moves NextExecCycle to the first cycle point strictly after
    // the clock, so a cycle is handled once: a second call at the same
    // moment is not due again. In mode 1 lateness is measured from the
    // latest cycle point that has come, so after a pause the skipped cycles
    // give one outcome, never a burst of runs. In mode 2 it is measured from
    // NextExecCycle, the one time the task was set for, and a due call
    // switches the timer off, whether it ran or was missed. Cycles keep
    // their time of day across daylight-saving changes. An interval of zero
    // or less is never due (it could not advance).
    bool CheckDue(bool &due, bool &missed, const TVClock &clock = TVClock::System());

    // The step by which cycles advance: the interval, cut to whole days
    // when it is above one day (2.5 days step by 2). Zero or less for an
    // interval that cannot run.
    static double CycleStepInDays(double interval);

    QDateTime GetLastExec() const { return m_lastExec; }
    void SetLastExec(const QDateTime &value) { m_lastExec = value; }
    QDateTime GetLastExecCycle() const { return m_lastExecCycle; }
    void SetLastExecCycle(const QDateTime &value) { m_lastExecCycle = value; }
    // Per cent of the interval.
    int GetCycleTolerance() const { return m_cycleTolerance; }
    void SetCycleTolerance(int value) { m_cycleTolerance = value; }
    QDateTime GetNextExecCycle() const { return m_nextExecCycle; }
    void SetNextExecCycle(const QDateTime &value) { m_nextExecCycle = value; }
    double GetInterval() const { return m_interval; }
    void SetInterval(double days) { m_interval = days; }
    bool GetIsLastExecMissed() const { return m_isLastExecMissed; }
    void SetIsLastExecMissed(bool value) { m_isLastExecMissed = value; }
    int GetMode() const { return m_mode; }
    void SetMode(int mode) { m_mode = mode; }
    // Carried with the schedule; nothing depends on it.
    int GetCycleToleranceMode() const { return m_cycleToleranceMode; }
    void SetCycleToleranceMode(int value) { m_cycleToleranceMode = value; }
    bool GetEnabled() const { return m_enabled; }
    void SetEnabled(bool value) { m_enabled = value; }

private:
    // The clock reading (ms on the day-number scale) the cycles go on from.
    qint64 CycleAnchor(qint64 stepMs) const;

    QDateTime m_lastExec;
    QDateTime m_lastExecCycle;
    int m_cycleTolerance = 20;
    QDateTime m_nextExecCycle;
    double m_interval = 1.0;
    bool m_isLastExecMissed = false;
    int m_mode = 0;
    int m_cycleToleranceMode = 0;
    bool m_enabled = false;
};
