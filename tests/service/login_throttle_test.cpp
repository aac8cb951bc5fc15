#include "service/link/login_throttle.h"

#include "core/manual_clock.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

const QString kGuesser = QStringLiteral("10.0.0.5");
const QString kNeighbour = QStringLiteral("10.0.0.6");

TEST(LoginThrottle, FiveFailuresWithinAMinuteMakeEachFurtherAttemptWaitTenSeconds)
{
    TVManualClock clock;
    TVLoginThrottle throttle(clock);
    for (int failure = 1; failure <= 4; ++failure) {
        EXPECT_EQ(throttle.ReserveAttempt(kGuesser), 0ms) << "failure " << failure;
        EXPECT_FALSE(throttle.RecordFailure(kGuesser));
        clock.Advance(1s);
    }
    EXPECT_EQ(throttle.ReserveAttempt(kGuesser), 0ms);
    EXPECT_TRUE(throttle.RecordFailure(kGuesser)) << "the fifth failure starts the delay";
    EXPECT_TRUE(throttle.IsDelayed(kGuesser));

    // Attempts queue up, whether they come one after another or over many
    // connections at once: ten seconds each.
    EXPECT_EQ(throttle.ReserveAttempt(kGuesser), 10s);
    EXPECT_EQ(throttle.ReserveAttempt(kGuesser), 20s);
    EXPECT_EQ(throttle.ReserveAttempt(kGuesser), 30s);
    // Another host is not slowed down by the guesser.
    EXPECT_EQ(throttle.ReserveAttempt(kNeighbour), 0ms);
    EXPECT_FALSE(throttle.IsDelayed(kNeighbour));
}

TEST(LoginThrottle, DelayEndsWhenTheFailuresLeaveTheWindowOrALoginSucceeds)
{
    TVManualClock clock;
    TVLoginThrottle throttle(clock);
    for (int failure = 0; failure < TVLoginThrottle::FailuresBeforeDelay; ++failure)
        throttle.RecordFailure(kGuesser);
    ASSERT_TRUE(throttle.IsDelayed(kGuesser));
    clock.Advance(61s);
    EXPECT_FALSE(throttle.IsDelayed(kGuesser));
    EXPECT_EQ(throttle.GetRecentFailures(kGuesser), 0);
    EXPECT_EQ(throttle.ReserveAttempt(kGuesser), 0ms);

    // Failures spread wider than the window never add up to the delay.
    for (int failure = 0; failure < 20; ++failure) {
        EXPECT_FALSE(throttle.RecordFailure(kNeighbour));
        clock.Advance(16s);
    }
    EXPECT_FALSE(throttle.IsDelayed(kNeighbour));

    for (int failure = 0; failure < TVLoginThrottle::FailuresBeforeDelay; ++failure)
        throttle.RecordFailure(kGuesser);
    throttle.RecordSuccess(kGuesser);
    EXPECT_FALSE(throttle.IsDelayed(kGuesser));
}

TEST(LoginThrottle, MemoryStaysBoundedWhateverTheNumberOfAddresses)
{
    TVManualClock clock;
    TVLoginThrottle throttle(clock);
    // One failure after the other, as they come over the network; all at the
    // same instant no address would be older than another.
    for (int host = 0; host < TVLoginThrottle::MaxAddresses + 100; ++host) {
        throttle.RecordFailure(QStringLiteral("10.1.%1.%2").arg(host / 256).arg(host % 256));
        clock.Advance(1ms);
    }
    // The newest addresses are remembered; the hundred oldest were forgotten.
    EXPECT_EQ(throttle.GetRecentFailures(QStringLiteral("10.1.16.99")), 1);
    EXPECT_EQ(throttle.GetRecentFailures(QStringLiteral("10.1.0.100")), 1);
    int remembered = 0;
    for (int host = 0; host < 100; ++host)
        remembered += throttle.GetRecentFailures(QStringLiteral("10.1.%1.%2").arg(host / 256).arg(host % 256));
    EXPECT_EQ(remembered, 0);
}

} // namespace
