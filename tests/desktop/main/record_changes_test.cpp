/*
 * Tests TVRecordChanges against a real database through the MessageViewTest fixture. Each test
 * seeds rows with the fixture's Add helpers, calls one change function, then reads the tables back
 * with Scalar and Count. The folder tests trace where each folder code ends up under Delete,
 * Restore and DeleteForGood. The failure tests install a refusing trigger first and check that
 * rows touched before the refusal are rolled back. Where SQLite and PostgreSQL differ, the SQL is
 * written twice and chosen with IsPostgreSQL.
 */
#include "desktop/main/commands/record_changes.h"

#include "desktop/data/message_view_fixture.h"
#include "store/refusing_trigger.h"

namespace {

using TVSmsCommandRules::FolderCommand;

class RecordChangesTest : public MessageViewTest {
protected:
    // Gives -1 when no inbox row has the id, because Scalar then returns an invalid QVariant; this
    // tells a removed row apart from one in folder 0.
    int InboxFolder(const QString &id)
    {
        const QVariant folder = Scalar(QStringLiteral("SELECT SMSTYPE FROM INBOX WHERE INBOXID=?"), {id});
        return folder.isValid() ? folder.toInt() : -1;
    }
    // There is no missing-row check here: an invalid QVariant converts to 0, so callers use this
    // only for rows known to exist.
    int InboxStatus(const QString &id)
    {
        return Scalar(QStringLiteral("SELECT SMSSTATUS FROM INBOX WHERE INBOXID=?"), {id}).toInt();
    }
    int OutboxFolder(const QString &id)
    {
        const QVariant folder = Scalar(QStringLiteral("SELECT SMSTYPE FROM OUTBOXMASTER WHERE OUTBOXID=?"), {id});
        return folder.isValid() ? folder.toInt() : -1;
    }
};

// Delete is also handed the recipient key {R1} with code 11, and that row is left untouched. The
// four message rows move 0 to 4, 7 to 8 and 1 to 5, and the row already in 4 is removed outright.
TEST_P(RecordChangesTest, DeleteMovesEachRowByItsFolderAndMarksItRead)
{
    AddReceived(Received(QStringLiteral("{IN}"), 0));
    AddReceived(Received(QStringLiteral("{REPORT}"), 7));
    AddReceived(Received(QStringLiteral("{GONE}"), 4));
    QueuedMessage sent = Msg(QStringLiteral("{OUT}"));
    AddMessage(sent);
    AddRecipient(QStringLiteral("{R1}"), QStringLiteral("{OUT}"), QStringLiteral("+4917011"));

    const TVChangeResult result = TVRecordChanges::ApplyToMessages(
        Db(), FolderCommand::Delete,
        {{QStringLiteral("{IN}"), 0}, {QStringLiteral("{REPORT}"), 7}, {QStringLiteral("{GONE}"), 4},
         {QStringLiteral("{OUT}"), 1}, {QStringLiteral("{R1}"), 11}});

    ASSERT_TRUE(result.ok) << result.error.text.toStdString();
    EXPECT_EQ(result.changed, 4); // the recipient row is left alone
    EXPECT_EQ(InboxFolder(QStringLiteral("{IN}")), 4);
    EXPECT_EQ(InboxStatus(QStringLiteral("{IN}")), 1);
    EXPECT_EQ(InboxFolder(QStringLiteral("{REPORT}")), 8);
    EXPECT_EQ(InboxFolder(QStringLiteral("{GONE}")), -1);
    EXPECT_EQ(OutboxFolder(QStringLiteral("{OUT}")), 5);
    // The message keeps its recipients: restoring it brings them back.
    EXPECT_EQ(Count(QStringLiteral("OUTBOXRECIPIENT"), QStringLiteral("OUTBOXID=?"), {QStringLiteral("{OUT}")}), 1);
}

// Each code is mapped back: 4 to 0, 8 to 7, and the outbox row in 5 to 6.
TEST_P(RecordChangesTest, RestoreBringsDeletedRowsBackAndADeletedMessageAsDraft)
{
    AddReceived(Received(QStringLiteral("{IN}"), 4));
    AddReceived(Received(QStringLiteral("{REPORT}"), 8));
    QueuedMessage sent = Msg(QStringLiteral("{OUT}"));
    sent.folder = 5;
    AddMessage(sent);

    const TVChangeResult result = TVRecordChanges::ApplyToMessages(
        Db(), FolderCommand::Restore,
        {{QStringLiteral("{IN}"), 4}, {QStringLiteral("{REPORT}"), 8}, {QStringLiteral("{OUT}"), 5}});

    ASSERT_TRUE(result.ok) << result.error.text.toStdString();
    EXPECT_EQ(InboxFolder(QStringLiteral("{IN}")), 0);
    EXPECT_EQ(InboxFolder(QStringLiteral("{REPORT}")), 7);
    EXPECT_EQ(OutboxFolder(QStringLiteral("{OUT}")), 6);
}

// Only the rows in folders 8 and 5 go, so changed is 2 and the folder-0 row stays. Removing the
// outbox message also takes its recipient row and the log row written against that recipient.
TEST_P(RecordChangesTest, DeleteForGoodRemovesOnlyDeletedRowsWithTheirRecipientsAndLog)
{
    AddReceived(Received(QStringLiteral("{IN}"), 0));
    AddReceived(Received(QStringLiteral("{GONE}"), 8));
    QueuedMessage sent = Msg(QStringLiteral("{OUT}"));
    sent.folder = 5;
    AddMessage(sent);
    AddRecipient(QStringLiteral("{R1}"), QStringLiteral("{OUT}"), QStringLiteral("+4917011"));
    AddLog(QStringLiteral("{R1}"), QString(), 1, 1);

    const TVChangeResult result = TVRecordChanges::ApplyToMessages(
        Db(), FolderCommand::DeleteForGood,
        {{QStringLiteral("{IN}"), 0}, {QStringLiteral("{GONE}"), 8}, {QStringLiteral("{OUT}"), 5}});

    ASSERT_TRUE(result.ok) << result.error.text.toStdString();
    EXPECT_EQ(result.changed, 2);
    EXPECT_EQ(InboxFolder(QStringLiteral("{IN}")), 0);
    EXPECT_EQ(InboxFolder(QStringLiteral("{GONE}")), -1);
    EXPECT_EQ(OutboxFolder(QStringLiteral("{OUT}")), -1);
    EXPECT_EQ(Count(QStringLiteral("OUTBOXRECIPIENT")), 0);
    EXPECT_EQ(Count(QStringLiteral("OUTBOXLOG")), 0);
}

// The trigger refuses only the OUTBOXMASTER update, so {IN} could move on its own. A changed count
// of 0 and {IN} still in folder 0 show the batch is undone as a whole, and the trigger's message
// reaches result.error.text.
TEST_P(RecordChangesTest, AFailingRowUndoesTheRowsBeforeIt)
{
    AddReceived(Received(QStringLiteral("{IN}"), 0));
    AddMessage(Msg(QStringLiteral("{OUT}")));
    InstallRefusal(Db(), IsPostgreSQL(), QStringLiteral("OUTBOXMASTER"), QStringLiteral("UPDATE"));

    const TVChangeResult result = TVRecordChanges::ApplyToMessages(
        Db(), FolderCommand::Delete, {{QStringLiteral("{IN}"), 0}, {QStringLiteral("{OUT}"), 1}});

    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.changed, 0);
    EXPECT_TRUE(result.error.text.contains(QStringLiteral("refused by test"))) << result.error.text.toStdString();
    EXPECT_EQ(InboxFolder(QStringLiteral("{IN}")), 0);
    EXPECT_EQ(OutboxFolder(QStringLiteral("{OUT}")), 1);
}

