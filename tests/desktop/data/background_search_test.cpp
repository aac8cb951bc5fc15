#include "desktop/data/views/background_search.h"

#include "desktop/data/views/sms_search_view.h"

#include "core/qt_printers.h"
#include "message_view_fixture.h"
#include "store/db/db_transaction.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPersistentModelIndex>
#include <QThread>

namespace {

using namespace std::chrono_literals;

constexpr int kPage = 100;

class BackgroundSearchTest : public ViewTest<TVDBItemList_SMSSearch> {
protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_view.SetCacheSize(kPage);
        QObject::connect(&m_search, &TVBackgroundSearch::PageRead, [this](const TVMessageViewModel::Snapshot &rows) {
            m_events << QStringLiteral("page");
            m_page = rows;
        });
        QObject::connect(&m_search, &TVBackgroundSearch::Counted, [this](std::optional<int> count) {
            m_events << QStringLiteral("count");
            m_count = count;
        });
        QObject::connect(&m_search, &TVBackgroundSearch::Failed, [this](const TVDBError &error) {
            m_events << QStringLiteral("failed");
            m_error = error;
        });
        QObject::connect(&m_search, &TVBackgroundSearch::Refreshed, [this](const TVMessageViewModel::Snapshot &rows) {
            m_events << QStringLiteral("refreshed");
            m_page = rows;
        });
    }

    TVBackgroundSearch::Request Request(FolderMask mask, const QString &order = {})
    {
        TVSearchSMSParam param;
        param.SetFolderMask(mask);
        TVBackgroundSearch::Request request;
        request.connectionString = ConnectionString();
        request.dialect = m_view.GetSQLDialect();
        request.param = param;
        request.order = order;
        request.pageSize = kPage;
        request.maxRows = TVDBItemList_SMSSearch::kMaxRecords;
        return request;
    }

    // Handles what the threads hand back until none is left; false when
    // one is still running after a wait far longer than any of them takes
    // unless its statement was left running.
    bool WaitUntilIdle()
    {
        QElapsedTimer waited;
        waited.start();
        while (!m_search.IsIdle()) {
            if (waited.elapsed() > 120000)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(5);
        }
        QCoreApplication::processEvents();
        return true;
    }

    // Waits until a statement reading INBOX waits at gate on another
    // connection; false when none did.
    static bool WaitUntilInboxIsRead(StatementGate &gate)
    {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 120000) {
            if (gate.Waiting() > 0)
                return true;
            QThread::msleep(10);
        }
        return false;
    }

    // The SMSIDs of the search read on this thread's connection by a view
    // of its own, every page, and of its first page.
    QStringList SearchHere(FolderMask mask, QStringList *firstPage = nullptr)
    {
        TVSearchSMSParam param;
        param.SetFolderMask(mask);
        TVDBItemList_SMSSearch view;
        view.SetConnection(Db());
        view.SetSQLDialect(m_view.GetSQLDialect());
        view.SetCacheSize(kPage);
        EXPECT_TRUE(view.SetSearch(param) && view.OpenBrowse()) << view.GetLastError().text.toStdString();
        if (firstPage)
            *firstPage = Column(*view.GetViewModel(), QStringLiteral("SMSID"));
        FetchAll(*view.GetViewModel());
        return Column(*view.GetViewModel(), QStringLiteral("SMSID"));
    }

    static QStringList Ids(const TVMessageViewModel::Snapshot &rows)
    {
        TVMessageViewModel model;
        model.Open(QSqlDatabase(), rows);
        return Column(model, QStringLiteral("SMSID"));
    }

    // count received messages a minute apart and count archived ones.
    void AddMessages(int received, int archived)
    {
        TVDBTransaction batch(Db());
        for (int i = 0; i < received; ++i) {
            ReceivedMessage m = Received(QStringLiteral("{IN%1}").arg(i));
            m.stamp = QDateTime(QDate(2026, 3, 1), QTime(9, 0)).addSecs(60 * i);
            AddReceived(m);
        }
        for (int i = 0; i < archived; ++i) {
            QueuedMessage m = Msg(QStringLiteral("{AR%1}").arg(i));
            m.folder = fcArchive;
            m.created = QDateTime(QDate(2026, 3, 1), QTime(9, 0, 30)).addSecs(60 * i);
            AddMessage(m);
        }
        ASSERT_TRUE(batch.Commit()) << batch.GetError().text.toStdString();
    }

    TVBackgroundSearch m_search;
    QStringList m_events;
    TVMessageViewModel::Snapshot m_page;
    std::optional<int> m_count;
    TVDBError m_error;
};

