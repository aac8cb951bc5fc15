/*
 * Exercises the outbox master and recipient adapters against each database in the suite. The tests
 * cover full column round trips, byte-exact text, NULL columns, composing a message with its
 * recipients in one transaction, deletes that reach recipient and log rows, folder moves, and the
 * dialect-dependent row limit in the recipient view SQL. The fixture points both adapters at the
 * same connection, so Compose's transaction spans the master insert and the recipient inserts.
 * Compose follows the dialog's order: insert the master, insert any recipients, then commit.
 */
#include "store/outboxmaster_adapter.h"
#include "store/outboxrecipient_adapter.h"

#include "core/messages/contact.h"
#include "store/db_fixture.h"
#include "store/db/db_transaction.h"

#include "refusing_trigger.h"

#include <gmock/gmock.h>

namespace {

// Builds a detached recipient; copy defaults to 1 unless a test asks for more.
std::unique_ptr<TGOutboxRecipient> Recipient(const QString &recipient, int type, int copy = 1)
{
    auto r = std::make_unique<TGOutboxRecipient>();
    r->SetRecipient(recipient);
    r->SetRecipientType(type);
    r->SetCopy(copy);
    return r;
}

class OutboxTablesTest : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        // Skip adapter set-up when the base set-up skipped the test or failed fatally.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Both lists share Db(), so a TVDBTransaction on that connection covers writes through
        // either one.
        m_masters.SetConnection(Db());
        m_recipients.SetConnection(Db());
    }

    std::unique_ptr<TGSMSOutboxMaster> Message(const QString &text)
    {
        auto m = std::make_unique<TGSMSOutboxMaster>();
        m->SetMessage(text);
        m->SetSMSType(1);
        m->SetDeviceCode(QStringLiteral("GSM1"));
        return m;
    }

    // Stores a message with its recipients the way the compose dialog does.
    bool Compose(TGSMSOutboxMaster &m)
    {
        // Returning before Commit leaves this transaction uncommitted. The rollback test relies on
        // that to remove a master row that was already inserted.
        TVDBTransaction transaction(Db());
        if (!m_masters.Insert(&m))
            return false;
        // A message with no recipients skips InsertRecipients, which returns false for an empty
        // list (see EmptyRecipientListWritesNothing).
        if (m.GetRecipients().GetCount() > 0 && !m_recipients.InsertRecipients(m.GetRecipients()))
            return false;
        return transaction.Commit();
    }

    TVDBItemList_SMSOutboxMaster m_masters;
    TVDBItemList_OutboxRecipient m_recipients;
};

TEST_P(OutboxTablesTest, MessageRowRoundTrips)
{
    // Non-ASCII letters, a symbol and an unexpanded tag check that the text is stored exactly as
    // given.
    auto m = Message(QStringLiteral("Grüße ☺ <#CONTACTNAME>"));
    m->SetSubject(QStringLiteral("Subject 'quoted'"));
    m->SetFlashSMS(true);
    m->SetLongSMS(false);
    m->SetCharEncoding(2);
    // A negative priority checks that the column keeps its sign.
    m->SetPriority(-4);
    m->SetMaxRetry(7);
    m->SetSMSStatus(0);
    m->SetUseVariable(false);
    m->SetStatusRequest(true);
    m->SetRequestReply(true);
    m->SetValidityPeriod(11);
    m->SetScheduled(true);
    // The schedule time carries milliseconds (678), and the equality check below requires them to
    // survive the round trip.
    m->SetScheduleTime(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 678)));
    m->SetTimeStamp(QDateTime(QDate(2025, 12, 31), QTime(23, 59, 58)));
    m->SetUseCustomSMSC(true);
    m->SetSMSC(QStringLiteral("+491710760000"));
    ASSERT_TRUE(m_masters.Insert(m.get())) << m_masters.GetLastError().text.toStdString();

    TGSMSOutboxMaster back;
    // Load finds the row by ID alone; Insert has set that ID on m.
    back.SetID(m->GetID());
    ASSERT_TRUE(m_masters.Load(&back)) << m_masters.GetLastError().text.toStdString();
    EXPECT_EQ(back.GetMessage(), m->GetMessage());
    EXPECT_EQ(back.GetSubject(), m->GetSubject());
    EXPECT_TRUE(back.GetFlashSMS());
    EXPECT_FALSE(back.GetLongSMS());
    EXPECT_EQ(back.GetCharEncoding(), 2);
    EXPECT_EQ(back.GetPriority(), -4);
    EXPECT_EQ(back.GetMaxRetry(), 7);
    EXPECT_EQ(back.GetSMSType(), 1);
    EXPECT_EQ(back.GetSMSStatus(), 0);
    EXPECT_FALSE(back.GetUseVariable());
    EXPECT_TRUE(back.GetStatusRequest());
    EXPECT_TRUE(back.GetRequestReply());
    EXPECT_EQ(back.GetValidityPeriod(), 11);
    EXPECT_TRUE(back.GetScheduled());
    EXPECT_EQ(back.GetScheduleTime(), m->GetScheduleTime());
    EXPECT_EQ(back.GetTimeStamp(), m->GetTimeStamp());
    EXPECT_TRUE(back.GetUseCustomSMSC());
    EXPECT_EQ(back.GetSMSC(), QStringLiteral("+491710760000"));
    EXPECT_EQ(back.GetDeviceCode(), QStringLiteral("GSM1"));
    // The insert also fills LASTSENTDATE, as the count of one non-NULL row shows.
    EXPECT_EQ(Count(QStringLiteral("OUTBOXMASTER"), QStringLiteral("LASTSENTDATE IS NOT NULL")), 1);
}

