// The TASK adapter with its member tables, on both databases.

#include "task_fixture.h"

#include "core/messages/contact.h"
#include <QSqlRecord>
#include "store/refusing_trigger.h"
#include "tasks/db/dbitemlist_taskmember.h"
#include "tasks/db/dbitemlist_tasklog.h"
#include "tasks/task_log.h"
#include "tasks/timer_task_properties.h"

namespace {

using TaskTesting::AddDevice;
using TaskTesting::AddSender;

// The fixture binds the TASK adapter to each test's database. m_contact and m_group stay empty
// unless the phonebook fixture fills them.
class TaskTableTest : public TaskDatabaseTest {
protected:
    void SetUp() override
    {
        TaskDatabaseTest::SetUp();
        // The base setup may skip the test or fail fatally, and m_tasks is bound only when the
        // setup succeeded.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_tasks.SetConnection(Db());
    }

    // A task with one entry of every kind.
    std::unique_ptr<TVCompositeTask> FullTask(const QString &name)
    {
        // FullTask uses m_contact and m_group, so its contact and group members point at real rows
        // only under the phonebook fixture. It has three recipients, three sender entries (one on
        // the black list, two on the white list) and one device on each list: eight member rows.
        auto task = std::make_unique<TVCompositeTask>();
        task->SetTaskName(name);
        task->SetTaskMode(tmInterval);
        task->SetTaskEnabled(true);
        task->SetInterval(0.25);
        task->SetNextExecCycle(QDateTime(QDate(2026, 3, 2), QTime(10, 0)));
        task->SetSMSCommandTimeout(11);
        task->SetSMSConnectionTimeout(22);
        task->SetReplyToSender(true);
        task->SetDBTaskUseServerDBConnection(false);
        task->SetKeywordFilter("STOP;HALT");
        // Only the number recipient asks for two copies. The contact and group recipients keep one
        // copy, as the sorted read-back expects.
        task->GetRecipients().Add(Recipient(rtMobileNumber, "+4911", 2));
        task->GetRecipients().Add(Recipient(rtContact, m_contact));
        task->GetRecipients().Add(Recipient(rtContactGroup, m_group));
        // The trailing star makes this entry match any number that starts with +4999, such as
        // +499912.
        AddSender(task->GetSenderBlackList(), rtMobileNumber, "+4999*");
        AddSender(task->GetSenderWhiteList(), rtContact, m_contact);
        AddSender(task->GetSenderWhiteList(), rtContactGroup, m_group);
        AddDevice(task->GetDeviceBlackList(), "GSM9");
        AddDevice(task->GetDeviceWhiteList(), "GSM1");
        return task;
    }

    // LoadTask returns null when the load fails, so a caller can assert on the pointer and then
    // print m_tasks.GetLastError().
    std::unique_ptr<TVCompositeTask> LoadTask(const QString &id)
    {
        auto task = std::make_unique<TVCompositeTask>();
        task->SetID(id);
        if (!m_tasks.Load(task.get()))
            return nullptr;
        return task;
    }

    // MemberRows sums one task's rows over all three member tables. A stored FullTask gives 3 + 3
    // + 2 = 8.
    int MemberRows(const QString &taskId)
    {
        return Count("TASKRECIPIENTLIST", "TASKID=?", {taskId}) + Count("TASKSENDERFILTER", "TASKID=?", {taskId}) +
               Count("TASKDEVICEFILTER", "TASKID=?", {taskId});
    }

