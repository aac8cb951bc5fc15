/*
 * Decides whether m_text passes the keyword filter set by its mode. Case-insensitive modes
 * upper-case both the text and the keywords before comparing. Exact-phrase modes compare the whole
 * field at once. The other modes split the field on ";" and test each keyword as a substring or a
 * prefix.
 */
#include "tasks/auto_reply_filter.h"

#include "core/string_op.h"

#include <QStringList>

#include <algorithm>

namespace {

bool IgnoresCase(int type)
{
    return type == kfExactPhrase || type == kfMatchAny || type == kfMatchAll || type == kfMatchNone ||
           type == kfBeginWith;
}

bool Occurs(const QString &text, const QString &keyword)
{
    return !keyword.isEmpty() && text.contains(keyword);
}

bool Begins(const QString &text, const QString &keyword)
{
    return !keyword.isEmpty() && text.startsWith(keyword);
}

} // namespace

bool TVAutoReplyFilter::Match() const
{
    const bool foldCase = IgnoresCase(m_filterType);
    // Upper-casing both sides is what makes the comparison ignore case: "Stop" and "stop" both
    // become "STOP".
    const QString text = foldCase ? m_text.toUpper() : m_text;
    const QString keywords = foldCase ? m_keywords.toUpper() : m_keywords;

    switch (m_filterType) {
    case kfNone:
        return true;
    case kfExactPhrase:
    case kfExactPhraseCase:
        return text == keywords;
    default:
        break;
    }

    // kfNone and the exact-phrase modes have already returned, so only the keyword modes reach the
    // split.
    QStringList list;
    TVStringOp::SplitW(keywords, QStringLiteral(";"), list);
    // This guard is needed for the none-match modes: std::none_of over an empty list is true, so
    // without it a field with no keywords would pass every text.
    if (list.isEmpty())
        return false;
    // Occurs refuses an empty keyword, because an empty string is contained in every text.
    const auto occurs = [&](const QString &k) { return Occurs(text, k); };
    switch (m_filterType) {
    case kfMatchAny:
    case kfMatchAnyCase:
        return std::any_of(list.cbegin(), list.cend(), occurs);
    case kfMatchAll:
    case kfMatchAllCase:
        return std::all_of(list.cbegin(), list.cend(), occurs);
    case kfMatchNone:
    case kfMatchNoneCase:
        return std::none_of(list.cbegin(), list.cend(), occurs);
    case kfBeginWith:
    case kfBeginWithCase:
        return std::any_of(list.cbegin(), list.cend(), [&](const QString &k) { return Begins(text, k); });
    default:
        return false;
    }
}
