/*
 * Gives GoogleTest PrintTo overloads so failing assertions show QString and each QStringList
 * element in double quotes, and QByteArray as quoted text followed by its hex bytes.
 */
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <ostream>

// Readable failure messages for Qt text types in GoogleTest assertions.
inline void PrintTo(const QString &text, std::ostream *out) { *out << '"' << text.toStdString() << '"'; }

inline void PrintTo(const QByteArray &bytes, std::ostream *out)
{
    *out << '"' << bytes.toStdString() << "\" (hex " << bytes.toHex().toStdString() << ')';
}

inline void PrintTo(const QStringList &list, std::ostream *out)
{
    *out << '{';
    for (const QString &text : list)
        *out << " \"" << text.toStdString() << '"';
    *out << " }";
}
