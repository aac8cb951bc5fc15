#pragma once

#include <QString>

// Whether an SQL text is one SELECT statement and nothing else, judged by
// its tokens: quoted texts and identifiers, dollar-quoted bodies and
// comments are read as such, so a ';' or a keyword inside them counts for
// nothing. A task's message query is listed for its columns with this
// check first: only a plain query may run while the user edits a task.
struct TVSingleSelect {
    // True when the text holds one statement (a trailing ';' allowed) that
    // starts with SELECT (after any opening brackets). statement is then
    // the text up to that ';', without it and without the blanks around;
    // otherwise reason says what was found instead.
    static bool Check(const QString &sql, QString &statement, QString &reason);
};
