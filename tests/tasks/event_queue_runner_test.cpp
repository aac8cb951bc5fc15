// Passes over the event-task queue as the event-task thread runs them, one
// at a time: what a pass does with messages nobody wants any more, with the
// parts of a long message that wait in several batches, and with an SQL part
// on a database of its own when the pass cannot be committed.

#include "task_fixture.h"

#include "store/db/db_connection.h"
#include "store/db/scratch_database.h"
#include "store/refusing_trigger.h"
#include "tasks/event_queue_runner.h"

#include <QTemporaryDir>


namespace {

class EventQueueRunnerTest : public NoteTableTest {
protected:
    TVEventTaskPass Pass(TVEventTaskQueueRunner &runner)
    {
        TVDBConnection connection;
        EXPECT_TRUE(connection.Open(Settings(), QStringLiteral("event-tasks")))
            << connection.GetLastError().text.toStdString();
        return runner.RunPass(connection);
    }

    QString StoreNotingTask(const QString &name = QStringLiteral("Notes"))
    {
        TVCompositeTask task;
        task.SetTaskName(name);
        task.SetTaskMode(tmEvent);
        task.SetTaskEnabled(true);
        task.SetKeywordFilterType(kfNone);
        task.SetEnableDBTask(true);
        task.SetDBTaskSQLScript(QStringLiteral("INSERT INTO NOTE VALUES (<#INBOXMESSAGE>, 1)"));
        StoreTask(task);
        return task.GetID();
    }
};

// Marked while a task was on, but when its turn comes no event task is
// enabled any more: let go, as a message that came while none was on.
TEST_P(EventQueueRunnerTest, MessagesNobodyWantsAtTheirTurnAreLetGo)
{
    const QString task = StoreNotingTask();
    StoreForEventTasks(QStringLiteral("+4917011"), QStringLiteral("early"));
    Exec(QStringLiteral("UPDATE TASK SET TASKENABLED=0 WHERE TASKID=?"), {task});
    TVEventTaskQueueRunner runner(Settings());
    const TVEventTaskPass first = Pass(runner);
    EXPECT_FALSE(first.failed) << first.error.text.toStdString();
    EXPECT_TRUE(first.noTasks);
    EXPECT_EQ(first.done, 1);
    EXPECT_EQ(Marked(), 0);

    Exec(QStringLiteral("UPDATE TASK SET TASKENABLED=1 WHERE TASKID=?"), {task});
    StoreForEventTasks(QStringLiteral("+4917012"), QStringLiteral("later"));
    const TVEventTaskPass second = Pass(runner);
    EXPECT_EQ(second.done, 1);
    EXPECT_FALSE(second.noTasks);
    EXPECT_EQ(Notes(), QStringList{"later"});
    const TVEventTaskPass idle = Pass(runner);
    EXPECT_EQ(idle.done, 0);
    EXPECT_FALSE(idle.failed);
}

struct PartOrder {
    const char *name;
    std::vector<int> stored; // the parts in the order they were stored
    int batch;               // marks a pass takes
    bool oneTime;            // all parts read from the modem at one time
};

// The parts of a long message wait behind a backlog and are taken in
// batches that split them: whatever the split, the message is answered
// once, whole, at the part stored last.
TEST_P(EventQueueRunnerTest, ALongMessageWaitingInSeveralBatchesIsAnsweredOnceWhole)
{
    TVCompositeTask task;
    task.SetTaskName(QStringLiteral("Greeting"));
    task.SetTaskMode(tmEvent);
    task.SetTaskEnabled(true);
    task.SetEnableSMSTask(true);
    task.SetKeywordFilterType(kfBeginWith);
    task.SetKeywordFilter(QStringLiteral("hello"));
    task.SetReplyToSender(true);
    task.SetSMSMessageType(mtReceivedText);
    StoreTask(task);

    const PartOrder orders[] = {
        {"1, 3, 2 read at one time, two a pass", {1, 3, 2}, 2, true},
        {"1, 3, 2 read at one time, one a pass", {1, 3, 2}, 1, true},
        {"3, 2, 1 a second apart, two a pass", {3, 2, 1}, 2, false},
        {"2, 1, 3 read at one time, all in one pass", {2, 1, 3}, 3, true},
        {"1, 2, 3 a second apart, one a pass", {1, 2, 3}, 1, false},
    };
    const QString texts[] = {QStringLiteral("Hello "), QStringLiteral("long "), QStringLiteral("world")};
    int ref = 0x60;
    for (const PartOrder &order : orders) {
        SCOPED_TRACE(order.name);
        ++ref;
        const QString sender = QStringLiteral("+4917%1").arg(ref);
        QDateTime readAt = QDateTime::currentDateTime();
        for (int part : order.stored) {
            if (!order.oneTime)
                readAt = readAt.addSecs(1);
            ASSERT_FALSE(StoreForEventTasks(sender, texts[part - 1], TaskTesting::ConcatHeader(ref, 3, part), readAt)
                             .isEmpty());
        }
        TVEventTaskQueueLimits limits;
        limits.batch = order.batch;
        TVEventTaskQueueRunner runner(Settings(), limits);
        for (int pass = 0; pass < 5 && Marked() > 0; ++pass) {
            const TVEventTaskPass done = Pass(runner);
            ASSERT_FALSE(done.failed) << done.error.text.toStdString();
        }
        EXPECT_EQ(Marked(), 0);
        EXPECT_EQ(Texts(QStringLiteral("SELECT M.SMSMESSAGE FROM OUTBOXMASTER M JOIN OUTBOXRECIPIENT R ON "
                                       "R.OUTBOXID=M.OUTBOXID WHERE R.RECIPIENT='%1'")
                            .arg(sender)),
                  QStringList{"Hello long world"});
    }
}

// An SQL part on a database of its own commits there on its own: when the
// pass cannot be committed (as when the program is killed before it is) the
// gateway keeps nothing of it and the part runs again with the next pass.
// At least once there, exactly once in the gateway's task log.
TEST_P(EventQueueRunnerTest, AnSQLPartOnItsOwnDatabaseRunsAtLeastOnce)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString own = QStringLiteral("Driver=QSQLITE;Database=") + dir.filePath(QStringLiteral("own.db"));
    QString created;
    ASSERT_TRUE(TVScratchDatabase::CreateSQLite(dir.filePath(QStringLiteral("own.db")),
                                                SchemaFile(QStringLiteral("sqlite.sql")), created))
        << created.toStdString();
    {
        TVDBConnection connection;
        ASSERT_TRUE(connection.Open(own, QStringLiteral("arrange")));
        TVDBError error;
        ASSERT_TRUE(ExecSQL(connection.Database(), {QStringLiteral("CREATE TABLE OWN (TXT TEXT)"), {}}, error));
    }
    TVCompositeTask task;
    task.SetTaskName(QStringLiteral("Elsewhere"));
    task.SetTaskMode(tmEvent);
    task.SetTaskEnabled(true);
    task.SetKeywordFilterType(kfNone);
    task.SetEnableDBTask(true);
    task.SetDBTaskUseServerDBConnection(false);
    task.SetDBTaskConnectionString(own);
    task.SetDBTaskSQLScript(QStringLiteral("INSERT INTO OWN VALUES (<#INBOXMESSAGE>)"));
    StoreTask(task);
    StoreForEventTasks(QStringLiteral("+4917011"), QStringLiteral("elsewhere"));