    TVDBItemList_CompositeTask m_tasks;
    QString m_contact;
    QString m_group;
};

// Before each test this fixture stores one contact, Ann, in one group, Friends, so FullTask's
// contact and group members resolve against the phonebook.
class TaskTableWithPhonebookTest : public TaskTableTest {
protected:
    void SetUp() override
    {
        TaskTableTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_contact = AddContact("Ann", "+4917011");
        m_group = AddGroup("Friends", {m_contact});
    }
};

TEST_P(TaskTableWithPhonebookTest, AWholeTaskIsWrittenAndReadBack)
{
    auto task = FullTask("Hourly report");
    ASSERT_TRUE(m_tasks.Insert(task.get())) << m_tasks.GetLastError().text.toStdString();
    EXPECT_EQ(MemberRows(task->GetID()), 8);

    auto read = LoadTask(task->GetID());
    ASSERT_TRUE(read) << m_tasks.GetLastError().text.toStdString();
    EXPECT_EQ(read->GetTaskName(), "Hourly report");
    EXPECT_EQ(read->GetTaskMode(), tmInterval);
    EXPECT_TRUE(read->GetTaskEnabled());
    EXPECT_DOUBLE_EQ(read->GetInterval(), 0.25);
    EXPECT_EQ(read->GetNextExecCycle(), QDateTime(QDate(2026, 3, 2), QTime(10, 0)));
    EXPECT_EQ(read->GetSMSCommandTimeout(), 11);
    EXPECT_EQ(read->GetSMSConnectionTimeout(), 22);
    EXPECT_TRUE(read->GetReplyToSender());
    EXPECT_FALSE(read->GetDBTaskUseServerDBConnection());
    EXPECT_EQ(read->GetKeywordFilter(), "STOP;HALT");

    ASSERT_EQ(read->GetRecipients().GetCount(), 3);
    QStringList recipients;
    for (int i = 0; i < 3; ++i) {
        const TGOutboxRecipient *r = read->GetRecipients().GetItem(i);
        // Each recipient read back carries the task's id as its OutboxID.
        EXPECT_EQ(r->GetOutboxID(), task->GetID());
        recipients << QStringLiteral("%1|%2|%3|%4")
                          .arg(r->GetRecipientType())
                          .arg(r->GetRecipient())
                          .arg(r->GetCopy())
                          .arg(r->GetContact().GetContactName());
    }
    recipients.sort();
    // Each row reads type, recipient, copies and contact name. The number has no contact name,
    // while the contact and group recipients come back with the names stored in the phonebook.
    EXPECT_EQ(recipients, (QStringList{"0|+4911|2|", "1|" + m_contact + "|1|Ann", "2|" + m_group + "|1|Friends"}));

    ASSERT_EQ(read->GetSenderBlackList().GetCount(), 1);
    const TVTaskMemberContact &number = read->GetSenderBlackList().GetEntry(0)->GetContactEntry();
    EXPECT_EQ(number.GetMemberValue(), "+4999*");
    // A number entry shows its own value as its display number.
    EXPECT_EQ(number.GetDisplayContact().GetMobileNumber(), "+4999*");
    ASSERT_EQ(read->GetSenderWhiteList().GetCount(), 2);
    // The white list holds only the contact's id, yet it allows the contact's phonebook number.
    EXPECT_TRUE(read->GetSenderWhiteList().Allows("+4917011")) << "the contact's number from PHONEBOOK";
    // On the black list, Allows is true for a number that does not match +4999* and false for
    // +499912, which does.
    EXPECT_TRUE(read->GetSenderBlackList().Allows("+4917011"));
    EXPECT_FALSE(read->GetSenderBlackList().Allows("+499912"));
    ASSERT_EQ(read->GetDeviceBlackList().GetCount(), 1);
    EXPECT_EQ(read->GetDeviceBlackList().GetEntry(0)->GetDeviceCode(), "GSM9");
    ASSERT_EQ(read->GetDeviceWhiteList().GetCount(), 1);
    EXPECT_EQ(read->GetDeviceWhiteList().GetEntry(0)->GetFilterType(), ftWhiteList);
}

TEST_P(TaskTableWithPhonebookTest, WritingAgainReplacesTheMembersWithNewKeys)
{
    auto task = FullTask("Twice");
    ASSERT_TRUE(m_tasks.Insert(task.get()));
    // The number recipient's row key is taken before the rewrite, so the test can show that Update
    // replaces the rows rather than editing them in place.
    const QString firstKey = Scalar("SELECT TASKRECIPIENTLISTID FROM TASKRECIPIENTLIST WHERE RECIPIENT='+4911'").toString();
    // Update rewrites the members. The count stays at eight, but each row gets a new key, and
    // emptying every list removes all member rows.
    ASSERT_TRUE(m_tasks.Update(task.get())) << m_tasks.GetLastError().text.toStdString();
    EXPECT_EQ(MemberRows(task->GetID()), 8);
    EXPECT_NE(Scalar("SELECT TASKRECIPIENTLISTID FROM TASKRECIPIENTLIST WHERE RECIPIENT='+4911'").toString(), firstKey);

    task->GetRecipients().Clear();
    task->GetSenderBlackList().Clear();
    task->GetSenderWhiteList().Clear();
    task->GetDeviceBlackList().Clear();
    task->GetDeviceWhiteList().Clear();
    ASSERT_TRUE(m_tasks.Update(task.get()));
    EXPECT_EQ(MemberRows(task->GetID()), 0);
}

TEST_P(TaskTableWithPhonebookTest, ATaskAndItsMembersAreWrittenAsOneUnit)
{
    auto task = FullTask("All or nothing");
    // The refusal trigger makes the device-filter insert fail. The failed Insert must leave
    // neither the TASK row nor any member row that was written before the refusal.
    InstallRefusal(Db(), IsPostgreSQL(), "TASKDEVICEFILTER", "INSERT");
    EXPECT_FALSE(m_tasks.Insert(task.get()));
    EXPECT_EQ(Count("TASK"), 0);
    EXPECT_EQ(MemberRows(task->GetID()), 0);
    // The trigger is removed so the same task can be inserted before the Update part of the test.
    RemoveRefusal(Db(), IsPostgreSQL(), "TASKDEVICEFILTER", "INSERT");

    ASSERT_TRUE(m_tasks.Insert(task.get()));
    task->SetTaskName("Renamed");
    // The recipient insert now fails, so the whole Update must roll back: the old name and all
    // eight old members stay.
    InstallRefusal(Db(), IsPostgreSQL(), "TASKRECIPIENTLIST", "INSERT");
    EXPECT_FALSE(m_tasks.Update(task.get()));
    EXPECT_EQ(Scalar("SELECT TASKNAME FROM TASK").toString(), "All or nothing");
    EXPECT_EQ(MemberRows(task->GetID()), 8) << "the old members stay when the write fails";
}

TEST_P(TaskTableWithPhonebookTest, DeletingATaskTakesItsMembersAndLeavesItsLog)
{
    auto task = FullTask("Gone");
    auto other = FullTask("Stays");
    ASSERT_TRUE(m_tasks.Insert(task.get()));
    ASSERT_TRUE(m_tasks.Insert(other.get()));
    // A TASKLOG row with the same name shows that deleting a task does not delete its log by name.
    TVTaskLog log;
    log.SetTaskName("Gone");
    TVDBItemList_TaskLog logs;
    logs.SetConnection(Db());
    ASSERT_TRUE(logs.Insert(&log));

    ASSERT_TRUE(m_tasks.Delete(task.get()));
    EXPECT_EQ(Count("TASK"), 1);
    EXPECT_EQ(MemberRows(task->GetID()), 0);
    EXPECT_EQ(MemberRows(other->GetID()), 8);
    EXPECT_EQ(Count("TASKLOG", "TASKNAME=?", {"Gone"}), 1);
}

TEST_P(TaskTableWithPhonebookTest, MembersWhoseContactOrGroupIsGoneOrWhoseTypeIsUnknownAreNotRead)
{
    auto task = FullTask("Vanishing");
    ASSERT_TRUE(m_tasks.Insert(task.get()));
    // Removing the phonebook rows leaves the contact and group members pointing at nothing.
    Exec("DELETE FROM CONTACTGROUPMEMBER");
    Exec("DELETE FROM PHONEBOOK");
    Exec("DELETE FROM CONTACTGROUP");
    // This adds a recipient of type 7, a type the reader does not know.
    Exec("INSERT INTO TASKRECIPIENTLIST (TASKRECIPIENTLISTID, TASKID, RECIPIENTTYPE, RECIPIENT, COPY) "
         "VALUES ('{ODD}', ?, 7, 'x', 1)",
         {task->GetID()});
    auto read = LoadTask(task->GetID());
    ASSERT_TRUE(read);
    // Only the number recipient survives the read. The contact, group and type-7 recipients are
    // dropped, the white list (contact and group) is empty, and the number on the black list
    // stays.
    EXPECT_EQ(read->GetRecipients().GetCount(), 1);
    EXPECT_EQ(read->GetSenderWhiteList().GetCount(), 0);
    // Writing the read task back replaces the member rows, so the dropped recipients disappear
    // from the table as well, leaving one row.
    ASSERT_TRUE(m_tasks.Update(read.get()));
    EXPECT_EQ(Count("TASKRECIPIENTLIST", "TASKID=?", {task->GetID()}), 1);
}

TEST_P(TaskTableWithPhonebookTest, AMemberListThatCannotBeReadFailsTheWholeRead)
{
    auto task = FullTask("Broken");
    ASSERT_TRUE(m_tasks.Insert(task.get()));
    // With the sender-filter table renamed, that member read fails with a Statement error. Load
    // then returns nothing, and LoadAll returns false with an empty list.
    Exec("ALTER TABLE TASKSENDERFILTER RENAME TO TASKSENDERFILTER_BROKEN");
    EXPECT_FALSE(LoadTask(task->GetID()));
    EXPECT_EQ(m_tasks.GetLastError().kind, TVDBErrorKind::Statement);
    TVItemList_CompositeTask all;
    EXPECT_FALSE(m_tasks.LoadAll(all));
    EXPECT_EQ(all.GetCount(), 0);
}

TEST_P(TaskTableTest, NullAndOutOfRangeColumnsReadAsTheDefaults)
{
    // Row A has NULLs and a zero flag, B a zero copy count, and C negative values. Each must read
    // as the defaults: one copy, keyword filter type 9, event mode, the recipient list in use and
    // the server connection in use.
    Exec("INSERT INTO TASK (TASKID, TASKNAME, SMSSENDCOPY, KEYWORDFILTERTYPE, USERECIPIENTLIST) "
         "VALUES ('{A}', 'a', NULL, NULL, 0)");
    Exec("INSERT INTO TASK (TASKID, TASKNAME, SMSSENDCOPY) VALUES ('{B}', 'b', 0)");
    Exec("INSERT INTO TASK (TASKID, TASKNAME, SMSSENDCOPY, DBTASKUSESERVERDBCONNECTION) VALUES ('{C}', 'c', -4, -1)");
    for (const char *id : {"{A}", "{B}", "{C}"}) {
        SCOPED_TRACE(id);
        auto read = LoadTask(id);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->GetSMSSendCopy(), 1);
        EXPECT_EQ(read->GetKeywordFilterType(), 9);
        EXPECT_EQ(read->GetTaskMode(), tmEvent);
        EXPECT_TRUE(read->GetUseRecipientList());
        EXPECT_TRUE(read->GetDBTaskUseServerDBConnection());
    }
    auto a = LoadTask("{A}");
    // Writing A back stores the recipient-list flag as 1 but the server-connection flag as -1, so
    // the two flags are written with different true values.
    ASSERT_TRUE(m_tasks.Update(a.get()));
    EXPECT_EQ(Scalar("SELECT USERECIPIENTLIST FROM TASK WHERE TASKID='{A}'").toInt(), 1);
    EXPECT_EQ(Scalar("SELECT DBTASKUSESERVERDBCONNECTION FROM TASK WHERE TASKID='{A}'").toInt(), -1);
}

