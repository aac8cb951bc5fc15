#include "desktop/data/views/display_sms_inbox.h"
#include "desktop/data/views/view_counter.h"

#include "core/qt_printers.h"
#include "message_view_fixture.h"

#include <QPersistentModelIndex>

#include <gmock/gmock.h>

namespace {

using ::testing::ElementsAre;
using TVFolderCodes::MaskOf;

// A folder view read three rows at a time whose model has a counter: its
// refreshes, reorders and jumps to either end read on the counter's thread
// and connection, and land when the window's thread handles their answer.
class ViewReadAsideTest : public ViewTest<TVDBItemList_DisplaySMSInbox> {
protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        const QString connection = ConnectionString();
        m_counter = std::make_unique<TVViewCounter>([connection] { return connection; });
        m_view.SetCacheSize(3);
        m_view.GetViewModel()->SetCounter(m_counter.get());
        QObject::connect(m_view.GetViewModel(), &QAbstractItemModel::modelReset, [this] { ++m_resets; });
    }

    // Received messages M1..Mcount, M1 the newest.
    void AddRows(int count)
    {
        for (int i = 1; i <= count; ++i)
            AddAt(QStringLiteral("M%1").arg(i), 100 - i);
    }

    void AddAt(const QString &id, int minute)
    {
        ReceivedMessage m = Received(id);
        m.stamp = QDateTime(QDate(2026, 2, 1), QTime(10, 0)).addSecs(60 * minute);
        m.sender = QStringLiteral("+49%1").arg(1000 - minute);
        AddReceived(m);
    }

    TVMessageViewModel &Open()
    {
        EXPECT_TRUE(m_view.OpenFolders(MaskOf({fcInbox}), m_view.GetSQLDialect()));
        EXPECT_TRUE(m_view.OpenBrowse()) << m_view.GetLastError().text.toStdString();
        return *m_view.GetViewModel();
    }

    // Runs the events until every read on the counter's thread has ended
    // and its answer was handled.
    bool WaitForReads()
    {
        TVMessageViewModel &model = *m_view.GetViewModel();
        return RunEventsUntil([&] { return m_counter->Running() == 0 && !model.IsReadingAside() && !model.IsMoving(); });
    }

    QStringList Ids() { return Column(*m_view.GetViewModel(), QStringLiteral("SMSID")); }

    std::unique_ptr<TVViewCounter> m_counter;
    int m_resets = 0;
};

TEST_P(ViewReadAsideTest, ARefreshReadAsideShowsRowsWrittenMeanwhileAndKeepsTheSelection)
{
    AddRows(6);
    TVMessageViewModel &model = Open();
    model.fetchMore({});
    ASSERT_THAT(Ids(), ElementsAre("M1", "M2", "M3", "M4", "M5", "M6"));
    const QPersistentModelIndex selected = model.index(3, 0); // M4
    const int resets = m_resets;

    AddAt(QStringLiteral("NEW"), 200);                                       // above everything
    Exec(QStringLiteral("UPDATE INBOX SET SMSTYPE=4 WHERE INBOXID='M2'")); // deleted meanwhile
    Exec(QStringLiteral("UPDATE INBOX SET SMSSTATUS=1 WHERE INBOXID='M5'"));
    m_view.Requery();

    // Nothing was read here: the rows stay as they are until the answer.
    EXPECT_TRUE(model.IsReadingAside());
    EXPECT_THAT(Ids(), ElementsAre("M1", "M2", "M3", "M4", "M5", "M6"));
    ASSERT_TRUE(WaitForReads());

    EXPECT_FALSE(model.GetLastError().IsError()) << model.GetLastError().text.toStdString();
    EXPECT_THAT(Ids(), ElementsAre("NEW", "M1", "M3", "M4", "M5", "M6"));
    EXPECT_EQ(model.Value(4, QStringLiteral("SMSSTATUS")).toInt(), 1);
    EXPECT_EQ(m_resets, resets) << "a refresh never resets the grid";
    ASSERT_TRUE(selected.isValid());
    EXPECT_EQ(model.Value(selected.row(), QStringLiteral("SMSID")).toString(), QStringLiteral("M4"));
}

TEST_P(ViewReadAsideTest, ARefreshWhoseRowsWereReadMeanwhileIsReadAgain)
{
    AddRows(9);
    TVMessageViewModel &model = Open();
    AddAt(QStringLiteral("NEW"), 200);
    m_view.Requery();
    // The grid reads on while the refresh runs: its answer no longer fits
    // the rows, and the refresh starts again from them.
    model.fetchMore({});
    model.fetchMore({});
    ASSERT_THAT(Ids(), ElementsAre("M1", "M2", "M3", "M4", "M5", "M6", "M7", "M8", "M9"));
    ASSERT_TRUE(WaitForReads());
    EXPECT_THAT(Ids(), ElementsAre("NEW", "M1", "M2", "M3", "M4", "M5", "M6", "M7", "M8", "M9"));
}

// What happens to a view while a refresh of it is read aside.
struct Meanwhile {
    const char *name;
    // Reordered by the sender, read aside too; else closed and opened
    // again here in that order.
    bool reorder;
    int answers; // answers handled after it
};

