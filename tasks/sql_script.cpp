/*
 * Splits a task script into its marked statements, turns tag-bound text into a statement to run,
 * and runs one statement, either prepared with its bound values or sent as it stands.
 */
#include "tasks/sql_script.h"

namespace {

const QString kBlockStart = QStringLiteral("<#SQL>");
const QString kBlockEnd = QStringLiteral("</#SQL>");

} // namespace

QStringList SplitTaskScript(const QString &script)
{
    QStringList blocks;
    qsizetype from = 0;
    for (;;) {
        const qsizetype start = script.indexOf(kBlockStart, from);
        if (start < 0)
            break;
        const qsizetype body = start + kBlockStart.size();
        const qsizetype end = script.indexOf(kBlockEnd, body);
        // An opening marker without a closing one ends the scan: blocks found before it are kept,
        // and the text after it is dropped.
        if (end < 0)
            break;
        blocks << script.mid(body, end - body);
        from = end + kBlockEnd.size();
    }
    // With no complete block the whole script is one statement; for example, "DELETE FROM T" gives
    // that one entry.
    if (blocks.isEmpty())
        blocks << script;
    return blocks;
}

TVBoundSQL ToBoundSQL(const TVTagBoundSQL &bound)
{
    TVBoundSQL statement{bound.sql, {}};
    for (const QString &value : bound.values)
        statement.values << value;
    return statement;
}

bool ExecScriptStatement(QSqlQuery &query, const TVBoundSQL &statement, TVDBError &error)
{
    if (!statement.values.isEmpty())
        return RunSQL(query, statement, error);
    query.setForwardOnly(true);
    if (!query.exec(statement.text)) {
        error = TVDBError::From(query.lastError());
        return false;
    }
    return true;
}