TEST_P(TaskTableTest, NamesAreUniqueWithoutRegardToCase)
{
    // The non-ASCII names show that the adapter itself refuses a name equal ignoring case, the
    // umlaut included, with error kind Refused.
    TVCompositeTask first;
    first.SetTaskName("Ärger melden");
    ASSERT_TRUE(m_tasks.Insert(&first));
    for (const char *name : {"Ärger melden", "ärger MELDEN", "ÄRGER MELDEN"}) {
        SCOPED_TRACE(name);
        TVCompositeTask clash;
        clash.SetTaskName(QString::fromUtf8(name));
        EXPECT_FALSE(m_tasks.Insert(&clash));
        EXPECT_EQ(m_tasks.GetLastError().kind, TVDBErrorKind::Refused);
    }
    // Its own name is no clash when the task is written again.
    first.SetTaskName("ärger melden");
    EXPECT_TRUE(m_tasks.Update(&first)) << m_tasks.GetLastError().text.toStdString();
    // The database refuses a clash that comes around the adapter too (its
    // index folds ASCII letters on both databases).
    QSqlQuery raw(Db());
    EXPECT_TRUE(raw.exec("INSERT INTO TASK (TASKID, TASKNAME) VALUES ('{RAW}', 'Night Run')"));
    EXPECT_FALSE(raw.exec("INSERT INTO TASK (TASKID, TASKNAME) VALUES ('{RAW2}', 'NIGHT RUN')"));
}

