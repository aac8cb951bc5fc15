#include "desktop/data/views/search_sms_param.h"

#include "store/db/sqlite_functions.h"

#include <QDate>

#include <algorithm>

namespace {

constexpr int kMaxPasses = 100;

bool IsBlank(QChar c)
{
    return c == u' ';
}

// What separates terms outside a phrase, in the order they are looked for:
// a blank anywhere wins over a comma, a comma over a semicolon.
struct Separator {
    QChar sign;
    bool joinsWithAnd;
};
constexpr Separator kSeparators[] = {{u' ', true}, {u',', false}, {u';', false}};

QString WithoutSeparators(QString text)
{
    text.remove(u' ');
    text.remove(u',');
    text.remove(u';');
    return text;
}

TVBoundSQL JoinTerms(const QString &text, const QString &termText, const std::function<QVariant(const QString &)> &value)
{
    TVBoundSQL sql;
    for (const TVSearchSMSParam::Term &term : TVSearchSMSParam::CutTerms(text)) {
        if (!sql.text.isEmpty())
            sql.text += term.andWithPrevious ? QStringLiteral(" AND ") : QStringLiteral(" OR ");
        sql.text += termText;
        sql.values << value(term.text);
    }
    return sql;
}

} // namespace

TVSearchSMSParam::TVSearchSMSParam()
    : m_dateFrom(QDate::currentDate().startOfDay())
    // The upper bound is excluded: ending the range at today's midnight
    // would make the range empty.
    , m_dateTo(QDate::currentDate().addDays(1).startOfDay())
{
}

QList<TVSearchSMSParam::Term> TVSearchSMSParam::CutTerms(const QString &text)
{
    QList<Term> terms;
    QString rest = text;
    bool previousJoinIsAnd = false;
    for (int pass = 0; pass < kMaxPasses && !rest.isEmpty(); ++pass) {
        rest = rest.trimmed();
        for (QChar lead : {u' ', u',', u';'}) {
            while (rest.startsWith(lead))
                rest.remove(0, 1);
        }
        bool joinAfterIsAnd = false;
        QString term;
        bool phrase = false;
        const qsizetype quote = rest.indexOf(u'"');
        if (quote == 0) {
            const qsizetype closing = rest.indexOf(u'"', 1);
            if (closing > 0) {
                // A phrase is one term as typed, blanks and all.
                term = rest.mid(1, closing - 1);
                rest.remove(0, closing + 1);
                joinAfterIsAnd = !rest.isEmpty() && IsBlank(rest.at(0));
                phrase = true;
            } else {
                rest.remove(0, 1); // a lone quote is dropped
            }
        } else {
            // Words before a quote further on are cut as words; the quote
            // then opens a phrase in a later pass.
            const QString words = quote > 0 ? rest.left(quote) : rest;
            bool cut = false;
            for (const Separator &separator : kSeparators) {
                const qsizetype at = words.indexOf(separator.sign);
                if (at < 0)
                    continue;
                term = rest.left(at);
                rest.remove(0, at + 1);
                joinAfterIsAnd = separator.joinsWithAnd;
                cut = true;
                break;
            }
            if (!cut) {
                term = words;
                rest.remove(0, words.size());
                joinAfterIsAnd = quote > 0;
            }
        }
        if (!phrase)
            term = WithoutSeparators(term);
        if (!term.isEmpty())
            terms.append({term, !terms.isEmpty() && previousJoinIsAnd});
        previousJoinIsAnd = joinAfterIsAnd;
    }
    return terms;
}

QString TVSearchSMSParam::EscapeLike(const QString &text, QChar escape)
{
    QString escaped;
    escaped.reserve(text.size());
    for (QChar c : text) {
        if (c == u'%' || c == u'_' || c == escape)
            escaped += escape;
        escaped += c;
    }
    return escaped;
}

TVBoundSQL TVSearchSMSParam::LikeTerms(const QString &text, const QString &column, TVDBDriver driver)
{
    if (driver == TVDBDriver::PostgreSQL) {
        // The backslash is PostgreSQL's own LIKE escape: without an ESCAPE
        // clause the pattern stays a plain value the trigram index reads.
        return JoinTerms(text, column + QStringLiteral(" ILIKE ?"), [](const QString &term) {
            return QVariant(u'%' + EscapeLike(term, u'\\') + u'%');
        });
    }
    return JoinTerms(text, QString::fromLatin1(TVSQLiteFunctions::kContains) + u'(' + column + QStringLiteral(", ?)"),
                     [](const QString &term) { return QVariant(term); });
}