TEST_P(OutboxTablesTest, EightBitTextKeepsEveryByte)
{
    QString bytes;
    // Every code from 1 to 255 is included, with 0 left out, giving 255 characters.
    for (int b = 1; b < 256; ++b)
        bytes += QChar(b);
    auto m = Message(bytes);
    m->SetCharEncoding(1);
    ASSERT_TRUE(m_masters.Insert(m.get()));
    TGSMSOutboxMaster back;
    back.SetID(m->GetID());
    ASSERT_TRUE(m_masters.Load(&back));
    EXPECT_EQ(back.GetMessage(), bytes);
}

TEST_P(OutboxTablesTest, NullColumnsKeepWhatTheMessageHad)
{
    // Another application queues with the fewest columns it can.
    Exec(QStringLiteral("INSERT INTO OUTBOXMASTER(OUTBOXID,SMSMESSAGE) VALUES('{EXT}','hi')"));
    TGSMSOutboxMaster back;
    back.SetID(QStringLiteral("{EXT}"));
    // Subject and device code are preset before Load. The row leaves those columns NULL, and the
    // expectations below require NULL to keep the preset values.
    back.SetSubject(QStringLiteral("before"));
    back.SetDeviceCode(QStringLiteral("GSM9"));
    ASSERT_TRUE(m_masters.Load(&back));
    EXPECT_EQ(back.GetSubject(), QStringLiteral("before"));
    EXPECT_EQ(back.GetDeviceCode(), QStringLiteral("GSM9"));
    EXPECT_FALSE(back.GetScheduled());
    EXPECT_FALSE(back.GetScheduleTime().isValid());
    // The row's only timestamp comes from the CREATEDDATE column default.
    EXPECT_TRUE(back.GetTimeStamp().isValid()) << "CREATEDDATE defaults to now";
    EXPECT_EQ(back.GetMessage(), QStringLiteral("hi"));
}

TEST_P(OutboxTablesTest, ComposedMessageReadsBackWithDisplayNames)
{
    Exec(QStringLiteral("INSERT INTO PHONEBOOK(CONTACTID,CONTACTNAME,MOBILENUMBER) VALUES('{C1}','Ann','+4911')"));
    Exec(QStringLiteral("INSERT INTO CONTACTGROUP(CONTACTGROUPID,CONTACTNAME) VALUES('{G1}','Friends')"));
    auto m = Message(QStringLiteral("hello"));
    // An apostrophe in the number and a copy count of 2 check quoting and the copy column.
    m->GetRecipients().Add(Recipient(QStringLiteral("+49'17"), rtMobileNumber, 2));
    m->GetRecipients().Add(Recipient(QStringLiteral("{C1}"), rtContact));
    m->GetRecipients().Add(Recipient(QStringLiteral("{G1}"), rtContactGroup));
    // {GONE} matches no phonebook row, so both its name and number come back empty.
    m->GetRecipients().Add(Recipient(QStringLiteral("{GONE}"), rtContact));
    ASSERT_TRUE(Compose(*m)) << m_recipients.GetLastError().text.toStdString();

    TVItemList_OutboxRecipient list;
    // 1000000 is the row limit, large enough that all four rows are returned.
    ASSERT_TRUE(m_recipients.OpenRecipientsOfOutbox(m->GetID(), 1000000, list));
    ASSERT_EQ(list.GetCount(), 4);
    struct Expect {
        QString recipient, name, number;
        int copy;
    };
    // A mobile-number recipient shows itself as the number. A contact takes its name and number
    // from PHONEBOOK. A group takes only its name, from CONTACTGROUP.
    const Expect expected[] = {
        {QStringLiteral("+49'17"), QString(), QStringLiteral("+49'17"), 2},
        {QStringLiteral("{C1}"), QStringLiteral("Ann"), QStringLiteral("+4911"), 1},
        {QStringLiteral("{G1}"), QStringLiteral("Friends"), QString(), 1},
        {QStringLiteral("{GONE}"), QString(), QString(), 1},
    };
    for (const Expect &e : expected) {
        SCOPED_TRACE(e.recipient.toStdString());
        const TGOutboxRecipient *found = nullptr;
        // Rows are matched by recipient rather than by position, so the result order is not
        // assumed.
        for (int i = 0; i < list.GetCount(); ++i)
            if (list.GetItem(i)->GetRecipient() == e.recipient)
                found = list.GetItem(i);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->GetOutboxID(), m->GetID());
        EXPECT_EQ(found->GetContact().GetContactName(), e.name);
        EXPECT_EQ(found->GetContact().GetMobileNumber(), e.number);
        EXPECT_EQ(found->GetCopy(), e.copy);
    }

    TVItemList viaFilter;
    // Loading with the master as the filter must give the same four rows as
    // OpenRecipientsOfOutbox.
    EXPECT_TRUE(m_recipients.LoadItems(viaFilter, true, m.get()));
    EXPECT_EQ(viaFilter.GetCount(), 4);
    TGOutboxRecipient one;
    // Item 1 is the {C1} contact recipient, whose ID was set when it was composed.
    one.SetID(m->GetRecipients().GetItem(1)->GetID());
    ASSERT_TRUE(m_recipients.Load(&one));
    EXPECT_EQ(one.GetContact().GetContactName(), QStringLiteral("Ann"));
}

