/*
 * Builds an SQL text piece by piece while keeping its bound values in the order of its
 * placeholders, so the finished text is prepared and bound by position.
 */
#include "store/sqltext.h"

#include <QSqlQuery>

TVSQLText &TVSQLText::Add(const QString &piece, std::initializer_list<QVariant> values)
{
    // Each piece brings one value per placeholder; a mismatch would shift every later value onto
    // the wrong placeholder.
    Q_ASSERT(piece.count(QLatin1Char('?')) == static_cast<qsizetype>(values.size()));
    m_text += piece;
    m_text += QLatin1Char(' ');
    for (const QVariant &v : values)
        m_values.append(v);
    return *this;
}

TVSQLText &TVSQLText::Append(const TVSQLText &other)
{
    m_text += other.m_text;
    m_values += other.m_values;
    return *this;
}

TVSQLText &TVSQLText::Glue(const QString &piece)
{
    // Glue adds no values, so its piece must hold no placeholder, and unlike Add it adds no
    // trailing space.
    Q_ASSERT(!piece.contains(QLatin1Char('?')));
    m_text += piece;
    return *this;
}

bool TVSQLText::PrepareInto(QSqlQuery &query) const
{
    if (!query.prepare(m_text))
        return false;
    for (const QVariant &v : m_values)
        query.addBindValue(v);
    return true;
}