TEST_P(RecordChangesTest, ContactsGoTogetherWithTheirMembershipsOrNotAtAll)
{
    AddContact(QStringLiteral("{C1}"), QStringLiteral("Ann"), QStringLiteral("+4917001"));
    AddContact(QStringLiteral("{C2}"), QStringLiteral("Bob"), QStringLiteral("+4917002"));
    AddContact(QStringLiteral("{C3}"), QStringLiteral("Cid"), QStringLiteral("+4917003"));
    AddGroup(QStringLiteral("{G}"), QStringLiteral("Team"), {QStringLiteral("{C1}"), QStringLiteral("{C3}")});

    // The second contact cannot go: the first must stay as well.
    if (IsPostgreSQL())
        Exec(QStringLiteral("CREATE FUNCTION refuse_bob() RETURNS trigger AS $$ BEGIN IF OLD.CONTACTID='{C2}' THEN "
                            "RAISE EXCEPTION 'refused by test'; END IF; RETURN OLD; END $$ LANGUAGE plpgsql"));
    // A PostgreSQL trigger calls a function, created just above, and tests the row inside it;
    // SQLite puts the condition in the WHEN clause and aborts with RAISE.
    Exec(IsPostgreSQL() ? QStringLiteral("CREATE TRIGGER refuse_bob BEFORE DELETE ON PHONEBOOK FOR EACH ROW EXECUTE "
                                         "FUNCTION refuse_bob()")
                        : QStringLiteral("CREATE TRIGGER refuse_bob BEFORE DELETE ON PHONEBOOK WHEN "
                                         "OLD.CONTACTID='{C2}' BEGIN SELECT RAISE(ABORT, 'refused by test'); END"));
    // Deleting all three fails on {C2}, yet {C1} and {C3} stay together with both their
    // memberships in {G}.
    TVChangeResult result = TVRecordChanges::DeleteContacts(
        Db(), {QStringLiteral("{C1}"), QStringLiteral("{C2}"), QStringLiteral("{C3}")});
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(Count(QStringLiteral("PHONEBOOK")), 3);
    EXPECT_EQ(Count(QStringLiteral("CONTACTGROUPMEMBER")), 2);

    // PostgreSQL names triggers per table, so its DROP needs ON PHONEBOOK; the SQLite form takes
    // the name alone.
    Exec(IsPostgreSQL() ? QStringLiteral("DROP TRIGGER refuse_bob ON PHONEBOOK") : QStringLiteral("DROP TRIGGER refuse_bob"));
    // With the trigger gone, the same two contacts go together with both memberships, while {C2}
    // and the group row itself stay.
    result = TVRecordChanges::DeleteContacts(Db(), {QStringLiteral("{C1}"), QStringLiteral("{C3}")});
    ASSERT_TRUE(result.ok) << result.error.text.toStdString();
    EXPECT_EQ(result.changed, 2);
    EXPECT_EQ(Count(QStringLiteral("PHONEBOOK")), 1);
    EXPECT_EQ(Count(QStringLiteral("CONTACTGROUPMEMBER")), 0);
    EXPECT_EQ(Count(QStringLiteral("CONTACTGROUP")), 1);
}

