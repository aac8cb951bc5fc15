/*
 * Expands tags in plain text in one pass. It copies text up to each "<#", appends the value of the
 * first rule whose tag starts there, and resumes after the tag, so inserted text is never scanned
 * again. Simple values are cached per call, while parameterised rules are asked on every
 * occurrence.
 */
#include "core/messages/tag_expander.h"

#include <QCoreApplication>

#include <map>

namespace {

const QString kTagOpen = QStringLiteral("<#");

} // namespace

TVTagResult ExpandTags(const QString &text, const std::vector<TVTagRule> &rules)
{
    TVTagResult result;
    std::map<size_t, QString> simpleValues; // rule index -> value computed once
    QString out;
    out.reserve(text.size());

    qsizetype pos = 0;
    while (pos < text.size()) {
        const qsizetype open = text.indexOf(kTagOpen, pos);
        if (open < 0)
            break;
        out += QStringView(text).mid(pos, open - pos);

        const QStringView rest = QStringView(text).mid(open);
        size_t matched = rules.size();
        for (size_t i = 0; i < rules.size(); ++i) {
            if (rest.startsWith(rules[i].tag)) {
                matched = i;
                break;
            }
        }
        if (matched == rules.size()) {
            // The "#" is copied with the plain text on the next search.
            out += text.at(open); // not ours: keep it and look again after the "<"
            pos = open + 1;
            continue;
        }

        const TVTagRule &rule = rules[matched];
        std::optional<QString> value;
        qsizetype tagEnd = open + rule.tag.size();
        if (rule.parameterised) {
            // The first ">" ends the parameters, so a parameter cannot contain ">":
            // "<#CONTACTEXT#Phone#Home>" gives the rule "Phone#Home".
            const qsizetype close = text.indexOf(u'>', tagEnd);
            if (close < 0) {
                result.error = QCoreApplication::translate("TVSMSTag", "Template tag %1 at position %2 has no closing \">\"")
                                   .arg(rule.tag)
                                   .arg(open + 1);
                return result;
            }
            value = rule.value(QStringView(text).mid(tagEnd, close - tagEnd));
            tagEnd = close + 1;
        } else {
            auto cached = simpleValues.find(matched);
            if (cached == simpleValues.end()) {
                value = rule.value({});
                if (value)
                    simpleValues.emplace(matched, *value);
            } else {
                value = cached->second;
            }
        }
        // A failure returns without the partial text, so nothing half-filled reaches a caller.
        if (!value) {
            result.error = QCoreApplication::translate("TVSMSTag", "Template tag %1 at position %2 could not be filled")
                               .arg(rule.tag)
                               .arg(open + 1);
            return result;
        }
        out += *value;
        pos = tagEnd;
    }
    // Copies the tail after the last tag, or the whole text when it holds no "<#".
    out += QStringView(text).mid(pos);

    result.ok = true;
    result.text = out;
    return result;
}
