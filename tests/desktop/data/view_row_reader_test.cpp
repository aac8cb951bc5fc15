// Every row of a message view read again on a connection of its own, a
// page at a time: what the exports of a search write.

#include "desktop/data/views/view_row_reader.h"

#include "core/qt_printers.h"
#include "desktop/data/views/sms_search_view.h"
#include "message_view_fixture.h"
#include "store/db/db_transaction.h"

#include <gmock/gmock.h>

namespace {

class ViewRowReaderTest : public ViewTest<TVDBItemList_SMSSearch> {
protected:
    // Received messages R0000..R(n-1) of the inbox, a minute apart (the
    // last one newest), and a few outbox rows the search of the inbox
    // leaves out.
    void AddInbox(int count)
    {
        TVDBTransaction batch(Db());
        for (int i = 0; i < count; ++i) {
            ReceivedMessage m = Received(QStringLiteral("R%1").arg(i, 4, 10, QLatin1Char('0')));
            m.text = QStringLiteral("text %1").arg(i);
            m.stamp = m.stamp.addSecs(60 * i);
            AddReceived(m);
        }
        ASSERT_TRUE(batch.Commit()) << batch.GetError().text.toStdString();
        AddReceived(Received(QStringLiteral("ARCHIVED"), 2));
    }

    // Opens the search of the inbox, read by the grid in pages of page.
    void OpenInbox(int page)
    {
        TVSearchSMSParam param;
        param.SetFolderMask(TVFolderCodes::Bit(0));
        m_view.SetCacheSize(page);
        ASSERT_TRUE(m_view.SetSearch(param));
        ASSERT_TRUE(m_view.OpenBrowse()) << m_view.GetLastError().text.toStdString();
    }

    // Every SMSID the reader gives, in order.
    static QStringList ReadAll(TVViewRowReader &reader)
    {
        QStringList ids;
        while (reader.Next())
            ids << reader.Value(QStringLiteral("smsid")).toString();
        return ids;
    }
};

TEST_P(ViewRowReaderTest, ReadsEveryRowOfTheViewInItsOrderNotOnlyThePagesTheGridRead)
{
    AddInbox(23);
    OpenInbox(5);
    TVMessageViewModel &model = *m_view.GetViewModel();
    ASSERT_EQ(model.rowCount(), 5) << "the grid has read its first page only";
    const TVViewQuery query = model.GetQuery();

    // Another connection, as a job's thread opens it.
    TVDBConnection own;
    ASSERT_TRUE(own.Open(ConnectionString(), QStringLiteral("reader")));
    TVViewRowReader reader(own.Database(), query);
    const QStringList read = ReadAll(reader);
    EXPECT_TRUE(reader.GetErrorText().isEmpty()) << reader.GetErrorText().toStdString();
    EXPECT_EQ(reader.GetRowCount(), 23);
    EXPECT_EQ(model.rowCount(), 5) << "reading them again holds none of them in the grid";
    FetchAll(model);
    EXPECT_EQ(read, Column(model, QStringLiteral("SMSID")));
    EXPECT_EQ(read.first(), QStringLiteral("R0022")) << "newest first";
    TVDBError error;
    EXPECT_EQ(TVViewRowReader::Count(own.Database(), query, error), 23) << error.text.toStdString();
}

TEST_P(ViewRowReaderTest, StopsAtTheViewsMostRows)
{
    AddInbox(12);
    m_view.SetMaxRecordCount(7);
    OpenInbox(5);
    TVViewRowReader reader(Db(), m_view.GetViewModel()->GetQuery());
    EXPECT_EQ(ReadAll(reader).size(), 7);
    TVDBError error;
    EXPECT_EQ(TVViewRowReader::Count(Db(), m_view.GetViewModel()->GetQuery(), error), 7);
}

// Rows that arrive while a long export reads make no row repeat or go
// missing: each page starts after the last row read.
TEST_P(ViewRowReaderTest, ARowArrivingBetweenTwoPagesMakesNoneRepeatOrGoMissing)
{
    AddInbox(10);
    OpenInbox(4);
    TVViewRowReader reader(Db(), m_view.GetViewModel()->GetQuery());
    QStringList read;
    for (int i = 0; i < 4 && reader.Next(); ++i)
        read << reader.Value(QStringLiteral("SMSID")).toString();
    ReceivedMessage newest = Received(QStringLiteral("NEWEST"));
    newest.stamp = newest.stamp.addDays(1);
    AddReceived(newest);
    read += ReadAll(reader);
    ASSERT_EQ(read.size(), 10) << read.join(u',').toStdString();
    EXPECT_EQ(read.removeDuplicates(), 0);
    EXPECT_FALSE(read.contains(QStringLiteral("NEWEST"))) << "it sorts before the rows already read";
}

TEST_P(ViewRowReaderTest, AViewThatWasNeverOpenedReadsNothingAndSaysWhy)
{
    TVViewRowReader reader(Db(), m_view.GetViewModel()->GetQuery());
    EXPECT_FALSE(reader.Next());
    EXPECT_EQ(reader.GetErrorText(), QStringLiteral("the view has nothing to read"));
}

QUELVO_DATABASE_SUITE(ViewRowReaderTest);

} // namespace