const FolderMask kInboxAndArchive = TVFolderCodes::MaskOf({fcInbox, fcArchive});

// The first page comes first, as the window's own read would show it, and
// the window's view goes on reading the later pages from it; the count
// follows.
TEST_P(BackgroundSearchTest, TheFirstPageArrivesThenTheCount)
{
    AddMessages(250, 60);
    QStringList firstPage;
    const QStringList all = SearchHere(kInboxAndArchive, &firstPage);
    ASSERT_EQ(all.size(), 310);
    ASSERT_EQ(firstPage.size(), kPage);

    m_search.Start(Request(kInboxAndArchive));
    EXPECT_TRUE(m_search.IsSearching());
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(m_events, (QStringList{QStringLiteral("page"), QStringLiteral("count")}));
    EXPECT_FALSE(m_search.IsSearching());
    EXPECT_EQ(Ids(m_page), firstPage);
    EXPECT_EQ(m_count, 310);

    ASSERT_TRUE(m_view.OpenRead(m_page)) << m_view.GetLastError().text.toStdString();
    FetchAll(*m_view.GetViewModel());
    EXPECT_EQ(Column(*m_view.GetViewModel(), QStringLiteral("SMSID")), all);
}

// Stop, or a new search, cancels the statement of the search that runs (a
// read of INBOX that would take many minutes): its thread ends and nothing
// of it arrives; a new search shows its own rows.
TEST_P(BackgroundSearchTest, StopOrANewSearchEndsTheRunningOne)
{
    AddMessages(3, 2);
    StatementGate gate(Db(), IsPostgreSQL());
    MakeInboxWait(gate);
    const struct Case {
        const char *name;
        bool replace; // a search of the archive instead of Stop
        QStringList events;
    } cases[] = {
        {"Stop", false, {}},
        {"ANewSearch", true, {QStringLiteral("page"), QStringLiteral("count")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_events.clear();
        m_page = {};
        m_search.Start(Request(TVFolderCodes::MaskOf({fcInbox})));
        ASSERT_TRUE(WaitUntilInboxIsRead(gate));
        if (c.replace)
            m_search.Start(Request(TVFolderCodes::MaskOf({fcArchive})));
        else
            m_search.Stop();
        EXPECT_EQ(m_search.IsSearching(), c.replace);
        ASSERT_TRUE(WaitUntilIdle()) << "the inbox statement was left running";
        EXPECT_EQ(m_events, c.events);
        if (c.replace) {
            EXPECT_EQ(Ids(m_page), (QStringList{QStringLiteral("{AR1}"), QStringLiteral("{AR0}")}));
            EXPECT_EQ(m_count, 2);
        }
    }
    gate.Open();
    InboxAsBefore();
}

// A refresh reads the rows shown again on its own connection; the model
// takes the changes row by row, so a row the user is on stays theirs.
TEST_P(BackgroundSearchTest, ARefreshBringsTheRowsShownUpToDate)
{
    AddMessages(150, 0);
    const FolderMask inbox = TVFolderCodes::MaskOf({fcInbox});
    m_search.Start(Request(inbox));
    ASSERT_TRUE(WaitUntilIdle());
    ASSERT_TRUE(m_view.OpenRead(m_page));
    TVMessageViewModel &model = *m_view.GetViewModel();
    ASSERT_EQ(model.rowCount(), kPage);
    const QPersistentModelIndex kept = model.index(RowWhere(model, QStringLiteral("SMSID"), QStringLiteral("{IN120}")), 0);
    ASSERT_TRUE(kept.isValid());

    ReceivedMessage newest = Received(QStringLiteral("{NEW}"));
    newest.stamp = QDateTime(QDate(2026, 4, 1), QTime(9, 0));
    AddReceived(newest);
    Exec(QStringLiteral("DELETE FROM INBOX WHERE INBOXID='{IN140}'"));
    Exec(QStringLiteral("UPDATE INBOX SET SMSMESSAGE='changed' WHERE INBOXID='{IN130}'"));

    m_events.clear();
    m_search.Refresh(Request(inbox), model.GetSnapshot());
    EXPECT_TRUE(m_search.IsRefreshing());
    ASSERT_TRUE(WaitUntilIdle());
    ASSERT_EQ(m_events, QStringList{QStringLiteral("refreshed")});
    model.Apply(m_page);

    const QStringList all = SearchHere(inbox);
    EXPECT_EQ(Column(model, QStringLiteral("SMSID")), all.mid(0, model.rowCount()));
    EXPECT_EQ(model.Value(0, QStringLiteral("SMSID")), QStringLiteral("{NEW}"));
    EXPECT_EQ(RowWhere(model, QStringLiteral("SMSID"), QStringLiteral("{IN140}")), -1);
    EXPECT_EQ(model.Value(RowWhere(model, QStringLiteral("SMSID"), QStringLiteral("{IN130}")), QStringLiteral("SMSMESSAGE")),
              QStringLiteral("changed"));
    ASSERT_TRUE(kept.isValid());
    EXPECT_EQ(model.Value(kept.row(), QStringLiteral("SMSID")), QStringLiteral("{IN120}"));
}

// A refresh of a grid scrolled far down reads its window of rows beside the
// window's thread: the rows keep their places among the view's rows, and a
// row gone from the window closes up the rows below it.
TEST_P(BackgroundSearchTest, ARefreshOfAWindowFarDownKeepsItsPlaceInTheView)
{
    constexpr int kWindow = 3 * kPage;
    AddMessages(1000, 0);
    const FolderMask inbox = TVFolderCodes::MaskOf({fcInbox});
    m_view.SetWindowRows(kWindow);
    m_search.Start(Request(inbox));
    ASSERT_TRUE(WaitUntilIdle());
    ASSERT_TRUE(m_view.OpenRead(m_page));
    TVMessageViewModel &model = *m_view.GetViewModel();
    ASSERT_TRUE(model.CountToEnd());
    ASSERT_EQ(model.rowCount(), 1000);
    model.ShowRows(700, 720);
    QElapsedTimer waited;
    waited.start();
    while (model.IsMoving() && waited.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(model.Value(700, QStringLiteral("SMSID")), QStringLiteral("{IN299}"));
    ASSERT_TRUE(model.Value(0, QStringLiteral("SMSID")).isNull()) << "the window left the head";
    ASSERT_LE(model.HeldCount(), kWindow);

    Exec(QStringLiteral("DELETE FROM INBOX WHERE INBOXID='{IN290}'"));
    Exec(QStringLiteral("UPDATE INBOX SET SMSMESSAGE='changed' WHERE INBOXID='{IN295}'"));
    m_events.clear();
    m_search.Refresh(Request(inbox), model.GetSnapshot());
    ASSERT_TRUE(WaitUntilIdle());
    ASSERT_EQ(m_events, QStringList{QStringLiteral("refreshed")});
    model.Apply(m_page);

    const QStringList all = SearchHere(inbox);
    ASSERT_EQ(all.size(), 999);
    EXPECT_EQ(model.rowCount(), 999);
    for (int row = 700; row <= 720; ++row)
        EXPECT_EQ(model.Value(row, QStringLiteral("SMSID")).toString(), all.at(row)) << "row " << row;
    EXPECT_EQ(model.Value(704, QStringLiteral("SMSMESSAGE")), QStringLiteral("changed"));
    EXPECT_LE(model.HeldCount(), kWindow);
}

// A search that cannot read says why, and shows nothing.
TEST_P(BackgroundSearchTest, ASearchThatCannotReadSaysWhy)
{
    AddMessages(2, 0);
    m_search.Start(Request(TVFolderCodes::MaskOf({fcInbox}), QStringLiteral("NOSUCHCOLUMN DESC")));
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(m_events, QStringList{QStringLiteral("failed")});
    EXPECT_TRUE(m_error.text.contains(QStringLiteral("NOSUCHCOLUMN"))) << m_error.text.toStdString();
    EXPECT_FALSE(m_search.IsSearching());
}

QUELVO_DATABASE_SUITE(BackgroundSearchTest);

} // namespace
