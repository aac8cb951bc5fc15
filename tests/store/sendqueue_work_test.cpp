/*
 * Tests the SMS send queue against a real database in three parameterized suites: loading due
 * recipients as send commands, logging what a device reports back and archiving finished messages,
 * and resetting recipients for a resend. Each test seeds message, recipient and OUTBOXLOG rows
 * through the SendQueueTest fixture, drives m_queue, then reads the rows back with Count, Scalar,
 * Folder and Due. The suites follow one cycle: LoadSendCommands offers due recipients,
 * LogSendAttempt records the outcome, ArchiveIfDone or ArchiveFinishedMessages moves finished
 * messages to folder 2, and Resend reopens them. A failure is a false return with its cause in
 * GetLastError.
 */
#include "sendqueue_fixture.h"

#include "core/mailbox/sendcommand.h"
#include "refusing_trigger.h"

#include <gmock/gmock.h>

namespace {

using ::testing::ElementsAre;

// Reduces a loaded command list to the recipient texts, so ElementsAre can check both order and
// text at once. An item that is not a send-recipient command, or that has no recipient, becomes
// "<no recipient>". That way a wrong item shows up as a readable mismatch instead of a null
// dereference.
QStringList Texts(const TVItemList &commands)
{
    QStringList texts;
    for (int i = 0; i < commands.GetCount(); ++i) {
        const auto *c = dynamic_cast<const TVGSMCommand_SendSMSOutboxRecipient *>(commands.GetItem(i));
        texts << (c && c->GetRecipient() ? c->GetRecipient()->GetMessage() : QStringLiteral("<no recipient>"));
    }
    return texts;
}

// An empty subclass, so the load tests run as their own suite and are instantiated separately at
// the end of the block.
class LoadSendCommandsTest : public SendQueueTest {};

TEST_P(LoadSendCommandsTest, CommandsCarryTheMessageTextSignatureAndTags)
{
    AddContact(QStringLiteral("C1"), QStringLiteral("Ann"), QStringLiteral("+4911"));
    // One queued message per case: its priority sets the load order, its coding decides whether
    // the signature is appended, and tags turns template tag expansion on or off for the text and
    // the signature.
    struct Case {
        const char *id;
        int priority, coding;
        bool tags;
        const char *text, *number, *expected;
    };
    // Traced: M1 has coding 0 and tags off, so the signature is appended verbatim with <#CITY>
    // left raw. M2 has coding 1 and gets no signature. M3 goes to Ann's number with tags on, so
    // both tags expand. M4's number matches no contact, so every tag expands to empty text.
    const Case cases[] = {
        {"M1", 9, 0, false, "plain", "+4900", "plain -- Sig <#CITY>"},
        {"M2", 8, 1, false, "8-bit", "+4900", "8-bit"},
        {"M3", 7, 2, true, "Hi <#CONTACTNAME>", "+4911", "Hi Ann -- Sig Graz"},
        {"M4", 6, 3, true, "Hi <#CONTACTNAME>!", "+4999", "Hi ! -- Sig "},
    };
    for (const Case &c : cases) {
        QueuedMessage m = Msg(QString::fromLatin1(c.id));
        m.priority = c.priority;
        m.coding = c.coding;
        m.useVariable = c.tags;
        m.text = QString::fromLatin1(c.text);
        AddMessage(m);
        AddRecipient(QStringLiteral("R") + m.id, m.id, QString::fromLatin1(c.number));
    }
    TVItemList commands;
    // The limit of 10 is above the four recipients, so all four load. The signature is passed in
    // per call, and its tag is expanded per recipient in the same way as the message text.
    ASSERT_TRUE(m_queue.LoadSendCommands(commands, 10, QStringLiteral("GSM1"), true, QStringLiteral(" -- Sig <#CITY>")));
    // Priorities run 9, 8, 7, 6, so highest-first ordering gives the commands in table order.
    EXPECT_THAT(Texts(commands), ElementsAre(cases[0].expected, cases[1].expected, cases[2].expected, cases[3].expected));

    const auto *first = dynamic_cast<const TVGSMCommand_SendSMSOutboxRecipient *>(commands.GetItem(0));
    ASSERT_NE(first, nullptr);
    const TGSMSOutboxRecipient *r = first->GetRecipient();
    EXPECT_EQ(first->GetKind(), gokSendCommand);
    EXPECT_EQ(r->GetID(), QStringLiteral("RM1"));
    EXPECT_EQ(r->GetOutboxID(), QStringLiteral("M1"));
    EXPECT_EQ(r->GetMobileNumber(), QStringLiteral("+4900"));
    // +4900 matches no added contact, so the recipient's contact id holds the mobile number
    // itself.
    EXPECT_EQ(r->GetContactID(), QStringLiteral("+4900"));
    EXPECT_EQ(r->GetDeviceCode(), QStringLiteral("GSM1"));
    // These come from the fixture's default message and recipient: three tries per copy and a
    // single copy.
    EXPECT_EQ(r->GetMaxRetry(), 3);
    EXPECT_EQ(r->GetCopy(), 1);
}

TEST_P(LoadSendCommandsTest, RowLimitAndEmptyQueue)
{
    for (int i = 0; i < 5; ++i) {
        QueuedMessage m = Msg(QStringLiteral("M%1").arg(i));
        m.priority = i;
        m.text = QStringLiteral("text %1").arg(i);
        AddMessage(m);
        AddRecipient(QStringLiteral("R%1").arg(i), m.id, QStringLiteral("+1"));
    }
    TVItemList two;
    // Priorities are 0 to 4 and the limit is 2, so only the two highest, 4 and 3, come back, in
    // that order.
    ASSERT_TRUE(m_queue.LoadSendCommands(two, 2, QStringLiteral("GSM1"), true, QString()));
    EXPECT_THAT(Texts(two), ElementsAre("text 4", "text 3"));

    // Nothing marks a loaded recipient: until its attempt is logged a second
    // load offers it again.
    TVItemList again;
    ASSERT_TRUE(m_queue.LoadSendCommands(again, 2, QStringLiteral("GSM1"), true, QString()));
    EXPECT_THAT(Texts(again), ElementsAre("text 4", "text 3"));

    TVItemList none;
    // A device with nothing due returns false and leaves the list empty. The empty-queue test
    // below shows that this failure has the kind NotFound.
    EXPECT_FALSE(m_queue.LoadSendCommands(none, 2, QStringLiteral("GSM7"), true, QString()));
    EXPECT_EQ(none.GetCount(), 0);
    TVItemList all;
    // With an empty device name and the flag false, recipients are not restricted to GSM1, and all
    // five load.
    EXPECT_TRUE(m_queue.LoadSendCommands(all, 10, QString(), false, QString()));
    EXPECT_EQ(all.GetCount(), 5);
}

TEST_P(LoadSendCommandsTest, RecipientWhoseTagsFailIsLoggedFailedAndTheQueueMovesOn)
{
    QueuedMessage bad = Msg(QStringLiteral("MB"));
    bad.priority = 9; // first in the queue, every time
    bad.useVariable = true;
    bad.text = QStringLiteral("Hi <#CONTACTEXT#");
    QueuedMessage good = Msg(QStringLiteral("MG"));
    good.text = QStringLiteral("good");
    AddMessage(bad);
    AddMessage(good);
    // The last argument gives this recipient two copies. Its budget is therefore 2 × MAXRETRY 3 =
    // 6 passes, which is the RETRY that the failed log row below must carry.
    AddRecipient(QStringLiteral("RB"), bad.id, QStringLiteral("+1"), 0, 2);
    AddRecipient(QStringLiteral("RG"), good.id, QStringLiteral("+2"));

    TVItemList first;
    // Even with a limit of 1, MB sorts first and cannot be expanded. It is logged failed and
    // skipped inside the same call, so the one slot goes to MG.
    EXPECT_TRUE(m_queue.LoadSendCommands(first, 1, QStringLiteral("GSM1"), true, QString()));
    EXPECT_THAT(Texts(first), ElementsAre("good")) << "nothing is sent with a broken text, and the queue moves on at once";
    EXPECT_TRUE(m_queue.GetLastError().text.contains(QStringLiteral("template tags"))) << m_queue.GetLastError().text.toStdString();
    // A refusal writes SENT=0 with RETRY set to the whole budget of 6. That makes RB finished
    // rather than due.
    EXPECT_EQ(Count(QStringLiteral("OUTBOXLOG"), QStringLiteral("OUTBOXRECIPIENTID='RB' AND SENT=0 AND RETRY=6")), 1)
        << "every pass of both copies used";
    const QString logged = Scalar(QStringLiteral("SELECT SMSMESSAGE FROM OUTBOXLOG WHERE OUTBOXRECIPIENTID='RB'")).toString();
    // The log keeps the unexpanded text, so the broken tag can be seen in the failure record.
    EXPECT_TRUE(logged.contains(QStringLiteral("<#CONTACTEXT#"))) << logged.toStdString();
    EXPECT_FALSE(Due(QStringLiteral("RB")));

    TVItemList next;
    // The second load again returns only MG, because RB's row with its budget used up keeps it out
    // of the due set.
    ASSERT_TRUE(m_queue.LoadSendCommands(next, 1, QStringLiteral("GSM1"), true, QString()));
    EXPECT_THAT(Texts(next), ElementsAre("good")) << "the broken one stays finished";

    // Mended, a resend of the unfinished recipients sends it again.
    Exec(QStringLiteral("UPDATE OUTBOXMASTER SET SMSMESSAGE='Hi <#CONTACTNAME#>' WHERE OUTBOXID='MB'"));
    // Arguments false, true reset only unfinished recipients. RB's failed row is one of them, so
    // RB becomes due again and will load with the mended text.
    ASSERT_TRUE(m_queue.Resend(bad.id, false, true));
    EXPECT_TRUE(Due(QStringLiteral("RB")));
}

// A queue that keeps its prepared statement must rebuild it on a new connection. Otherwise the
// second load would run against the closed one.
TEST_P(LoadSendCommandsTest, KeptStatementFollowsAReconnect)
{
    AddMessage(Msg(QStringLiteral("M")));
    AddRecipient(QStringLiteral("R"), QStringLiteral("M"), QStringLiteral("+1"));
    TVItemList first;
    ASSERT_TRUE(m_queue.LoadSendCommands(first, 2, QStringLiteral("GSM1"), true, QString()));

    // The engine's connection thread reopens a lost connection under a new name.
    Connection().Close();
    TVItemList whileDown;
    // While the connection is closed, the load fails instead of returning stale results.
    EXPECT_FALSE(m_queue.LoadSendCommands(whileDown, 2, QStringLiteral("GSM1"), true, QString()));
    TVDBConnection reopened;
    ASSERT_TRUE(reopened.Open(ConnectionString(), QStringLiteral("reopened")));
    // The queue is handed the database under its new connection name. From here on, the load must
    // use that database.
    m_queue.SetConnection(reopened.Database());
    TVItemList second;
    EXPECT_TRUE(m_queue.LoadSendCommands(second, 2, QStringLiteral("GSM1"), true, QString()))
        << m_queue.GetLastError().text.toStdString();
    // R was loaded but never logged, so the load after the reconnect offers it again.
    EXPECT_EQ(second.GetCount(), 1);
}

TEST_P(LoadSendCommandsTest, UnreadableMessageIsSkippedNotSentWithAnotherText)
{
    // The test needs a CREATEDDATE that cannot be parsed. Only SQLite's loose column typing can
    // store 'not a date'.
    if (IsPostgreSQL())
        GTEST_SKIP() << "PostgreSQL's typed columns cannot hold an unreadable date";
    QueuedMessage good = Msg(QStringLiteral("MG"));
    good.text = QStringLiteral("good");
    QueuedMessage broken = Msg(QStringLiteral("MB"));
    broken.priority = 5; // comes first
    broken.text = QStringLiteral("broken");
    AddMessage(good);
    AddMessage(broken);
    AddRecipient(QStringLiteral("RG"), QStringLiteral("MG"), QStringLiteral("+1"));
    AddRecipient(QStringLiteral("RB"), QStringLiteral("MB"), QStringLiteral("+2"));
    // MB has priority 5, so it would come first. Its unparsable date makes its row unreadable, and
    // the load must drop it rather than pair RB with MG's text.
    Exec(QStringLiteral("UPDATE OUTBOXMASTER SET CREATEDDATE='not a date' WHERE OUTBOXID='MB'"));

    TVItemList commands;
    // One unreadable message does not fail the whole load, and the call still returns true.
    EXPECT_TRUE(m_queue.LoadSendCommands(commands, 10, QStringLiteral("GSM1"), true, QString()));
    EXPECT_THAT(Texts(commands), ElementsAre("good"));
}

TEST_P(LoadSendCommandsTest, FailedReadOfTheMessagesIsAFailedLoad)
{
    if (IsPostgreSQL())
        GTEST_SKIP() << "needs a column whose read fails, which SQLite's virtual columns give";
    AddMessage(Msg(QStringLiteral("M")));
    AddRecipient(QStringLiteral("R"), QStringLiteral("M"), QStringLiteral("+1"));
    // The queue query never reads this column; reading the whole message
    // row does, and fails on text that is not JSON, as a read on a lost
    // connection would.
    Exec(QStringLiteral("ALTER TABLE OUTBOXMASTER ADD COLUMN BROKEN TEXT GENERATED ALWAYS AS (json(SMSMESSAGE)) VIRTUAL"));

    TVItemList commands;
    // Unlike the skipped row above, a failed read of the message rows fails the whole load and
    // returns no commands.
    EXPECT_FALSE(m_queue.LoadSendCommands(commands, 10, QStringLiteral("GSM1"), true, QString()));
    EXPECT_EQ(commands.GetCount(), 0);
    EXPECT_TRUE(m_queue.GetLastError().IsError());
    // The error must be a real read error, not the NotFound kind used for an empty queue.
    EXPECT_NE(m_queue.GetLastError().kind, TVDBErrorKind::NotFound);
}

// Instantiates the parameterized suite. Without this, its TEST_P cases would never run.
QUELVO_DATABASE_SUITE(LoadSendCommandsTest);

// A recipient as a device returns it after a send command.
std::unique_ptr<TGSMSOutboxRecipient> Returned(const QString &id, const QString &outboxId, const QString &contactId,
                                               int textLength, int attempts, bool sent)
{
    auto r = std::make_unique<TGSMSOutboxRecipient>();
    r->SetID(id);
    r->SetOutboxID(outboxId);
    r->SetContactID(contactId);
    r->SetMobileNumber(QStringLiteral("+4911"));
    r->SetCharEncoding(0);
    r->SetLongSMS(true);
    r->SetMessage(QString(textLength, QLatin1Char('a')));
    r->SetAttemptCount(attempts);
    r->SetSent(sent);
    // Setting the message reference and the minute of the change time from the attempt count lets
    // each call leave a distinct, checkable row.
    r->SetMessageRef(QStringLiteral("%1").arg(attempts));
    r->SetModifiedDate(QDateTime(QDate(2026, 3, 1), QTime(12, attempts)));
    return r;
}

// Covers LogSendAttempt, LogRefusedSend and both archiving passes on the rows the device returns.
class SendResultTest : public SendQueueTest {};

TEST_P(SendResultTest, LogRowCountsCopiesAndTries)
{
    struct Case {
        const char *name;
        int textLength, tries;
        bool sent;
        const char *lastFailure;
        int expectedSent, expectedRetry;
        bool stillDue;
    };
    // MAXRETRY 3, COPY 1. A device counts one try per pass over the parts
    // still unsent (see TGSMSOutboxRecipient::GetAttemptCount).
    const Case cases[] = {
        {"one part sent at the first try", 10, 1, true, "", 1, 1, false},
        {"one part failed three tries", 10, 3, false, "+CMS ERROR: 500", 0, 3, false},
        {"one part failed twice", 10, 2, false, "+CMS ERROR: 38", 0, 2, true},
        {"three parts sent, one try", 400, 1, true, "", 1, 1, false},
        {"three parts sent after a refused part", 400, 2, true, "+CMS ERROR: 330", 1, 2, false},
        {"three parts failed three tries", 400, 3, false, "+CMS ERROR: 500", 0, 3, false},
        {"cut off by a lost line, no try counted", 400, 0, false, "the line to the modem was lost", 0, 0, true},
    };
    // All recipients share message M, so every case adds a fresh recipient R1, R2 and so on, and
    // checks only its own log row.
    AddMessage(Msg(QStringLiteral("M")));
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString rid = QStringLiteral("R%1").arg(++n);
        AddRecipient(rid, QStringLiteral("M"), QStringLiteral("+4911"));
        auto r = Returned(rid, QStringLiteral("M"), QStringLiteral("+4911"), c.textLength, c.tries, c.sent);
        r->SetLastFailure(QString::fromLatin1(c.lastFailure));
        // Each case writes the first log row for its recipient, so SENT and RETRY equal this
        // attempt's own values.
        ASSERT_TRUE(m_queue.LogSendAttempt(*r)) << m_queue.GetLastError().text.toStdString();
        QSqlQuery q(Db());
        TVDBError error;
        ASSERT_TRUE(RunSQL(q, {QStringLiteral("SELECT SENT,RETRY,BNUMBER,DELIVERYREPORT,CREATEDDATE,MESSAGEREF,"
                                              "SMSMESSAGE,LASTERROR FROM OUTBOXLOG WHERE OUTBOXRECIPIENTID=?"),
                               {rid}},
                           error));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), c.expectedSent);
        EXPECT_EQ(q.value(1).toInt(), c.expectedRetry);
        EXPECT_EQ(q.value(2).toString(), QStringLiteral("+4911"));
        // Every new log row gets DELIVERYREPORT -1, whatever the outcome.
        EXPECT_EQ(q.value(3).toInt(), -1);
        EXPECT_FALSE(q.value(4).isNull());
        EXPECT_EQ(q.value(5).toString(), QString::number(c.tries));
        EXPECT_EQ(q.value(6).toString().size(), c.textLength);
        // An empty failure text is stored as NULL, not as an empty string, and a non-empty one is
        // stored as given.
        EXPECT_EQ(q.value(7).isNull(), *c.lastFailure == 0);
        EXPECT_EQ(q.value(7).toString(), QString::fromLatin1(c.lastFailure));
        // With one copy and MAXRETRY 3, a recipient stays due only while it is unsent and under 3
        // tries. So the cases with 2 tries and with 0 tries stay due.
        EXPECT_EQ(Due(rid), c.stillDue);
    }
}

