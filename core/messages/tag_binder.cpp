/*
 * Rewrites one SQL statement in a single pass, tracking whether each character lies in code, a
 * single-quoted literal, a double-quoted identifier or a comment. Tags are matched only in code
 * and in literals. Each match appends its value to the list and a "?" to the output, splicing the
 * literal when the tag sits inside one. Simple values are cached by rule index, so a tag used
 * twice binds the same value twice.
 */
#include "core/messages/tag_binder.h"

#include <QCoreApplication>

#include <map>

namespace {

enum class Lex { Code, Literal, Identifier, LineComment, BlockComment };

// The parameters are a view into the statement and stay valid only while it does.
struct TagMatch {
    size_t rule = 0;
    qsizetype end = 0;      // index after the tag
    QStringView parameters; // of a parameterised tag
};

// The rule whose tag starts at pos; nothing when none does. A parameterised
// tag without its closing ">" sets error.
std::optional<TagMatch> MatchTag(const QString &text, qsizetype pos, const std::vector<TVTagRule> &rules,
                                 QString &error)
{
    const QStringView rest = QStringView(text).mid(pos);
    for (size_t i = 0; i < rules.size(); ++i) {
        if (!rest.startsWith(rules[i].tag))
            continue;
        TagMatch m{i, pos + rules[i].tag.size(), {}};
        if (rules[i].parameterised) {
            // For example, "<#INBOXMESSAGEPARSING#2#;>" at 0 has a start of 22 characters. Its
            // parameters "2#;" run up to the ">" at 25, and end becomes 26.
            const qsizetype close = text.indexOf(u'>', m.end);
            if (close < 0) {
                error = QCoreApplication::translate("TVSMSTag", "Template tag %1 at position %2 has no closing \">\"")
                            .arg(rules[i].tag)
                            .arg(pos + 1);
                return std::nullopt;
            }
            m.parameters = QStringView(text).mid(m.end, close - m.end);
            m.end = close + 1;
        }
        return m;
    }
    return std::nullopt;
}

} // namespace

TVTagBoundSQL BindTags(const QString &statement, const std::vector<TVTagRule> &rules)
{
    TVTagBoundSQL result;
    std::map<size_t, QString> simpleValues;
    // Parameterised values are computed on every occurrence, because their parameters can differ.
    // A failed value is not cached, but it ends the call anyway.
    const auto valueOf = [&](const TagMatch &m) -> std::optional<QString> {
        const TVTagRule &rule = rules[m.rule];
        if (rule.parameterised)
            return rule.value(m.parameters);
        auto cached = simpleValues.find(m.rule);
        if (cached != simpleValues.end())
            return cached->second;
        auto value = rule.value({});
        if (value)
            simpleValues.emplace(m.rule, *value);
        return value;
    };

    QString out;
    Lex lex = Lex::Code;
    qsizetype literalStart = -1; // index in out of the current literal's opening quote
    const qsizetype n = statement.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = statement.at(i);
        const QChar next = i + 1 < n ? statement.at(i + 1) : QChar();

        if ((lex == Lex::Code || lex == Lex::Literal) && c == u'<' && next == u'#') {
            QString error;
            const std::optional<TagMatch> m = MatchTag(statement, i, rules, error);
            // The error is checked first, because MatchTag returns nothing both for no match and
            // for an unclosed tag.
            if (!error.isEmpty()) {
                result.error = error;
                return result;
            }
            // When no rule matched, the "<" falls through and is copied, so tags of other rule
            // sets stay in the statement.
            if (m) {
                const std::optional<QString> value = valueOf(*m);
                if (!value) {
                    result.error = QCoreApplication::translate("TVSMSTag", "Template tag %1 at position %2 could not be filled")
                                       .arg(rules[m->rule].tag)
                                       .arg(i + 1);
                    return result;
                }
                // Values grow in the order of the "?" marks written to out, which is the order the
                // caller binds them.
                result.values.append(*value);
                if (lex == Lex::Code) {
                    out += u'?';
                } else {
                    // The tag is the literal's whole content when the literal's quote was the last
                    // character written and a single quote follows the tag. For example, x =
                    // '<#INBOXID>' becomes x = ?.
                    const bool literalIsTagOnly = literalStart == out.size() - 1 && m->end < n &&
                                                  statement.at(m->end) == u'\'' &&
                                                  (m->end + 1 >= n || statement.at(m->end + 1) != u'\'');
                    if (literalIsTagOnly) {
                        out.chop(1); // the opening quote
                        out += u'?';
                        lex = Lex::Code;
                        i = m->end + 1; // past the closing quote
                        continue;
                    }
                    // Inside a longer literal, 'From <#X>!' becomes 'From ' || ? || '!'.
                    // literalStart moves to the reopened quote, so a tag right after can still be
                    // taken as the literal's whole content.
                    out += QStringLiteral("' || ? || '");
                    literalStart = out.size() - 1;
                }
                i = m->end;
                continue;
            }
        }

        switch (lex) {
        case Lex::Code:
            if (c == u'\'') {
                lex = Lex::Literal;
                literalStart = out.size();
            } else if (c == u'"') {
                lex = Lex::Identifier;
            } else if (c == u'-' && next == u'-') {
                lex = Lex::LineComment;
            } else if (c == u'/' && next == u'*') {
                lex = Lex::BlockComment;
                out += c;
                out += next;
                i += 2;
                continue;
            }
            break;
        case Lex::Literal:
            if (c == u'\'') {
                if (next == u'\'') { // a doubled quote stays inside the literal
                    out += c;
                    out += next;
                    i += 2;
                    continue;
                }
                lex = Lex::Code;
            }
            break;
        case Lex::Identifier:
            if (c == u'"')
                lex = Lex::Code;
            break;
        case Lex::LineComment:
            if (c == u'\n')
                lex = Lex::Code;
            break;
        case Lex::BlockComment:
            if (c == u'*' && next == u'/') {
                lex = Lex::Code;
                out += c;
                out += next;
                i += 2;
                continue;
            }
            break;
        }
        out += c;
        ++i;
    }
    // An unclosed comment at the end is accepted; only an open literal or identifier fails.
    if (lex == Lex::Literal || lex == Lex::Identifier) {
        result.error = QCoreApplication::translate("TVSMSTag", "The statement ends inside a quoted text");
        return result;
    }
    result.ok = true;
    result.sql = out;
    return result;
}
