#pragma once

#include "store/db/db_statement.h"

#include <QString>
#include <QVariant>

#include <initializer_list>

// Assembles a long SQL text from fixed pieces, each followed by one blank,
// keeping every value apart as a positional "?" parameter in text order.
// Texts nest: a statement takes a whole query built elsewhere as a subquery
// and the values follow in order.
class TVSQLText {
public:
    TVSQLText() = default;
    explicit TVSQLText(const QString &piece) { Add(piece); }
    explicit TVSQLText(const TVBoundSQL &sql) : m_sql(sql) {}

    // Each "?" in piece takes the next of values, in order; counts agree.
    TVSQLText &Add(const QString &piece, std::initializer_list<QVariant> values = {});
    // Another text with its values, as it is (no blank added).
    TVSQLText &Append(const TVSQLText &other) { return Append(other.m_sql); }
    TVSQLText &Append(const TVBoundSQL &other);
    // A piece glued to what comes before, without the trailing blank.
    TVSQLText &Glue(const QString &piece);

    const QString &Text() const { return m_sql.text; }
    const QVariantList &Values() const { return m_sql.values; }
    const TVBoundSQL &Bound() const { return m_sql; }

private:
    TVBoundSQL m_sql;
};