// A log row is made once a try is over: it may not claim to be younger
// than its own last change.
TEST_P(SendResultTest, CreatedDateIsNoLaterThanTheLastChange)
{
    AddMessage(Msg(QStringLiteral("M")));
    // The change time is set 1.5 s in the past. A log row stamped with the current time at write
    // would then be younger than its own change and fail the check.
    const QDateTime justNow = QDateTime::currentDateTime().addMSecs(-1500);
    const struct {
        const char *name;
        bool sent;
        bool refused;
    } cases[] = {{"sent", true, false}, {"not sent", false, false}, {"refused", false, true}};
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString rid = QStringLiteral("R%1").arg(++n);
        AddRecipient(rid, QStringLiteral("M"), QStringLiteral("+4911"));
        auto r = Returned(rid, QStringLiteral("M"), QStringLiteral("+4911"), 10, 1, c.sent);
        // Each returned recipient carries this earlier change time, and the row must not be
        // created after it.
        r->SetModifiedDate(justNow);
        if (c.refused)
            ASSERT_TRUE(m_queue.LogRefusedSend(*r, QStringLiteral("no way")));
        else
            ASSERT_TRUE(m_queue.LogSendAttempt(*r));
        // The check runs for a normal log, a failed log and a refused one, since LogRefusedSend
        // writes its own row.
        EXPECT_EQ(Count(QStringLiteral("OUTBOXLOG"), QStringLiteral("OUTBOXRECIPIENTID=? AND CREATEDDATE<=MODIFIEDDATE"),
                        {rid}),
                  1)
            << Scalar(QStringLiteral("SELECT CREATEDDATE FROM OUTBOXLOG WHERE OUTBOXRECIPIENTID=?"), {rid})
                   .toString()
                   .toStdString()
            << " / "
            << Scalar(QStringLiteral("SELECT MODIFIEDDATE FROM OUTBOXLOG WHERE OUTBOXRECIPIENTID=?"), {rid})
                   .toString()
                   .toStdString();
    }
}

