/*
 * Tests a counter that counts a view query's rows in the background, on a connection it opens from
 * the connection string its function returns. The Count helper starts a count, checks that one is
 * running, then runs events until the callback records rows, error and thread. The tests cover a
 * row cap, failure without a usable database, and that destroying the counter cancels a blocked
 * read, waits for its thread and drops its answer.
 */
#include "desktop/data/views/display_sms_inbox.h"
#include "desktop/data/views/view_counter.h"

#include "message_view_fixture.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include <atomic>
#include <memory>

namespace {

// The counter counts on a connection of its own, opened from the window's
// connection string, and answers on the thread that asked.
class ViewCounterTest : public ViewTest<TVDBItemList_DisplaySMSInbox> {
protected:
    // Filled by the callback; given tells the event loop the answer arrived, and thread shows
    // where the callback ran.
    struct Answer {
        bool given = false;
        std::optional<int> rows;
        TVDBError error;
        QThread *thread = nullptr;
    };

    Answer Count(TVViewCounter &counter, const TVViewQuery &query)
    {
        Answer answer;
        counter.Count(query, [&answer](std::optional<int> rows, const TVDBError &error) {
            answer.given = true;
            answer.rows = rows;
            answer.error = error;
            answer.thread = QThread::currentThread();
        });
        // Right after Count returns, the callback has not run, so the count must still be running.
        EXPECT_EQ(counter.Running(), 1);
        EXPECT_TRUE(RunEventsUntil([&answer] { return answer.given; }));
        return answer;
    }
};

TEST_P(ViewCounterTest, CountsEveryRowOfTheViewOnItsOwnConnection)
{
    for (int i = 0; i < 7; ++i)
        AddReceived(Received(QStringLiteral("M%1").arg(i)));
    // Only the seven inbox rows belong to the view, so the deleted one must stay out of the count.
    AddReceived(Received(QStringLiteral("GONE"), fcDeletedInbox));
    // Cache size 3 means the model reads three rows per page, yet the count must still cover all
    // seven rows.
    m_view.SetCacheSize(3);
    ASSERT_TRUE(m_view.OpenFolders(TVFolderCodes::Bit(fcInbox), m_view.GetSQLDialect()) && m_view.OpenBrowse());
    TVViewQuery query = m_view.GetViewModel()->GetQuery();
    // Seven matching rows with maxRows 5 give 5; maxRows 0 below lifts the cap and gives 7.
    query.maxRows = 5;
    const QString connection = ConnectionString();
    TVViewCounter counter([connection] { return connection; });

    const Answer capped = Count(counter, query);
    EXPECT_EQ(capped.rows, 5) << capped.error.text.toStdString();
    EXPECT_EQ(capped.thread, QThread::currentThread()) << "answered on the thread that asked";
    query.maxRows = 0;
    EXPECT_EQ(Count(counter, query).rows, 7);
    EXPECT_EQ(counter.Running(), 0);
}

TEST_P(ViewCounterTest, ACountWithoutADatabaseSaysWhy)
{
    m_view.SetCacheSize(3);
    ASSERT_TRUE(m_view.OpenFolders(TVFolderCodes::Bit(fcInbox), m_view.GetSQLDialect()) && m_view.OpenBrowse());
    const TVViewQuery query = m_view.GetViewModel()->GetQuery();
    // An empty connection string must give no row count and an error.
    TVViewCounter closed([] { return QString(); });
    const Answer none = Count(closed, query);
    EXPECT_FALSE(none.rows.has_value());
    EXPECT_TRUE(none.error.IsError());
    TVViewCounter wrong([] { return QStringLiteral("Driver=QSQLITE;Database=/nonexistent/folder/quelvo.db"); });
    const Answer failed = Count(wrong, query);
    EXPECT_FALSE(failed.rows.has_value());
    EXPECT_FALSE(failed.error.text.isEmpty());
}

// The window's end ends what its counter runs: the statement is cancelled
// and its thread has ended when the counter is gone (a thread left running
// opened and closed connections while the program exited, and crashed it),
// and no answer comes any more.
TEST_P(ViewCounterTest, ItsEndCancelsWhatRunsAndWaitsForItsThread)
{
    // Shared with the read, which runs on the counter's own thread; ended is atomic because that
    // thread writes it and this one reads it.
    struct Read {
        std::atomic<bool> ended{false};
        QString error;
    };
    auto read = std::make_shared<Read>();
    bool answered = false;
    StatementGate gate(Db(), IsPostgreSQL());
    // With the gate closed, the statement blocks in the database until it is cancelled, so the
    // read is still running when the counter is destroyed.
    gate.Close();
    const QString waits = QStringLiteral("SELECT 1 WHERE ") + gate.WaitCondition();
    const QString connection = ConnectionString();
    auto counter = std::make_unique<TVViewCounter>([connection] { return connection; });
    counter->Read(
        [read, waits](const QSqlDatabase &db, TVDBError &) {
            QSqlQuery query(db);
            if (!query.exec(waits))
                read->error = query.lastError().text();
            read->ended = true;
        },
        [&answered](const TVDBError &) { answered = true; });
    ASSERT_TRUE(RunEventsUntil([&] { return gate.Waiting() > 0; }, 60000)) << "the read never ran";

    counter.reset();
    EXPECT_TRUE(read->ended) << "the read's thread outlived its counter";
    EXPECT_TRUE(read->error.contains(IsPostgreSQL() ? QStringLiteral("canceling statement due to user request")
                                                    : QStringLiteral("interrupted")))
        << read->error.toStdString();
    // What was posted until now is handled: an answer would be among it.
    auto handled = std::make_shared<bool>(false);
    // Queued after anything the counter posted before its end, so once this runs, any answer would
    // already have set answered.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [handled] { *handled = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(RunEventsUntil([&] { return *handled; }));
    EXPECT_FALSE(answered);
}

QUELVO_DATABASE_SUITE(ViewCounterTest);

} // namespace
