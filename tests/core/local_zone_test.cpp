#include "core/local_zone.h"
#include "core/pdu/pdu_timestamp.h"
#include "core/util.h"
#include "scoped_time_zone.h"

#include "qt_printers.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct ZoneCase {
    const char *name;
    const char *tz;
};

void PrintTo(const ZoneCase &c, std::ostream *os) { *os << c.name; }

class LocalZoneAgrees : public ::testing::TestWithParam<ZoneCase> {};

// Every half hour of a year, the gaps and overlaps of daylight saving
// included, reads the same as Qt's local time: the same wall-clock date and
// time, and the same moment wherever the reading names only one.
TEST_P(LocalZoneAgrees, WithQtLocalTimeOverAWholeYear)
{
    ScopedTimeZone zone(GetParam().tz);
    int checked = 0;
    for (QDate date(2026, 1, 1); date.year() == 2026; date = date.addDays(1)) {
        for (int minutes = 0; minutes < 24 * 60; minutes += 30) {
            const QTime time(minutes / 60, minutes % 60);
            const QDateTime expected = TVUtil::LocalDateTime(date, time);
            const QDateTime got = LocalZone::DateTime(date, time);
            ASSERT_TRUE(got.isValid()) << date.toString(Qt::ISODate).toStdString() << " " << minutes;
            const QDateTime gotLocal = got.toLocalTime();
            ASSERT_EQ(gotLocal.date(), expected.date()) << date.toString(Qt::ISODate).toStdString() << " " << minutes;
            ASSERT_EQ(gotLocal.time(), expected.time()) << date.toString(Qt::ISODate).toStdString() << " " << minutes;
            ASSERT_EQ(got.date(), expected.date());
            ASSERT_EQ(got.time(), expected.time());
            // Where the clock is put back the reading repeats (for an hour, or
            // half an hour at Lord Howe): either moment shows it.
            const auto shows = [&](qint64 shiftMs) {
                return QDateTime::fromMSecsSinceEpoch(expected.toMSecsSinceEpoch() + shiftMs).time() == expected.time();
            };
            const bool repeated = shows(3600000) || shows(-3600000) || shows(1800000) || shows(-1800000);
            if (!repeated) {
                ASSERT_EQ(got.toMSecsSinceEpoch(), expected.toMSecsSinceEpoch())
                    << date.toString(Qt::ISODate).toStdString() << " " << minutes;
            }
            ++checked;
        }
    }
    EXPECT_EQ(checked, 365 * 48);
}

INSTANTIATE_TEST_SUITE_P(Zones, LocalZoneAgrees,
                         ::testing::Values(ZoneCase{"Berlin", "Europe/Berlin"},
                                           ZoneCase{"NewYork", "America/New_York"},
                                           ZoneCase{"LordHoweHalfHourSaving", "Australia/Lord_Howe"},
                                           ZoneCase{"Kolkata", "Asia/Kolkata"}, ZoneCase{"UTC", "UTC"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(LocalZone, InvalidReadingsGiveNull)
{
    EXPECT_TRUE(LocalZone::DateTime(QDate(2026, 2, 30), QTime(1, 0)).isNull());
    EXPECT_TRUE(LocalZone::DateTime(QDate(2026, 2, 3), QTime(25, 0)).isNull());
}

// Received PDUs are decoded by the thousand: their stamps must not cost a
// look at the zone each.
TEST(LocalZone, AThousandStampsReadTheZoneOnce)
{
    ScopedTimeZone zone("Europe/Berlin");
    // 2025-03-12 14:50:04 in swapped semi-octets, zone +1 h.
    const QByteArray octets = QByteArray::fromHex("52302141054040");
    const QDateTime first = DecodePduTimeStamp(octets, TTimeStampRule::Deliver).localTime;
    ASSERT_EQ(first, QDateTime(QDate(2025, 3, 12), QTime(14, 50, 4)));
    // Qt's own local time would ask the C library, which looks at the zone
    // file again, on every conversion.
    EXPECT_EQ(first.timeSpec(), Qt::TimeZone);
    const int readsBefore = LocalZone::ZoneReads();
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(DecodePduTimeStamp(octets, TTimeStampRule::Deliver).localTime, first);
    EXPECT_EQ(LocalZone::ZoneReads(), readsBefore);
}

TEST(LocalZone, FollowsAChangeOfTZ)
{
    const QDate date(2026, 7, 1);
    const QTime noon(12, 0);
    qint64 berlin = 0;
    {
        ScopedTimeZone zone("Europe/Berlin");
        berlin = LocalZone::DateTime(date, noon).toSecsSinceEpoch();
    }
    ScopedTimeZone zone("America/New_York");
    const QDateTime newYork = LocalZone::DateTime(date, noon);
    EXPECT_EQ(newYork.toSecsSinceEpoch() - berlin, 6 * 3600) << "noon in New York is six hours after Berlin's";
    EXPECT_EQ(newYork.time(), noon);
}

} // namespace
