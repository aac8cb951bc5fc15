#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <vector>

// Outcome of filling a template: the text, or why it could not be filled.
// A failure never comes back as an empty text that a caller could send.
struct TVTagResult {
    bool ok = false;
    QString text;
    QString error;
};

// One kind of placeholder in a template.
struct TVTagRule {
    // The whole tag ("<#CITY>"), or for a parameterised tag its start
    // ("<#CONTACTEXT#"), which then runs to the first ">" after it.
    QString tag;
    bool parameterised = false;
    // The value to insert. For a parameterised tag it gets the text between
    // the start and the closing ">". Nothing means the value could not be
    // computed: the whole expansion fails.
    std::function<std::optional<QString>(QStringView parameters)> value;
};

// Replaces every occurrence of the rules' tags in one pass from left to
// right. Scanning resumes after each inserted value, so a value that itself
// contains tag text (a contact named "<#FIRSTNAME>", an SMS quoting a tag)
// is inserted as it is and never expanded again; the work is linear in the
// text. Text that matches no rule, including tags of other rule sets, is
// kept unchanged. Fails on a parameterised tag without a closing ">" and
// on a value that cannot be computed. A simple tag's value is computed
// once per call.
TVTagResult ExpandTags(const QString &text, const std::vector<TVTagRule> &rules);
