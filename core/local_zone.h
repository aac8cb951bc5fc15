#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>

// Wall-clock readings as moments of this machine's time zone, for the hot
// paths that turn many of them into date-times (every received PDU carries a
// service-centre time stamp). Qt's own local time asks the C library on every
// conversion, and glibc then looks at the zone file again each time (a stat
// of /etc/localtime while TZ is unset): most of the cost of decoding a PDU.
// Here the zone is read once and kept per thread; it is read again when TZ
// changes and once a minute, so a zone the administrator changes is followed
// soon without a restart.
//
// The result is a date-time in the machine's zone (Qt::TimeZone): the same
// moment, and the same date and time of day, as Qt::LocalTime would give.
// Where Qt cannot read the zone the way the C library does (no zone
// database), the reading goes through Qt's local time: slower, but it asks
// the C library, whose answer the fast path only copies.
namespace LocalZone {

// The date and time of day read on this machine's wall clock. A reading in
// the hour that daylight saving skips moves past the gap by the offset in
// force the day before, as TVUtil::LocalDateTime does. Null when the date or
// the time is not valid.
QDateTime DateTime(const QDate &date, const QTime &time);

// How often this thread has looked at the machine's zone so far (once per
// reading where Qt's local time had to be used).
int ZoneReads();

} // namespace LocalZone
