/*
 * Runs a task's SQL script in a transaction and keeps the outcome of the last Execute. RunScript
 * splits a script into statements with no bound values, while the inbox-event subclass builds
 * statements for each message with its tag values bound. Both go through RunStatements, which uses
 * the connection given to SetConnection when that is valid and otherwise opens its own.
 * ResetOutcome clears the counters at the start of each Execute, and those counters decide
 * GetExecuted.
 */
#include "tasks/task_exec_sql.h"

#include "core/messages/gsms_inbox.h"
#include "core/messages/sms_tag.h"
#include "core/settings/connectionstring.h"
#include "store/db/db_transaction.h"
#include "tasks/sql_script.h"
#include "tasks/task_connection.h"

#include <QSqlQuery>

TVTask_ExecSQL::TVTask_ExecSQL() = default;

TVTask_ExecSQL::~TVTask_ExecSQL() = default;

void TVTask_ExecSQL::Assign(const TVTask_ExecSQL &other)
{
    if (&other == this)
        return;
    m_script = other.m_script;
    m_useServerDBConnection = other.m_useServerDBConnection;
    // Both settings are copied whichever one is in use, so switching the choice later still finds
    // the other.
    m_serverConnectionSettings.Assign(other.m_serverConnectionSettings);
    m_ownConnectionSettings.Assign(other.m_ownConnectionSettings);
}

const TVDBConnectionSettings &TVTask_ExecSQL::GetScriptConnectionSettings() const
{
    return m_useServerDBConnection ? m_serverConnectionSettings : m_ownConnectionSettings;
}

QString TVTask_ExecSQL::GetMaskedConnectionString() const
{
    return TVConnectionString::Masked(GetScriptConnectionSettings().GetConnectionString());
}

void TVTask_ExecSQL::ResetOutcome()
{
    m_ranScripts = 0;
    m_committedScripts = 0;
    m_lastError = {};
}

void TVTask_ExecSQL::RecordFailedRun(const TVDBError &error)
{
    // Counted as run but not committed, so GetExecuted turns false.
    ++m_ranScripts;
    m_lastError = error;
}

void TVTask_ExecSQL::Execute()
{
    ResetOutcome();
    RunScript(m_script);
}

TVScriptResult TVTask_ExecSQL::RunScript(const QString &script)
{
    // A blank script returns NotRun without counting a run, and with nothing counted GetExecuted
    // stays false.
    if (script.trimmed().isEmpty())
        return TVScriptResult::NotRun;
    std::vector<TVBoundSQL> statements;
    for (const QString &block : SplitTaskScript(script))
        statements.push_back({block, {}});
    return RunStatements(statements);
}

TVScriptResult TVTask_ExecSQL::RunStatements(const std::vector<TVBoundSQL> &statements)
{
    // Counted before any connection opens, so a run that finds no database leaves 1 ran and 0
    // committed, and GetExecuted is false.
    ++m_ranScripts;
    // Declared first, so this connection outlives the query and the transaction built on its
    // database.
    TVDBConnection connection;
    QSqlDatabase db = m_connection;
    if (!db.isValid()) {
        if (!OpenTaskConnection(connection, GetScriptConnectionSettings())) {
            m_lastError = connection.GetLastError();
            // Only an unreachable database sets m_failed, and neither this method nor ResetOutcome
            // clears it.
            m_failed = true;
            return TVScriptResult::NoConnection;
        }
        db = connection.Database();
    }
    // Declared before the transaction, so that it outlives the rollback.
    QSqlQuery query(db);
    TVDBTransaction transaction(db);
    if (!transaction.IsActive()) {
        m_lastError = transaction.GetError();
        return TVScriptResult::Failed;
    }
    for (const TVBoundSQL &statement : statements) {
        TVDBError error;
        if (!ExecScriptStatement(query, statement, error)) {
            // Earlier statements of the run go back with it.
            m_lastError = error;
            transaction.Rollback();
            return TVScriptResult::Failed;
        }
    }
    if (!transaction.Commit()) {
        m_lastError = transaction.GetError();
        return TVScriptResult::Failed;
    }
    ++m_committedScripts;
    return TVScriptResult::Committed;
}

void TVTask_ExecSQL_EventInboxLoaded::Execute()
{
    ResetOutcome();
    if (GetScript().trimmed().isEmpty())
        return;
    // The script splits the same way for every message; only the tags differ.
    const QStringList blocks = SplitTaskScript(GetScript());
    const TVSMSTag tags;
    // A null message is skipped without counting a run.
    for (TGSMSInbox *message : m_messages) {
        if (!message)
            continue;
        std::vector<TVBoundSQL> statements;
        QString error;
        for (const QString &block : blocks) {
            const TVTagBoundSQL bound = tags.ApplyInboxTagsBound(block, *message);
            if (!bound.ok) {
                error = bound.error;
                break;
            }
            statements.push_back(ToBoundSQL(bound));
        }
        if (error.isEmpty()) {
            // The result is not checked: each run's outcome goes to the counters and m_lastError,
            // so a later failure overwrites an earlier one's error.
            RunStatements(statements);
        } else {
            // A tag that cannot be filled leaves a statement that must not
            // run at all: the script failed for this message.
            RecordFailedRun(TVDBError::Make(TVDBErrorKind::Item, QStringLiteral("cannot fill the script's tags: ") + error));
        }
    }
}
