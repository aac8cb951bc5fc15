/*
 * Covers TVUtil's time helpers: local date-times to ISO UTC text, conversion to and from day
 * numbers counted from 1899-12-30, float-to-text, elapsed time on a clock and time-unit lengths.
 * ScopedTimeZone sets the process zone for a test's duration, so daylight-saving cases are fixed.
 * TVManualClock supplies a monotonic reading and a wall time that tests advance or set by hand.
 * Day-number cases are checked both ways, so each value must round-trip.
 */
#include "core/manual_clock.h"
#include "core/util.h"
#include "scoped_time_zone.h"

#include "qt_printers.h"

#include <gtest/gtest.h>

#include <climits>

using namespace std::chrono_literals;

namespace {

struct IsoCase {
    const char *name;
    QDateTime local;
    const char *iso;
};

// Berlin keeps CET (UTC+1) in winter and CEST (UTC+2) in summer: a summer
// time stamp shifted by the standard bias only would be an hour off.
TEST(TVUtilIsoUtc, HonoursDaylightSavingAndKeepsWholeDates)
{
    ScopedTimeZone zone("Europe/Berlin");
    // Midnight values are taken as whole dates and printed unshifted, while other local times move
    // to UTC: 14:30 in July is CEST, so 12:30Z, and 01:00 in July falls back to 23:00Z the day
    // before.
    const IsoCase cases[] = {
        {"winter afternoon", QDateTime(QDate(2026, 1, 15), QTime(14, 30, 5, 123)), "2026-01-15T13:30:05.123Z"},
        {"summer afternoon", QDateTime(QDate(2026, 7, 15), QTime(14, 30)), "2026-07-15T12:30:00.000Z"},
        {"summer early morning crosses the date", QDateTime(QDate(2026, 7, 15), QTime(1, 0)),
         "2026-07-14T23:00:00.000Z"},
        {"whole summer date unshifted", QDateTime(QDate(2026, 7, 15), QTime(0, 0)), "2026-07-15T00:00:00.000Z"},
        {"whole winter date unshifted", QDateTime(QDate(2026, 1, 1), QTime(0, 0)), "2026-01-01T00:00:00.000Z"},
        {"UTC input is taken at its instant", QDateTime(QDate(2026, 7, 15), QTime(10, 0), Qt::UTC),
         "2026-07-15T10:00:00.000Z"},
        {"null is day zero", QDateTime(), "1899-12-30T00:00:00.000Z"},
    };
    for (const IsoCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TVUtil::DateTimeToIsoUtc(c.local).toStdString(), c.iso);
    }
}

TEST(TVUtilIsoUtc, WholeDateIsTheSameInEveryZone)
{
    // Each zone is set in turn, and the midnight value must print the same date in all of them.
    for (const char *name : {"America/New_York", "Asia/Tokyo", "UTC"}) {
        SCOPED_TRACE(name);
        ScopedTimeZone zone(name);
        EXPECT_EQ(TVUtil::DateTimeToIsoUtc(QDateTime(QDate(2026, 3, 29), QTime(0, 0))),
                  QStringLiteral("2026-03-29T00:00:00.000Z"));
    }
}

struct DayCase {
    const char *name;
    QDateTime local;
    double days;
};

TEST(TVUtilDayNumber, ConvertsBothWays)
{
    ScopedTimeZone zone("Europe/Berlin");
    // The number is local wall time, not real elapsed time: 2026-03-29 is day 46110 and 18:00 adds
    // 0.75 even though that day lost an hour. Before the epoch the day and the fraction share the
    // sign, so 1899-12-29 06:00 is -1.25, not -0.75.
    const DayCase cases[] = {
        {"epoch plus one day", QDateTime(QDate(1899, 12, 31), QTime(0, 0)), 1.0},
        {"new year 2025", QDateTime(QDate(2025, 1, 1), QTime(0, 0)), 45658.0},
        {"noon", QDateTime(QDate(2025, 1, 1), QTime(12, 0)), 45658.5},
        {"six in the evening on a summer day", QDateTime(QDate(2026, 3, 29), QTime(18, 0)), 46110.75},
        {"before the epoch the fraction still counts forward", QDateTime(QDate(1899, 12, 29), QTime(6, 0)), -1.25},
    };
    for (const DayCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(TVUtil::DateTimeToDayNumber(c.local), c.days);
        EXPECT_EQ(TVUtil::DayNumberToDateTime(c.days), c.local);
    }
}