TEST_P(OutboxTablesTest, FailingRecipientRollsTheWholeMessageBack)
{
    auto m = Message(QStringLiteral("hello"));
    m->GetRecipients().Add(Recipient(QStringLiteral("+491"), rtMobileNumber));
    m->GetRecipients().Add(Recipient(QStringLiteral("+492"), rtMobileNumber));
    m->GetRecipients().Add(Recipient(QStringLiteral("+493"), rtMobileNumber));
    // The second recipient's key is taken already.
    Exec(QStringLiteral("INSERT INTO OUTBOXRECIPIENT(OUTBOXRECIPIENTID,OUTBOXID,RECIPIENT) VALUES(?,'{OTHER}','+490')"),
         {m->GetRecipients().GetItem(1)->GetID()});

    // The second recipient's insert collides with the row made above. The master and the first
    // recipient, inserted in the same transaction, are undone, so only that pre-existing recipient
    // row remains.
    EXPECT_FALSE(Compose(*m));
    EXPECT_EQ(Count(QStringLiteral("OUTBOXMASTER")), 0);
    EXPECT_EQ(Count(QStringLiteral("OUTBOXRECIPIENT")), 1);

    // The connection is usable again afterwards (a PostgreSQL transaction
    // aborted by the failure has been rolled back).
    auto next = Message(QStringLiteral("next"));
    next->GetRecipients().Add(Recipient(QStringLiteral("+494"), rtMobileNumber));
    // A successful compose right after the failure shows the connection is no longer stuck in the
    // failed transaction.
    EXPECT_TRUE(Compose(*next));
}

TEST_P(OutboxTablesTest, EmptyRecipientListWritesNothing)
{
    TVItemList_OutboxRecipient empty;
    // An empty list is reported as failure and writes no rows.
    EXPECT_FALSE(m_recipients.InsertRecipients(empty));
    EXPECT_EQ(Count(QStringLiteral("OUTBOXRECIPIENT")), 0);
}

TEST_P(OutboxTablesTest, DeleteTakesRecipientsAndLogRowsOfThatMessageOnly)
{
    auto doomed = Message(QStringLiteral("doomed"));
    doomed->GetRecipients().Add(Recipient(QStringLiteral("+491"), rtMobileNumber));
    auto kept = Message(QStringLiteral("kept"));
    kept->GetRecipients().Add(Recipient(QStringLiteral("+492"), rtMobileNumber));
    // This message has no recipients, so deleting it must succeed with nothing to remove below it.
    auto bare = Message(QStringLiteral("no recipients"));
    ASSERT_TRUE(Compose(*doomed));
    ASSERT_TRUE(Compose(*kept));
    ASSERT_TRUE(Compose(*bare));
    // Each composed message gets one log row keyed by its first recipient's ID.
    for (const auto *m : {doomed.get(), kept.get()})
        Exec(QStringLiteral("INSERT INTO OUTBOXLOG(OUTBOXRECIPIENTID,CONTACTID,SENT,RETRY) VALUES(?,'x',1,1)"),
             {m->GetRecipients().GetItem(0)->GetID()});

    EXPECT_TRUE(m_masters.Delete(doomed.get()));
    EXPECT_TRUE(m_masters.Delete(bare.get()));
    EXPECT_EQ(Count(QStringLiteral("OUTBOXMASTER")), 1);
    EXPECT_EQ(Count(QStringLiteral("OUTBOXRECIPIENT")), 1);
    EXPECT_EQ(Count(QStringLiteral("OUTBOXLOG"), QStringLiteral("OUTBOXRECIPIENTID=?"),
                    {kept->GetRecipients().GetItem(0)->GetID()}),
              1);
    // Only the kept message's log row is left, so the delete reached no other message's rows.
    EXPECT_EQ(Count(QStringLiteral("OUTBOXLOG")), 1);
}

