#include "desktop/dialogs/sql/single_select.h"

#include <QCoreApplication>

namespace {

bool IsWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// Reads a PostgreSQL dollar quote's opening tag at i ("$$" or "$tag$");
// empty when the '$' starts no tag (a parameter such as $1).
QString DollarTag(const QString &sql, qsizetype i)
{
    qsizetype j = i + 1;
    if (j < sql.size() && (sql.at(j).isLetter() || sql.at(j) == u'_')) {
        while (j < sql.size() && IsWordChar(sql.at(j)))
            ++j;
    }
    if (j < sql.size() && sql.at(j) == u'$')
        return sql.mid(i, j - i + 1);
    return {};
}

// Splits the text into what matters for the check: the first statement's
// end (the first ';' outside quotes and comments) and whether anything but
// blanks, comments and further ';' follows it.
class Scanner {
public:
    explicit Scanner(const QString &sql) : m_sql(sql), m_code(sql) {}

    // False when a quote or comment is not closed.
    bool Run()
    {
        qsizetype i = 0;
        const qsizetype n = m_sql.size();
        while (i < n) {
            const QChar c = m_sql.at(i);
            const QChar next = i + 1 < n ? m_sql.at(i + 1) : QChar();
            qsizetype end = i + 1;
            bool significant = true;
            if (c == u'-' && next == u'-') {
                end = m_sql.indexOf(u'\n', i);
                end = end < 0 ? n : end + 1;
                significant = false;
            } else if (c == u'/' && next == u'*') {
                end = BlockCommentEnd(i);
                significant = false;
            } else if (c == u'\'') {
                end = QuotedEnd(i, u'\'', EscapesWithBackslash(i));
            } else if (c == u'"') {
                end = QuotedEnd(i, u'"', false);
            } else if (c == u'`') {
                end = QuotedEnd(i, u'`', false);
            } else if (c == u'$' && !(i > 0 && IsWordChar(m_sql.at(i - 1)))) {
                const QString tag = DollarTag(m_sql, i);
                if (!tag.isEmpty()) {
                    const qsizetype close = m_sql.indexOf(tag, i + tag.size());
                    end = close < 0 ? -1 : close + tag.size();
                }
            } else if (c.isSpace()) {
                significant = false;
            } else if (c == u';') {
                if (m_end < 0)
                    m_end = i;
                significant = false;
            }
            if (end < 0)
                return false;
            if (!significant && !c.isSpace() && c != u';') {
                for (qsizetype k = i; k < end; ++k)
                    m_code[k] = u' ';
            }
            if (significant) {
                if (m_end >= 0)
                    m_trailing = true;
                else if (m_firstSignificant < 0)
                    m_firstSignificant = i;
            }
            i = end;
        }
        if (m_end < 0)
            m_end = n;
        return true;
    }

    qsizetype StatementEnd() const { return m_end; }
    bool HasTrailingStatement() const { return m_trailing; }
    qsizetype FirstSignificant() const { return m_firstSignificant; }
    // The text with every comment blanked out.
    const QString &Code() const { return m_code; }

private:
    // PostgreSQL's E'...' strings take backslash escapes.
    bool EscapesWithBackslash(qsizetype quote) const
    {
        if (quote < 1 || (m_sql.at(quote - 1) != u'E' && m_sql.at(quote - 1) != u'e'))
            return false;
        return quote < 2 || !IsWordChar(m_sql.at(quote - 2));
    }

    // Just past the closing quote (a doubled quote is part of the text);
    // -1 when the text ends first.
    qsizetype QuotedEnd(qsizetype open, QChar quote, bool backslash) const
    {
        qsizetype i = open + 1;
        while (i < m_sql.size()) {
            const QChar c = m_sql.at(i);
            if (backslash && c == u'\\') {
                i += 2;
                continue;
            }
            if (c == quote) {
                if (i + 1 < m_sql.size() && m_sql.at(i + 1) == quote) {
                    i += 2;
                    continue;
                }
                return i + 1;
            }
            ++i;
        }
        return -1;
    }

    // Block comments nest on PostgreSQL; counting the depth reads the
    // others' comments the same way unless a comment holds a "/*".
    qsizetype BlockCommentEnd(qsizetype open) const
    {
        int depth = 0;
        qsizetype i = open;
        while (i + 1 < m_sql.size()) {
            const QStringView pair = QStringView(m_sql).mid(i, 2);
            if (pair == u"/*") {
                ++depth;
                i += 2;
            } else if (pair == u"*/") {
                i += 2;
                if (--depth == 0)
                    return i;
            } else {
                ++i;
            }
        }
        return -1;
    }

    const QString &m_sql;
    QString m_code;
    qsizetype m_end = -1;
    qsizetype m_firstSignificant = -1;
    bool m_trailing = false;
};

QString Tr(const char *text)
{
    return QCoreApplication::translate("TVSingleSelect", text);
}

} // namespace

bool TVSingleSelect::Check(const QString &sql, QString &statement, QString &reason)
{
    statement.clear();
    reason.clear();
    Scanner scanner(sql);
    if (!scanner.Run()) {
        reason = Tr("The SQL text has a quote or comment that is not closed.");
        return false;
    }
    if (scanner.FirstSignificant() < 0 || scanner.FirstSignificant() >= scanner.StatementEnd()) {
        reason = Tr("The SQL text holds no statement.");
        return false;
    }
    if (scanner.HasTrailingStatement()) {
        reason = Tr("The SQL text holds more than one statement; only a single SELECT is run here.");
        return false;
    }
    // The first word after any opening brackets ("(SELECT ...) UNION ...").
    const QString &code = scanner.Code();
    qsizetype i = scanner.FirstSignificant();
    while (i < scanner.StatementEnd() && (code.at(i) == u'(' || code.at(i).isSpace()))
        ++i;
    qsizetype wordEnd = i;
    while (wordEnd < scanner.StatementEnd() && IsWordChar(code.at(wordEnd)))
        ++wordEnd;
    if (code.mid(i, wordEnd - i).compare(QLatin1String("SELECT"), Qt::CaseInsensitive) != 0) {
        reason = Tr("Only a SELECT statement is run here.");
        return false;
    }
    statement = sql.left(scanner.StatementEnd()).trimmed();
    return true;
}