// 2026-03-29 02:00 to 03:00 does not exist in Berlin: the clocks jump from
// 02:00 CET to 03:00 CEST. A stored reading in that hour must not turn into
// an invalid ("never") date-time.
TEST(TVUtilDayNumber, ReadingInTheSkippedHourStaysADateTime)
{
    ScopedTimeZone zone("Europe/Berlin");
    // 02:30 in the gap reads as 03:30, one hour later, rather than as an invalid date-time.
    const double skipped = 46110.0 + 150.0 / 1440.0; // 2026-03-29 02:30
    const QDateTime read = TVUtil::DayNumberToDateTime(skipped);
    ASSERT_TRUE(read.isValid());
    EXPECT_EQ(read, QDateTime(QDate(2026, 3, 29), QTime(3, 30)));
    // 02:00 is the start of the gap and moves to 03:00.
    EXPECT_EQ(TVUtil::LocalDateTime(QDate(2026, 3, 29), QTime(2, 0)), QDateTime(QDate(2026, 3, 29), QTime(3, 0)));
    // Either side of the gap, and an hour that repeats in autumn, read as they are.
    EXPECT_EQ(TVUtil::LocalDateTime(QDate(2026, 3, 29), QTime(1, 59)).time(), QTime(1, 59));
    EXPECT_EQ(TVUtil::LocalDateTime(QDate(2026, 10, 25), QTime(2, 30)).time(), QTime(2, 30));
    // An impossible date still gives an invalid result.
    EXPECT_FALSE(TVUtil::LocalDateTime(QDate(2026, 2, 30), QTime(1, 0)).isValid());
}

TEST(TVUtilDayNumber, NullIsDayZeroAndMillisecondsSurvive)
{
    EXPECT_EQ(TVUtil::DateTimeToDayNumber(QDateTime()), 0.0);
    // Day zero and NaN both read back as invalid, so day zero stands for a null date-time.
    EXPECT_FALSE(TVUtil::DayNumberToDateTime(0.0).isValid());
    EXPECT_FALSE(TVUtil::DayNumberToDateTime(std::numeric_limits<double>::quiet_NaN()).isValid());

    const QDateTime precise(QDate(2026, 12, 12), QTime(23, 59, 59, 999));
    // The round trip keeps milliseconds: 23:59:59.999 comes back exactly.
    EXPECT_EQ(TVUtil::DayNumberToDateTime(TVUtil::DateTimeToDayNumber(precise)), precise);
    // A fraction that rounds up to the next midnight moves to the next day.
    EXPECT_EQ(TVUtil::DayNumberToDateTime(45658.9999999999), QDateTime(QDate(2025, 1, 2), QTime(0, 0)));
}

TEST(TVUtilFloatToText, GeneralFormatWithElevenDigitsAndAPoint)
{
    // Eleven significant digits are kept: 46110.123456789012 rounds to 46110.123457, and
    // 99999999999.7 rounds to 100000000000, which needs the exponent form 1E11. Small values such
    // as 0.0000015 switch to a capital E with no plus sign.
    const struct {
        double value;
        const char *text;
    } cases[] = {
        {0.0, "0"},
        {1.0, "1"},
        {-2.5, "-2.5"},
        {45658.5, "45658.5"},
        {46110.123456789012, "46110.123457"},
        {0.1, "0.1"},
        {0.00001, "0.00001"},
        {0.0000015, "1.5E-6"},
        {12345678901.0, "12345678901"},
        {123456789012.0, "1.2345678901E11"},
        {99999999999.7, "1E11"},
        {1e20, "1E20"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TVUtil::FloatToText(c.value).toStdString(), c.text);
    }
}