// The moment a recipient's copies run out of tries is told once, so the
// engine logs a message given up once, with its last reason.
TEST_P(SendResultTest, GivingUpIsToldOnceWhenTheTriesRunOut)
{
    // The recipient has two copies, so its total budget is 2 × 3 = 6 passes.
    AddMessage(Msg(QStringLiteral("M")));  // MAXRETRY 3
    AddRecipient(QStringLiteral("R"), QStringLiteral("M"), QStringLiteral("+4911"), 0, 2);
    const struct {
        int tries;
        bool sent;
        bool givenUp;
        int retryAfter;
    } steps[] = {{1, true, false, 1}, {2, false, false, 3}, {3, false, true, 6}, {1, false, false, 7}};
    for (const auto &step : steps) {
        SCOPED_TRACE(step.retryAfter);
        auto r = Returned(QStringLiteral("R"), QStringLiteral("M"), QStringLiteral("+4911"), 10, step.tries, step.sent);
        r->SetCopy(2);
        r->SetMaxRetry(3);
        TVSendLogOutcome outcome;
        // The outcome pointer is optional. When it is given, it receives the row's running SENT
        // and RETRY and the givenUp flag.
        ASSERT_TRUE(m_queue.LogSendAttempt(*r, &outcome));
        EXPECT_EQ(outcome.givenUp, step.givenUp);
        EXPECT_EQ(outcome.retry, step.retryAfter);
        EXPECT_EQ(outcome.sent, 1);
    }
}

