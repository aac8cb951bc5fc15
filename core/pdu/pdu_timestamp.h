#pragma once

// Service-centre time stamps (TP-SCTS, TP-DT; 3GPP TS 23.040 9.2.3.11):
// seven octets of swapped semi-octets, year month day hour minute second
// and the time zone in quarter hours (bit 3 of its tens digit the sign).

#include <QByteArray>
#include <QDateTime>

enum class TTimeStampRule {
    // SMS-DELIVER: years are 2000 + YY; a digit pair that is not decimal
    // counts 0 (which usually leaves an impossible date).
    Deliver,
    // Status reports: YY below 90 is 2000 + YY, else 1900 + YY; a digit
    // pair that is not decimal makes the stamp unreadable.
    StatusReport,
};

struct TPduTimeStamp {
    // The stamp in the service centre's own local time, taken as this
    // machine's local time without conversion (a reading in the hour that
    // daylight saving skips here moves past it; a date-time of the machine's
    // zone, see LocalZone::DateTime); null when the octets do not name a
    // real date and time.
    QDateTime localTime;
    // Offset of the centre's zone from UTC in quarter hours (may be
    // negative); read for information only.
    int zoneQuarterHours = 0;
};

// Decodes the seven octets of a stamp; a null localTime when they are not
// seven or do not form a real date.
TPduTimeStamp DecodePduTimeStamp(const QByteArray &sevenOctets, TTimeStampRule rule);
