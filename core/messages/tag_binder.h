#pragma once

#include "core/messages/tag_expander.h"

#include <QString>
#include <QStringList>

// One SQL statement whose tag values travel as bound parameters.
struct TVTagBoundSQL {
    bool ok = false;
    QString sql;        // the statement with "?" placeholders
    QStringList values; // one per placeholder, in order
    QString error;
};

// Fills the tags of one SQL statement with placeholders instead of text, so
// that a value taken from a received SMS can never become SQL:
//  - a tag outside quotes becomes "?";
//  - a quoted literal that is exactly one tag ('<#INBOXMESSAGE>') becomes
//    "?" without its quotes;
//  - a tag inside a longer literal ('From <#INBOXMOBILENUMBER>!') splits the
//    literal into a concatenation: 'From ' || ? || '!' (the SQL-standard
//    operator of SQLite and PostgreSQL);
//  - a tag inside a double-quoted identifier or a comment is left as text.
// Doubled quotes inside literals are understood. Failures as ExpandTags;
// an unterminated literal is a failure too (the statement is broken).
TVTagBoundSQL BindTags(const QString &statement, const std::vector<TVTagRule> &rules);