TEST_P(SendResultTest, SecondAttemptUpdatesTheSameRow)
{
    QueuedMessage m = Msg(QStringLiteral("M"));
    AddMessage(m);
    AddRecipient(QStringLiteral("R"), QStringLiteral("M"), QStringLiteral("+4911"), 0, 2);
    auto first = Returned(QStringLiteral("R"), QStringLiteral("M"), QStringLiteral("+4911"), 10, 1, true);
    ASSERT_TRUE(m_queue.LogSendAttempt(*first));
    ASSERT_TRUE(m_queue.ArchiveIfDone(QStringLiteral("M")));
    // Two copies were asked for and one is sent, so the message stays in the Outbox.
    EXPECT_EQ(Folder(QStringLiteral("M")), 1) << "one copy of two is out";
    const QVariant created = Scalar(QStringLiteral("SELECT CREATEDDATE FROM OUTBOXLOG"));

    auto second = Returned(QStringLiteral("R"), QStringLiteral("M"), QStringLiteral("+4911"), 12, 2, true);
    second->SetMobileNumber(QStringLiteral("+4999"));
    // This is a second report for the same recipient, so it updates the existing row rather than
    // adding one.
    ASSERT_TRUE(m_queue.LogSendAttempt(*second));
    EXPECT_EQ(Count(QStringLiteral("OUTBOXLOG")), 1);
    // SENT and RETRY add up to 1+1 and 1+2. BNUMBER keeps the first row's +4911 instead of the new
    // +4999, while MESSAGEREF and the message text take the new values.
    EXPECT_EQ(Count(QStringLiteral("OUTBOXLOG"),
                    QStringLiteral("SENT=2 AND RETRY=3 AND BNUMBER='+4911' AND MESSAGEREF='2' AND DELIVERYREPORT=-1")),
              1);
    // The creation time belongs to the first attempt and is left untouched by the update.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT CREATEDDATE FROM OUTBOXLOG")), created);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT SMSMESSAGE FROM OUTBOXLOG")).toString().size(), 12);
    ASSERT_TRUE(m_queue.ArchiveIfDone(QStringLiteral("M")));
    EXPECT_EQ(Folder(QStringLiteral("M")), 2);
}