void PrintTo(const Meanwhile &m, std::ostream *os)
{
    *os << m.name;
}

TEST_P(ViewReadAsideTest, ARefreshAnsweredAfterTheViewWasOpenedAnewIsDropped)
{
    AddRows(4);
    const Meanwhile cases[] = {{"reordered aside", true, 1}, {"closed and opened", false, 0}};
    QStringList expected{QStringLiteral("M4"), QStringLiteral("M3"), QStringLiteral("M2"), QStringLiteral("M1")};
    int added = 0;
    for (const Meanwhile &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c));
        m_view.CloseDataSet();
        m_view.SetIndexFieldNames(QString());
        TVMessageViewModel &model = Open();
        const QString id = QStringLiteral("NEW%1").arg(++added);
        AddAt(id, 200 + added); // newest, and the lowest number so far
        expected << id;
        m_view.Requery();
        ASSERT_TRUE(model.IsReadingAside());
        m_view.SetIndexFieldNames(QStringLiteral("MOBILENUMBER DESC"));
        if (c.reorder) {
            ASSERT_TRUE(m_view.Reorder()) << m_view.GetLastError().text.toStdString();
        } else {
            m_view.CloseDataSet();
            ASSERT_TRUE(m_view.OpenBrowse()) << m_view.GetLastError().text.toStdString();
        }
        int answered = 0;
        const QMetaObject::Connection counting =
            QObject::connect(&model, &TVMessageViewModel::AsideAnswered, [&answered] { ++answered; });
        const bool ended = WaitForReads();
        QObject::disconnect(counting);
        ASSERT_TRUE(ended);
        FetchAll(model);

        // The refresh read the old order: applied, it would put the newest
        // row first.
        EXPECT_EQ(Ids(), expected);
        EXPECT_EQ(answered, c.answers) << "only the new order's page is taken";
        EXPECT_FALSE(model.GetLastError().IsError()) << model.GetLastError().text.toStdString();
    }
}

TEST_P(ViewReadAsideTest, AReorderShowsTheOldRowsUntilTheNewOrdersFirstPageIsRead)
{
    AddRows(5);
    TVMessageViewModel &model = Open();
    ASSERT_THAT(Ids(), ElementsAre("M1", "M2", "M3"));
    m_view.SetIndexFieldNames(QStringLiteral("MOBILENUMBER DESC"));
    ASSERT_TRUE(m_view.Reorder()) << m_view.GetLastError().text.toStdString();
    EXPECT_TRUE(model.IsReadingAside());
    EXPECT_THAT(Ids(), ElementsAre("M1", "M2", "M3"));

    ASSERT_TRUE(WaitForReads());
    EXPECT_THAT(Ids(), ElementsAre("M5", "M4", "M3"));
    FetchAll(model);
    EXPECT_THAT(Ids(), ElementsAre("M5", "M4", "M3", "M2", "M1"));
}

TEST_P(ViewReadAsideTest, TheEndIsReadAsideAndTheRowsStayRowsOfTheGrid)
{
    AddRows(20);
    m_view.SetWindowRows(6); // the end is far from the first page
    TVMessageViewModel &model = Open();
    const QPersistentModelIndex first = model.index(0, 0);
    const int resets = m_resets;
    model.RequestEnd();
    ASSERT_TRUE(RunEventsUntil([&] { return model.IsEndKnown(); }));
    ASSERT_EQ(model.rowCount(), 20);

    model.ShowRows(18, 19);
    EXPECT_TRUE(model.IsMoving()) << "the last page is read on the counter's thread";
    EXPECT_FALSE(model.IsHeld(19));
    ASSERT_TRUE(WaitForReads());
    EXPECT_EQ(model.Value(18, QStringLiteral("SMSID")).toString(), QStringLiteral("M19"));
    EXPECT_EQ(model.Value(19, QStringLiteral("SMSID")).toString(), QStringLiteral("M20"));
    EXPECT_EQ(m_resets, resets);
    EXPECT_TRUE(first.isValid() && first.row() == 0) << "rows left behind stay rows of the grid";

    // Back to the start, read aside as well.
    model.ShowRows(0, 1);
    EXPECT_FALSE(model.IsHeld(0));
    ASSERT_TRUE(WaitForReads());
    EXPECT_EQ(model.Value(0, QStringLiteral("SMSID")).toString(), QStringLiteral("M1"));
    EXPECT_EQ(model.rowCount(), 20);
}

TEST_P(ViewReadAsideTest, AJumpAnsweredAfterTheViewWasOpenedAnewIsDropped)
{
    AddRows(20);
    m_view.SetWindowRows(6);
    TVMessageViewModel &model = Open();
    ASSERT_TRUE(model.CountToEnd());
    model.ShowRows(18, 19);
    ASSERT_TRUE(model.IsMoving());
    m_view.CloseDataSet();
    EXPECT_TRUE(m_view.OpenBrowse());
    ASSERT_TRUE(WaitForReads());
    EXPECT_THAT(Ids().mid(0, 3), ElementsAre("M1", "M2", "M3"));
    EXPECT_EQ(model.rowCount(), 3) << "the old view's end is not this view's";
}

QUELVO_DATABASE_SUITE(ViewReadAsideTest);

} // namespace