TEST_P(TaskTableTest, ATimerTaskWithoutAPositiveIntervalIsRefused)
{
    struct Case {
        int mode;
        double interval;
        bool stored;
    } cases[] = {{tmInterval, 0.0, false}, {tmScheduled, -1.0, false}, {tmInterval, 1.0 / 1440, true},
                 {tmEvent, 0.0, true}};
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(n);
        TVCompositeTask task;
        // Each task gets a distinct name, so the unique-name rule cannot be what refuses a case.
        task.SetTaskName(QStringLiteral("t%1").arg(++n));
        task.SetTaskMode(c.mode);
        task.SetInterval(c.interval);
        EXPECT_EQ(m_tasks.Insert(&task), c.stored);
    }
}

TEST_P(TaskTableTest, EnabledIdsByModeInNameOrder)
{
    const struct {
        const char *id;
        const char *name;
        int mode;
        int enabled;
    } rows[] = {{"{1}", "b", 1, 1}, {"{2}", "a", 1, 1}, {"{3}", "c", 2, 1},
                {"{4}", "d", 1, 0}, {"{5}", "e", 1, -1}, {"{6}", "f", 3, 1}};
    for (const auto &r : rows)
        Exec("INSERT INTO TASK (TASKID, TASKNAME, TASKMODE, TASKENABLED) VALUES (?, ?, ?, ?)",
             {r.id, r.name, r.mode, r.enabled});
    QStringList ids;
    // Both calls append to the same list: the mode-1 ids in name order ({2} "a" before {1} "b"),
    // then {3} of mode 2. The rows with TASKENABLED 0 or -1 and the mode-3 row are left out.
    ASSERT_TRUE(m_tasks.GetEnabledTaskIDs(ids, 1));
    ASSERT_TRUE(m_tasks.GetEnabledTaskIDs(ids, 2));
    EXPECT_EQ(ids, (QStringList{"{2}", "{1}", "{3}"}));
}

