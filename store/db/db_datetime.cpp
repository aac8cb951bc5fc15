/*
 * Converts date-times between QDateTime and the values bound to or read from either driver. ToDb
 * writes the local wall-clock time as StorageFormat text. FromDb accepts a QDateTime, a QDate or
 * text in several layouts and returns a local-time value, or a null one when nothing fits.
 */
#include "store/db/db_datetime.h"

#include <QMetaType>

const QString &TVDBDateTime::StorageFormat()
{
    static const QString format = QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz");
    return format;
}

QVariant TVDBDateTime::ToDb(TVDBDriver driver, const QDateTime &value)
{
    // The null value is typed as text, so binding it stores NULL.
    if (!value.isValid())
        return QVariant(QMetaType(QMetaType::QString));
    // The value is converted to local time before formatting: 10:00 UTC on a host at UTC+2 is
    // stored as 12:00:00.000.
    const QString text = value.toLocalTime().toString(StorageFormat());
    switch (driver) {
    case TVDBDriver::SQLite:
        return text;
    case TVDBDriver::PostgreSQL:
        // Handed over as text: binding a QDateTime makes the driver send it
        // with a UTC offset, which a `timestamp` column would silently drop.
        return text;
    }
    return text;
}

QDateTime TVDBDateTime::FromDb(TVDBDriver driver, const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return {};
    if (value.metaType().id() == QMetaType::QDateTime) {
        const QDateTime dt = value.toDateTime();
        if (!dt.isValid())
            return {};
        // A `timestamp` column carries no zone: its digits are local time.
        if (driver == TVDBDriver::PostgreSQL && dt.timeSpec() != Qt::LocalTime)
            return QDateTime(dt.date(), dt.time(), Qt::LocalTime);
        // On SQLite, or for a value already in local time, the value is converted rather than
        // relabelled.
        return dt.toLocalTime();
    }
    if (value.metaType().id() == QMetaType::QDate)
        return QDateTime(value.toDate(), QTime(0, 0), Qt::LocalTime);
    const QString text = value.toString().trimmed();
    if (text.isEmpty())
        return {};
    // Layouts are tried from the stored one down to coarser ones: with milliseconds, seconds only,
    // minutes only, ISO with milliseconds, and finally a bare ISO date at midnight. Only ISO text
    // can carry an offset, which the last line converts to local time.
    QDateTime dt = QDateTime::fromString(text, StorageFormat());
    if (!dt.isValid())
        dt = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!dt.isValid())
        dt = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm"));
    if (!dt.isValid())
        dt = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!dt.isValid()) {
        const QDate d = QDate::fromString(text, Qt::ISODate);
        if (d.isValid())
            dt = QDateTime(d, QTime(0, 0), Qt::LocalTime);
    }
    if (!dt.isValid())
        return {};
    return dt.timeSpec() == Qt::LocalTime ? dt : dt.toLocalTime();
}