TEST_P(OutboxTablesTest, FailedDeleteKeepsTheWholeMessage)
{
    auto m = Message(QStringLiteral("kept whole"));
    m->GetRecipients().Add(Recipient(QStringLiteral("+491"), rtMobileNumber));
    ASSERT_TRUE(Compose(*m));
    Exec(QStringLiteral("INSERT INTO OUTBOXLOG(OUTBOXRECIPIENTID,CONTACTID,SENT,RETRY) VALUES(?,'+491',1,1)"),
         {m->GetRecipients().GetItem(0)->GetID()});
    // The last of the three statements fails.
    InstallRefusal(Db(), IsPostgreSQL(), QStringLiteral("OUTBOXMASTER"), QStringLiteral("DELETE"));
    // The refusal hits the master row after the log and recipient deletes have run, and the counts
    // show those earlier deletes were undone.
    EXPECT_FALSE(m_masters.Delete(m.get()));
    EXPECT_EQ(Count(QStringLiteral("OUTBOXMASTER")), 1);
    EXPECT_EQ(Count(QStringLiteral("OUTBOXRECIPIENT")), 1);
    EXPECT_EQ(Count(QStringLiteral("OUTBOXLOG")), 1);
}

TEST_P(OutboxTablesTest, FolderMoveKeepsKeyAndAttachedRows)
{
    auto m = Message(QStringLiteral("hello"));
    m->GetRecipients().Add(Recipient(QStringLiteral("+491"), rtMobileNumber));
    ASSERT_TRUE(Compose(*m));
    // Folder 5 twice checks that moving into the current folder succeeds; 6 then moves it on.
    for (const int folder : {5, 5, 6}) {
        SCOPED_TRACE(folder);
        // The third argument shows up as SMSSTATUS=1 in the check below.
        ASSERT_TRUE(m_masters.MoveToFolder(m->GetID(), folder, 1));
        EXPECT_EQ(Count(QStringLiteral("OUTBOXMASTER"), QStringLiteral("OUTBOXID=? AND SMSTYPE=? AND SMSSTATUS=1"),
                        {m->GetID(), folder}),
                  1);
        EXPECT_EQ(Count(QStringLiteral("OUTBOXRECIPIENT"), QStringLiteral("OUTBOXID=?"), {m->GetID()}), 1);
    }
    // An ID with no row still reports success.
    EXPECT_TRUE(m_masters.MoveToFolder(QStringLiteral("{NONE}"), 5, 1)) << "no row is no failure";
}

QUELVO_DATABASE_SUITE(OutboxTablesTest);

struct ViewCase {
    const char *name;
    SQLDialect dialect;
    // Each piece is a fragment of the generated text that must be present for that dialect.
    const char *piece; // what limits the rows, in the inner selection
};

TEST(RecipientViewSQL, RowLimitFollowsTheDialect)
{
    const ViewCase cases[] = {
        {"LIMIT ends the inner selection", SQLDialect::Limit, "OUTBOXID=? LIMIT ? ) T1"},
        {"ROWNUM joins the inner condition", SQLDialect::RowNum, "OUTBOXID=? AND ROWNUM<=? ) T1"},
        {"TOP follows the inner SELECT", SQLDialect::Top, "SELECT TOP (?) OUTBOXRECIPIENT."},
    };
    for (const ViewCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Every dialect is given the same message ID and limit, so only the limiting clause should
        // differ.
        const TVBoundSQL sql = TVDBItemList_OutboxRecipient::BuildRecipientViewSQL(QStringLiteral("{M}"), 1000000, c.dialect);
        EXPECT_TRUE(sql.text.contains(QString::fromLatin1(c.piece))) << sql.text.toStdString();
        EXPECT_TRUE(sql.values.contains(QVariant(1000000)));
        EXPECT_TRUE(sql.values.contains(QVariant(QStringLiteral("{M}"))));
    }
    // Without a dialect the limit is dropped entirely: no limiting keyword appears and only the
    // message ID is bound.
    const TVBoundSQL none = TVDBItemList_OutboxRecipient::BuildRecipientViewSQL(QStringLiteral("{M}"), 1000000, SQLDialect::None);
    EXPECT_FALSE(none.text.contains(QStringLiteral("LIMIT")) || none.text.contains(QStringLiteral("TOP")) ||
                 none.text.contains(QStringLiteral("ROWNUM")));
    EXPECT_EQ(none.values, QVariantList{QStringLiteral("{M}")});
}

} // namespace
