/*
 * Checks the pin timer against a manual clock. A new timer counts as timed out, has never started
 * and is not pinned. IsTimeout(n) turns true only when more than n whole seconds have passed. Mark
 * pins the timer and records a mark time without moving the start; Start clears the pin. Elapsed
 * time follows Advance, not the wall time, and a timer built without a clock uses the real one.
 */
#include "core/manual_clock.h"
#include "core/pin_timer.h"

#include "qt_printers.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

TEST(TVPinTimer, NewStopwatchHasTimedOutAndIsUnpinned)
{
    TVManualClock clock;
    TVPinTimer timer(clock);
    EXPECT_TRUE(timer.IsTimeout(10));
    EXPECT_TRUE(timer.IsTimeout(1000000));
    EXPECT_TRUE(timer.GetStartTime().IsNever());
    EXPECT_FALSE(timer.GetStartTime().GetDateTime().isValid());
    EXPECT_FALSE(timer.IsPinned());
}

// "More than n whole seconds": IsTimeout(n) turns true only once n + 1 whole
// seconds have passed since the start.
TEST(TVPinTimer, TimesOutAfterMoreThanTheWholeSeconds)
{
    const struct {
        std::chrono::milliseconds elapsed;
        int seconds;
        bool expected;
    } cases[] = {
        {0ms, 0, false},     {999ms, 0, false},    {1000ms, 0, true},    {1500ms, 0, true},
        {1500ms, 1, false},  {1999ms, 1, false},   {2000ms, 1, true},    {10999ms, 10, false},
        {11000ms, 10, true}, {7000ms, 7, false},   {0ms, -1, true},
    };
    // A fresh clock and timer per row keep elapsed times from adding up; n = −1 is timed out even
    // at 0 ms.
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.elapsed.count() << " ms, n = " << c.seconds);
        TVManualClock clock;
        TVPinTimer timer(clock);
        timer.Start();
        clock.Advance(c.elapsed);
        EXPECT_EQ(timer.IsTimeout(c.seconds), c.expected);
    }
}

TEST(TVPinTimer, MarkPinsWithoutChangingTheTimeout)
{
    TVManualClock clock;
    TVPinTimer timer(clock);
    timer.Start();
    clock.Advance(1500ms);
    timer.Mark();
    EXPECT_TRUE(timer.IsPinned());
    EXPECT_TRUE(timer.IsTimeout(0));
    EXPECT_FALSE(timer.IsTimeout(1));
    // The mark time is the start plus the 1500 ms that passed.
    EXPECT_EQ(timer.GetMarkTime().GetDateTime(), timer.GetStartTime().GetDateTime().addMSecs(1500));

    clock.Advance(10ms);
    timer.Start(); // the request is served
    EXPECT_FALSE(timer.IsPinned());
    EXPECT_FALSE(timer.IsTimeout(0));
}

TEST(TVPinTimer, WallClockChangesNeitherStallNorHurry)
{
    TVManualClock clock;
    TVPinTimer timer(clock);
    timer.Start();
    clock.SetWallTime(clock.WallNow().addSecs(-3600)); // clock set back an hour
    clock.Advance(11s);
    // Setting the wall clock back an hour does not hold back the 11 s that were advanced.
    EXPECT_TRUE(timer.IsTimeout(10));

    timer.Start();
    clock.SetWallTime(clock.WallNow().addDays(1)); // clock set a day ahead
    // Setting the wall clock a day ahead adds no elapsed time, so a timer that has just started is
    // not timed out.
    EXPECT_FALSE(timer.IsTimeout(10));
}

TEST(TVPinTimer, RealClockRunsForward)
{
    TVPinTimer timer;
    timer.Start();
    EXPECT_FALSE(timer.IsTimeout(60));
    EXPECT_FALSE(timer.GetStartTime().IsNever());
    const QDateTime started = timer.GetStartTime().GetDateTime();
    // Allows up to 5 s between the start stamp and the current time.
    EXPECT_LE(qAbs(started.msecsTo(QDateTime::currentDateTime())), 5000);
}

} // namespace
