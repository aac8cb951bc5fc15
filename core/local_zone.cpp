#include "core/local_zone.h"

#include "core/util.h"

#include <QTimeZone>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// How long a zone read is trusted while TZ stays the same.
constexpr auto kRereadAfter = std::chrono::minutes(1);

struct ZoneCache {
    bool filled = false;
    bool tzSet = false;
    std::string tz;  // the TZ it was read under
    Clock::time_point readAt;
    int reads = 0;
    // Empty when Qt's view of the zone differs from the C library's.
    std::optional<QTimeZone> zone;
};

bool AgreesWithLocalTime(const QTimeZone &zone)
{
    // Four moments spread over a year meet both offsets of a zone with
    // daylight saving.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    constexpr qint64 kQuarter = 91 * 86400;
    for (int i = 0; i < 4; ++i) {
        const QDateTime local = QDateTime::fromSecsSinceEpoch(now + i * kQuarter, Qt::LocalTime);
        if (zone.offsetFromUtc(local) != local.offsetFromUtc())
            return false;
    }
    return true;
}

// One per thread: decoding runs on the engine, the device and the task
// threads at once, and a QTimeZone is not to be shared between them.
thread_local ZoneCache t_cache;

const QTimeZone *MachineZone()
{
    ZoneCache &cache = t_cache;
    const char *tz = std::getenv("TZ");
    const auto now = Clock::now();
    const bool tzChanged = cache.tzSet != (tz != nullptr) || (tz && cache.tz != tz);
    if (!cache.filled || tzChanged || now - cache.readAt > kRereadAfter) {
        cache.filled = true;
        cache.tzSet = tz != nullptr;
        cache.tz = tz ? tz : "";
        cache.readAt = now;
        ++cache.reads;
        const QTimeZone zone = QTimeZone::systemTimeZone();
        if (zone.isValid() && AgreesWithLocalTime(zone))
            cache.zone = zone;
        else
            cache.zone.reset();
    }
    return cache.zone ? &*cache.zone : nullptr;
}

} // namespace

int LocalZone::ZoneReads() { return t_cache.reads; }

QDateTime LocalZone::DateTime(const QDate &date, const QTime &time)
{
    if (!date.isValid() || !time.isValid())
        return {};
    const QTimeZone *zone = MachineZone();
    if (!zone) {
        // Qt's local time looks at the zone again for this reading.
        ++t_cache.reads;
        return TVUtil::LocalDateTime(date, time);
    }
    const QDateTime inZone(date, time, *zone);
    if (inZone.isValid() && inZone.date() == date && inZone.time() == time)
        return inZone;
    // The zone skips this reading: read it with the offset of the day before.
    const int offsetBefore = zone->offsetFromUtc(QDateTime(date.addDays(-1), time, *zone));
    return QDateTime(date, time, Qt::OffsetFromUTC, offsetBefore).toTimeZone(*zone);
}
