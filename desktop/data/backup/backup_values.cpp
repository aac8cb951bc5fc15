/*
 * Converts single column values between database form and backup-file form, in both directions.
 * TVWallClock holds a date plus microseconds since midnight; it is read from text, a QDateTime or
 * a day number counted from the epoch below, and written back as a day number or as database text
 * with the fraction digits DateTimeDigits picks for the driver. ReadBackupColumns gives each
 * column a kind from its reported type, and both FileValueToColumn and ColumnToFileValue branch on
 * that kind. ColumnToFileValue ends by passing its own output through FileValueToColumn, so a
 * backup writes only what the restore accepts, or leaves the member out.
 */
#include "desktop/data/backup/backup_values.h"

#include "desktop/data/backup/backup_catalogue.h"
#include "desktop/data/json/json_text.h"
#include "desktop/data/table_columns.h"
#include "desktop/data/variant_types.h"

#include <QRegularExpression>
#include <QSqlField>
#include <QSqlRecord>
#include <QStringDecoder>

#include <cmath>
#include <limits>

namespace {

constexpr qint64 kMicrosPerDay = 86400000000LL;
// Day numbers beyond this are no dates (the years 1 to 9999 lie well within).
constexpr qint64 kMaxDays = 3000000;

QDate Epoch()
{
    return QDate(1899, 12, 30);
}

// Builds a wall clock from whole days off the epoch and a non-negative time of day. A time equal
// to a whole day, which the callers' rounding can produce, becomes midnight of the next day away
// from the epoch: forward for zero or positive days, back for negative ones, as negative day
// numbers count back.
std::optional<TVWallClock> FromDays(qint64 days, qint64 micros)
{
    if (micros >= kMicrosPerDay) { // rounding reached the next midnight
        micros -= kMicrosPerDay;
        days += days < 0 ? -1 : 1;
    }
    // Counts beyond the bound are refused before any date arithmetic is done with them.
    if (days > kMaxDays || days < -kMaxDays)
        return std::nullopt;
    const QDate date = Epoch().addDays(days);
    // QDate accepts years outside 1 to 9999, including negative ones, so the backup's range is
    // checked here.
    if (!date.isValid() || date.year() < 1 || date.year() > 9999)
        return std::nullopt;
    return TVWallClock{date, micros};
}

// Cuts text for messages, e.g. a 50-character text becomes its first 40 characters plus "...".
QString Shortened(const QString &text, int length = 40)
{
    return text.size() > length ? text.left(length) + QStringLiteral("...") : text;
}

// The text of a scalar as the file holds it.
QString ScalarText(const TVJSONValue &value)
{
    // Numbers are rendered through JSONNumberText so the text matches the digits the file holds,
    // not a locale's or QVariant's rendering.
    return value.GetType() == JSONValueType::Number ? JSONNumberText(value.GetScalar()) : value.GetScalar().toString();
}

std::unique_ptr<TVJSONValue> Scalar(const QVariant &value, JSONValueType type)
{
    auto json = std::make_unique<TVJSONValue>();
    json->SetScalar(value, type);
    return json;
}

// The whole number a text holds, to the last digit; nothing for any other.
std::optional<qint64> ExactInteger(const QString &text)
{
    // Exponent or fraction forms such as "1e3" do not match and are left to the caller's
    // floating-point path; toLongLong fails on overflow, so a 20-digit text gives nothing rather
    // than a wrapped value.
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
    const QString trimmed = JSONTrimNumberText(text);
    if (!whole.match(trimmed).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 value = trimmed.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

} // namespace

std::optional<TVWallClock> TVWallClock::FromText(const QString &text)
{
    // Groups 4 to 7 are optional; a missing group captures an empty string, which toInt reads as
    // 0, so a bare date is its midnight.
    static const QRegularExpression form(QStringLiteral(
        "^(\\d{4})-(\\d{2})-(\\d{2})(?:[ T](\\d{2}):(\\d{2})(?::(\\d{2})(?:\\.(\\d{1,6}))?)?)?(?: AD)?$"));
    const QRegularExpressionMatch m = form.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    // QDate rejects impossible days such as month 2 day 30; the four-digit group keeps the year at
    // or below 9999.
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid() || date.year() < 1)
        return std::nullopt;
    const int hour = m.captured(4).toInt();
    const int minute = m.captured(5).toInt();
    const int second = m.captured(6).toInt();
    if (hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    // Pads the fraction on the right, so ".25" means 250000 microseconds.
    const QString fraction = m.captured(7).leftJustified(6, u'0');
    // E.g. 01:02:03.25 gives ((1*60+2)*60+3)*1000000 + 250000 = 3723250000.
    return TVWallClock{date, ((hour * 60LL + minute) * 60 + second) * 1000000 + fraction.toLongLong()};
}

std::optional<TVWallClock> TVWallClock::FromDateTime(const QDateTime &value)
{
    if (!value.isValid())
        return std::nullopt;
    // The value is shifted to local time first, so the same instant always yields the digits the
    // local clock shows.
    const QDateTime local = value.toLocalTime();
    if (local.date().year() < 1 || local.date().year() > 9999)
        return std::nullopt;
    // QTime holds milliseconds, so the last three microsecond digits are always zero on this path.
    return TVWallClock{local.date(), local.time().msecsSinceStartOfDay() * 1000LL};
}

std::optional<TVWallClock> TVWallClock::FromDayNumberText(const QString &text)
{
    const QString trimmed = JSONTrimNumberText(text);
    // Plain decimals are read exactly, so that a day number carries every
    // microsecond whatever its size.
    static const QRegularExpression plain(QStringLiteral("^([+-]?)(\\d{1,7})(?:\\.(\\d*))?$"));
    // Up to seven whole digits; longer or exponent forms fall through to the floating-point path
    // below.
    const QRegularExpressionMatch m = plain.match(trimmed);
    if (m.hasMatch()) {
        const bool negative = m.captured(1) == QLatin1String("-");
        const qint64 whole = m.captured(2).toLongLong();
        // At most 18 fraction digits are kept so they fit in qint64; 128-bit arithmetic is needed
        // because those digits times a day's microseconds exceed 64 bits.
        const QString digits = m.captured(3).left(18);
        qint64 micros = 0;
        if (!digits.isEmpty()) {
            __int128 scale = 1;
            for (qsizetype i = 0; i < digits.size(); ++i)
                scale *= 10;
            const __int128 numerator = static_cast<__int128>(digits.toLongLong()) * kMicrosPerDay;
            // Rounds half up. E.g. "0.5": 5*86400000000 = 432000000000, plus 5, divided by 10
            // gives 43200000000 microseconds, which is noon.
            micros = static_cast<qint64>((numerator + scale / 2) / scale);
        }
        // Before the first day the whole days count back and the time is
        // added forward: -1.25 is the 29th of December 1899 at 06:00.
        return FromDays(negative ? -whole : whole, micros);
    }
    const std::optional<double> number = JSONNumberFromText(trimmed);
    // The bound is checked on the double before any cast to an integer.
    if (!number || std::fabs(*number) > double(kMaxDays))
        return std::nullopt;
    const double whole = std::trunc(*number);
    // The whole part truncates toward zero and the fraction's magnitude is the time forward,
    // keeping the count-back rule of the plain path.
    return FromDays(static_cast<qint64>(whole), std::llround(std::fabs(*number - whole) * double(kMicrosPerDay)));
}

QString TVWallClock::DayNumberText() const
{
    // Negative days put the time of day after the sign: the fraction is subtracted so its
    // magnitude, read back, is the same time.
    const qint64 days = Epoch().daysTo(date);
    const double fraction = static_cast<double>(micros) / double(kMicrosPerDay);
    const double number = days >= 0 ? static_cast<double>(days) + fraction : static_cast<double>(days) - fraction;
    const QString shortest = JSONNumberText(number);
    // The shortest text is kept only if reading it back gives this exact date and microsecond.
    if (FromDayNumberText(shortest) == std::optional<TVWallClock>(*this))
        return shortest;
    // Twelve decimal places give about 11.6 steps per microsecond, so rounding on reading back
    // lands on the same microsecond. E.g. 1 microsecond gives 10^12/86400000000, about 11.57,
    // rounded to 12, written ".000000000012", which reads back as 1.
    const __int128 twelve = static_cast<__int128>(micros) * 1000000000000LL;
    const qint64 digits = static_cast<qint64>((twelve + kMicrosPerDay / 2) / kMicrosPerDay);
    return (days < 0 ? QStringLiteral("-") : QString()) + QString::number(days < 0 ? -days : days) + u'.' +
           QStringLiteral("%1").arg(digits, 12, 10, QLatin1Char('0'));
}

TVWallClock TVWallClock::Rounded(int fractionDigits) const
{
    if (fractionDigits >= 6)
        return *this;
    // unit is 10 to the power of the dropped digits, e.g. 1000 for 3 fraction digits.
    qint64 unit = 1;
    for (int i = fractionDigits; i < 6; ++i)
        unit *= 10;
    // Rounds half up: micros 1500 with unit 1000 gives (1500+500)/1000*1000 = 2000.
    TVWallClock rounded{date, (micros + unit / 2) / unit * unit};
    // Rounding up to a full day carries into the next date.
    if (rounded.micros >= kMicrosPerDay) {
        rounded.micros -= kMicrosPerDay;
        rounded.date = rounded.date.addDays(1);
    }
    return rounded;
}

QString TVWallClock::Text(int fractionDigits) const
{
    const TVWallClock r = Rounded(fractionDigits);
    const qint64 seconds = r.micros / 1000000;
    qint64 fraction = r.micros % 1000000;
    // Drops the digits Rounded zeroed, e.g. 250000 becomes 250 for 3 digits.
    for (int i = fractionDigits; i < 6; ++i)
        fraction /= 10;
    return r.date.toString(QStringLiteral("yyyy-MM-dd")) +
           QStringLiteral(" %1:%2:%3.%4")
               .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
               .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
               .arg(seconds % 60, 2, 10, QLatin1Char('0'))
               .arg(fraction, fractionDigits, 10, QLatin1Char('0'));
}

int DateTimeDigits(TVDBDriver driver)
{
    return driver == TVDBDriver::PostgreSQL ? 6 : 3;
}

bool ReadBackupColumns(const QSqlDatabase &db, const QString &table, QList<TVBackupColumn> &columns, TVDBError &error)
{
    QSqlRecord record;
    if (!ReadTableColumns(db, table, record, error))
        return false;
    columns.clear();
    for (int i = 0; i < record.count(); ++i) {
        const QSqlField field = record.field(i);
        const int type = field.metaType().id();
        TVBackupColumn column{field.name(), BackupColumnKind::Other, 0, 0};
        // Type checks run in this order, so a column that IsDateTimeColumn names is a date-time
        // whatever its reported type; a type that matches none of these branches stays Other with
        // bounds of zero.
        if (type == QMetaType::QDateTime || type == QMetaType::QDate || IsDateTimeColumn(table, field.name())) {
            column.kind = BackupColumnKind::DateTime;
        } else if (IsIntegerMetaType(type)) {
            column.kind = BackupColumnKind::Integer;
            // SQLite's INTEGER holds 64 bits, but the schema's integer columns
            // are PostgreSQL's 32-bit integer: a file restores alike on both.
            const bool wide = type == QMetaType::LongLong || type == QMetaType::ULongLong;
            column.minimum = wide ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint32>::min();
            column.maximum = wide ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint32>::max();
        } else if (IsFloatMetaType(type)) {
            column.kind = BackupColumnKind::Real;
        } else if (type == QMetaType::Bool) {
            column.kind = BackupColumnKind::Boolean;
        } else if (type == QMetaType::QString) {
            column.kind = BackupColumnKind::Text;
        }
        columns << column;
    }
    return true;
}

std::optional<QVariant> FileValueToColumn(const TVJSONValue &value, const TVBackupColumn &column, TVDBDriver driver,
                                          QString &why)
{
    const QVariant scalar = value.GetScalar();
    switch (value.GetType()) {
    case JSONValueType::Object:
    case JSONValueType::Array:
        why = QStringLiteral("holds an object or array");
        return std::nullopt;
    case JSONValueType::Unset:
    case JSONValueType::Null:
        return QVariant();
    case JSONValueType::Boolean: {
        // A boolean scalar counts as true when it reads as 1 or -1.
        const bool flag = scalar.toInt() == 1 || scalar.toInt() == -1;
        switch (column.kind) {
        case BackupColumnKind::DateTime:
            why = QStringLiteral("holds a boolean where a date-time belongs");
            return std::nullopt;
        case BackupColumnKind::Boolean:
            return QVariant(flag);
        case BackupColumnKind::Real:
            return QVariant(flag ? 1.0 : 0.0);
        default:
            return QVariant(flag ? 1 : 0);
        }
    }
    case JSONValueType::Number:
    case JSONValueType::String:
        break;
    }
    // Numbers and strings share one path on their text, so a number in a text column keeps its
    // file digits.
    const bool isNumber = value.GetType() == JSONValueType::Number;
    const QString text = ScalarText(value);
    switch (column.kind) {
    case BackupColumnKind::DateTime: {
        // The day-number form is tried first, as backups write date-times that way even inside
        // strings; the text form is tried only for strings, so a number that is no valid day
        // number is refused.
        std::optional<TVWallClock> wall = TVWallClock::FromDayNumberText(text);
        if (!wall && !isNumber)
            wall = TVWallClock::FromText(text);
        if (!wall) {
            why = QStringLiteral("holds no date-time (\"%1\")").arg(Shortened(text));
            return std::nullopt;
        }
        // Binds the text form with the driver's fraction digits, which rounds, e.g. microseconds
        // to milliseconds on SQLite.
        return QVariant(wall->Text(DateTimeDigits(driver)));
    }
    case BackupColumnKind::Integer: {
        // The exact path keeps every digit of integers above 2^53 that a double would alter; the
        // fallback accepts forms such as "1e3" or "5.0".
        std::optional<qint64> whole = ExactInteger(text);
        if (!whole) {
            const std::optional<double> number = JSONNumberFromText(text);
            if (!number) {
                why = QStringLiteral("holds no number (\"%1\")").arg(Shortened(text));
                return std::nullopt;
            }
            if (*number != std::trunc(*number)) {
                why = QStringLiteral("holds %1, not a whole number").arg(Shortened(text));
                return std::nullopt;
            }
            // The bound stays below 2^63 so the cast that follows is defined.
            if (std::fabs(*number) >= 9.2e18) {
                why = QStringLiteral("holds %1, out of range (%2 to %3)").arg(Shortened(text)).arg(column.minimum).arg(column.maximum);
                return std::nullopt;
            }
            whole = static_cast<qint64>(*number);
        }
        // E.g. 3000000000 is refused for a column bounded to 32 bits.
        if (*whole < column.minimum || *whole > column.maximum) {
            why = QStringLiteral("holds %1, out of range (%2 to %3)").arg(Shortened(text)).arg(column.minimum).arg(column.maximum);
            return std::nullopt;
        }
        return QVariant(*whole);
    }
    case BackupColumnKind::Real:
    case BackupColumnKind::Boolean: {
        const std::optional<double> number = JSONNumberFromText(text);
        if (!number) {
            why = QStringLiteral("holds no number (\"%1\")").arg(Shortened(text));
            return std::nullopt;
        }
        // Boolean columns take any number: non-zero is true.
        if (column.kind == BackupColumnKind::Boolean)
            return QVariant(*number != 0.0);
        return QVariant(*number);
    }
    case BackupColumnKind::Text:
    case BackupColumnKind::Other:
        return QVariant(text);
    }
    return std::nullopt;
}

TVFileValue ColumnToFileValue(const QVariant &stored, const TVBackupColumn &column, TVDBDriver driver)
{
    const int type = stored.typeId();
    const QString storedText = type == QMetaType::QByteArray ? QStringLiteral("binary data") : stored.toString();
    // A null value means the member is left out, so the column restores as its default; problem
    // records the stored value and the reason.
    const auto dropped = [&](const QString &why) {
        return TVFileValue{nullptr, QStringLiteral("\"%1\" %2: written as NULL").arg(Shortened(storedText), why)};
    };
    TVFileValue out;
    switch (column.kind) {
    case BackupColumnKind::DateTime: {
        // QDateTime values are read through local time; any other stored type is parsed as its
        // text.
        const std::optional<TVWallClock> wall = type == QMetaType::QDateTime
                                                    ? TVWallClock::FromDateTime(stored.toDateTime())
                                                    : TVWallClock::FromText(storedText);
        if (!wall)
            return dropped(QStringLiteral("is no date and time"));
        out.value = Scalar(wall->DayNumberText(), JSONValueType::String);
        // A problem is reported when the stored time has more fraction digits than DateTimeDigits
        // keeps for driver, since the restore rounds them.
        if (wall->Rounded(DateTimeDigits(driver)) != *wall)
            out.problem = QStringLiteral("\"%1\" restores as %2").arg(storedText, wall->Text(DateTimeDigits(driver)));
        break;
    }
    case BackupColumnKind::Integer: {
        std::optional<qint64> whole;
        // Booleans count as 0 and 1; floats only when finite, whole and within the cast-safe
        // bound; strings only as exact integer text.
        if (IsIntegerMetaType(type) || type == QMetaType::Bool)
            whole = stored.toLongLong();
        else if (IsFloatMetaType(type) && std::isfinite(stored.toDouble()) && stored.toDouble() == std::trunc(stored.toDouble()) &&
                 std::fabs(stored.toDouble()) < 9.2e18)
            whole = static_cast<qint64>(stored.toDouble());
        else if (type == QMetaType::QString)
            whole = ExactInteger(storedText);
        if (!whole)
            return dropped(IsFloatMetaType(type) ? QStringLiteral("is no whole number") : QStringLiteral("is no number"));
        if (*whole < column.minimum || *whole > column.maximum)
            return dropped(QStringLiteral("is out of the column's range"));
        out.value = Scalar(*whole, JSONValueType::Number);
        break;
    }
    case BackupColumnKind::Real: {
        std::optional<double> number;
        if (IsIntegerMetaType(type) || IsFloatMetaType(type))
            number = stored.toDouble();
        else if (type == QMetaType::QString)
            number = JSONNumberFromText(storedText);
        if (!number || !std::isfinite(*number))
            return dropped(QStringLiteral("is no finite number"));
        // Integer types are written as integers so large values keep every digit.
        out.value = Scalar(IsIntegerMetaType(type) ? QVariant(stored.toLongLong()) : QVariant(*number), JSONValueType::Number);
        break;
    }
    case BackupColumnKind::Boolean:
        // Only booleans and integer types are taken; any non-zero integer is true.
        if (type != QMetaType::Bool && !IsIntegerMetaType(type))
            return dropped(QStringLiteral("is no boolean"));
        out.value = Scalar(stored.toLongLong() != 0, JSONValueType::Boolean);
        break;
    case BackupColumnKind::Text:
    case BackupColumnKind::Other: {
        QString text = storedText;
        // Byte arrays are kept only when they decode as UTF-8; the problem notes they were written
        // as text.
        if (type == QMetaType::QByteArray) {
            QStringDecoder utf8(QStringConverter::Utf8);
            text = utf8(stored.toByteArray());
            if (utf8.hasError())
                return dropped(QStringLiteral("is binary data"));
            out.problem = QStringLiteral("binary data written as its text");
        }
        out.value = Scalar(text, JSONValueType::String);
        // The file cannot hold these characters (the writer leaves them out).
        if (JSONRemoveDroppedControls(text) != text)
            out.problem = QStringLiteral("\"%1\" holds control characters that are left out").arg(Shortened(text));
        break;
    }
    }
    // Restore's own check, on the very form written.
    QString why;
    // Refuses any form the restore would not accept, leaving the member out with the restore's
    // reason.
    if (!FileValueToColumn(*out.value, column, driver, why))
        return dropped(why);
    return out;
}
