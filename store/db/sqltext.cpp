/*
 * Builds one bound statement from SQL pieces and positional values: Add appends a piece, a
 * trailing blank and its values; Append copies another statement unchanged; Glue appends text that
 * takes no values.
 */
#include "store/db/sqltext.h"

TVSQLText &TVSQLText::Add(const QString &piece, std::initializer_list<QVariant> values)
{
    Q_ASSERT(piece.count(QLatin1Char('?')) == static_cast<qsizetype>(values.size()));
    m_sql.text += piece;
    m_sql.text += QLatin1Char(' ');
    for (const QVariant &v : values)
        m_sql.values.append(v);
    return *this;
}

TVSQLText &TVSQLText::Append(const TVBoundSQL &other)
{
    m_sql.text += other.text;
    m_sql.values += other.values;
    return *this;
}

TVSQLText &TVSQLText::Glue(const QString &piece)
{
    Q_ASSERT(!piece.contains(QLatin1Char('?')));
    m_sql.text += piece;
    return *this;
}
