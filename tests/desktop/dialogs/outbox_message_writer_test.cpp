/*
 * Tests the outbox message writer and the recipient source on each database parameter of the
 * suite. A composed message becomes an outbox master with recipients and is saved through the
 * writer. The results are checked by counting rows in OUTBOXMASTER, OUTBOXRECIPIENT and OUTBOXLOG
 * with the helpers inherited from SendQueueTest. The fault test puts a refusal on one table and
 * statement kind before saving, then checks that the draft being replaced is untouched. The
 * recipient source tests open a contact list over PHONEBOOK, run searches and read the names back
 * row by row.
 */
#include "desktop/dialogs/messages/composed_message.h"
#include "desktop/dialogs/messages/recipient_source.h"
#include "store/dbitemlist_contact.h"
#include "store/refusing_trigger.h"
#include "store/sendqueue_fixture.h"


namespace {

class OutboxMessageWriterTest : public SendQueueTest {
protected:
    // Builds a master with a fixed text and device code GSM1 in the given folder, then adds one
    // mobile-number recipient with copy 2 for each number; an empty list leaves it without
    // recipients.
    std::unique_ptr<TGSMSOutboxMaster> Composed(int folder, const QStringList &numbers)
    {
        TVComposedMessage composed;
        composed.text = QStringLiteral("Meeting at 10");
        composed.deviceCode = QStringLiteral("GSM1");
        auto master = BuildOutboxMaster(composed, folder);
        for (const QString &number : numbers) {
            auto recipient = std::make_unique<TGOutboxRecipient>();
            recipient->SetRecipient(number);
            recipient->SetRecipientType(rtMobileNumber);
            recipient->SetCopy(2);
            master->GetRecipients().Add(std::move(recipient));
        }
        return master;
    }
};

TEST_P(OutboxMessageWriterTest, WritesTheMessageAndEveryRecipient)
{
    auto master = Composed(1, {QStringLiteral("+4917011111"), QStringLiteral("+4917022222")});
    TVOutboxMessageWriter writer(Db());
    ASSERT_TRUE(writer.Save(*master)) << writer.GetLastError().text.toStdString();

    // Folder 1 is expected back as SMSTYPE=1, and SMSSTATUS is expected to be 0.
    EXPECT_EQ(Count(QStringLiteral("OUTBOXMASTER"), QStringLiteral("OUTBOXID=? AND SMSTYPE=1 AND SMSSTATUS=0"),
                    {master->GetID()}),
              1);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT SMSMESSAGE FROM OUTBOXMASTER WHERE OUTBOXID=?"), {master->GetID()}),
              QStringLiteral("Meeting at 10"));
    // The rtMobileNumber type set in Composed is expected stored as RECIPIENTTYPE 0, and the two
    // numbers give two rows with COPY 2.
    EXPECT_EQ(Count(QStringLiteral("OUTBOXRECIPIENT"), QStringLiteral("OUTBOXID=? AND COPY=2 AND RECIPIENTTYPE=0"),
                    {master->GetID()}),
              2);
    // The engine's queue sees both recipients at once.
    EXPECT_EQ(Rows(m_queue.GetDeviceQueueSQL(QStringLiteral("GSM1"), 10)).size(), 2);
}

