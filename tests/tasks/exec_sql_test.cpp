// The SQL part of a task: scripts run in one transaction, received text
// only ever as bound values.

#include "task_fixture.h"

#include "tasks/task_exec_sql.h"

namespace {

// Each test drives a TVTask_ExecSQL against the suite's database and checks its effect through
// Notes(), which reads the NOTE rows.
class ExecSQLTest : public NoteTableTest {
protected:
    void SetUp() override
    {
        NoteTableTest::SetUp();
        // A skipped suite or a fatal failure in the base setup ends setup here, so no settings are
        // copied into the action.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Every test starts with the action's server connection on the suite's database; tests
        // that want another one change it after this.
        m_action.GetServerConnectionSettings().Assign(Settings());
    }

    TVTask_ExecSQL m_action;
};

TEST_P(ExecSQLTest, ScriptsCommitWholeOrRollBackWhole)
{
    // Each case gives a script, the outcome RunScript must report and the NOTE rows left after
    // Execute; the failing cases leave no rows, because a failure rolls back the whole script.
    struct Case {
        const char *name;
        QString script;
        TVScriptResult result;
        QStringList notes;
    } cases[] = {
        {"one statement without markers", "INSERT INTO NOTE VALUES ('a', 1)", TVScriptResult::Committed, {"a"}},
        {"blocks run in order, text between them ignored",
         "<#SQL>INSERT INTO NOTE VALUES ('a', 1)</#SQL>\nthis is no SQL\n<#SQL>UPDATE NOTE SET TXT='b'</#SQL>",
         TVScriptResult::Committed, {"b"}},
        {"a failing second block rolls back the first, the third never runs",
         "<#SQL>INSERT INTO NOTE VALUES ('a', 1)</#SQL><#SQL>INSERT INTO NOWHERE VALUES (1)</#SQL>"
         "<#SQL>INSERT INTO NOTE VALUES ('c', 3)</#SQL>",
         TVScriptResult::Failed, {}},
        {"a start marker without an end runs whole, and fails", "<#SQL>INSERT INTO NOTE VALUES ('a', 1)",
         TVScriptResult::Failed, {}},
        {"a blank script is not run", "  \n ", TVScriptResult::NotRun, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // NOTE is emptied for each case, so no case sees rows left by an earlier one.
        Exec("DELETE FROM NOTE");
        m_action.SetScript(c.script);
        m_action.Execute();
        EXPECT_EQ(Notes(), c.notes);
        // Executed is set only for Committed and an error only for Failed, so the blank script "
        // \n " sets neither.
        EXPECT_EQ(m_action.GetExecuted(), c.result == TVScriptResult::Committed);
        EXPECT_EQ(m_action.GetLastError().IsError(), c.result == TVScriptResult::Failed);
        EXPECT_FALSE(m_action.GetFailed()) << "the database was reachable";
        // RunScript comes after the NOTE check, so its second run of a committed script adds rows
        // no expectation reads; the next case's DELETE clears them.
        EXPECT_EQ(m_action.RunScript(c.script), c.result);
    }
}

// The file lies in a directory that does not exist, so no connection opens: GetFailed is set and
// the error kind is NoConnection. The masked form of this string comes back unchanged.
TEST_P(ExecSQLTest, AnUnreachableDatabaseRunsNothingAndSetsTheFailedFlag)
{
    m_action.SetUseServerDBConnection(false);
    m_action.GetOwnConnectionSettings().SetConnectionString("Driver=QSQLITE;Database=/nonexistent/quelvo.db");
    m_action.SetScript("INSERT INTO NOTE VALUES ('a', 1)");
    m_action.Execute();
    EXPECT_TRUE(m_action.GetFailed());
    EXPECT_FALSE(m_action.GetExecuted());
    EXPECT_EQ(m_action.GetLastError().kind, TVDBErrorKind::NoConnection);
    EXPECT_EQ(m_action.GetMaskedConnectionString(), "Driver=QSQLITE;Database=/nonexistent/quelvo.db");
}

// The server settings point at a database that cannot open, so the "own" row can only come from
// the task's own connection.
TEST_P(ExecSQLTest, TheTasksOwnDatabaseIsUsedWhenChosen)
{
    m_action.GetServerConnectionSettings().SetConnectionString("Driver=QSQLITE;Database=/nonexistent/quelvo.db");
    m_action.SetUseServerDBConnection(false);
    m_action.GetOwnConnectionSettings().Assign(Settings());
    m_action.SetScript("INSERT INTO NOTE VALUES ('own', 1)");
    m_action.Execute();
    EXPECT_TRUE(m_action.GetExecuted());
    EXPECT_EQ(Notes(), QStringList{"own"});
}

// Tags written inside quotes still arrive as the bare text, so neither quote in these texts ends a
// literal. NOTE keeps its rows, so the DELETE never ran. Cutting the hostile text at ";" gives
// "x')", " DELETE FROM NOTE" and " --"; field 2 keeps its leading blank, hence the two spaces
// after the colon.
TEST_P(ExecSQLTest, EventScriptsTakeTheSendersTextAsBoundValues)
{
    const QString hostile = "x'); DELETE FROM NOTE; --";
    auto first = StoreReceived("+4917011", hostile);
    auto second = StoreReceived("+4917022", "it's me;2");
    TVTask_ExecSQL_EventInboxLoaded action;
    action.GetServerConnectionSettings().Assign(Settings());
    action.SetScript("<#SQL>INSERT INTO NOTE VALUES ('<#INBOXMESSAGE>', 1)</#SQL>"
                     "<#SQL>INSERT INTO NOTE VALUES ('From <#INBOXMOBILENUMBER>: <#INBOXMESSAGEPARSING#2#;>', 2)</#SQL>");
    action.SetMessages({first.get(), second.get()});
    action.Execute();
    EXPECT_TRUE(action.GetExecuted()) << action.GetLastError().text.toStdString();
    // The parsing tag takes the second field of the text cut at ";".
    EXPECT_EQ(Notes(), (QStringList{"it's me;2", hostile, "From +4917011:  DELETE FROM NOTE", "From +4917022: 2"}));
}

// Both texts give key "k" as field 2. The second insert clashes and only that message's run rolls
// back. Executed stays false because one run did not commit, while Failed stays false because the
// database was reached.
TEST_P(ExecSQLTest, EachMessageRunsInItsOwnTransaction)
{
    Exec("CREATE TABLE KEYED (K VARCHAR(20) PRIMARY KEY)");
    auto first = StoreReceived("+4917011", "first;k");
    auto second = StoreReceived("+4917022", "second;k");
    TVTask_ExecSQL_EventInboxLoaded action;
    action.GetServerConnectionSettings().Assign(Settings());
    // The second message's key clashes: its whole run goes back, the
    // first message's run stays.
    action.SetScript("<#SQL>INSERT INTO NOTE VALUES (<#INBOXMESSAGE>, 1)</#SQL>"
                     "<#SQL>INSERT INTO KEYED VALUES ('<#INBOXMESSAGEPARSING#2#;>')</#SQL>");
    action.SetMessages({first.get(), second.get()});
    action.Execute();
    EXPECT_FALSE(action.GetExecuted()) << "one of the two runs rolled back";
    EXPECT_FALSE(action.GetFailed());
    EXPECT_EQ(Notes(), QStringList{"first;k"});
}

// The parsing tag has no closing ">", so it cannot be filled and the script is refused before
// anything is inserted.
TEST_P(ExecSQLTest, AScriptWithATagThatCannotBeFilledDoesNotRun)
{
    auto message = StoreReceived("+4917011", "hello");
    TVTask_ExecSQL_EventInboxLoaded action;
    action.GetServerConnectionSettings().Assign(Settings());
    action.SetScript("INSERT INTO NOTE VALUES ('<#INBOXMESSAGEPARSING#1', 1)");
    action.SetMessages({message.get()});
    action.Execute();
    EXPECT_FALSE(action.GetExecuted());
    EXPECT_TRUE(action.GetLastError().IsError());
    EXPECT_TRUE(Notes().isEmpty());
}

QUELVO_DATABASE_SUITE(ExecSQLTest);

} // namespace
