// The due test of timer tasks, in simulated time.

#include "core/manual_clock.h"
#include "core/scoped_time_zone.h"
#include "tasks/task_types.h"
#include "tasks/timer_task_properties.h"

#include <gtest/gtest.h>

namespace {

const QDate kDay(2026, 3, 2);

QDateTime At(int hour, int minute, int second = 0, int days = 0)
{
    return QDateTime(kDay.addDays(days), QTime(hour, minute, second));
}

struct Outcome {
    bool result = false;
    bool due = false;
    bool missed = false;
};

class TimerScheduleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_schedule.SetMode(tmInterval);
        m_schedule.SetEnabled(true);
        m_schedule.SetInterval(1.0 / 24);
        m_schedule.SetCycleTolerance(20);
        m_schedule.SetNextExecCycle(At(10, 0));
    }

    Outcome CheckAt(const QDateTime &now)
    {
        m_clock.SetWallTime(now);
        Outcome o;
        o.result = m_schedule.CheckDue(o.due, o.missed, m_clock);
        return o;
    }

    TVManualClock m_clock;
    TVTimerTaskProperties m_schedule{m_clock};
};

TEST_F(TimerScheduleTest, HourlyExampleRunsInTimeAndMissesAfterThePause)
{
    // In time: 5 minutes of 60 is within 20 %.
    Outcome o = CheckAt(At(10, 5));
    EXPECT_TRUE(o.result);
    EXPECT_TRUE(o.due);
    EXPECT_FALSE(o.missed);
    EXPECT_EQ(m_schedule.GetNextExecCycle(), At(11, 0));
    EXPECT_EQ(m_schedule.GetLastExecCycle(), At(10, 0));
    EXPECT_EQ(m_schedule.GetLastExec(), At(10, 0));
    EXPECT_FALSE(m_schedule.GetIsLastExecMissed());

    // The program was not running: first call at 12:30, half an hour after
    // the 12:00 cycle.
    m_schedule.SetNextExecCycle(At(10, 0));
    o = CheckAt(At(12, 30));
    EXPECT_FALSE(o.result);
    EXPECT_TRUE(o.due);
    EXPECT_TRUE(o.missed);
    EXPECT_EQ(m_schedule.GetNextExecCycle(), At(13, 0));
    EXPECT_EQ(m_schedule.GetLastExecCycle(), At(12, 0));
    EXPECT_TRUE(m_schedule.GetIsLastExecMissed());
    EXPECT_TRUE(m_schedule.GetEnabled());
}

TEST_F(TimerScheduleTest, ACycleIsHandledOnceEvenWhenCheckedExactlyAtItsTime)
{
    int runs = 0;
    // Every 10 ms from one second before to one second after the due time,
    // including the exact millisecond.
    for (QDateTime t = At(9, 59, 59); t <= At(10, 0, 1); t = t.addMSecs(10)) {
        const Outcome o = CheckAt(t);
        runs += o.result ? 1 : 0;
        EXPECT_FALSE(o.missed);
    }
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(m_schedule.GetNextExecCycle(), At(11, 0));
    // A second call at the very moment of the run is not due again.
    m_schedule.SetNextExecCycle(At(10, 0));
    EXPECT_TRUE(CheckAt(At(10, 0)).result);
    EXPECT_FALSE(CheckAt(At(10, 0)).due);
}

