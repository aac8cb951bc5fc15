/*
 * Tests TVBlockedNumbers, which turns pasted text into a list of numbers and blocks or unblocks
 * them against a test database. Blocking writes an SMSBLOCKED row and moves that number's inbox
 * messages (SMSTYPE 0) to the blocked folder (17). Unblocking deletes a row and moves folder-17
 * messages back to 0 only once no row blocks the number. The fixture reads INBOX and SMSBLOCKED
 * directly to check folders and rows. InstallRefusal puts a trigger on a table that makes a given
 * statement fail with "refused by test", which shows that the row change and the message moves
 * commit or roll back together, a whole batch at a time.
 */
#include "store/blocked_numbers.h"

#include "store/db_fixture.h"
#include "store/refusing_trigger.h"

#include <gtest/gtest.h>

namespace {

// Each line is trimmed, including a trailing \r. Blank lines are dropped. A repeat keeps its first
// position, so "0812\n0811\n0812" gives 0812, 0811. Numbers are compared as text, so 0812 and
// +62812 both stay.
TEST(BlockedNumbersText, OneNumberPerLineWithoutBlanksOrRepeats)
{
    const struct Case {
        const char *name;
        QString text;
        QStringList numbers;
    } cases[] = {
        {"plain lines", QStringLiteral("0811\n0812"), {QStringLiteral("0811"), QStringLiteral("0812")}},
        {"blank and white lines", QStringLiteral("\n0811\n   \n\t\n0812\n"), {QStringLiteral("0811"), QStringLiteral("0812")}},
        {"blanks around a number", QStringLiteral("  +62812 \r\n"), {QStringLiteral("+62812")}},
        {"windows line ends", QStringLiteral("0811\r\n0812\r\n"), {QStringLiteral("0811"), QStringLiteral("0812")}},
        {"repeat keeps the first", QStringLiteral("0812\n0811\n0812"), {QStringLiteral("0812"), QStringLiteral("0811")}},
        {"nothing", QString(), {}},
        {"different texts of one number stay apart", QStringLiteral("0812\n+62812"),
         {QStringLiteral("0812"), QStringLiteral("+62812")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TVBlockedNumbers::NumbersFromText(c.text), c.numbers);
    }
}

class BlockedNumbersTest : public DatabaseTest {
protected:
    // Stores the folder in SMSTYPE and derives the message text from the id.
    void AddMessage(const QString &id, const QString &sender, int folder)
    {
        Exec(QStringLiteral("INSERT INTO INBOX (INBOXID, ANUMBER, SMSTYPE, SMSMESSAGE) VALUES (?,?,?,?)"),
             {id, sender, folder, QStringLiteral("text of ") + id});
    }
    int Folder(const QString &id) { return Scalar(QStringLiteral("SELECT SMSTYPE FROM INBOX WHERE INBOXID=?"), {id}).toInt(); }
    int Blocked(const QString &number) { return Count(QStringLiteral("SMSBLOCKED"), QStringLiteral("MOBILENUMBER=?"), {number}); }
    QString BlockedId(const QString &number)
    {
        return Scalar(QStringLiteral("SELECT SMSBLOCKEDID FROM SMSBLOCKED WHERE MOBILENUMBER=?"), {number}).toString();
    }
};

// Blocking sets aside what is in the inbox only: a message the user deleted
// stays in the trash, a status report stays a status report.
TEST_P(BlockedNumbersTest, BlockingMovesOnlyTheInbox)
{
    // Of the six messages, only in1 and in2 are both from 0812 and in folder 0, so moved must come
    // out as 2.
    AddMessage(QStringLiteral("in1"), QStringLiteral("0812"), 0);
    AddMessage(QStringLiteral("in2"), QStringLiteral("0812"), 0);
    AddMessage(QStringLiteral("deleted"), QStringLiteral("0812"), 4);
    AddMessage(QStringLiteral("report"), QStringLiteral("0812"), 7);
    AddMessage(QStringLiteral("other"), QStringLiteral("0813"), 0);
    AddMessage(QStringLiteral("sametail"), QStringLiteral("+62812"), 0);

    TVBlockedNumbers blocking(Db());
    int moved = -1;
    ASSERT_EQ(blocking.Block(QStringLiteral("0812"), &moved), TVBlockedNumbers::Result::Done)
        << blocking.GetLastError().text.toStdString();
    EXPECT_EQ(moved, 2);
    EXPECT_EQ(Blocked(QStringLiteral("0812")), 1);
    // 38 characters: a 36-character GUID plus its two braces.
    EXPECT_EQ(BlockedId(QStringLiteral("0812")).size(), 38) << "a GUID text in braces";
    EXPECT_EQ(Folder(QStringLiteral("in1")), 17);
    EXPECT_EQ(Folder(QStringLiteral("in2")), 17);
    EXPECT_EQ(Folder(QStringLiteral("deleted")), 4);
    EXPECT_EQ(Folder(QStringLiteral("report")), 7);
    EXPECT_EQ(Folder(QStringLiteral("other")), 0);
    EXPECT_EQ(Folder(QStringLiteral("sametail")), 0) << "numbers match by their exact text";
}

TEST_P(BlockedNumbersTest, UnblockingMovesOnlyTheBlockedFolderBack)
{
    AddMessage(QStringLiteral("in"), QStringLiteral("0812"), 0);
    AddMessage(QStringLiteral("deleted"), QStringLiteral("0812"), 4);
    TVBlockedNumbers blocking(Db());
    // The moved count is an optional out parameter and is left out here.
    ASSERT_EQ(blocking.Block(QStringLiteral("0812")), TVBlockedNumbers::Result::Done);
    // What the engine stores while the number is blocked.
    AddMessage(QStringLiteral("arrived"), QStringLiteral("0812"), 17);

    int moved = -1;
    ASSERT_EQ(blocking.Unblock({BlockedId(QStringLiteral("0812")), QStringLiteral("0812")}, &moved),
              TVBlockedNumbers::Result::Done)
        << blocking.GetLastError().text.toStdString();
    // Both "in" and "arrived" go back to 0. "deleted" was in folder 4 before the block and is not
    // touched.
    EXPECT_EQ(moved, 2);
    EXPECT_EQ(Blocked(QStringLiteral("0812")), 0);
    EXPECT_EQ(Folder(QStringLiteral("in")), 0);
    EXPECT_EQ(Folder(QStringLiteral("arrived")), 0);
    EXPECT_EQ(Folder(QStringLiteral("deleted")), 4) << "the trash was never blocked, it stays the trash";
}

// A number blocked twice (rows written by another program, or before
// repeats were passed over) stays blocked until its last row goes.
TEST_P(BlockedNumbersTest, MessagesStayAsideWhileAnotherRowBlocksTheNumber)
{
    AddMessage(QStringLiteral("m"), QStringLiteral("0812"), 17);
    // Written directly, so the two rows for one number bypass the repeat check that Block and
    // BlockAll apply.
    Exec(QStringLiteral("INSERT INTO SMSBLOCKED (SMSBLOCKEDID, MOBILENUMBER) VALUES ('a','0812'),('b','0812')"));
    TVBlockedNumbers blocking(Db());

    ASSERT_EQ(blocking.Unblock({QStringLiteral("a"), QStringLiteral("0812")}), TVBlockedNumbers::Result::Done);
    EXPECT_EQ(Blocked(QStringLiteral("0812")), 1);
    EXPECT_EQ(Folder(QStringLiteral("m")), 17);

    ASSERT_EQ(blocking.Unblock({QStringLiteral("b"), QStringLiteral("0812")}), TVBlockedNumbers::Result::Done);
    EXPECT_EQ(Folder(QStringLiteral("m")), 0);
    // Row b is already deleted, so the second unblock of it reports Skipped rather than Failed.
    EXPECT_EQ(blocking.Unblock({QStringLiteral("b"), QStringLiteral("0812")}), TVBlockedNumbers::Result::Skipped)
        << "a row already gone";
}

TEST_P(BlockedNumbersTest, BatchPassesOverBlankRepeatedAndBlockedNumbers)
{
    Exec(QStringLiteral("INSERT INTO SMSBLOCKED (SMSBLOCKEDID, MOBILENUMBER) VALUES ('old','0811')"));
    TVBlockedNumbers blocking(Db());
    // 0811 is already blocked by row "old". " " is blank after trimming. The second 0812 repeats
    // the first. Only the first 0812 is blocked, and the skipped list keeps the texts as given and
    // in input order.
    const TVBlockedNumbers::Outcome outcome =
        blocking.BlockAll({QStringLiteral("0811"), QStringLiteral("0812"), QStringLiteral(" "), QStringLiteral("0812")});
    EXPECT_EQ(outcome.done, QStringList{QStringLiteral("0812")});
    EXPECT_EQ(outcome.skipped, (QStringList{QStringLiteral("0811"), QStringLiteral(" "), QStringLiteral("0812")}));
    EXPECT_FALSE(outcome.HasFailures());
    EXPECT_EQ(Blocked(QStringLiteral("0811")), 1);
    EXPECT_EQ(Blocked(QStringLiteral("0812")), 1);
    EXPECT_EQ(Count(QStringLiteral("SMSBLOCKED")), 2);
}

// The row and the re-typing are one unit: a number whose row cannot be
// written keeps its messages in the inbox; once rows can be written again
// the next batch blocks its numbers.
TEST_P(BlockedNumbersTest, ANumberThatCannotBeBlockedKeepsItsMessages)
{
    AddMessage(QStringLiteral("m1"), QStringLiteral("0812"), 0);
    AddMessage(QStringLiteral("m2"), QStringLiteral("0813"), 0);
    // Every insert into SMSBLOCKED now fails, so the block of 0812 fails.
    InstallRefusal(Db(), IsPostgreSQL(), QStringLiteral("SMSBLOCKED"), QStringLiteral("INSERT"));
    TVBlockedNumbers blocking(Db());
    TVBlockedNumbers::Outcome outcome = blocking.BlockAll({QStringLiteral("0812")});
    ASSERT_EQ(outcome.failed.size(), 1);
    EXPECT_EQ(outcome.failed.first().number, QStringLiteral("0812"));
    EXPECT_TRUE(outcome.failed.first().error.text.contains(QStringLiteral("refused by test")))
        << outcome.failed.first().error.text.toStdString();
    // The message must still be in folder 0, showing the inbox update was undone with the refused
    // insert.
    EXPECT_EQ(Folder(QStringLiteral("m1")), 0) << "the re-typing was rolled back with the row";
    EXPECT_EQ(Blocked(QStringLiteral("0812")), 0);

    RemoveRefusal(Db(), IsPostgreSQL(), QStringLiteral("SMSBLOCKED"), QStringLiteral("INSERT"));
    // Once the trigger is removed, the same object blocks both numbers in the order given.
    outcome = blocking.BlockAll({QStringLiteral("0812"), QStringLiteral("0813")});
    EXPECT_EQ(outcome.done, (QStringList{QStringLiteral("0812"), QStringLiteral("0813")}));
    EXPECT_EQ(Folder(QStringLiteral("m1")), 17);
    EXPECT_EQ(Folder(QStringLiteral("m2")), 17);
}

TEST_P(BlockedNumbersTest, AnUnblockThatFailsKeepsTheNumberBlocked)
{
    AddMessage(QStringLiteral("m"), QStringLiteral("0812"), 0);
    TVBlockedNumbers blocking(Db());
    ASSERT_EQ(blocking.Block(QStringLiteral("0812")), TVBlockedNumbers::Result::Done);
    // The row delete can run, but the update moving the message back fails, so both are rolled
    // back.
    InstallRefusal(Db(), IsPostgreSQL(), QStringLiteral("INBOX"), QStringLiteral("UPDATE"));
    EXPECT_EQ(blocking.Unblock({BlockedId(QStringLiteral("0812")), QStringLiteral("0812")}),
              TVBlockedNumbers::Result::Failed);
    EXPECT_EQ(Blocked(QStringLiteral("0812")), 1) << "the delete was rolled back with the re-typing";
    EXPECT_EQ(Folder(QStringLiteral("m")), 17);
}

// A batch of numbers is one change however many it holds: when one of its
// numbers cannot be written, none of them is blocked and every message
// stays where it was.
TEST_P(BlockedNumbersTest, ABatchThatFailsBlocksNoneOfItsNumbers)
{
    QStringList numbers;
    // Makes 1002 numbers, 08120000 through 08121001, zero-padded to four digits.
    for (int i = 0; i < 1002; ++i)
        numbers << QStringLiteral("0812%1").arg(i, 4, 10, QLatin1Char('0'));
    AddMessage(QStringLiteral("early"), numbers.first(), 0);
    AddMessage(QStringLiteral("late"), numbers.last(), 0);
    // The two numbers with messages cannot have them moved; the thousand
    // without could be blocked on their own.
    InstallRefusal(Db(), IsPostgreSQL(), QStringLiteral("INBOX"), QStringLiteral("UPDATE"));
    TVBlockedNumbers blocking(Db());
    const TVBlockedNumbers::Outcome outcome = blocking.BlockAll(numbers);
    EXPECT_TRUE(outcome.done.isEmpty());
    ASSERT_EQ(outcome.failed.size(), numbers.size());
    EXPECT_TRUE(outcome.failed.first().error.text.contains(QStringLiteral("refused by test")))
        << outcome.failed.first().error.text.toStdString();
    EXPECT_EQ(Count(QStringLiteral("SMSBLOCKED")), 0);
    EXPECT_EQ(Folder(QStringLiteral("early")), 0);
    EXPECT_EQ(Folder(QStringLiteral("late")), 0);
}

// Unblocking a batch of rows: their messages go back once no row blocks
// their number, in one change.
TEST_P(BlockedNumbersTest, UnblockingABatchMovesTheMessagesOfEveryNumberItFrees)
{
    // Rows b and c both block 0812, so unblocking b alone leaves 0812 blocked.
    Exec(QStringLiteral("INSERT INTO SMSBLOCKED (SMSBLOCKEDID, MOBILENUMBER) VALUES ('a','0811'),('b','0812'),"
                        "('c','0812'),('d','0813')"));
    AddMessage(QStringLiteral("m1"), QStringLiteral("0811"), 17);
    AddMessage(QStringLiteral("m2"), QStringLiteral("0812"), 17);
    AddMessage(QStringLiteral("m3"), QStringLiteral("0813"), 17);
    TVBlockedNumbers blocking(Db());
    const TVBlockedNumbers::Outcome outcome =
        blocking.UnblockAll({{QStringLiteral("a"), QStringLiteral("0811")},
                             {QStringLiteral("b"), QStringLiteral("0812")},
                             {QStringLiteral("gone"), QStringLiteral("0814")},
                             {QStringLiteral("d"), QStringLiteral("0813")}});
    // 0812 counts as done because its row b was deleted, although its message stays. The row
    // "gone" does not exist, so 0814 is skipped. messagesMoved is 2 (m1 and m3), and only row c
    // remains.
    EXPECT_EQ(outcome.done, (QStringList{QStringLiteral("0811"), QStringLiteral("0812"), QStringLiteral("0813")}));
    EXPECT_EQ(outcome.skipped, QStringList{QStringLiteral("0814")});
    EXPECT_EQ(outcome.messagesMoved, 2);
    EXPECT_EQ(Folder(QStringLiteral("m1")), 0);
    EXPECT_EQ(Folder(QStringLiteral("m2")), 17) << "row c still blocks 0812";
    EXPECT_EQ(Folder(QStringLiteral("m3")), 0);
    EXPECT_EQ(Count(QStringLiteral("SMSBLOCKED")), 1);
}

TEST_P(BlockedNumbersTest, NoConnectionIsAFailure)
{
    // A default QSqlDatabase is not a connection. Both calls fail with NoConnection instead of
    // running any statement.
    TVBlockedNumbers blocking{QSqlDatabase()};
    EXPECT_EQ(blocking.Block(QStringLiteral("0812")), TVBlockedNumbers::Result::Failed);
    EXPECT_EQ(blocking.GetLastError().kind, TVDBErrorKind::NoConnection);
    EXPECT_EQ(blocking.Unblock({QStringLiteral("x"), QStringLiteral("0812")}), TVBlockedNumbers::Result::Failed);
}

QUELVO_DATABASE_SUITE(BlockedNumbersTest);

} // namespace