QString TVSearchSMSParam::TrigramPhrase(const QString &term)
{
    return u'"' + QString(term).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

QString TVSearchSMSParam::TrigramMatch(const QString &text, const std::function<qint64(const QString &)> &frequency)
{
    // Terms joined by AND bind closer than OR, in SQL and in an FTS5 query
    // alike: the groups are the runs of terms joined by AND.
    QStringList groups;
    QStringList group;
    bool narrows = true;
    const auto closeGroup = [&] {
        if (group.isEmpty()) {
            narrows = false; // a group nothing in the index can stand for
        } else {
            if (frequency && group.size() > 1) {
                QList<std::pair<qint64, QString>> ranked;
                for (const QString &phrase : group)
                    ranked.append({frequency(phrase), phrase});
                std::stable_sort(ranked.begin(), ranked.end(),
                                 [](const auto &a, const auto &b) { return a.first < b.first; });
                group.clear();
                for (const auto &[count, phrase] : ranked)
                    group << phrase;
            }
            groups << group.join(QStringLiteral(" AND "));
        }
        group.clear();
    };
    const QList<Term> terms = CutTerms(text);
    for (qsizetype i = 0; i < terms.size(); ++i) {
        if (i > 0 && !terms.at(i).andWithPrevious)
            closeGroup();
        const QString &term = terms.at(i).text;
        // Shorter terms cannot be looked up; the group's other terms still
        // narrow it, and the condition checks every row found anyway.
        if (term.toUcs4().size() >= 3)
            group << TrigramPhrase(term);
    }
    if (terms.isEmpty())
        return QString();
    closeGroup();
    return narrows ? groups.join(QStringLiteral(" OR ")) : QString();
}

bool TVSearchSMSParam::TrigramMatchIsExact(const QString &text)
{
    const QList<Term> terms = CutTerms(text);
    return !terms.isEmpty() && std::all_of(terms.cbegin(), terms.cend(), [](const Term &term) {
        return term.text.size() >= 3 &&
               std::all_of(term.text.cbegin(), term.text.cend(), [](QChar c) { return c.unicode() < 0x80; });
    });
}

bool TVSearchSMSParam::NarrowsBeyondText() const
{
    // Whatever the condition holds besides the text and the folders.
    TVSearchSMSParam rest = *this;
    rest.m_messageText.clear();
    rest.m_folderMask = 0;
    return !rest.BuildWhere(true).IsEmpty();
}

TVBoundSQL TVSearchSMSParam::EqualTerms(const QString &text, const QString &column)
{
    return JoinTerms(text, column + QStringLiteral(" = ?"), [](const QString &term) { return QVariant(term); });
}

TVBoundSQL TVSearchSMSParam::FolderCondition(FolderMask mask, const QString &column)
{
    QList<int> codes;
    for (int code = fcInbox; code <= fcDeletedStatusReport; ++code) {
        if (TVFolderCodes::Has(mask, code))
            codes << code;
    }
    // A recipient folder counts only with its master folder.
    for (int code : {fcRecipientOutbox, fcRecipientArchive, fcRecipientTemplate, fcRecipientDeletedOutbox,
                     fcRecipientDraft}) {
        if (TVFolderCodes::Has(mask, code) && TVFolderCodes::Has(mask, TVFolderCodes::MasterOf(code)))
            codes << code;
    }
    TVBoundSQL sql;
    for (int code : codes) {
        const QString term = column + QStringLiteral("=?");
        sql.text = sql.text.isEmpty() ? u' ' + term : u' ' + sql.text + QStringLiteral(" OR ") + term;
        sql.values << code;
    }
    return sql;
}

TVBoundSQL TVSearchSMSParam::BuildWhere(bool bare, TVDBDriver driver) const
{
    TVBoundSQL dates;
    if (m_useDateRange)
        dates = {QStringLiteral("SMSDATE >=? AND SMSDATE <?"), {m_dateFrom, m_dateTo}};
    const TVBoundSQL parts[] = {
        LikeTerms(m_messageText, QStringLiteral("SMSMESSAGE"), driver),
        EqualTerms(m_deviceCode, QStringLiteral("DEVICECODE")),
        LikeTerms(m_subject, QStringLiteral("SMSSUBJECT"), driver),
        LikeTerms(m_contactName, QStringLiteral("CONTACTNAME"), driver),
        EqualTerms(m_mobileNumber, QStringLiteral("MOBILENUMBER")),
        FolderCondition(m_folderMask, QStringLiteral("SMSTYPE")),
        dates,
        LikeTerms(m_imsi, QStringLiteral("IMSI"), driver),
    };
    TVBoundSQL where;
    for (const TVBoundSQL &part : parts) {
        if (part.IsEmpty())
            continue;
        const bool first = where.text.isEmpty();
        if (bare)
            where.text += (first ? QStringLiteral(" ") : QStringLiteral(" AND ")) + part.text;
        else
            where.text += (first ? QStringLiteral(" (") : QStringLiteral(" AND (")) + part.text + u')';
        where.values += part.values;
    }
    return where;
}