TEST_P(RecordChangesTest, GroupsGoWithTheirMembershipsButNotTheContacts)
{
    AddContact(QStringLiteral("{C1}"), QStringLiteral("Ann"), QStringLiteral("+4917001"));
    AddGroup(QStringLiteral("{G1}"), QStringLiteral("Team"), {QStringLiteral("{C1}")});
    AddGroup(QStringLiteral("{G2}"), QStringLiteral("Club"), {QStringLiteral("{C1}")});

    // {G1} and {G2} share the contact {C1}: only {G1}'s membership row goes, {G2}'s stays and the
    // contact is untouched.
    const TVChangeResult result = TVRecordChanges::DeleteGroups(Db(), {QStringLiteral("{G1}")});

    ASSERT_TRUE(result.ok) << result.error.text.toStdString();
    EXPECT_EQ(Count(QStringLiteral("CONTACTGROUP")), 1);
    EXPECT_EQ(Count(QStringLiteral("CONTACTGROUPMEMBER"), QStringLiteral("CONTACTGROUPID=?"), {QStringLiteral("{G2}")}), 1);
    EXPECT_EQ(Count(QStringLiteral("PHONEBOOK")), 1);
}

TEST_P(RecordChangesTest, ATaskGoesWithItsLogOrNotAtAll)
{
    // The name holds an apostrophe and is bound as a value. The log row shares only the name with
    // the task, and DeleteTask is given both the id and the name.
    Exec(QStringLiteral("INSERT INTO TASK(TASKID,TASKNAME,TASKMODE,TASKENABLED) VALUES(?,?,3,0)"),
         {QStringLiteral("{T}"), QStringLiteral("O'Neil")});
    Exec(QStringLiteral("INSERT INTO TASKLOG(TASKLOGID,TASKNAME,TASKMODE) VALUES(?,?,3)"),
         {QStringLiteral("{L}"), QStringLiteral("O'Neil")});
    InstallRefusal(Db(), IsPostgreSQL(), QStringLiteral("TASKLOG"), QStringLiteral("DELETE"));

    // The refusal sits on TASKLOG deletes, yet the task row must survive the failed call as well.
    TVChangeResult result = TVRecordChanges::DeleteTask(Db(), QStringLiteral("{T}"), QStringLiteral("O'Neil"));
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(Count(QStringLiteral("TASK")), 1);

    RemoveRefusal(Db(), IsPostgreSQL(), QStringLiteral("TASKLOG"), QStringLiteral("DELETE"));
    result = TVRecordChanges::DeleteTask(Db(), QStringLiteral("{T}"), QStringLiteral("O'Neil"));
    ASSERT_TRUE(result.ok) << result.error.text.toStdString();
    EXPECT_EQ(Count(QStringLiteral("TASK")), 0);
    EXPECT_EQ(Count(QStringLiteral("TASKLOG")), 0);
}

TEST_P(RecordChangesTest, WithoutAConnectionNothingIsDoneAndTheErrorSaysSo)
{
    // A default-constructed QSqlDatabase is invalid, and the call reports NoConnection as the
    // error kind.
    const TVChangeResult result =
        TVRecordChanges::ApplyToMessages(QSqlDatabase(), FolderCommand::Delete, {{QStringLiteral("{IN}"), 0}});
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error.kind, TVDBErrorKind::NoConnection);
}

// Instantiates the value-parameterised fixture; gtest runs none of the TEST_P cases above until
// their suite is instantiated.
QUELVO_DATABASE_SUITE(RecordChangesTest);

TEST(RecordChangesPairs, RowsWithoutANumericFolderAreLeftOut)
{
    // Ids and folder texts pair by position. "x" is not a number, so "b" drops out, leaving "a"
    // with 0 and "c" with 5.
    const QList<TVSmsRowKey> rows = TVRecordChanges::PairRows(
        {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, {QStringLiteral("0"), QStringLiteral("x"), QStringLiteral("5")});
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].smsId, QStringLiteral("a"));
    EXPECT_EQ(rows[1].smsType, 5);
}

} // namespace
