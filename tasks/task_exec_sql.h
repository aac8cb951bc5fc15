#pragma once

#include "core/settings/dbconnectionsettings.h"
#include "core/time_stamp.h"
#include "store/db/db_error.h"
#include "store/db/db_statement.h"
#include "tasks/task.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <vector>

class TGSMSInbox;

// Received messages handed to an action without passing ownership.
using TVMessageRefs = QList<TGSMSInbox *>;

// How one run of a script ended.
enum class TVScriptResult {
    NotRun,       // nothing to run (a blank script)
    Committed,    // every statement ran and the transaction was committed
    Failed,       // a statement failed (or could not be built): all rolled back
    NoConnection, // the database could not be reached: nothing ran
};

// The SQL part of a task: runs the task's script in one transaction, on
// the gateway's database or on the task's own. A connection is opened for
// each run on the calling thread and closed again.
class TVTask_ExecSQL : public TVTask {
public:
    TVTask_ExecSQL();
    ~TVTask_ExecSQL() override;

    // Runs the script once.
    void Execute() override;
    // Copies the script, the connection choice and both connection settings.
    virtual void Assign(const TVTask_ExecSQL &other);

    // Runs one script in one transaction.
    TVScriptResult RunScript(const QString &script);

    const QString &GetScript() const { return m_script; }
    void SetScript(const QString &script) { m_script = script; }
    bool GetUseServerDBConnection() const { return m_useServerDBConnection; }
    void SetUseServerDBConnection(bool value) { m_useServerDBConnection = value; }
    // Set when a run found its database unreachable; stays set.
    bool GetFailed() const { return m_failed; }
    void SetFailed(bool value) { m_failed = value; }
    // True when the last Execute ran at least one script and every script
    // it ran was committed: a rolled-back script is not "executed".
    bool GetExecuted() const { return m_ranScripts > 0 && m_committedScripts == m_ranScripts; }
    // Why the last script that did not commit failed.
    const TVDBError &GetLastError() const { return m_lastError; }

    TVDBConnectionSettings &GetServerConnectionSettings() { return m_serverConnectionSettings; }
    const TVDBConnectionSettings &GetServerConnectionSettings() const { return m_serverConnectionSettings; }
    TVDBConnectionSettings &GetOwnConnectionSettings() { return m_ownConnectionSettings; }
    const TVDBConnectionSettings &GetOwnConnectionSettings() const { return m_ownConnectionSettings; }
    // The settings the script runs with.
    const TVDBConnectionSettings &GetScriptConnectionSettings() const;
    // Runs the scripts on db, open on the calling thread, instead of on a
    // connection of their own: each script in a savepoint of the caller's
    // transaction, so a script that fails takes back only its own
    // statements. The caller hands the connection the settings name.
    void SetConnection(const QSqlDatabase &db) { m_connection = db; }
    // Their connection string with the password masked, for the task log.
    QString GetMaskedConnectionString() const;

protected:
    // Clears the outcome of an earlier Execute.
    void ResetOutcome();
    // Counts a run that failed before it reached the database.
    void RecordFailedRun(const TVDBError &error);
    // Runs the statements in one transaction on a new connection.
    TVScriptResult RunStatements(const std::vector<TVBoundSQL> &statements);

private:
    bool m_useServerDBConnection = true;
    QString m_script;
    bool m_failed = false;
    int m_ranScripts = 0;
    int m_committedScripts = 0;
    TVDBError m_lastError;
    TVDBConnectionSettings m_serverConnectionSettings;
    TVDBConnectionSettings m_ownConnectionSettings;
    QSqlDatabase m_connection;
};

// The SQL part of an event task: the script once per received message,
// each run with the message's tags as bound values, so that nothing a
// sender writes can become SQL.
class TVTask_ExecSQL_EventInboxLoaded : public TVTask_ExecSQL {
public:
    // One run per message, in order, each in its own transaction.
    void Execute() override;

    // The messages to act on; not owned, they must outlive Execute.
    void SetMessages(const TVMessageRefs &messages) { m_messages = messages; }
    const TVMessageRefs &GetMessages() const { return m_messages; }

private:
    TVMessageRefs m_messages;
};
