#include "desktop/data/display_sms_inbox.h"
#include "desktop/data/sms_search_view.h"

#include "core/qt_printers.h"
#include "message_view_fixture.h"

#include <QPersistentModelIndex>

#include <gmock/gmock.h>

namespace {

// How often a model emitted each kind of change.
struct ChangeCounts {
    explicit ChangeCounts(QAbstractItemModel &model)
    {
        m_connections << QObject::connect(&model, &QAbstractItemModel::modelReset, [this] { ++resets; })
                      << QObject::connect(&model, &QAbstractItemModel::dataChanged, [this] { ++changes; })
                      << QObject::connect(&model, &QAbstractItemModel::rowsInserted, [this] { ++inserts; })
                      << QObject::connect(&model, &QAbstractItemModel::rowsRemoved, [this] { ++removes; });
    }
    ChangeCounts(const ChangeCounts &) = delete;
    ChangeCounts &operator=(const ChangeCounts &) = delete;
    ~ChangeCounts()
    {
        for (const QMetaObject::Connection &connection : m_connections)
            QObject::disconnect(connection);
    }
    QList<QMetaObject::Connection> m_connections;
    int resets = 0;
    int changes = 0;
    int inserts = 0;
    int removes = 0;
};

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

using TVFolderCodes::MaskOf;

// A folder read three rows at a time, the rows named by SMSID.
class ViewPagingTest : public ViewTest<TVDBItemList_DisplaySMSInbox> {
protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_view.SetCacheSize(3);
    }

    // A received message, minute minutes after ten o'clock.
    void AddAt(const QString &id, int minute, int folder = fcInbox)
    {
        ReceivedMessage m = Received(id, folder);
        m.stamp = QDateTime(QDate(2026, 2, 1), QTime(10, 0)).addSecs(60 * minute);
        AddReceived(m);
    }

    TVMessageViewModel &Open(FolderMask mask)
    {
        m_view.CloseDataSet();
        EXPECT_TRUE(m_view.OpenFolders(mask, m_view.GetSQLDialect()));
        EXPECT_TRUE(m_view.OpenBrowse()) << m_view.GetLastError().text.toStdString();
        return *m_view.GetViewModel();
    }

    QStringList Ids() { return Column(*m_view.GetViewModel(), QStringLiteral("SMSID")); }
};

