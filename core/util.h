#pragma once

#include "core/base.h"
#include "core/event_codes.h"
#include "core/time_stamp.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

class QSettings;

// Small shared conversions and checks. Every operation is static and keeps no
// state, so callers may use them through an instance (a member beside other
// state costs nothing) or directly as TVUtil::Name().
// None of them throws: each returns the fallback its comment names.
//
// Text widths: ids, phone numbers and device codes are QString holding ASCII;
// PDU hex and raw user data are QByteArray; message texts are QString.
class TVUtil : public TVBase {
public:
    // ---- Time and numbers -------------------------------------------------

    // Stored data, SQL texts and the service link carry date-times as a day
    // number: days since 1899-12-30 00:00 local time, the time of day as the
    // fraction (for days before that, the fraction still counts forward from
    // midnight: -1.25 is 1899-12-29 06:00). A null QDateTime is day 0 and day
    // 0 (or a value that is not finite) reads back as a null QDateTime.
    static double DateTimeToDayNumber(const QDateTime &value);
    static QDateTime DayNumberToDateTime(double days);

    // The local date-time of a wall-clock reading (a stored day number, a
    // service-centre stamp). A reading inside the hour that the change to
    // daylight saving skips does not exist here, and QDateTime would call it
    // invalid, i.e. "never"; it is taken with the UTC offset in force before
    // the change instead (02:30 on that night reads as 03:30). Null when the
    // date or the time is not valid.
    static QDateTime LocalDateTime(const QDate &date, const QTime &time);

    // "yyyy-MM-ddTHH:mm:ss.zzzZ". A value with a time of day is converted to
    // UTC with the zone rules in force at that moment (daylight saving
    // included); a value at local midnight is a whole date and is written
    // with its date unshifted. A null value is day 0: 1899-12-30T00:00:00.000Z.
    static QString DateTimeToIsoUtc(const QDateTime &value);

    // Length of a time unit in days: 0 second, 1 minute, 2 hour, 3 day,
    // 4 week; any other unit 0.
    static double GetTimeUnitInDays(int unit);

    // General number format with at most 11 significant digits, trailing
    // zeros dropped, "." as decimal separator whatever the locale; exponent
    // form ("1.5E-6", "1E20") only below 0.00001 or from 1E11 up.
    static QString FloatToText(double value);

    static int BoolToInt(bool value) { return value ? 1 : 0; }
    static bool IntToBool(int value) { return value > 0; }

    // a OR (b AND 0x3FFFF): folder masks use bits 0 to 17 only.
    static int MergeFlags(int a, int b);

    // "+CSQ" rssi to the signal level as a positive -dBm figure (3GPP TS 27.007
    // 8.5: 0 is -113 dBm or less, 31 is -51 dBm or more, 99 not known):
    // 0 -> 113, 1 -> 111, 2..31 -> 109 - 1.87 * rssi truncated, else 0.
    static int CsqToDbm(int rssi);

    // Whole milliseconds / whole seconds from the stamp to now; 0 when the
    // stamp is not before now; INT_MAX for a stamp that was never taken (long
    // ago) and for spans that do not fit. Stamps taken with TVTimeStamp are
    // measured on the monotonic clock, so a change of the wall clock neither
    // stalls nor hurries the loops that pace themselves with them.
    static int MillisecondsSince(const TVTimeStamp &stamp, const TVClock &clock = TVClock::System());
    static int SecondsSince(const TVTimeStamp &stamp, const TVClock &clock = TVClock::System());
    // The same for a wall-clock date-time read from stored data (a null one is
    // long ago). Measured on the wall clock, as nothing else is known of it.
    static int MillisecondsSince(const QDateTime &since, const TVClock &clock = TVClock::System());
    static int SecondsSince(const QDateTime &since, const TVClock &clock = TVClock::System());

    // Text of an event code (see core/event_codes.h); empty when it has none.
    static QString GetEventText(EventCode code) { return EventCodeText(code); }

    // ---- Identity, names and numbers ------------------------------------

    // A new GUID text: 38 characters, braces, upper-case hexadecimal digits.
    static QString NewGUIDText() { return TVBase::NewGuidText(); }

    // Keeps the digits 0-9, and a "+" only in the first position.
    static QString CleanPhoneNumber(const QString &number);
    // Non-empty; one character must be a digit; a longer text starts with a
    // digit or "+" and has only digits after it.
    static bool IsPhoneNumber(const QString &number);
    // Device codes: non-empty, only A-Z, a-z, 0-9, "_" and "-".
    static bool IsValidCode(const QString &code);
    // Text after the last "." (the whole name without one); "0" when that
    // text is longer than maxLength.
    static QString GetFileExtension(const QString &fileName, int maxLength);

    // ---- Hexadecimal texts ----------------------------------------------
    // Digits 0-9, A-F and a-f; any other character counts as the digit 0.

    // The whole text as one number, most significant digit first; wraps at
    // 32 bits. Empty text: 0.
    static int HexToInt(const QByteArray &hex);
    // Pairs of digits to bytes, zero bytes kept; an odd text gets a "0"
    // appended first ("7" gives 0x70).
    static QByteArray HexToBytes(const QByteArray &hex);
    // The same, but a pair of value 0 gives no byte.
    static QByteArray HexToBytesNoZero(const QByteArray &hex);
    // Groups of four digits to UTF-16 code units (padded with "0" to a
    // multiple of four); a group of value 0 gives nothing.
    static QString HexToWideText(const QByteArray &hex);

    // ---- Text for SQL and data sets -------------------------------------

    // Doubles every apostrophe. For texts shown to the user and for legacy
    // SQL texts only: the store binds every value and never builds SQL from
    // data with this.
    static QString DoubleQuotes(const QString &text);

    // The value unless it is SQL NULL (a null but typed QVariant), else the
    // default. An empty (invalid) QVariant is returned as it is.
    static QVariant Coalesce(const QVariant &value, const QVariant &fallback);

    // ---- Settings storage -----------------------------------------------
    // The settings tree lives in a QSettings INI file in place of the
    // registry. Each reader changes target only when the value is present and
    // of the right kind; a missing text value keeps the target too, so
    // callers can pass the field's current value as the default.
    static void ReadRegistryInteger(const QSettings &settings, const QString &name, int &target);
    static void ReadRegistryWideString(const QSettings &settings, const QString &name, QString &target);
    static void ReadRegistryString(const QSettings &settings, const QString &name, QString &target);

    // ---- Serial ports ---------------------------------------------------

    // Empties the list, then fills it with the serial devices the kernel
    // reports (/sys/class/tty entries backed by a device, legacy UARTs only
    // when present; plus /dev/serial/by-id), as /dev paths in natural order.
    static void GetSerialPorts(QStringList &ports);
    // The fallback when GetSerialPorts finds nothing: every /dev node whose
    // name looks like a serial port (ttyS*, ttyUSB*, ttyACM*, ...), unprobed.
    static void GetComNameArbiterPorts(QStringList &ports);

    // ---- GSM text ---------------------------------------------------------

    // The GSM 7-bit default alphabet (3GPP TS 23.038 6.2.1), unit n being the
    // character of septet n; septet 27 holds U+001B, the escape.
    static QString GetGSMAlphabet();
    // Packed 7-bit user data (upper-case hex) to text: escapes through the
    // extension table ("?" for codes it lacks), trailing zero-septet padding
    // of three or more septets dropped.
    static QString DecodeGSM7Bit(const QByteArray &hex);
};