TEST_P(TaskTableTest, TheEventAdapterLoadsOnlyEnabledEventTasksWithAPartOn)
{
    const struct {
        const char *id;
        const char *name;
        int mode;
        int enabled;
        int db;
        int sms;
    } rows[] = {{"{1}", "z event", 3, 1, 1, 0}, {"{2}", "a once", 4, 1, 0, 1}, {"{3}", "both off", 3, 1, 0, 0},
                {"{4}", "disabled", 3, 0, 1, 1},  {"{5}", "timer", 1, 1, 1, 1}};
    for (const auto &r : rows)
        Exec("INSERT INTO TASK (TASKID, TASKNAME, TASKMODE, TASKENABLED, ENABLEDBTASK, ENABLESMSTASK) "
             "VALUES (?, ?, ?, ?, ?, ?)",
             {r.id, r.name, r.mode, r.enabled, r.db, r.sms});
    TVDBItemList_CompositeEventTask events;
    events.SetConnection(Db());
    TVItemList_CompositeTask list;
    // Only enabled rows of mode 3 or 4 with the DB or SMS part on are loaded, ordered by name: "a
    // once" and then "z event".
    ASSERT_TRUE(events.LoadAll(list)) << events.GetLastError().text.toStdString();
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetItem(0)->GetTaskName(), "a once");
    EXPECT_EQ(list.GetItem(1)->GetTaskName(), "z event");
}

TEST_P(TaskTableTest, RunStateTouchesOnlyItsColumnsOfItsRow)
{
    // The doubled quote puts an apostrophe into the id, which a statement built by pasting the id
    // in would break on.
    Exec("INSERT INTO TASK (TASKID, TASKNAME, TASKMODE, TASKENABLED, KEYWORDFILTER) VALUES ('{O''Brien}', 'q', 2, 1, 'k')");
    Exec("INSERT INTO TASK (TASKID, TASKNAME, TASKMODE, TASKENABLED) VALUES ('{OTHER}', 'r', 2, 1)");
    TVTimerTaskProperties schedule;
    schedule.SetID("{O'Brien}");
    schedule.SetMode(2);
    schedule.SetEnabled(false);
    schedule.SetIsLastExecMissed(true);
    schedule.SetLastExecCycle(QDateTime(QDate(2026, 3, 2), QTime(9, 0)));
    schedule.SetLastExec(QDateTime(QDate(2026, 3, 2), QTime(9, 0)));
    schedule.SetNextExecCycle(QDateTime(QDate(2026, 3, 2), QTime(10, 0)));
    // UpdateRunState writes the disabled flag, the missed flag and the cycles. KEYWORDFILTER of
    // this row and TASKENABLED of the other row stay as they were.
    ASSERT_TRUE(m_tasks.UpdateRunState(schedule)) << m_tasks.GetLastError().text.toStdString();
    auto read = LoadTask("{O'Brien}");
    ASSERT_TRUE(read);
    EXPECT_FALSE(read->GetTaskEnabled());
    EXPECT_TRUE(read->GetIsLastExecMissed());
    EXPECT_EQ(read->GetNextExecCycle(), QDateTime(QDate(2026, 3, 2), QTime(10, 0)));
    EXPECT_EQ(read->GetLastExecCycle(), QDateTime(QDate(2026, 3, 2), QTime(9, 0)));
    EXPECT_EQ(read->GetKeywordFilter(), "k");
    EXPECT_EQ(Scalar("SELECT TASKENABLED FROM TASK WHERE TASKID='{OTHER}'").toInt(), 1);
}