// A group recipient is logged once per member, under the group's recipient id and with the
// member's contact id.
TEST_P(SendResultTest, GroupMessageIsArchivedWhenEveryMemberIsFinished)
{
    AddContact(QStringLiteral("C1"), QStringLiteral("Ann"), QStringLiteral("+4911"));
    AddContact(QStringLiteral("C2"), QStringLiteral("Bob"), QStringLiteral("+4922"));
    AddGroup(QStringLiteral("G"), QStringLiteral("Both"), {QStringLiteral("C1"), QStringLiteral("C2")});
    AddMessage(Msg(QStringLiteral("M")));
    // One recipient row RG stands for the whole group G.
    AddRecipient(QStringLiteral("RG"), QStringLiteral("M"), QStringLiteral("G"), 2);

    ASSERT_TRUE(m_queue.LogSendAttempt(*Returned(QStringLiteral("RG"), QStringLiteral("M"), QStringLiteral("C1"), 5, 1, true)));
    ASSERT_TRUE(m_queue.ArchiveIfDone(QStringLiteral("M")));
    EXPECT_EQ(Folder(QStringLiteral("M")), 1);
    // C2 fails three tries, which uses up its one copy's budget of 3. That makes it finished
    // although unsent.
    ASSERT_TRUE(m_queue.LogSendAttempt(*Returned(QStringLiteral("RG"), QStringLiteral("M"), QStringLiteral("C2"), 5, 3, false)));
    EXPECT_EQ(Count(QStringLiteral("OUTBOXLOG"), QStringLiteral("OUTBOXRECIPIENTID='RG'")), 2);
    ASSERT_TRUE(m_queue.ArchiveIfDone(QStringLiteral("M")));
    // The message is archived only once both member rows are finished: C1 sent and C2 out of
    // tries.
    EXPECT_EQ(Folder(QStringLiteral("M")), 2) << "a member whose passes are used up is finished too";
}

