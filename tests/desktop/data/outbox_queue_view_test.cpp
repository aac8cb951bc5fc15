/*
 * Tests the page that lists the outbox queue: which recipient rows it shows for a device, in what
 * order, with which display texts, how many at most, and when it reads again. ViewTest supplies
 * the view, connected to the test database with its SQL dialect detected. Each test builds its
 * queue with the send-queue helpers: contacts, groups, messages, recipients and send logs. Shown
 * reduces each row to "recipient/destination" for comparison. The parameterised tests are
 * instantiated by QUELVO_DATABASE_SUITE.
 */
#include "desktop/data/views/display_sms_outboxqueue.h"

#include "core/qt_printers.h"
#include "message_view_fixture.h"

#include <gmock/gmock.h>

namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

class OutboxQueueViewTest : public ViewTest<TVDBItemList_DisplaySMSOutboxQueue> {
protected:
    // "recipient/destination" of every row the view shows.
    QStringList Shown()
    {
        // Shown reads only the rows the model holds now; it never fetches more.
        const TVMessageViewModel &model = *m_view.GetViewModel();
        QStringList rows;
        for (int row = 0; row < model.rowCount(); ++row)
            rows << model.Value(row, QStringLiteral("OUTBOXRECIPIENTID")).toString() + u'/' +
                        model.Value(row, QStringLiteral("CONTACTID")).toString();
        return rows;
    }
};

TEST_P(OutboxQueueViewTest, ShowsWhatIsDueInSendingOrder)
{
    const QDateTime now = QDateTime::currentDateTime();
    AddContact(QStringLiteral("C1"), QStringLiteral("Ann"), QStringLiteral("+4911"));
    AddContact(QStringLiteral("C2"), QStringLiteral("Bob"), QStringLiteral("+4922"));
    AddGroup(QStringLiteral("G1"), QStringLiteral("Team"), {QStringLiteral("C1"), QStringLiteral("C2")});
    QueuedMessage urgent = Msg(QStringLiteral("MU"));
    // A priority of 2 is expected to put this row first and to be displayed as "Highest (2)".
    urgent.priority = 2;
    AddMessage(urgent);
    AddRecipient(QStringLiteral("RU"), QStringLiteral("MU"), QStringLiteral("+4900"));
    QueuedMessage group = Msg(QStringLiteral("MG"));
    AddMessage(group);
    AddRecipient(QStringLiteral("RG"), QStringLiteral("MG"), QStringLiteral("G1"), 2);
    // Group G1 has two members. Ann already has a log entry, so the group row is expected only for
    // Bob, as "RG/C2".
    AddLog(QStringLiteral("RG"), QStringLiteral("C1"), 1, 1); // Ann has had her copy
    QueuedMessage tomorrow = Msg(QStringLiteral("MT"));
    tomorrow.scheduled = true;
    // Scheduled a day ahead, so this message is not due yet and RT must not appear.
    tomorrow.schedule = now.addDays(1);
    AddMessage(tomorrow);
    AddRecipient(QStringLiteral("RT"), QStringLiteral("MT"), QStringLiteral("+4901"));
    QueuedMessage done = Msg(QStringLiteral("MD"));
    AddMessage(done);
    AddRecipient(QStringLiteral("RD"), QStringLiteral("MD"), QStringLiteral("+4902"), 0, 2);
    // This recipient and its log mark the message as done, so RD must not appear either.
    AddLog(QStringLiteral("RD"), QStringLiteral("+4902"), 2, 2);
    QueuedMessage other = Msg(QStringLiteral("MO"));
    // A message on another device. OpenForDevice("GSM1") leaves it out; Open shows it.
    other.device = QStringLiteral("GSM2");
    AddMessage(other);
    AddRecipient(QStringLiteral("RO"), QStringLiteral("MO"), QStringLiteral("+4903"));

    ASSERT_TRUE(m_view.OpenForDevice(QStringLiteral("GSM1"))) << m_view.GetLastError().text.toStdString();
    // ElementsAre checks order as well as content, so the urgent row must come before the group
    // row.
    EXPECT_THAT(Shown(), ElementsAre("RU/+4900", "RG/C2"));
    const TVMessageViewModel &model = *m_view.GetViewModel();
    EXPECT_EQ(model.DisplayText(0, model.ColumnIndex(QStringLiteral("PRIORITY"))), QStringLiteral("Highest (2)"));
    EXPECT_EQ(model.Value(1, QStringLiteral("CONTACTGROUPNAME")).toString(), QStringLiteral("Team"));
    // For a group row the number shown is that of the member contact, C2's +4922, not the group's.
    EXPECT_EQ(model.DisplayText(1, model.ColumnIndex(QStringLiteral("MOBILENUMBER"))), QStringLiteral("+4922"));

    ASSERT_TRUE(m_view.Open()) << m_view.GetLastError().text.toStdString();
    // Open without a device shows the due rows of every device. Only the content is checked here,
    // not the order.
    EXPECT_THAT(Shown(), UnorderedElementsAre("RU/+4900", "RG/C2", "RO/+4903"));

    // The page is not refreshed on its own, only when asked.
    AddRecipient(QStringLiteral("RU2"), QStringLiteral("MU"), QStringLiteral("+4904"));
    // A recipient added after opening is not seen until Requery reads the query again.
    EXPECT_EQ(model.rowCount(), 3);
    m_view.Requery();
    EXPECT_EQ(model.rowCount(), 4);
}