    TVEventTaskQueueRunner runner(Settings());
    InstallRefusal(Db(), IsPostgreSQL(), QStringLiteral("EVENTTASKQUEUE"), QStringLiteral("DELETE"));
    const TVEventTaskPass refused = Pass(runner);
    EXPECT_TRUE(refused.failed);
    EXPECT_EQ(Count(QStringLiteral("TASKLOG")), 0);
    EXPECT_EQ(Marked(), 1);
    RemoveRefusal(Db(), IsPostgreSQL(), QStringLiteral("EVENTTASKQUEUE"), QStringLiteral("DELETE"));
    const TVEventTaskPass done = Pass(runner);
    EXPECT_FALSE(done.failed) << done.error.text.toStdString();
    EXPECT_EQ(Marked(), 0);
    EXPECT_EQ(Count(QStringLiteral("TASKLOG")), 1);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT ISEXECSQLSCRIPTEXECUTED FROM TASKLOG")).toInt(), 1);

    TVDBConnection connection;
    ASSERT_TRUE(connection.Open(own, QStringLiteral("check")));
    QSqlQuery query(connection.Database());
    ASSERT_TRUE(query.exec(QStringLiteral("SELECT COUNT(*) FROM OWN WHERE TXT='elsewhere'")) && query.next());
    EXPECT_EQ(query.value(0).toInt(), 2) << "run once for the pass that was rolled back, once for the one committed";
}

QUELVO_DATABASE_SUITE(EventQueueRunnerTest);

} // namespace
