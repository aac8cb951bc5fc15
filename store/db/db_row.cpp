/*
 * Wraps one QSqlRecord for the item readers and collects written columns for the writers; the two
 * sides share no state. Every typed getter goes through IndexOf, so a missing column, or a value
 * that fails to convert, clears m_ok. A NULL value only returns the fallback.
 */
#include "store/db/db_row.h"

#include "store/db/db_datetime.h"

TVDBRow::TVDBRow(const QSqlRecord &record, TVDBDriver driver)
    : m_record(record)
    , m_driver(driver)
{
}

int TVDBRow::IndexOf(const QString &column)
{
    // IndexOf is the only lookup that fails the row. Contains and IsNull look up the column
    // without changing m_ok.
    const int index = m_record.indexOf(column);
    if (index < 0)
        m_ok = false;
    return index;
}

bool TVDBRow::Contains(const QString &column) const
{
    return m_record.indexOf(column) >= 0;
}

bool TVDBRow::IsNull(const QString &column) const
{
    const int index = m_record.indexOf(column);
    // A missing column also counts as null here, without failing the row.
    return index < 0 || m_record.isNull(index);
}

QVariant TVDBRow::Value(const QString &column)
{
    const int index = IndexOf(column);
    return index < 0 ? QVariant() : m_record.value(index);
}

QString TVDBRow::Text(const QString &column, const QString &fallback)
{
    const int index = IndexOf(column);
    if (index < 0 || m_record.isNull(index))
        return fallback;
    return m_record.value(index).toString();
}

QByteArray TVDBRow::Latin1(const QString &column, const QByteArray &fallback)
{
    const int index = IndexOf(column);
    if (index < 0 || m_record.isNull(index))
        return fallback;
    return m_record.value(index).toString().toLatin1();
}

int TVDBRow::Int(const QString &column, int fallback)
{
    const int index = IndexOf(column);
    if (index < 0 || m_record.isNull(index))
        return fallback;
    // Text is trimmed first, so " 42 " reads as 42. "4.5" or "abc" return the fallback and fail
    // the row.
    bool ok = false;
    const QVariant v = m_record.value(index);
    // SQLite gives numbers as qlonglong, or as text when a client wrote text.
    const int result = v.metaType().id() == QMetaType::QString ? v.toString().trimmed().toInt(&ok) : v.toInt(&ok);
    if (!ok) {
        m_ok = false;
        return fallback;
    }
    return result;
}

double TVDBRow::Double(const QString &column, double fallback)
{
    const int index = IndexOf(column);
    if (index < 0 || m_record.isNull(index))
        return fallback;
    bool ok = false;
    const double result = m_record.value(index).toDouble(&ok);
    if (!ok) {
        m_ok = false;
        return fallback;
    }
    return result;
}

bool TVDBRow::Flag(const QString &column, bool fallback)
{
    // The fallback passes through Int as 1 or 0, so a NULL column keeps it. Text such as "yes"
    // fails the row.
    return Int(column, fallback ? 1 : 0) != 0;
}

QDateTime TVDBRow::DateTime(const QString &column, const QDateTime &fallback)
{
    const int index = IndexOf(column);
    if (index < 0 || m_record.isNull(index))
        return fallback;
    const QVariant v = m_record.value(index);
    const QDateTime dt = TVDBDateTime::FromDb(m_driver, v);
    // Only a non-blank value that cannot be read fails the row. Empty or blank text just keeps the
    // fallback.
    if (!dt.isValid()) {
        if (!v.toString().trimmed().isEmpty())
            m_ok = false;
        return fallback;
    }
    return dt;
}

void TVDBRow::Set(const QString &column, const QVariant &value)
{
    // The search compares names ignoring case, so setting "Name" and then "name" gives one entry.
    // That entry keeps its first position with the last value, which keeps the column order and
    // avoids binding a column twice.
    for (auto &entry : m_written) {
        if (entry.first.compare(column, Qt::CaseInsensitive) == 0) {
            entry.second = value;
            return;
        }
    }
    m_written.emplace_back(column, value);
}
