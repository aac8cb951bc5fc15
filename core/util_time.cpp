/*
 * Converts between QDateTime and day numbers counted from 1899-12-30, writes ISO UTC text, and
 * measures the time elapsed since a stamp. Day numbers are read back through LocalDateTime, so a
 * reading inside a skipped daylight-saving hour still gives a date-time. Every elapsed count goes
 * through ClampToInt, which keeps it between 0 and INT_MAX.
 */
#include "core/util.h"

#include <chrono>
#include <climits>
#include <cmath>

namespace {

constexpr qint64 kMsPerDay = 86400000;

// Day 0 of stored day numbers.
QDate DayNumberEpoch() { return QDate(1899, 12, 30); }

int ClampToInt(qint64 value)
{
    if (value <= 0)
        return 0;
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

template <class Unit>
int WholeUnitsSince(const TVTimeStamp &stamp, const TVClock &clock)
{
    if (stamp.IsNever())
        return INT_MAX;
    const std::chrono::nanoseconds elapsed = stamp.ElapsedUntilNow(clock);
    if (elapsed <= std::chrono::nanoseconds::zero())
        return 0;
    // floor keeps whole units only: 1999 ms elapsed counts as 1 second.
    return ClampToInt(std::chrono::floor<Unit>(elapsed).count());
}

int WholeMsSince(const QDateTime &since, const TVClock &clock, qint64 msPerUnit)
{
    if (!since.isValid())
        return INT_MAX;
    // msecsTo works on the instants, so a daylight-saving change between the
    // two is counted as the hour that really passed (or did not).
    const qint64 ms = since.msecsTo(clock.WallNow());
    if (ms <= 0)
        return 0;
    return ClampToInt(ms / msPerUnit);
}

} // namespace

double TVUtil::DateTimeToDayNumber(const QDateTime &value)
{
    if (!value.isValid())
        return 0.0;
    const QDateTime local = value.toLocalTime();
    const qint64 days = DayNumberEpoch().daysTo(local.date());
    const double fraction = static_cast<double>(local.time().msecsSinceStartOfDay()) / kMsPerDay;
    // The fraction moves away from zero along with the whole days, so the time of day lives in the
    // value's magnitude. DayNumberToDateTime undoes this by truncating toward zero and taking the
    // remainder's absolute value: -1.25 gives day -1 at 06:00.
    return days >= 0 ? static_cast<double>(days) + fraction : static_cast<double>(days) - fraction;
}

QDateTime TVUtil::DayNumberToDateTime(double days)
{
    // More than 3,000,000 days either way also gives null.
    if (!std::isfinite(days) || days == 0.0 || std::fabs(days) > 3.0e6)
        return {};
    double whole = std::trunc(days);
    qint64 ms = std::llround(std::fabs(days - whole) * kMsPerDay);
    // 0.9999999999 gives 86399999.99 ms, which rounds to 86400000, so the day becomes 1 and the
    // time 00:00.
    if (ms >= kMsPerDay) { // rounding reached the next midnight
        ms -= kMsPerDay;
        whole += days >= 0 ? 1.0 : -1.0;
    }
    const QDate date = DayNumberEpoch().addDays(static_cast<qint64>(whole));
    return LocalDateTime(date, QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)));
}

QDateTime TVUtil::LocalDateTime(const QDate &date, const QTime &time)
{
    if (!date.isValid() || !time.isValid())
        return {};
    const QDateTime local(date, time);
    if (local.isValid())
        return local;
    // This is the offset of the same clock time a day earlier. With +01:00 before a change to
    // +02:00, 02:30 is taken as 01:30 UTC, which reads locally as 03:30.
    const int offsetBefore = QDateTime(date.addDays(-1), time).offsetFromUtc();
    return QDateTime(date, time, Qt::OffsetFromUTC, offsetBefore).toLocalTime();
}

QString TVUtil::DateTimeToIsoUtc(const QDateTime &value)
{
    static const QString kFormat = QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'");
    if (!value.isValid())
        return QDateTime(DayNumberEpoch(), QTime(0, 0), Qt::UTC).toString(kFormat);
    const QDateTime local = value.toLocalTime();
    // In UTC+1, local midnight is written as T00:00:00.000Z on the same date, not as T23:00Z on
    // the day before.
    if (local.time().msecsSinceStartOfDay() == 0) // a whole date stays on its day
        return QDateTime(local.date(), QTime(0, 0), Qt::UTC).toString(kFormat);
    return local.toUTC().toString(kFormat);
}

int TVUtil::MillisecondsSince(const TVTimeStamp &stamp, const TVClock &clock)
{
    return WholeUnitsSince<std::chrono::milliseconds>(stamp, clock);
}

int TVUtil::SecondsSince(const TVTimeStamp &stamp, const TVClock &clock)
{
    return WholeUnitsSince<std::chrono::seconds>(stamp, clock);
}

int TVUtil::MillisecondsSince(const QDateTime &since, const TVClock &clock)
{
    return WholeMsSince(since, clock, 1);
}

int TVUtil::SecondsSince(const QDateTime &since, const TVClock &clock)
{
    return WholeMsSince(since, clock, 1000);
}