TEST_P(ViewPagingTest, NextPageFollowsTheLastRowShownWhatEverArrivesOrLeaves)
{
    // What happens between the first page (M1, M2, M3) and the next ones.
    // Read by offset, an arrival above repeats a row and a shown row that
    // leaves skips one; read after the last row shown, neither.
    const struct {
        const char *name;
        bool arrives;         // M0, newest of all, comes in
        QStringList leaving;  // these rows go to the deleted folder
        QStringList expected; // every row read, in order
    } cases[] = {
        {"ArrivalAboveRepeatsNoRow", true, {}, {"M1", "M2", "M3", "M4", "M5", "M6"}},
        {"ShownRowLeavingSkipsNone", false, {"M2"}, {"M1", "M2", "M3", "M4", "M5", "M6"}},
        {"TwoShownRowsLeavingSkipNone", false, {"M1", "M3"}, {"M1", "M2", "M3", "M4", "M5", "M6"}},
        {"RowNotShownYetLeaves", false, {"M4"}, {"M1", "M2", "M3", "M5", "M6"}},
        {"ArrivalAndBothKindsOfLeaving", true, {"M2", "M4"}, {"M1", "M2", "M3", "M5", "M6"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Exec(QStringLiteral("DELETE FROM INBOX"));
        // M1 newest ... M6 oldest.
        for (int i = 1; i <= 6; ++i)
            AddAt(QStringLiteral("M%1").arg(i), 10 - i);
        TVMessageViewModel &model = Open(MaskOf({fcInbox}));
        ASSERT_THAT(Ids(), ElementsAre("M1", "M2", "M3"));
        if (c.arrives)
            AddAt(QStringLiteral("M0"), 20);
        for (const QString &id : c.leaving)
            Exec(QStringLiteral("UPDATE INBOX SET SMSTYPE=4 WHERE INBOXID=?"), {id});
        FetchAll(model);
        EXPECT_THAT(Ids(), ElementsAreArray(c.expected));
    }
}

TEST_P(ViewPagingTest, UndatedAndSameSecondRowsAreReadOnceInAFixedOrder)
{
    // Four in the same second, two without a time stamp (written by hand):
    // rows with a date come first, newest first; then the undated ones.
    for (const char *id : {"S4", "S2", "S3", "S1"})
        AddAt(QString::fromLatin1(id), 0);
    AddAt(QStringLiteral("LATE"), 5);
    for (const char *id : {"U2", "U1"})
        Exec(QStringLiteral("INSERT INTO INBOX(INBOXID,SMSTYPE,SMSMESSAGE) VALUES(?,0,'x')"), {QString::fromLatin1(id)});
    // A row without a key (SQLite lets a text key be NULL) is no row of the view.
    if (!IsPostgreSQL())
        Exec(QStringLiteral("INSERT INTO INBOX(SMSTYPE,SMSMESSAGE) VALUES(0,'no key')"));
    TVMessageViewModel &model = Open(MaskOf({fcInbox}));
    FetchAll(model);
    EXPECT_THAT(Ids(), ElementsAre("LATE", "S1", "S2", "S3", "S4", "U1", "U2"));
    EXPECT_EQ(model.CountAll(), 7);
}

TEST_P(ViewPagingTest, SeveralFoldersMergeInOneOrderPageByPage)
{
    // Received and sent rows interleaved in time, a group's two members of
    // the same number and name (two deliveries, two rows).
    AddAt(QStringLiteral("I1"), 50);
    AddAt(QStringLiteral("I2"), 30);
    AddAt(QStringLiteral("I3"), 10);
    AddContact(QStringLiteral("C1"), QStringLiteral("Ann"), QStringLiteral("+4911"));
    AddContact(QStringLiteral("C2"), QStringLiteral("Ann"), QStringLiteral("+4911"));
    AddGroup(QStringLiteral("G1"), QStringLiteral("Team"), {QStringLiteral("C1"), QStringLiteral("C2")});
    QueuedMessage sent = Msg(QStringLiteral("O1"));
    sent.folder = fcArchive;
    sent.created = QDateTime(QDate(2026, 2, 1), QTime(10, 40));
    AddMessage(sent);
    AddRecipient(QStringLiteral("R1"), QStringLiteral("O1"), QStringLiteral("G1"), 2);
    QueuedMessage older = Msg(QStringLiteral("O2"));
    older.folder = fcArchive;
    older.created = QDateTime(QDate(2026, 2, 1), QTime(10, 20));
    AddMessage(older);
    AddRecipient(QStringLiteral("R2"), QStringLiteral("O2"), QStringLiteral("+4900"));

    m_view.SetCacheSize(2);
    TVMessageViewModel &model = Open(MaskOf({fcInbox, fcArchive, fcRecipientArchive}));
    EXPECT_EQ(model.rowCount(), 2);
    FetchAll(model);
    QStringList rows;
    for (int row = 0; row < model.rowCount(); ++row)
        rows << model.Value(row, QStringLiteral("SMSTYPE")).toString() + u':' +
                    model.Value(row, QStringLiteral("SMSID")).toString();
    EXPECT_THAT(rows, ElementsAre("0:I1", "2:O1", "12:R1", "12:R1", "0:I2", "2:O2", "12:R2", "0:I3"));
    EXPECT_EQ(model.CountAll(), 8);
}

TEST_P(ViewPagingTest, GridOrderIsReadPageByPageToo)
{
    for (int i = 1; i <= 7; ++i) {
        ReceivedMessage m = Received(QStringLiteral("I%1").arg(i));
        m.sender = i % 2 ? QStringLiteral("+49B") : QStringLiteral("+49A");
        m.stamp = m.stamp.addSecs(i);
        AddReceived(m);
    }
    // A sender that is not set sorts after every number.
    Exec(QStringLiteral("UPDATE INBOX SET ANUMBER=NULL WHERE INBOXID='I7'"));
    m_view.SetIndexFieldNames(QStringLiteral("MOBILENUMBER DESC"));
    TVMessageViewModel &model = Open(MaskOf({fcInbox}));
    // Arrives between two pages, from +4917000, after +49A in this order.
    AddAt(QStringLiteral("I0"), -60);
    FetchAll(model);
    EXPECT_THAT(Ids(), ElementsAre("I5", "I3", "I1", "I6", "I4", "I2", "I0", "I7"));
}

TEST_P(ViewPagingTest, RefreshKeepsTheRowsShownAndWhereTheSelectionIs)
{
    for (int i = 1; i <= 8; ++i)
        AddAt(QStringLiteral("M%1").arg(i), 10 - i);
    TVMessageViewModel &model = Open(MaskOf({fcInbox}));
    model.fetchMore({});
    model.fetchMore({});
    ASSERT_EQ(model.rowCount(), 8);
    const QPersistentModelIndex selected = model.index(5, 0); // M6, in the last page read
    ASSERT_EQ(model.Value(selected.row(), QStringLiteral("SMSID")).toString(), QStringLiteral("M6"));
    ChangeCounts counts(model);

    AddAt(QStringLiteral("NEW"), 30);                                              // above everything
    Exec(QStringLiteral("UPDATE INBOX SET SMSSTATUS=1 WHERE INBOXID='M7'"));       // read meanwhile
    Exec(QStringLiteral("UPDATE INBOX SET SMSTYPE=4 WHERE INBOXID='M2'"));         // deleted meanwhile
    AddAt(QStringLiteral("OLD"), -5);                                              // below the last
    m_view.Requery();
    EXPECT_FALSE(m_view.GetLastError().IsError()) << m_view.GetLastError().text.toStdString();

    EXPECT_EQ(counts.resets, 0) << "a refresh never resets the grid";
    EXPECT_THAT(Ids(), ElementsAre("NEW", "M1", "M3", "M4", "M5", "M6", "M7", "M8", "OLD"));
    ASSERT_TRUE(selected.isValid());
    EXPECT_EQ(model.Value(selected.row(), QStringLiteral("SMSID")).toString(), QStringLiteral("M6"));
    EXPECT_EQ(model.Value(model.rowCount() - 3, QStringLiteral("SMSSTATUS")).toInt(), 1);
    EXPECT_GE(counts.changes, 1);

    // Nothing changed: nothing moves.
    const ChangeCounts again(model);
    m_view.Requery();
    EXPECT_EQ(again.inserts + again.removes + again.changes + again.resets, 0);
}

TEST_P(ViewPagingTest, RefreshOfAViewScrolledPartWayReadsOnlyWhatIsShown)
{
    for (int i = 1; i <= 9; ++i)
        AddAt(QStringLiteral("M%1").arg(i), 10 - i);
    TVMessageViewModel &model = Open(MaskOf({fcInbox}));
    model.fetchMore({});
    ASSERT_EQ(model.rowCount(), 6);
    // The sender's name shows on the next refresh, for rows shown only.
    AddContact(QStringLiteral("C1"), QStringLiteral("Zoe"), QStringLiteral("+4917000"));
    m_view.Requery();
    EXPECT_EQ(model.rowCount(), 6);
    EXPECT_TRUE(model.canFetchMore({}));
    EXPECT_EQ(model.Value(5, QStringLiteral("CONTACTNAME")).toString(), QStringLiteral("Zoe"));
    model.fetchMore({});
    EXPECT_THAT(Ids(), ElementsAre("M1", "M2", "M3", "M4", "M5", "M6", "M7", "M8", "M9"));
}

QUELVO_DATABASE_SUITE(ViewPagingTest);

} // namespace
