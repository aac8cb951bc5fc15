/*
 * Decodes a seven-octet service-centre stamp. Six swapped pairs become year to second, and the
 * seventh gives the signed zone. The rule decides whether a non-decimal pair spoils the stamp and
 * which century the year gets.
 */
#include "core/pdu/pdu_timestamp.h"

#include "core/local_zone.h"

namespace {

// Swapped semi-octets: the low nibble is the tens digit.
int decimalOf(unsigned char octet, bool lenient, bool *ok)
{
    const int tens = octet & 0x0F;
    const int units = octet >> 4;
    if (tens > 9 || units > 9) {
        if (!lenient)
            *ok = false;
        return 0;
    }
    return tens * 10 + units;
}

} // namespace

TPduTimeStamp DecodePduTimeStamp(const QByteArray &sevenOctets, TTimeStampRule rule)
{
    TPduTimeStamp stamp;
    if (sevenOctets.size() != 7)
        return stamp;
    const bool lenient = rule == TTimeStampRule::Deliver;
    bool ok = true;
    int values[6] = {};
    for (int i = 0; i < 6; ++i)
        values[i] = decimalOf(static_cast<unsigned char>(sevenOctets[i]), lenient, &ok);

    const unsigned char zone = static_cast<unsigned char>(sevenOctets[6]);
    const int zoneTens = zone & 0x07;
    const int zoneUnits = zone >> 4;
    // The tens digit keeps only three bits because bit 3 is the sign, and a units nibble above 9
    // counts 0. Example: octet 0x4A gives tens 2, sign minus and units 4, so -24 quarter hours.
    // The zone is set even when the date is unreadable.
    stamp.zoneQuarterHours = (zoneTens * 10 + (zoneUnits <= 9 ? zoneUnits : 0)) * ((zone & 0x08) ? -1 : 1);
    if (!ok)
        return stamp;

    int year = values[0];
    if (rule == TTimeStampRule::StatusReport)
        year += year < 90 ? 2000 : 1900;
    else
        year += 2000;
    const QDate date(year, values[1], values[2]);
    const QTime time(values[3], values[4], values[5]);
    // Every received message goes through here: the zone is not looked up
    // anew for each stamp.
    stamp.localTime = LocalZone::DateTime(date, time);
    return stamp;
}