TEST_P(OutboxQueueViewTest, NoDeviceChosenLeavesThePageClosed)
{
    AddMessage(Msg(QStringLiteral("M")));
    AddRecipient(QStringLiteral("R"), QStringLiteral("M"), QStringLiteral("+4900"));
    ASSERT_TRUE(m_view.Open());
    // An empty device name returns false and also closes the page opened just before, leaving the
    // model empty.
    EXPECT_FALSE(m_view.OpenForDevice(QString()));
    EXPECT_FALSE(m_view.IsBrowseOpen());
    EXPECT_EQ(m_view.GetViewModel()->rowCount(), 0);
}

TEST_P(OutboxQueueViewTest, AtMostOneHundredRowsWithOrWithoutADialect)
{
    AddMessage(Msg(QStringLiteral("M")));
    for (int i = 0; i < 120; ++i)
        AddRecipient(QStringLiteral("R%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("M"),
                     QStringLiteral("+49%1").arg(i));
    // With the Limit dialect the query carries "LIMIT ?" and the view sets no cap. With no dialect
    // the query has no limit and the view stops reading at 100 rows. Either way 100 of the 120
    // rows are shown, nothing more can be fetched, and the zero-padded ids put R000 first.
    for (SQLDialect dialect : {SQLDialect::Limit, SQLDialect::None}) {
        SCOPED_TRACE(static_cast<int>(dialect));
        m_view.SetSQLDialect(dialect);
        ASSERT_TRUE(m_view.OpenForDevice(QStringLiteral("GSM1"))) << m_view.GetLastError().text.toStdString();
        // The query carries the limit, or else the view stops reading.
        EXPECT_EQ(m_view.GetTableSQL().text.contains(QStringLiteral("LIMIT ?")), dialect == SQLDialect::Limit);
        EXPECT_EQ(m_view.GetMaxRecordCount(), dialect == SQLDialect::Limit ? 0 : 100);
        EXPECT_EQ(m_view.GetViewModel()->rowCount(), 100);
        EXPECT_FALSE(m_view.GetViewModel()->canFetchMore({}));
        EXPECT_EQ(m_view.GetViewModel()->Value(0, QStringLiteral("OUTBOXRECIPIENTID")).toString(),
                  QStringLiteral("R000"));
    }
}

QUELVO_DATABASE_SUITE(OutboxQueueViewTest);

TEST(OutboxQueueView, StartsClosedWithoutAStatement)
{
    TVDBItemList_DisplaySMSOutboxQueue view;
    EXPECT_EQ(view.GetListKind(), 22);
    EXPECT_EQ(view.GetKeyFieldName(), QStringLiteral("SMSID"));
    EXPECT_EQ(view.GetCacheSize(), 10);
    EXPECT_TRUE(view.GetTableSQL().IsEmpty());
    EXPECT_FALSE(view.IsBrowseOpen());
    view.SetSQLDialect(SQLDialect::Top);
    // A new view has no SQL and is not open, yet BuildQueueSQL works without a connection. Under
    // the Top dialect the row cap becomes the bound parameter of "SELECT TOP (?)".
    EXPECT_TRUE(view.BuildQueueSQL(QStringLiteral("GSM1"), true).text.startsWith(QStringLiteral("SELECT TOP (?)")));
}

} // namespace