TEST_F(TimerScheduleTest, APauseGivesOneOutcomeNeverABurst)
{
    struct Case {
        const char *name;
        QDateTime resumedAt;
        bool runs;
        QDateTime next;
    } cases[] = {
        // 10:00, 11:00 and 12:00 were skipped; 12:05 is within 20 % of the
        // 12:00 cycle, which runs once.
        {"latest cycle in time", At(12, 5), true, At(13, 0)},
        {"latest cycle too late", At(12, 30), false, At(13, 0)},
        {"a whole day later", At(10, 10, 0, 1), true, At(11, 0, 0, 1)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_schedule.SetNextExecCycle(At(10, 0));
        int runs = 0;
        int missed = 0;
        // The thread keeps polling after it resumed.
        for (int i = 0; i < 100; ++i) {
            const Outcome o = CheckAt(c.resumedAt.addMSecs(10 * i));
            runs += o.result ? 1 : 0;
            missed += o.missed ? 1 : 0;
        }
        EXPECT_EQ(runs, c.runs ? 1 : 0);
        EXPECT_EQ(missed, c.runs ? 0 : 1);
        EXPECT_EQ(m_schedule.GetNextExecCycle(), c.next);
    }
}

TEST_F(TimerScheduleTest, ToleranceTable)
{
    struct Case {
        int tolerance;
        QDateTime now;
        bool runs;
    } cases[] = {
        {0, At(10, 0), true},   {0, At(10, 0, 1), false}, {20, At(10, 12), true},
        {20, At(10, 12, 1), false}, {100, At(10, 59, 59), true}, {-5, At(10, 0), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tolerance);
        SCOPED_TRACE(c.now.toString().toStdString());
        m_schedule.SetNextExecCycle(At(10, 0));
        m_schedule.SetCycleTolerance(c.tolerance);
        const Outcome o = CheckAt(c.now);
        EXPECT_TRUE(o.due);
        EXPECT_EQ(o.result, c.runs);
        EXPECT_EQ(o.missed, !c.runs);
        EXPECT_EQ(m_schedule.GetIsLastExecMissed(), !c.runs);
    }
}

TEST_F(TimerScheduleTest, ScheduledModeRunsOnceAndSwitchesOffEvenWhenMissed)
{
    m_schedule.SetMode(tmScheduled);
    EXPECT_TRUE(CheckAt(At(10, 1)).result);
    EXPECT_FALSE(m_schedule.GetEnabled());
    EXPECT_FALSE(CheckAt(At(11, 1)).due);

    m_schedule.SetEnabled(true);
    m_schedule.SetNextExecCycle(At(10, 0));
    const Outcome late = CheckAt(At(10, 40));
    EXPECT_FALSE(late.result);
    EXPECT_TRUE(late.missed);
    EXPECT_FALSE(m_schedule.GetEnabled());
}

struct OneShotCase {
    const char *name;
    double interval;
    int tolerance;
    QDateTime checkedAt;
    bool runs;
};

void PrintTo(const OneShotCase &c, std::ostream *os)
{
    *os << c.name;
}

class OneShotLatenessTest : public ::testing::TestWithParam<OneShotCase> {};

// A task set to run once answers for the one time it was set for: checked
// later than its tolerance, however close to a later multiple of its
// interval, it is missed; either way it is switched off.
TEST_P(OneShotLatenessTest, LatenessCountsFromTheTimeItWasSetFor)
{
    const OneShotCase &c = GetParam();
    TVManualClock clock(c.checkedAt);
    TVTimerTaskProperties schedule(clock);
    schedule.SetMode(tmScheduled);
    schedule.SetEnabled(true);
    schedule.SetInterval(c.interval);
    schedule.SetCycleTolerance(c.tolerance);
    schedule.SetNextExecCycle(At(10, 0));
    bool due = false;
    bool missed = false;
    EXPECT_EQ(schedule.CheckDue(due, missed, clock), c.runs);
    EXPECT_TRUE(due);
    EXPECT_EQ(missed, !c.runs);
    EXPECT_EQ(schedule.GetIsLastExecMissed(), !c.runs);
    EXPECT_FALSE(schedule.GetEnabled());
    bool again = false;
    EXPECT_FALSE(schedule.CheckDue(again, missed, clock));
    EXPECT_FALSE(again) << "switched off: never due again";
}

INSTANTIATE_TEST_SUITE_P(
    TimerSchedule, OneShotLatenessTest,
    ::testing::Values(OneShotCase{"daily_checked_five_minutes_late", 1.0, 10, At(10, 5), true},
                      OneShotCase{"daily_checked_at_the_edge_of_its_tolerance", 1.0, 10, At(12, 24), true},
                      OneShotCase{"daily_checked_a_minute_past_its_tolerance", 1.0, 10, At(12, 25), false},
                      OneShotCase{"daily_checked_two_days_and_five_minutes_late", 1.0, 10, At(10, 5, 0, 2), false},
                      OneShotCase{"hourly_checked_three_hours_and_five_minutes_late", 1.0 / 24, 20, At(13, 5), false},
                      OneShotCase{"weekly_checked_a_week_later", 7.0, 5, At(10, 0, 0, 7), false}),
    [](const ::testing::TestParamInfo<OneShotCase> &info) { return std::string(info.param.name); });

struct DaylightSavingCase {
    const char *name;
    const char *zone;
    QDate firstDay;
    // The clock readings of the runs, one a day for a week ("MM-dd HH:mm").
    QStringList runs;
};

void PrintTo(const DaylightSavingCase &c, std::ostream *os)
{
    *os << c.name;
}

class DaylightSavingTest : public ::testing::TestWithParam<DaylightSavingCase> {};

// A daily task polled minute by minute for a week of real time across a
// daylight-saving change. Its state goes through a fresh schedule at every
// poll, as it would through the TASK row after a restart, so nothing rests on
// what one object remembers.
TEST_P(DaylightSavingTest, ADailyTaskKeepsItsTimeOfDay)
{
    const DaylightSavingCase &c = GetParam();
    ScopedTimeZone zone(c.zone);
    const QDateTime start(c.firstDay, QTime(0, 0));
    TVManualClock clock(start);
    TVTimerTaskProperties stored(clock);
    stored.SetMode(tmInterval);
    stored.SetEnabled(true);
    stored.SetInterval(1.0);
    stored.SetCycleTolerance(10);
    stored.SetNextExecCycle(QDateTime(c.firstDay, QTime(2, 30)));
    stored.SetLastExecCycle(QDateTime(c.firstDay.addDays(-1), QTime(2, 30)));

    QStringList runs;
    int missed = 0;
    for (QDateTime now = start; now < start.addDays(7); now = now.addSecs(60)) {
        clock.SetWallTime(now);
        TVTimerTaskProperties schedule(clock);
        schedule.Assign(stored);
        bool due = false;
        bool late = false;
        if (schedule.CheckDue(due, late, clock))
            runs << now.toString("MM-dd HH:mm");
        missed += late ? 1 : 0;
        stored.Assign(schedule);
    }
    EXPECT_EQ(runs, c.runs);
    EXPECT_EQ(missed, 0);
    EXPECT_EQ(stored.GetNextExecCycle(), QDateTime(c.firstDay.addDays(7), QTime(2, 30)));
}

INSTANTIATE_TEST_SUITE_P(
    TimerSchedule, DaylightSavingTest,
    ::testing::Values(
        // 02:30 does not exist on 29 March: the task runs at 03:30, the
        // moment 02:30 would have been, and at 02:30 again from the next day.
        DaylightSavingCase{"spring_forward_berlin", "Europe/Berlin", QDate(2026, 3, 27),
                           {"03-27 02:30", "03-28 02:30", "03-29 03:30", "03-30 02:30", "03-31 02:30",
                            "04-01 02:30", "04-02 02:30"}},
        DaylightSavingCase{"spring_forward_new_york", "America/New_York", QDate(2026, 3, 6),
                           {"03-06 02:30", "03-07 02:30", "03-08 03:30", "03-09 02:30", "03-10 02:30",
                            "03-11 02:30", "03-12 02:30"}},
        // 02:30 comes twice on 25 October: the task runs the first time only.
        DaylightSavingCase{"fall_back_berlin", "Europe/Berlin", QDate(2026, 10, 23),
                           {"10-23 02:30", "10-24 02:30", "10-25 02:30", "10-26 02:30", "10-27 02:30",
                            "10-28 02:30", "10-29 02:30"}}),
    [](const ::testing::TestParamInfo<DaylightSavingCase> &info) { return std::string(info.param.name); });

TEST_F(TimerScheduleTest, NothingIsDueThatCannotBe)
{
    struct Case {
        const char *name;
        int mode;
        bool enabled;
        double interval;
        QDateTime now;
    } cases[] = {
        {"next cycle in the future", tmInterval, true, 1.0 / 24, At(9, 59, 59)},
        {"disabled", tmInterval, false, 1.0 / 24, At(12, 0)},
        {"mode not set", tmNotSet, true, 1.0 / 24, At(12, 0)},
        {"event mode", tmEvent, true, 1.0 / 24, At(12, 0)},
        {"event once mode", tmEventExecuteOnce, true, 1.0 / 24, At(12, 0)},
        {"zero interval", tmInterval, true, 0.0, At(12, 0)},
        {"negative interval", tmInterval, true, -1.0, At(12, 0)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_schedule.SetMode(c.mode);
        m_schedule.SetEnabled(c.enabled);
        m_schedule.SetInterval(c.interval);
        m_schedule.SetNextExecCycle(At(10, 0));
        bool due = true;
        bool missed = false;
        m_clock.SetWallTime(c.now);
        EXPECT_FALSE(m_schedule.CheckDue(due, missed, m_clock));
        EXPECT_FALSE(due);
        EXPECT_FALSE(missed);
        EXPECT_EQ(m_schedule.GetNextExecCycle(), At(10, 0));
        EXPECT_EQ(m_schedule.GetEnabled(), c.enabled);
    }
}

TEST_F(TimerScheduleTest, IntervalsAboveADayStepByWholeDays)
{
    m_schedule.SetInterval(2.5);
    m_schedule.SetNextExecCycle(At(10, 0));
    m_schedule.SetCycleTolerance(10);
    // 4 hours late of a 2-day step is 8 %: runs, next cycle two days on.
    EXPECT_TRUE(CheckAt(At(14, 0)).result);
    EXPECT_EQ(m_schedule.GetNextExecCycle(), At(10, 0, 0, 2));
    EXPECT_DOUBLE_EQ(TVTimerTaskProperties::CycleStepInDays(6.9), 6.0);
    EXPECT_DOUBLE_EQ(TVTimerTaskProperties::CycleStepInDays(1.0), 1.0);
    EXPECT_DOUBLE_EQ(TVTimerTaskProperties::CycleStepInDays(0.5), 0.5);
}

TEST_F(TimerScheduleTest, AScheduleNeverRunIsDueAtOnce)
{
    // A task stored without a next cycle (NULL) is due from the far past.
    m_schedule.SetNextExecCycle(QDateTime());
    m_schedule.SetCycleTolerance(100);
    const Outcome o = CheckAt(At(10, 30));
    EXPECT_TRUE(o.due);
    EXPECT_TRUE(o.result);
    EXPECT_EQ(m_schedule.GetNextExecCycle(), At(11, 0));
}

TEST(TimerSchedule, AssignCopiesEveryFieldButTheId)
{
    TVManualClock clock;
    TVTimerTaskProperties a(clock);
    a.SetMode(tmScheduled);
    a.SetEnabled(true);
    a.SetInterval(3.0);
    a.SetIsLastExecMissed(true);
    a.SetLastExecCycle(At(1, 0));
    a.SetLastExec(At(2, 0));
    a.SetNextExecCycle(At(3, 0));
    a.SetCycleTolerance(7);
    a.SetCycleToleranceMode(4);
    TVTimerTaskProperties b(clock);
    const QString id = b.GetID();
    b.Assign(a);
    EXPECT_EQ(b.GetID(), id);
    EXPECT_EQ(b.GetMode(), tmScheduled);
    EXPECT_TRUE(b.GetEnabled());
    EXPECT_DOUBLE_EQ(b.GetInterval(), 3.0);
    EXPECT_TRUE(b.GetIsLastExecMissed());
    EXPECT_EQ(b.GetLastExecCycle(), At(1, 0));
    EXPECT_EQ(b.GetLastExec(), At(2, 0));
    EXPECT_EQ(b.GetNextExecCycle(), At(3, 0));
    EXPECT_EQ(b.GetCycleTolerance(), 7);
    EXPECT_EQ(b.GetCycleToleranceMode(), 4);
}

} // namespace
