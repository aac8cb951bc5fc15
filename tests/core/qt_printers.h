/*
 * Gives GoogleTest PrintTo overloads that show QByteArray and QString in double quotes and
 * QDateTime as ISO text, or (null) for a null date-time.
 */
#pragma once

// Readable GoogleTest output for Qt strings.

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <ostream>

inline void PrintTo(const QByteArray &bytes, std::ostream *os)
{
    *os << '"' << bytes.toStdString() << '"';
}

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QDateTime &dt, std::ostream *os)
{
    *os << (dt.isNull() ? std::string("(null)") : dt.toString(Qt::ISODate).toStdString());
}
