#pragma once

#include <QList>
#include <QString>
#include <QVariant>

// A filter over the rows of an in-memory table: terms joined by OR. The
// user's text stays a value of its own, never part of a pattern, so "%"
// and "_" in a search box match themselves.
struct TVFilterTerm {
    enum class Op {
        Equals,     // the field's value equals the value (NULL never does)
        StartsWith, // the field's text starts with the text, ignoring case
        Contains,   // the field's text holds the text, ignoring case
    };
    QString field;
    Op op = Op::Equals;
    QVariant value;

    // Whether a field's value meets the term. NULL meets no term; on an
    // integer field Equals compares numbers, elsewhere texts.
    bool Matches(const QVariant &fieldValue, bool integerField = false) const;
};

class TVRowFilter {
public:
    TVRowFilter() = default;
    static TVRowFilter Equals(const QString &field, const QVariant &value);

    TVRowFilter &OrEquals(const QString &field, const QVariant &value);
    TVRowFilter &OrStartsWith(const QString &field, const QString &text);
    TVRowFilter &OrContains(const QString &field, const QString &text);

    bool IsEmpty() const { return m_terms.isEmpty(); }
    const QList<TVFilterTerm> &Terms() const { return m_terms; }

    // The filter as the grids have always written it: FIELD='value' for
    // equality, FIELD LIKE 'text%' and FIELD LIKE '%text%', quotes doubled,
    // joined by " OR ". For showing and logging; nothing parses it.
    QString Text() const;

    bool operator==(const TVRowFilter &other) const;

private:
    QList<TVFilterTerm> m_terms;
};