// The runner's schedule was read before the editor saved the row: writing
// its run state must not put its mode, its enabled flag or anything else
// of that older read back.
TEST_P(TaskTableTest, RunStateLeavesTheEditorsColumnsAlone)
{
    const struct {
        const char *name;
        bool scheduleEnabled;
        int storedEnabled;
    } cases[] = {{"a running schedule", true, 0}, {"a schedule that switched itself off", false, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Exec("DELETE FROM TASK");
        // Edited meanwhile: now a one-shot task, switched off, every 2 hours.
        Exec("INSERT INTO TASK (TASKID, TASKNAME, TASKMODE, TASKENABLED, INTERVAL, CYCLETOLERANCE) "
             "VALUES ('{E}', 'e', 2, 0, 0.125, 30)");
        TVTimerTaskProperties schedule;
        schedule.SetID("{E}");
        schedule.SetMode(tmInterval);
        schedule.SetEnabled(c.scheduleEnabled);
        // Every schedule value checked below differs from the stored one, so writing any of them
        // back would show.
        schedule.SetInterval(1.0 / 24);
        schedule.SetCycleTolerance(20);
        schedule.SetNextExecCycle(QDateTime(QDate(2026, 3, 2), QTime(11, 0)));
        ASSERT_TRUE(m_tasks.UpdateRunState(schedule)) << m_tasks.GetLastError().text.toStdString();
        // Mode, enabled flag, interval and cycle tolerance keep the editor's values, while the
        // next cycle (checked below) takes the schedule's.
        EXPECT_EQ(Scalar("SELECT TASKMODE FROM TASK").toInt(), tmScheduled);
        EXPECT_EQ(Scalar("SELECT TASKENABLED FROM TASK").toInt(), c.storedEnabled);
        EXPECT_DOUBLE_EQ(Scalar("SELECT INTERVAL FROM TASK").toDouble(), 0.125);
        EXPECT_EQ(Scalar("SELECT CYCLETOLERANCE FROM TASK").toInt(), 30);
        auto read = LoadTask("{E}");
        ASSERT_TRUE(read);
        EXPECT_EQ(read->GetNextExecCycle(), QDateTime(QDate(2026, 3, 2), QTime(11, 0)));
    }
}

TEST_P(TaskTableTest, TheStoredVersionChangesWithAnyEditOfTheTaskOrItsMembers)
{
    auto task = std::make_unique<TVCompositeTask>();
    task->SetTaskName("v");
    task->GetRecipients().Add(Recipient(rtMobileNumber, "+4917011"));
    ASSERT_TRUE(m_tasks.Insert(task.get()));
    std::optional<QVariantList> first;
    // ReadStoredVersion gives a value for the row and its members. It stays equal while nothing
    // changes and is empty once the row is gone.
    ASSERT_TRUE(m_tasks.ReadStoredVersion(task->GetID(), first)) << m_tasks.GetLastError().text.toStdString();
    ASSERT_TRUE(first.has_value());
    std::optional<QVariantList> again;
    ASSERT_TRUE(m_tasks.ReadStoredVersion(task->GetID(), again));
    EXPECT_EQ(again, first) << "nothing changed";

    const struct {
        const char *name;
        const char *statement;
    } edits[] = {
        {"a column of the row", "UPDATE TASK SET SMSMESSAGEPLAINTEXT='new'"},
        {"a recipient", "UPDATE TASKRECIPIENTLIST SET RECIPIENT='+4917022'"},
        {"a sender filter entry", "INSERT INTO TASKSENDERFILTER (TASKSENDERFILTERID, TASKID, SENDER) "
                                  "SELECT '{S}', TASKID, '+49' FROM TASK"},
        {"a device filter entry", "INSERT INTO TASKDEVICEFILTER (TASKDEVICEFILTERID, TASKID, DEVICECODE) "
                                  "SELECT '{D}', TASKID, 'GSM1' FROM TASK"},
    };
    // Each edit is compared with the version read just before it, so every kind of edit must
    // change the version on its own.
    std::optional<QVariantList> before = first;
    for (const auto &e : edits) {
        SCOPED_TRACE(e.name);
        Exec(e.statement);
        std::optional<QVariantList> after;
        ASSERT_TRUE(m_tasks.ReadStoredVersion(task->GetID(), after));
        EXPECT_NE(after, before);
        before = after;
    }
    Exec("DELETE FROM TASK");
    std::optional<QVariantList> gone;
    ASSERT_TRUE(m_tasks.ReadStoredVersion(task->GetID(), gone));
    // A missing task is not an error: the call succeeds and gives no value.
    EXPECT_FALSE(gone.has_value());
}

TEST_P(TaskTableTest, MemberAdaptersTouchOnlyTheirFilterType)
{
    auto task = std::make_unique<TVCompositeTask>();
    // The id holds an apostrophe, and the sender black list gets three entries beside one
    // white-list entry and one device entry.
    task->SetID("{It's}");
    for (int i = 0; i < 3; ++i)
        AddSender(task->GetSenderBlackList(), rtMobileNumber, QString::number(i));
    AddSender(task->GetSenderWhiteList(), rtMobileNumber, "9");
    AddDevice(task->GetDeviceBlackList(), "GSM1");
    ASSERT_TRUE(m_tasks.Insert(task.get()));
    // The three black-list senders are stored with FILTERTYPE 1.
    EXPECT_EQ(Count("TASKSENDERFILTER", "TASKID=? AND FILTERTYPE=1", {"{It's}"}), 3);
    TVDBItemList_TaskMemberFilter_Contact_BlackList black;
    black.SetConnection(Db());
    // The black-list adapter's DeleteByTask removes only its own filter type. The white-list
    // sender and the device filter row stay.
    ASSERT_TRUE(black.DeleteByTask("{It's}"));
    EXPECT_EQ(Count("TASKSENDERFILTER", "TASKID=?", {"{It's}"}), 1);
    EXPECT_EQ(Count("TASKDEVICEFILTER", "TASKID=?", {"{It's}"}), 1);
}

TEST_P(TaskTableTest, GridTexts)
{
    TVGridColumns grid;
    TVDBItemList_CompositeTask::SetGridColumns(grid);
    EXPECT_EQ(grid, (TVGridColumns{{"TASKNAME", "Task Name", 350}, {"TASKENABLED", "Status", 160}}));
    // DisplayText matches the column name without regard to case. It shows 1 as Enabled, 0 and -1
    // as Disabled and a null integer as an empty text, and has no text for the string "1" or for
    // other columns.
    EXPECT_EQ(TVDBItemList_CompositeTask::DisplayText("TaskEnabled", QVariant(1)), "Enabled");
    EXPECT_EQ(TVDBItemList_CompositeTask::DisplayText("TASKENABLED", QVariant(-1)), "Disabled");
    EXPECT_EQ(TVDBItemList_CompositeTask::DisplayText("TASKENABLED", QVariant(0)), "Disabled");
    EXPECT_EQ(TVDBItemList_CompositeTask::DisplayText("TASKENABLED", QVariant(QMetaType::fromType<int>())), "");
    EXPECT_EQ(TVDBItemList_CompositeTask::DisplayText("TASKENABLED", QVariant("1")), std::nullopt);
    EXPECT_EQ(TVDBItemList_CompositeTask::DisplayText("TASKNAME", QVariant(1)), std::nullopt);

    // What the grid reads: the stored integer shows through the handler.
    Exec("INSERT INTO TASK (TASKID, TASKNAME, TASKENABLED) VALUES ('{G}', 'g', 1)");
    // The value is taken from the first browse row as the driver returns it. It must be one that
    // DisplayText turns into Enabled, which the string "1" would not be.
    ASSERT_TRUE(m_tasks.OpenBrowse());
    const QVariant stored = m_tasks.GetDataSet()->record(0).value("TASKENABLED");
    EXPECT_EQ(TVDBItemList_CompositeTask::DisplayText("TASKENABLED", stored), "Enabled");
}

QUELVO_DATABASE_SUITE(TaskTableTest);
QUELVO_DATABASE_SUITE(TaskTableWithPhonebookTest);

} // namespace