TEST_P(OutboxMessageWriterTest, ReplacingADraftDeletesItWithItsRecipientsAndLog)
{
    AddMessage(Msg(QStringLiteral("{draft}")));
    // Marks the only outbox row as a draft by setting SMSTYPE to 6.
    Exec(QStringLiteral("UPDATE OUTBOXMASTER SET SMSTYPE=6"));
    AddRecipient(QStringLiteral("{draft-r}"), QStringLiteral("{draft}"), QStringLiteral("+4917033333"));
    // A log row tied to the draft's recipient, so the test can check that replacing the draft also
    // removes its log.
    AddLog(QStringLiteral("{draft-r}"), QString(), 0, 1);

    auto master = Composed(1, {QStringLiteral("+4917033333")});
    TVOutboxMessageWriter writer(Db());
    // Passing the draft's id as the second argument makes this save replace that draft.
    ASSERT_TRUE(writer.Save(*master, QStringLiteral("{draft}"))) << writer.GetLastError().text.toStdString();

    // Only the new message may remain, with the draft's recipients and its log row gone.
    EXPECT_EQ(Count(QStringLiteral("OUTBOXMASTER")), 1);
    EXPECT_EQ(Count(QStringLiteral("OUTBOXMASTER"), QStringLiteral("OUTBOXID=?"), {master->GetID()}), 1);
    EXPECT_EQ(Count(QStringLiteral("OUTBOXRECIPIENT"), QStringLiteral("OUTBOXID=?"), {QStringLiteral("{draft}")}), 0);
    EXPECT_EQ(Count(QStringLiteral("OUTBOXLOG")), 0);
}

// One statement to refuse: a label for the trace, the table, and the statement kind the refusal
// rejects.
struct RefusedWrite {
    const char *name;
    const char *table;
    const char *event;
};

class OutboxMessageWriterFaultTest
    : public SendQueueTest {};

// Whichever statement of the save fails, nothing of it stays and the draft it
// was to replace is still there, recipients and all.
TEST_P(OutboxMessageWriterFaultTest, AFailingStatementLeavesEverythingAsItWas)
{
    const RefusedWrite refusals[] = {{"message", "OUTBOXMASTER", "INSERT"},
                                     {"recipient", "OUTBOXRECIPIENT", "INSERT"},
                                     {"draft deletion", "OUTBOXMASTER", "DELETE"}};
    for (const RefusedWrite &refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        // Each pass resets to exactly one draft with one recipient, so the counts at its end do
        // not depend on earlier passes.
        Exec(QStringLiteral("DELETE FROM OUTBOXRECIPIENT"));
        Exec(QStringLiteral("DELETE FROM OUTBOXMASTER"));
        AddMessage(Msg(QStringLiteral("{draft}")));
        AddRecipient(QStringLiteral("{draft-r}"), QStringLiteral("{draft}"), QStringLiteral("+4917033333"));
        // The refusal is installed after the draft rows are written, so only the writer's own
        // statements meet it.
        InstallRefusal(Db(), IsPostgreSQL(), QString::fromLatin1(refusal.table), QString::fromLatin1(refusal.event));

        TVComposedMessage composed;
        composed.text = QStringLiteral("new");
        auto master = BuildOutboxMaster(composed, 6);
        auto recipient = std::make_unique<TGOutboxRecipient>();
        recipient->SetRecipient(QStringLiteral("+4917044444"));
        master->GetRecipients().Add(std::move(recipient));
        TVOutboxMessageWriter writer(Db());
        EXPECT_FALSE(writer.Save(*master, QStringLiteral("{draft}")));
        EXPECT_TRUE(writer.GetLastError().text.contains(QStringLiteral("refused by test")))
            << writer.GetLastError().text.toStdString();

        // Removed before the counts and before the next pass, whose AddMessage an INSERT refusal
        // on OUTBOXMASTER would otherwise reject.
        RemoveRefusal(Db(), IsPostgreSQL(), QString::fromLatin1(refusal.table), QString::fromLatin1(refusal.event));
        EXPECT_EQ(Count(QStringLiteral("OUTBOXMASTER")), 1);
        EXPECT_EQ(Count(QStringLiteral("OUTBOXMASTER"), QStringLiteral("OUTBOXID=?"), {QStringLiteral("{draft}")}), 1);
        EXPECT_EQ(Count(QStringLiteral("OUTBOXRECIPIENT")), 1);
        // The connection is usable again at once.
        EXPECT_EQ(Count(QStringLiteral("PHONEBOOK")), 0);
    }
}

// ---- Source pages of the recipient list -----------------------------------------------

