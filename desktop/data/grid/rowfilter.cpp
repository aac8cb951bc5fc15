/*
 * Describes a row filter as a list of terms joined by OR, each an equality, prefix or substring
 * test on one field. Matches evaluates one term against a cell value in memory. Text renders all
 * terms as a filter string with quoted text, and operator== compares the term lists.
 */
#include "desktop/data/grid/rowfilter.h"

namespace {

// Single quotes are doubled inside the quotes, so it's becomes 'it''s'.
QString Quoted(const QString &text)
{
    QString doubled = text;
    doubled.replace(u'\'', QStringLiteral("''"));
    return u'\'' + doubled + u'\'';
}

} // namespace

bool TVFilterTerm::Matches(const QVariant &fieldValue, bool integerField) const
{
    // An invalid or null cell never matches, whatever the term.
    if (!fieldValue.isValid() || fieldValue.isNull())
        return false;
    switch (op) {
    case Op::Equals:
        // Integer fields compare numerically: a wanted value of "12" matches a cell holding 12,
        // and a wanted value that is not a number matches nothing.
        if (integerField) {
            bool ok = false;
            const qlonglong wanted = value.toLongLong(&ok);
            return ok && fieldValue.toLongLong() == wanted;
        }
        // Text equality is case-sensitive, unlike the two tests below.
        return value.isValid() && !value.isNull() && fieldValue.toString() == value.toString();
    case Op::StartsWith:
        return fieldValue.toString().startsWith(value.toString(), Qt::CaseInsensitive);
    case Op::Contains:
        return fieldValue.toString().contains(value.toString(), Qt::CaseInsensitive);
    }
    return false;
}

TVRowFilter TVRowFilter::Equals(const QString &field, const QVariant &value)
{
    TVRowFilter filter;
    // A filter starts with no terms, and Equals just adds the first.
    filter.OrEquals(field, value);
    return filter;
}

TVRowFilter &TVRowFilter::OrEquals(const QString &field, const QVariant &value)
{
    m_terms.append({field, TVFilterTerm::Op::Equals, value});
    return *this;
}

TVRowFilter &TVRowFilter::OrStartsWith(const QString &field, const QString &text)
{
    m_terms.append({field, TVFilterTerm::Op::StartsWith, text});
    return *this;
}

TVRowFilter &TVRowFilter::OrContains(const QString &field, const QString &text)
{
    m_terms.append({field, TVFilterTerm::Op::Contains, text});
    return *this;
}

QString TVRowFilter::Text() const
{
    QStringList terms;
    for (const TVFilterTerm &term : m_terms) {
        switch (term.op) {
        case TVFilterTerm::Op::Equals:
            // Only QString values are quoted: an integer 5 on COPY gives COPY=5, while the text
            // "+1" on RECIPIENT gives RECIPIENT='+1'.
            terms << term.field + u'=' +
                         (term.value.typeId() == QMetaType::QString ? Quoted(term.value.toString())
                                                                    : term.value.toString());
            break;
        case TVFilterTerm::Op::StartsWith:
            // A prefix test becomes LIKE 'text%', and a substring test becomes LIKE '%text%'.
            terms << term.field + QStringLiteral(" LIKE ") + Quoted(term.value.toString() + u'%');
            break;
        case TVFilterTerm::Op::Contains:
            terms << term.field + QStringLiteral(" LIKE ") + Quoted(u'%' + term.value.toString() + u'%');
            break;
        }
    }
    // Example: Equals(RECIPIENT, "N").OrEquals(MOBILENUMBER, "N") gives RECIPIENT='N' OR
    // MOBILENUMBER='N'. A filter with no terms gives an empty string.
    return terms.join(QStringLiteral(" OR "));
}

bool TVRowFilter::operator==(const TVRowFilter &other) const
{
    // Order matters: the same terms in another order compare unequal.
    if (m_terms.size() != other.m_terms.size())
        return false;
    for (qsizetype i = 0; i < m_terms.size(); ++i) {
        const TVFilterTerm &a = m_terms.at(i);
        const TVFilterTerm &b = other.m_terms.at(i);
        if (a.field != b.field || a.op != b.op || a.value != b.value)
            return false;
    }
    return true;
}
