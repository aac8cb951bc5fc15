#include "desktop/data/display_sms_inbox.h"
#include "desktop/data/view_counter.h"

#include "message_view_fixture.h"

#include <QThread>

namespace {

// The counter counts on a connection of its own, opened from the window's
// connection string, and answers on the thread that asked.
class ViewCounterTest : public ViewTest<TVDBItemList_DisplaySMSInbox> {
protected:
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
        EXPECT_EQ(counter.Running(), 1);
        EXPECT_TRUE(RunEventsUntil([&answer] { return answer.given; }));
        return answer;
    }
};

TEST_P(ViewCounterTest, CountsEveryRowOfTheViewOnItsOwnConnection)
{
    for (int i = 0; i < 7; ++i)
        AddReceived(Received(QStringLiteral("M%1").arg(i)));
    AddReceived(Received(QStringLiteral("GONE"), fcDeletedInbox));
    m_view.SetCacheSize(3);
    ASSERT_TRUE(m_view.OpenFolders(TVFolderCodes::Bit(fcInbox), m_view.GetSQLDialect()) && m_view.OpenBrowse());
    TVViewQuery query = m_view.GetViewModel()->GetQuery();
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
    TVViewCounter closed([] { return QString(); });
    const Answer none = Count(closed, query);
    EXPECT_FALSE(none.rows.has_value());
    EXPECT_TRUE(none.error.IsError());
    TVViewCounter wrong([] { return QStringLiteral("Driver=QSQLITE;Database=/nonexistent/folder/quelvo.db"); });
    const Answer failed = Count(wrong, query);
    EXPECT_FALSE(failed.rows.has_value());
    EXPECT_FALSE(failed.error.text.isEmpty());
}

QUELVO_DATABASE_SUITE(ViewCounterTest);

} // namespace
