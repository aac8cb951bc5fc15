#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>

#include <initializer_list>

class QSqlQuery;

// SQL text assembled from fixed pieces with every value kept apart as a
// positional "?" parameter. Texts nest: a statement can take a whole query
// built elsewhere as a subquery, and the values follow in text order.
class TVSQLText {
public:
    TVSQLText() = default;
    explicit TVSQLText(const QString &text) { Add(text); }

    // Appends a piece followed by one blank. Each "?" in the piece takes the
    // next value of values, in order; the counts must agree.
    TVSQLText &Add(const QString &piece, std::initializer_list<QVariant> values = {});
    // Appends another text with its values (no blank is added).
    TVSQLText &Append(const TVSQLText &other);
    // Appends text without the trailing blank (for glued pieces like ")T5").
    TVSQLText &Glue(const QString &piece);

    const QString &Text() const { return m_text; }
    const QVariantList &Values() const { return m_values; }

    // Prepares the query with this text and binds the values in order; date
    // and time values go through the driver's conversion. False when the
    // driver refuses the text.
    bool PrepareInto(QSqlQuery &query) const;

private:
    QString m_text;
    QVariantList m_values;
};