// ArchiveIfDone moves only Outbox messages. Folders 6, 2 and 3 keep their folder even with a
// pending recipient, and the call still returns true.
TEST_P(SendResultTest, ArchivingLeavesOtherFoldersAlone)
{
    for (const int folder : {6, 2, 3}) {
        SCOPED_TRACE(folder);
        QueuedMessage m = Msg(QStringLiteral("M%1").arg(folder));
        m.folder = folder;
        AddMessage(m);
        AddRecipient(QStringLiteral("R%1").arg(folder), m.id, QStringLiteral("+1"));
        EXPECT_TRUE(m_queue.ArchiveIfDone(m.id));
        EXPECT_EQ(Folder(m.id), folder);
    }
    QueuedMessage bare = Msg(QStringLiteral("MB"));
    AddMessage(bare);
    EXPECT_TRUE(m_queue.ArchiveIfDone(bare.id));
    // With no recipient rows, nothing is pending, so the message counts as done and moves to
    // folder 2.
    EXPECT_EQ(Folder(bare.id), 2) << "a message without recipients has nothing pending";
}

TEST_P(SendResultTest, LaterPassArchivesFinishedMessagesLeftInTheOutbox)
{
    struct Case {
        const char *id;
        const char *device;
        int folder;
        bool futureSchedule;
        int logged; // recipients with a finished log row, out of two; -1: one recipient, no log row
        int expectedFolder;
    };
    const Case cases[] = {
        {"done", "GSM1", 1, false, 2, 2},
        {"one recipient still pending", "GSM1", 1, false, 1, 1},
        {"recipients still being written, never tried", "GSM1", 1, false, -1, 1},
        {"schedule not reached", "GSM1", 1, true, 2, 1},
        {"done, another device", "GSM2", 1, false, 2, 1},
        {"draft folder", "GSM1", 6, false, 2, 6},
    };
    for (const Case &c : cases) {
        QueuedMessage m = Msg(QString::fromLatin1(c.id));
        m.device = QString::fromLatin1(c.device);
        m.folder = c.folder;
        m.scheduled = c.futureSchedule;
        // A schedule one day in the past is already reached. One day ahead keeps the message out
        // of the pass, but only when scheduled is set.
        m.schedule = m_now.addDays(c.futureSchedule ? 1 : -1);
        AddMessage(m);
        // A logged value of -1 gives a single recipient with no log row. Otherwise there are two
        // recipients, and the first `logged` of them get a sent row.
        const int recipients = c.logged < 0 ? 1 : 2;
        for (int i = 0; i < recipients; ++i) {
            const QString rid = m.id + QString::number(i);
            AddRecipient(rid, m.id, QStringLiteral("+%1").arg(i));
            // A row with SENT 1 and RETRY 1 finishes its recipient, since the default is one copy.
            if (i < c.logged)
                AddLog(rid, QStringLiteral("+%1").arg(i), 1, 1);
        }
    }
    // Limited to GSM1, the pass archives only "done". The others have a pending or untried
    // recipient, a future schedule, another device, or are not in the Outbox.
    ASSERT_TRUE(m_queue.ArchiveFinishedMessages(QStringLiteral("GSM1"), true)) << m_queue.GetLastError().text.toStdString();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(Folder(QString::fromLatin1(c.id)), c.expectedFolder);
    }
    // An empty device name with the flag false widens the pass to every device. That picks up the
    // finished GSM2 message that the first pass left.
    ASSERT_TRUE(m_queue.ArchiveFinishedMessages(QString(), false));
    EXPECT_EQ(Folder(QStringLiteral("done, another device")), 2) << "every device";
}

// The pass runs whenever a device's queue has nothing due.
TEST_P(SendResultTest, EmptyQueueLoadArchivesWhatWasLeftBehind)
{
    AddMessage(Msg(QStringLiteral("left")));
    AddRecipient(QStringLiteral("RL"), QStringLiteral("left"), QStringLiteral("+1"));
    // Its send was logged, then the archiving failed.
    ASSERT_TRUE(m_queue.LogSendAttempt(*Returned(QStringLiteral("RL"), QStringLiteral("left"), QStringLiteral("+1"), 5, 1, true)));
    QueuedMessage broken = Msg(QStringLiteral("broken"));
    broken.useVariable = true;
    broken.text = QStringLiteral("<#CONTACTEXT#");
    AddMessage(broken);
    AddRecipient(QStringLiteral("RB"), QStringLiteral("broken"), QStringLiteral("+2"));

    // The broken recipient is refused, and the queue read again at once
    // finds nothing due: the moment for the archiving pass.
    TVItemList first;
    // The broken recipient is logged failed, which leaves nothing due. The same call then runs the
    // archiving pass and returns true with no commands.
    EXPECT_TRUE(m_queue.LoadSendCommands(first, 2, QStringLiteral("GSM1"), true, QString()));
    EXPECT_EQ(first.GetCount(), 0);
    EXPECT_EQ(Folder(QStringLiteral("left")), 2);
    EXPECT_EQ(Folder(QStringLiteral("broken")), 2) << "a recipient logged as failed is finished too";

    TVItemList second;
    // A load with nothing due and nothing left to archive is reported as false with the kind
    // NotFound.
    EXPECT_FALSE(m_queue.LoadSendCommands(second, 2, QStringLiteral("GSM1"), true, QString()));
    EXPECT_EQ(m_queue.GetLastError().kind, TVDBErrorKind::NotFound);
}

