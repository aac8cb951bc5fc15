// How a task script is cut into the statements that run.

#include "tasks/sql_script.h"

#include <gtest/gtest.h>

namespace {

TEST(TaskScript, Statements)
{
    // Each case pairs a script with the statements it should split into. Markers are <#SQL> and
    // </#SQL>, case-sensitive. Text outside blocks is dropped. Malformed markers fall back to the
    // whole text as one statement, except that a trailing unmatched start is ignored after a
    // complete block.
    struct Case {
        const char *name;
        QString script;
        QStringList statements;
    } cases[] = {
        {"no marker: one statement", "UPDATE T SET A=1", {"UPDATE T SET A=1"}},
        {"blocks in order, untrimmed", "<#SQL> A </#SQL><#SQL>B\n</#SQL>", {" A ", "B\n"}},
        {"text between and around blocks is ignored", "-- note\n<#SQL>A</#SQL>\nignored\n<#SQL>B</#SQL> tail",
         {"A", "B"}},
        {"start without end: whole text", "<#SQL>UPDATE T SET A=1", {"<#SQL>UPDATE T SET A=1"}},
        {"a trailing start without end is ignored", "<#SQL>A</#SQL><#SQL>B", {"A"}},
        {"end before start: whole text", "</#SQL>A<#SQL>", {"</#SQL>A<#SQL>"}},
        {"empty block", "<#SQL></#SQL>", {""}},
        {"markers are case-sensitive", "<#sql>A</#sql>", {"<#sql>A</#sql>"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The name is traced so a failing case shows which one it was.
        EXPECT_EQ(SplitTaskScript(c.script), c.statements);
    }
}

} // namespace