TEST(TVUtilFloatToText, IgnoresTheLocaleDecimalSeparator)
{
    // The previous default is restored afterwards so later tests keep their locale; a German
    // locale writes 1,25.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(TVUtil::FloatToText(1.25), QStringLiteral("1.25"));
    QLocale::setDefault(previous);
}

TEST(TVUtilElapsed, WholeUnitsOnTheMonotonicClock)
{
    TVManualClock clock;
    const TVTimeStamp stamp = TVTimeStamp::Now(clock);
    EXPECT_EQ(TVUtil::MillisecondsSince(stamp, clock), 0);
    // 59.9 seconds truncate to 59 whole seconds.
    clock.Advance(59900ms);
    EXPECT_EQ(TVUtil::SecondsSince(stamp, clock), 59);
    EXPECT_EQ(TVUtil::MillisecondsSince(stamp, clock), 59900);

    // Setting the wall clock back an hour changes nothing measured.
    clock.SetWallTime(clock.WallNow().addSecs(-3600));
    EXPECT_EQ(TVUtil::SecondsSince(stamp, clock), 59);
}

TEST(TVUtilElapsed, FutureIsZeroNeverAndHugeSpansAreLongAgo)
{
    TVManualClock clock;
    const TVTimeStamp never;
    // A default stamp means never and reads as INT_MAX.
    EXPECT_EQ(TVUtil::SecondsSince(never, clock), INT_MAX);
    EXPECT_EQ(TVUtil::MillisecondsSince(never, clock), INT_MAX);

    const TVTimeStamp old = TVTimeStamp::Now(clock);
    clock.Advance(std::chrono::hours(24 * 30)); // 30 days: more milliseconds than an int holds
    // 30 days are 2,592,000,000 ms, above INT_MAX (2,147,483,647), so the result saturates; in
    // seconds, 2,592,000 fits.
    EXPECT_EQ(TVUtil::MillisecondsSince(old, clock), INT_MAX);
    EXPECT_EQ(TVUtil::SecondsSince(old, clock), 30 * 86400);

    const QDateTime wallNow = clock.WallNow();
    // A wall time in the future counts as 0, and 1.5 s back truncates to 1 whole second.
    EXPECT_EQ(TVUtil::MillisecondsSince(wallNow.addMSecs(500), clock), 0);
    EXPECT_EQ(TVUtil::MillisecondsSince(wallNow.addMSecs(-1500), clock), 1500);
    EXPECT_EQ(TVUtil::SecondsSince(wallNow.addMSecs(-1500), clock), 1);
    // A null wall time also means never.
    EXPECT_EQ(TVUtil::SecondsSince(QDateTime(), clock), INT_MAX);
}

TEST(TVUtilElapsed, WallClockSpanAcrossDaylightSavingCountsRealTime)
{
    ScopedTimeZone zone("Europe/Berlin");
    // 01:30 to 03:30 local on the night clocks go forward is one real hour.
    TVManualClock clock(QDateTime(QDate(2026, 3, 29), QTime(3, 30)));
    EXPECT_EQ(TVUtil::SecondsSince(QDateTime(QDate(2026, 3, 29), QTime(1, 30)), clock), 3600);
}

TEST(TVUtilTimeUnits, LengthsInDays)
{
    // Units 0 to 4 are a second, a minute, an hour, a day and a week; any other unit, including
    // -1, gives 0.
    EXPECT_DOUBLE_EQ(TVUtil::GetTimeUnitInDays(0) * 86400, 1.0);
    EXPECT_DOUBLE_EQ(TVUtil::GetTimeUnitInDays(1) * 1440, 1.0);
    EXPECT_DOUBLE_EQ(TVUtil::GetTimeUnitInDays(2) * 24, 1.0);
    EXPECT_DOUBLE_EQ(TVUtil::GetTimeUnitInDays(3), 1.0);
    EXPECT_DOUBLE_EQ(TVUtil::GetTimeUnitInDays(4), 7.0);
    EXPECT_DOUBLE_EQ(TVUtil::GetTimeUnitInDays(5), 0.0);
    EXPECT_DOUBLE_EQ(TVUtil::GetTimeUnitInDays(-1), 0.0);
}

} // namespace