// A refused insert must leave no partial row behind, so that a later retry writes exactly one
// attempt.
TEST_P(SendResultTest, RefusedLogWriteIsReportedAndNothingIsHalfWritten)
{
    AddMessage(Msg(QStringLiteral("M")));
    AddRecipient(QStringLiteral("R"), QStringLiteral("M"), QStringLiteral("+4911"));
    // A trigger on the table makes every INSERT into OUTBOXLOG fail, with a message that contains
    // "refused by test".
    InstallRefusal(Db(), IsPostgreSQL(), QStringLiteral("OUTBOXLOG"), QStringLiteral("INSERT"));
    auto r = Returned(QStringLiteral("R"), QStringLiteral("M"), QStringLiteral("+4911"), 10, 1, true);
    EXPECT_FALSE(m_queue.LogSendAttempt(*r));
    // The database's refusal surfaces as a Statement error, and its text is passed through.
    EXPECT_EQ(m_queue.GetLastError().kind, TVDBErrorKind::Statement);
    EXPECT_TRUE(m_queue.GetLastError().text.contains(QStringLiteral("refused by test")));
    // Nothing was written, so the recipient is still due, and the retry below starts from an empty
    // log.
    EXPECT_EQ(Count(QStringLiteral("OUTBOXLOG")), 0);

    // Once the database takes writes again, the retried write records the
    // one attempt, and the recipient is no longer due.
    RemoveRefusal(Db(), IsPostgreSQL(), QStringLiteral("OUTBOXLOG"), QStringLiteral("INSERT"));
    ASSERT_TRUE(m_queue.LogSendAttempt(*r));
    EXPECT_EQ(Count(QStringLiteral("OUTBOXLOG"), QStringLiteral("SENT=1 AND RETRY=1")), 1);
    EXPECT_FALSE(Due(QStringLiteral("R")));
}

TEST_P(SendResultTest, LostConnectionIsAFailure)
{
    AddMessage(Msg(QStringLiteral("M")));
    // The recipient row is never added here. Every call must fail at the connection before it
    // looks at any data.
    auto r = Returned(QStringLiteral("R"), QStringLiteral("M"), QStringLiteral("+4911"), 10, 1, true);
    Connection().Close();
    // All three entry points report the closed connection as a failure. The error kind
    // NoConnection is checked on the first.
    EXPECT_FALSE(m_queue.LogSendAttempt(*r));
    EXPECT_EQ(m_queue.GetLastError().kind, TVDBErrorKind::NoConnection);
    EXPECT_FALSE(m_queue.ArchiveIfDone(QStringLiteral("M")));
    TVItemList commands;
    EXPECT_FALSE(m_queue.LoadSendCommands(commands, 2, QStringLiteral("GSM1"), true, QString()));
}

// Covers Resend, which resets log rows of the chosen kinds and reopens the message when needed.
class ResendTest : public SendQueueTest {};

TEST_P(ResendTest, ResetsTheChosenRecipientsAndReopensArchivedMessages)
{
    struct Case {
        const char *name;
        int folder;
        bool sent, unfinished;
        int expectedFolder;
        const char *expectedLog; // SENT/RETRY of the finished and the failed recipient
    };
    // The expected text is SENT/RETRY of the done recipient, then of the failed one. Sent-only
    // resets the first to 0/0. Unfinished-only resets the second. Both flags false changes
    // nothing. An archived message (folder 2) goes back to folder 1 only if something was reset.
    // Folders 1 and 3 stay where they are.
    const Case cases[] = {
        {"sent recipients again", 2, true, false, 1, "0/0 0/9"},
        {"unfinished recipients again", 2, false, true, 1, "1/1 0/0"},
        {"everyone again", 2, true, true, 1, "0/0 0/0"},
        {"outbox folder keeps its folder", 1, true, true, 1, "0/0 0/0"},
        {"template folder keeps its folder", 3, true, true, 3, "0/0 0/0"},
        {"nothing chosen changes nothing", 2, false, false, 2, "1/1 0/9"},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QueuedMessage m = Msg(QStringLiteral("M%1").arg(++n));
        m.folder = c.folder;
        AddMessage(m);
        const QString done = m.id + QStringLiteral("D"), failed = m.id + QStringLiteral("F");
        AddRecipient(done, m.id, QStringLiteral("+1"));
        AddRecipient(failed, m.id, QStringLiteral("+2"));
        // The done recipient has a sent row at 1/1. The failed one has RETRY 9, which is over the
        // budget of 3 for a single copy, so it counts as unfinished.
        AddLog(done, QStringLiteral("+1"), 1, 1);
        AddLog(failed, QStringLiteral("+2"), 0, 9);
        // Resend succeeds even when nothing is chosen, as the last case shows.
        ASSERT_TRUE(m_queue.Resend(m.id, c.sent, c.unfinished)) << m_queue.GetLastError().text.toStdString();
        EXPECT_EQ(Folder(m.id), c.expectedFolder);
        const QString log =
            Scalar(QStringLiteral("SELECT SENT FROM OUTBOXLOG WHERE OUTBOXRECIPIENTID=?"), {done}).toString() + "/" +
            Scalar(QStringLiteral("SELECT RETRY FROM OUTBOXLOG WHERE OUTBOXRECIPIENTID=?"), {done}).toString() + " " +
            Scalar(QStringLiteral("SELECT SENT FROM OUTBOXLOG WHERE OUTBOXRECIPIENTID=?"), {failed}).toString() + "/" +
            Scalar(QStringLiteral("SELECT RETRY FROM OUTBOXLOG WHERE OUTBOXRECIPIENTID=?"), {failed}).toString();
        EXPECT_EQ(log, QString::fromLatin1(c.expectedLog));
    }
}

