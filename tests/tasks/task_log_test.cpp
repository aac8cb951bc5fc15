// TASKLOG rows: what is written, read back and shown.

#include "task_fixture.h"

#include "core/messages/sms_tag.h"
#include "store/db/db_datetime.h"
#include "tasks/db/dbitemlist_tasklog.h"
#include "tasks/task_log.h"

namespace {

class TaskLogTest : public AdapterTest<TVDBItemList_TaskLog> {};

// Each of the four cases sets values for every send and SQL column, then expects the insert to
// leave INPUTINBOXID and OUTPUTOUTBOXID NULL exactly when sending is disabled, and the SQL start
// time and script NULL exactly when the SQL part is disabled.
TEST_P(TaskLogTest, ColumnsOfADisabledPartStayAtTheirDefault)
{
    const QDateTime start(QDate(2026, 3, 2), QTime(10, 0, 1));
    struct Case {
        bool sendEnabled;
        bool sqlEnabled;
    } cases[] = {{true, true}, {true, false}, {false, true}, {false, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("send %1 sql %2").arg(c.sendEnabled).arg(c.sqlEnabled).toStdString());
        TVTaskLog log;
        log.SetTaskName("n");
        log.SetTaskMode(tmEvent);
        log.SetEnabledExecSendSMS(c.sendEnabled);
        log.SetEnabledExecSQLScript(c.sqlEnabled);
        log.SetInputInboxID("{IN}");
        log.SetOutputOutboxID("{OUT}");
        log.SetExecSQLStart(start);
        log.SetExecSQLFinish(start.addSecs(1));
        log.SetExecSQLScript("UPDATE T");
        log.SetExecSQLConnectionString("Driver=QSQLITE");
        log.SetIsExecSendSMSExecuted(true);
        // m_adapter is the TASKLOG adapter that the fixture binds to the test database; the insert
        // gives the log its TASKLOGID, which is read back just below.
        ASSERT_TRUE(m_adapter.Insert(&log)) << m_adapter.GetLastError().text.toStdString();
        const QString id = log.GetTaskLogID();
        EXPECT_EQ(Scalar("SELECT INPUTINBOXID FROM TASKLOG WHERE TASKLOGID=?", {id}).isNull(), !c.sendEnabled);
        EXPECT_EQ(Scalar("SELECT OUTPUTOUTBOXID FROM TASKLOG WHERE TASKLOGID=?", {id}).isNull(), !c.sendEnabled);
        EXPECT_EQ(Scalar("SELECT TASKEXECSQLSTARTDATETIME FROM TASKLOG WHERE TASKLOGID=?", {id}).isNull(),
                  !c.sqlEnabled);
        EXPECT_EQ(Scalar("SELECT EXECSQLSCRIPT FROM TASKLOG WHERE TASKLOGID=?", {id}).isNull(), !c.sqlEnabled);

        TVTaskLog read;
        read.SetTaskLogID(id);
        ASSERT_TRUE(m_adapter.Load(&read));
        EXPECT_EQ(read.GetTaskName(), "n");
        EXPECT_EQ(read.GetTaskMode(), tmEvent);
        EXPECT_TRUE(read.GetIsExecSendSMSExecuted());
        EXPECT_FALSE(read.GetIsTaskIntervalExecuted());
        // The timestamps are compared as ISO text with milliseconds, so the stored timestamp must
        // come back exact to the millisecond.
        EXPECT_EQ(read.GetTaskTimestamp().toString(Qt::ISODateWithMs), log.GetTaskTimestamp().toString(Qt::ISODateWithMs));
        // A disabled part reads back as its default, an invalid QDateTime or an empty outbox id,
        // and not as the value set on the log before the insert.
        EXPECT_EQ(read.GetExecSQLStart(), c.sqlEnabled ? start : QDateTime());
        EXPECT_EQ(read.GetOutputOutboxID(), c.sendEnabled ? "{OUT}" : "");
    }
}

TEST_P(TaskLogTest, DeletingByNameTakesExactlyThatTasksRows)
{
    // Two rows share the name exactly, one differs only in case and one is unrelated. The
    // apostrophes would break any statement that pasted the name in as text.
    for (const char *name : {"O'Hara's task", "O'Hara's task", "o'hara's task", "Other"}) {
        TVTaskLog log;
        log.SetTaskName(name);
        ASSERT_TRUE(m_adapter.Insert(&log));
    }
    ASSERT_TRUE(m_adapter.DeleteByTaskName("O'Hara's task"));
    // Only the two exact matches are deleted. The lower-case name and "Other" remain, so the name
    // is matched case-sensitively.
    EXPECT_EQ(Count("TASKLOG"), 2);
    EXPECT_EQ(Count("TASKLOG", "TASKNAME=?", {"o'hara's task"}), 1);
}

TEST_P(TaskLogTest, GridColumnsAndCellTexts)
{
    TVGridColumns grid;
    TVDBItemList_TaskLog::SetTimerGridColumns(grid);
    QStringList titles;
    for (const TVGridColumn &c : grid)
        titles << c.title;
    EXPECT_EQ(titles, (QStringList{"Executed On", "Task Executed", "Send SMS", "SMS Output Result", "SQL Script",
                                   "SQL Script Executed"}));
    TVDBItemList_TaskLog::SetEventGridColumns(grid);
    // SetEventGridColumns replaces the timer columns: five remain, with the send flag second at
    // width 100.
    ASSERT_EQ(grid.size(), 5);
    EXPECT_EQ(grid[1], (TVGridColumn{"ENABLEDEXECSENDSMS", "Send SMS", 100}));

    // Each case pairs a column and a stored value with the text the adapter shows. A nullopt text
    // means the adapter has no text of its own: a null integer mode, or any TASKNAME. The unknown
    // mode 7 gives an empty text instead, and the mixed-case column name shows that the name is
    // matched without regard to case.
    const struct {
        const char *column;
        QVariant value;
        std::optional<QString> text;
    } cases[] = {
        {"TASKMODE", 0, "Not Set"},           {"TASKMODE", 1, "Interval"},
        {"TASKMODE", 2, "Scheduled"},         {"TASKMODE", 3, "Event"},
        {"TASKMODE", 4, "Event execute once"}, {"TASKMODE", 7, ""},
        {"ISEXECSQLSCRIPTEXECUTED", 1, "Yes"}, {"IsExecSendSMSExecuted", 0, "No"},
        {"ENABLEDEXECSENDSMS", 1, "Enabled"}, {"ENABLEDEXECSQLSCRIPT", 0, "Disabled"},
        {"ISTASKINTERVALEXECUTED", 1, "Yes"}, {"ISTASKINTERVALEXECUTED", 0, "No (Timeout)"},
        {"TASKMODE", QVariant(QMetaType::fromType<int>()), std::nullopt},
        {"TASKNAME", "x", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.column);
        EXPECT_EQ(m_adapter.DisplayText(c.column, c.value), c.text);
    }
    const QDateTime when(QDate(2026, 3, 2), QTime(10, 5));
    // A date-time converted the way the database driver stores it must show the same text as the
    // tag's own formatting of the original value.
    EXPECT_EQ(m_adapter.TimestampText(TVDBDateTime::ToDb(DBDriverOf(Db()), when)), TVSMSTag::DateTimeText(when));
}

QUELVO_DATABASE_SUITE(TaskLogTest);

} // namespace