class RecipientSourceTest : public SendQueueTest {
protected:
    // Fetches every row into the source's model and collects CONTACTNAME in model order.
    QStringList Names()
    {
        TVBrowseModel *model = m_source.Model();
        m_source.FetchAll();
        QStringList names;
        for (int row = 0; row < model->rowCount(); ++row)
            names << model->record(row).value(QStringLiteral("CONTACTNAME")).toString();
        return names;
    }

    TVDBItemList_Contact m_contacts;
    // Searches match against these three columns of PHONEBOOK.
    TVRecipientSource m_source{m_contacts, QStringLiteral("PHONEBOOK"),
                               {QStringLiteral("CONTACTNAME"), QStringLiteral("MOBILENUMBER"), QStringLiteral("EMAIL")}};
};

TEST_P(RecipientSourceTest, SearchNarrowsOnTheDatabaseAndCountsTheRowsLeft)
{
    AddContact(QStringLiteral("{c1}"), QStringLiteral("Anna Berger"), QStringLiteral("+4917011111"));
    AddContact(QStringLiteral("{c2}"), QStringLiteral("Bernd Kaiser"), QStringLiteral("+4917022222"));
    // Treated as LIKE wildcards, % would match every name and n_A would also match Anna, so these
    // rows check that the search text is taken literally.
    AddContact(QStringLiteral("{c3}"), QStringLiteral("100% Zahn_Arzt"), QStringLiteral("+4917033333"));
    AddContact(QStringLiteral("{c4}"), QStringLiteral("Zora"), QStringLiteral("+4917044444"));
    // Only Zora's e-mail contains berger, so the BERG search can find her through the EMAIL column
    // alone.
    Exec(QStringLiteral("UPDATE PHONEBOOK SET EMAIL='zora@berger.example' WHERE CONTACTID='{c4}'"));
    m_contacts.SetConnection(Db());
    // Sorting by CONTACTNAME puts 100% Zahn_Arzt before the names that begin with letters in the
    // empty search.
    m_contacts.SetIndexFieldNames(QStringLiteral("CONTACTNAME"));

    ASSERT_TRUE(m_source.Open());
    EXPECT_EQ(m_source.RowCount(), 4);

    const struct {
        const char *text;
        QStringList names;
    } searches[] = {
        {"BERG", {QStringLiteral("Anna Berger"), QStringLiteral("Zora")}}, // name or e-mail, any case
        {"22222", {QStringLiteral("Bernd Kaiser")}},                        // number
        {"%", {QStringLiteral("100% Zahn_Arzt")}},                          // matches itself
        {"n_A", {QStringLiteral("100% Zahn_Arzt")}},
        {"o'", {}},
        {"", {QStringLiteral("100% Zahn_Arzt"), QStringLiteral("Anna Berger"), QStringLiteral("Bernd Kaiser"),
              QStringLiteral("Zora")}},
    };
    // Every search must succeed, even the one with a quote. RowCount must also equal the number of
    // names the model shows.
    for (const auto &search : searches) {
        SCOPED_TRACE(search.text);
        ASSERT_TRUE(m_source.Search(QString::fromUtf8(search.text)));
        EXPECT_EQ(Names(), search.names);
        EXPECT_EQ(m_source.RowCount(), search.names.size());
    }
}

TEST_P(RecipientSourceTest, AnUnreadableTableIsNotOpen)
{
    Exec(QStringLiteral("DROP TABLE PHONEBOOK"));
    m_contacts.SetConnection(Db());
    EXPECT_FALSE(m_source.Open());
    EXPECT_FALSE(m_source.IsOpen());
    // A source that failed to open reports -1 rows, unlike an open search with no match, which
    // reports 0.
    EXPECT_EQ(m_source.RowCount(), -1);
}

QUELVO_DATABASE_SUITE(OutboxMessageWriterTest);
QUELVO_DATABASE_SUITE(OutboxMessageWriterFaultTest);
QUELVO_DATABASE_SUITE(RecipientSourceTest);

} // namespace