// A resent message is back in the Outbox exactly when the queue takes one
// of its recipients again; otherwise it stays archived.
TEST_P(ResendTest, ReopensExactlyWhenARecipientIsDueAgain)
{
    struct Case {
        const char *name;
        // Each message has one recipient with the given copies and log row, and the default
        // MAXRETRY of 3.
        int copy, sent, retry; // the only recipient's COPY and log row (MAXRETRY 3)
        bool resendSent, resendUnfinished;
        bool reopened;
    };
    const Case cases[] = {
        {"failed recipient, sent ones again", 1, 0, 3, true, false, false},
        {"failed recipient, unfinished ones again", 1, 0, 3, false, true, true},
        {"sent recipient, sent ones again", 1, 1, 1, true, false, true},
        {"sent recipient, unfinished ones again", 1, 1, 1, false, true, false},
        {"one of two copies sent, passes used up, sent ones again", 2, 1, 6, true, false, false},
        {"one of two copies sent, passes used up, unfinished ones again", 2, 1, 6, false, true, true},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QueuedMessage m = Msg(QStringLiteral("M%1").arg(++n));
        m.folder = 2;
        AddMessage(m);
        const QString rid = m.id + QStringLiteral("R");
        AddRecipient(rid, m.id, QStringLiteral("+1"), 0, c.copy);
        AddLog(rid, QStringLiteral("+1"), c.sent, c.retry);
        // A row counts as unfinished when it has fewer sent copies than COPY. A row with sent 1 of
        // 2 and RETRY 6 is therefore unfinished, not sent. The message reopens only when a reset
        // makes its recipient due.
        ASSERT_TRUE(m_queue.Resend(m.id, c.resendSent, c.resendUnfinished)) << m_queue.GetLastError().text.toStdString();
        EXPECT_EQ(Folder(m.id), c.reopened ? 1 : 2);
        EXPECT_EQ(Due(rid), c.reopened) << "in the Outbox exactly when the queue takes it";
    }
    // What was reopened is sent: the device's load brings every such recipient.
    TVItemList commands;
    ASSERT_TRUE(m_queue.LoadSendCommands(commands, 10, QStringLiteral("GSM1"), true, QString()));
    // Three cases reopen their message, and the load returns exactly those three recipients.
    EXPECT_EQ(commands.GetCount(), 3);
}

// Resetting a group recipient resets the row of every member, because rows are chosen by the
// recipient id, not by the contact.
TEST_P(ResendTest, GroupRecipientResetsEveryMember)
{
    AddContact(QStringLiteral("C1"), QStringLiteral("Ann"), QStringLiteral("+4911"));
    AddContact(QStringLiteral("C2"), QStringLiteral("Bob"), QStringLiteral("+4922"));
    AddGroup(QStringLiteral("G"), QStringLiteral("Both"), {QStringLiteral("C1"), QStringLiteral("C2")});
    QueuedMessage m = Msg(QStringLiteral("M"));
    m.folder = 2;
    AddMessage(m);
    AddRecipient(QStringLiteral("RG"), QStringLiteral("M"), QStringLiteral("G"), 2);
    // There are two log rows under RG, one per member contact. C1's row is sent, which is enough
    // for the sent-only reset to reopen the message.
    AddLog(QStringLiteral("RG"), QStringLiteral("C1"), 1, 1);
    AddLog(QStringLiteral("RG"), QStringLiteral("C2"), 0, 3);
    ASSERT_TRUE(m_queue.Resend(QStringLiteral("M"), true, false));
    EXPECT_EQ(Count(QStringLiteral("OUTBOXLOG"), QStringLiteral("SENT=0 AND RETRY=0")), 2)
        << "rows are chosen by OUTBOXRECIPIENTID";
    EXPECT_EQ(Folder(QStringLiteral("M")), 1);
}

// Resend runs its log reset and the folder change as one unit. A refused folder update must undo
// the reset as well.
TEST_P(ResendTest, FailureChangesNothing)
{
    QueuedMessage m = Msg(QStringLiteral("M"));
    m.folder = 2;
    AddMessage(m);
    AddRecipient(QStringLiteral("R"), QStringLiteral("M"), QStringLiteral("+1"));
    AddLog(QStringLiteral("R"), QStringLiteral("+1"), 1, 1);
    // The trigger makes any UPDATE of OUTBOXMASTER fail, which is the step that reopens the
    // message.
    InstallRefusal(Db(), IsPostgreSQL(), QStringLiteral("OUTBOXMASTER"), QStringLiteral("UPDATE"));
    EXPECT_FALSE(m_queue.Resend(QStringLiteral("M"), true, true));
    // The sent row is back at 1/1, so the earlier reset of OUTBOXLOG was rolled back with the
    // failed update.
    EXPECT_EQ(Count(QStringLiteral("OUTBOXLOG"), QStringLiteral("SENT=1 AND RETRY=1")), 1) << "log reset rolled back";
    EXPECT_EQ(Folder(QStringLiteral("M")), 2);
}

// Instantiates the two remaining parameterized suites, so their TEST_P cases run.
QUELVO_DATABASE_SUITE(SendResultTest);
QUELVO_DATABASE_SUITE(ResendTest);

} // namespace
