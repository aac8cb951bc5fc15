#include "desktop/data/views/display_sms_inbox.h"
#include "desktop/data/views/sms_search_view.h"
#include "store/db/db_transaction.h"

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

    // Received messages with undated ones and some in the same second,
    // senders left empty, and sent messages with their recipients beside
    // them: reading either way meets every kind of edge of the order.
    void AddWalkRows()
    {
        for (int i = 1; i <= 14; ++i) {
            ReceivedMessage m = Received(QStringLiteral("R%1").arg(i, 2, 10, QLatin1Char('0')));
            m.stamp = QDateTime(QDate(2026, 2, 1), QTime(10, 0)).addSecs(60 * (i / 3));
            m.sender = i % 4 == 1 ? QString() : QStringLiteral("+4917%1").arg(i % 5);
            AddReceived(m);
        }
        Exec(QStringLiteral("UPDATE INBOX SET ANUMBER=NULL WHERE ANUMBER=''"));
        for (const char *id : {"U1", "U2", "U3"})
            Exec(QStringLiteral("INSERT INTO INBOX(INBOXID,SMSTYPE,SMSMESSAGE,ANUMBER) VALUES(?,0,'x','+4917009')"),
                 {QString::fromLatin1(id)});
        for (int i = 1; i <= 4; ++i) {
            QueuedMessage sent = Msg(QStringLiteral("O%1").arg(i));
            sent.folder = fcArchive;
            sent.created = QDateTime(QDate(2026, 2, 1), QTime(10, 1)).addSecs(90 * i);
            AddMessage(sent);
            AddRecipient(QStringLiteral("S%1").arg(i), sent.id, QStringLiteral("+4916%1").arg(i));
        }
    }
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

// Orders a window is walked through, each with rows that test its edges.
struct WalkCase {
    const char *name;
    const char *order;  // as a grid's title click sets it; empty: newest first
    bool severalFolders;
};

void PrintTo(const WalkCase &c, std::ostream *os)
{
    *os << c.name;
}

// A window of six rows walked down one row at a time and back up, then
// sent to the end and to the start, shows each row as a whole read of the
// view has it, and never holds more than its six rows. The rows hold
// undated ones and some in the same second, senders left empty, and in
// one case sent messages and their recipients beside the received ones:
// reading backwards meets every kind of edge of the order.
TEST_P(ViewPagingTest, AWindowWalkedDownAndBackShowsTheRowsOfAWholeRead)
{
    AddWalkRows();
    const WalkCase cases[] = {
        {"NewestFirst", "", false},
        {"ByNumberDescendingEmptyLast", "MOBILENUMBER DESC", false},
        {"ByNumberAscendingEmptyLast", "MOBILENUMBER", false},
        {"ByMessageThenNewestFirst", "SMSMESSAGE DESC", false},
        {"SeveralFoldersNewestFirst", "", true},
    };
    for (const WalkCase &c : cases) {
        SCOPED_TRACE(c.name);
        const FolderMask mask = c.severalFolders ? MaskOf({fcInbox, fcArchive, fcRecipientArchive}) : MaskOf({fcInbox});
        m_view.SetIndexFieldNames(QString::fromLatin1(c.order));
        m_view.SetCacheSize(1000);
        TVMessageViewModel &whole = Open(mask);
        const QStringList expected = Ids();
        ASSERT_GE(expected.size(), 17);
        ASSERT_EQ(whole.CountAll(), expected.size());

        m_view.SetCacheSize(3);
        m_view.SetWindowRows(6);
        TVMessageViewModel &model = Open(mask);
        QStringList down;
        QStringList up(expected.size());
        int held = 0;
        const auto show = [&](int row) {
            ShowAndWait(model, row, row);
            held = std::max(held, model.HeldCount());
            return model.Value(row, QStringLiteral("SMSID")).toString();
        };
        for (int row = 0; row < expected.size(); ++row)
            down << show(row);
        EXPECT_EQ(down, expected);
        EXPECT_EQ(model.rowCount(), expected.size());
        for (int row = int(expected.size()) - 1; row >= 0; --row)
            up[row] = show(row);
        EXPECT_EQ(up, expected) << "read backwards";

        m_view.SetCacheSize(3);
        TVMessageViewModel &again = Open(mask);
        ASSERT_LT(again.rowCount(), expected.size());
        again.RequestEnd();
        ASSERT_EQ(again.rowCount(), expected.size()) << "counted";
        ShowAndWait(again, again.rowCount() - 2, again.rowCount() - 1);
        EXPECT_EQ(again.Value(again.rowCount() - 2, QStringLiteral("SMSID")).toString(), expected.at(expected.size() - 2));
        EXPECT_EQ(again.Value(again.rowCount() - 1, QStringLiteral("SMSID")).toString(), expected.last());
        ShowAndWait(again, 0, 1);
        EXPECT_EQ(again.Value(0, QStringLiteral("SMSID")).toString(), expected.first());
        held = std::max(held, again.HeldCount());
        EXPECT_LE(held, 6);
        m_view.SetWindowRows(0);
    }
    m_view.SetIndexFieldNames(QString());
}

// The window of a counted view sent to rows far from it and from both
// ends, as a scroll bar dragged there sends it, reads them at their place
// (from the start, or backwards from the end when that is nearer) and shows
// them as a whole read has them; from there it walks on either way.
TEST_P(ViewPagingTest, AWindowSentFarIntoACountedViewShowsTheRowsOfAWholeRead)
{
    AddWalkRows();
    for (int i = 1; i <= 12; ++i) {
        ReceivedMessage m = Received(QStringLiteral("X%1").arg(i, 2, 10, QLatin1Char('0')));
        m.stamp = QDateTime(QDate(2026, 1, 31), QTime(9, 0)).addSecs(37 * i);
        m.sender = QStringLiteral("+4915%1").arg(i % 3);
        AddReceived(m);
    }
    const WalkCase cases[] = {
        {"NewestFirst", "", false},
        {"ByNumberDescendingEmptyLast", "MOBILENUMBER DESC", false},
        {"ByMessageThenNewestFirst", "SMSMESSAGE DESC", false},
        {"SeveralFoldersNewestFirst", "", true},
        {"SeveralFoldersByNumber", "MOBILENUMBER", true},
    };
    for (const WalkCase &c : cases) {
        SCOPED_TRACE(c.name);
        const FolderMask mask = c.severalFolders ? MaskOf({fcInbox, fcArchive, fcRecipientArchive}) : MaskOf({fcInbox});
        m_view.SetIndexFieldNames(QString::fromLatin1(c.order));
        m_view.SetCacheSize(1000);
        m_view.SetWindowRows(0);
        Open(mask);
        const QStringList expected = Ids();
        const int rows = static_cast<int>(expected.size());
        ASSERT_GE(rows, 29);

        m_view.SetCacheSize(2);
        m_view.SetWindowRows(4);
        TVMessageViewModel &model = Open(mask);
        model.RequestEnd();
        ASSERT_EQ(model.rowCount(), rows) << "counted";
        const auto id = [&](int row) { return model.Value(row, QStringLiteral("SMSID")).toString(); };
        // The middle, near the end (read backwards from it), near the start,
        // the middle again, one past the middle.
        for (const int row : {rows / 2, rows - 7, 6, rows / 2, rows / 2 + 9}) {
            SCOPED_TRACE(row);
            ShowAndWait(model, row, row + 1);
            EXPECT_EQ(id(row), expected.at(row));
            EXPECT_EQ(id(row + 1), expected.at(row + 1));
            ShowAndWait(model, row - 2, row - 2);
            EXPECT_EQ(id(row - 2), expected.at(row - 2)) << "walked up from there";
            ShowAndWait(model, row + 3, row + 3);
            EXPECT_EQ(id(row + 3), expected.at(row + 3)) << "walked down from there";
            EXPECT_LE(model.HeldCount(), 4);
            EXPECT_EQ(model.rowCount(), rows);
        }
        ShowAndWait(model, 0, 1);
        EXPECT_EQ(id(0), expected.first());
        ShowAndWait(model, rows - 2, rows - 1);
        EXPECT_EQ(id(rows - 1), expected.last());
    }
    m_view.SetWindowRows(0);
    m_view.SetIndexFieldNames(QString());
}

// A window in the middle of the view: a refresh compares and reads its own
// rows and what came in between the row before it and its first row, and
// nothing else - a row that arrives further up, or changes further down,
// is not read. Back at the start the row that arrived is there, the rows
// of the model one more, and the window's rows in their new places.
TEST_P(ViewPagingTest, RefreshOfAWindowInTheMiddleReadsOnlyTheWindow)
{
    // M01 newest ... M30 oldest, one a minute.
    for (int i = 1; i <= 30; ++i)
        AddAt(QStringLiteral("M%1").arg(i, 2, 10, QLatin1Char('0')), 60 - 2 * i);
    m_view.SetWindowRows(6);
    TVMessageViewModel &model = Open(MaskOf({fcInbox}));
    for (int row = 0; row <= 17; ++row)
        ShowAndWait(model, row, row);
    ASSERT_EQ(model.HeldFirst(), 12);
    ASSERT_EQ(model.HeldCount(), 6);
    ASSERT_EQ(model.Value(12, QStringLiteral("SMSID")).toString(), QStringLiteral("M13"));
    const QPersistentModelIndex shown = model.index(14, 0); // M15

    AddAt(QStringLiteral("TOP"), 100);                                            // above everything
    AddAt(QStringLiteral("JUSTABOVE"), 60 - 2 * 12 - 1);                         // between M12 and M13
    Exec(QStringLiteral("UPDATE INBOX SET SMSSTATUS=1 WHERE INBOXID='M14'"));       // in the window
    Exec(QStringLiteral("UPDATE INBOX SET SMSMESSAGE='far' WHERE INBOXID='M25'")); // below it
    ChangeCounts counts(model);
    m_view.Requery();
    EXPECT_FALSE(m_view.GetLastError().IsError()) << m_view.GetLastError().text.toStdString();
    EXPECT_EQ(counts.resets, 0);
    EXPECT_EQ(counts.inserts, 1) << "only the row that came in just above the window";
    EXPECT_EQ(shown.row(), 15);
    EXPECT_EQ(model.Value(14, QStringLiteral("SMSID")).toString(), QStringLiteral("M14"));
    EXPECT_EQ(model.Value(14, QStringLiteral("SMSSTATUS")).toInt(), 1);
    EXPECT_LE(model.HeldCount(), 6);
    EXPECT_FALSE(model.IsHeld(0));

    for (int row = 11; row >= 0; --row)
        ShowAndWait(model, row, row);
    EXPECT_EQ(model.Value(0, QStringLiteral("SMSID")).toString(), QStringLiteral("TOP"));
    EXPECT_EQ(model.Value(1, QStringLiteral("SMSID")).toString(), QStringLiteral("M01"));
    EXPECT_EQ(shown.row(), 16) << "a row came in above the window's place";
    QStringList below;
    for (int row = 12; row <= 26; ++row) {
        ShowAndWait(model, row, row);
        below << model.Value(row, QStringLiteral("SMSID")).toString();
    }
    EXPECT_THAT(below, ElementsAre("M12", "JUSTABOVE", "M13", "M14", "M15", "M16", "M17", "M18", "M19", "M20", "M21",
                                   "M22", "M23", "M24", "M25"));
    EXPECT_EQ(model.Value(26, QStringLiteral("SMSMESSAGE")).toString(), QStringLiteral("far"));
    EXPECT_LE(model.HeldCount(), 6);
}

QUELVO_DATABASE_SUITE(ViewPagingTest);

// A change made with plain SQL to any column the views show.
struct ShownChange {
    const char *name;
    const char *sql;
    QVariantList values;
};

void PrintTo(const ShownChange &change, std::ostream *os)
{
    *os << change.name;
}

// Received and sent messages and the sent ones' recipients, searched with
// no condition (the search shows every column there is) and read three
// rows at a time: after a refresh, each change shows as a fresh read
// shows it.
class RefreshSeesEveryColumnTest : public ViewTest<TVDBItemList_SMSSearch> {
protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_param.SetFolderMask(TVFolderCodes::MaskOf({fcInbox, fcOutbox, fcRecipientOutbox}));
        m_view.SetCacheSize(3);
    }

    // Every cell of a model, row by row, named by column.
    static QStringList Cells(const TVMessageViewModel &model)
    {
        QStringList cells;
        for (int row = 0; row < model.rowCount(); ++row) {
            for (const QString &column : model.ColumnNames()) {
                const QVariant value = model.Value(row, column);
                cells << QStringLiteral("%1/%2=%3")
                             .arg(row)
                             .arg(column, value.isNull() ? QStringLiteral("(null)") : value.toString());
            }
        }
        return cells;
    }

    bool Open(TVDBItemList_SMSSearch &view)
    {
        view.SetCacheSize(3);
        if (!view.SetSearch(m_param) || !view.OpenBrowse()) {
            ADD_FAILURE() << view.GetLastError().text.toStdString();
            return false;
        }
        FetchAll(*view.GetViewModel());
        return true;
    }

    QStringList FreshCells()
    {
        TVDBItemList_SMSSearch fresh;
        fresh.SetConnection(Db());
        fresh.DetectSQLDialect();
        return Open(fresh) ? Cells(*fresh.GetViewModel()) : QStringList();
    }

    TVSearchSMSParam m_param;
};

TEST_P(RefreshSeesEveryColumnTest, AChangeOfAnyColumnShownShowsAfterARefresh)
{
    for (int i = 1; i <= 6; ++i) {
        ReceivedMessage m = Received(QStringLiteral("M%1").arg(i));
        m.stamp = QDateTime(QDate(2026, 2, 1), QTime(10, 0)).addSecs(60 * (7 - i));
        m.sender = QStringLiteral("+491700%1").arg(i);
        AddReceived(m);
    }
    AddContact(QStringLiteral("C1"), QStringLiteral("Ann"), QStringLiteral("+4917004"));
    AddContact(QStringLiteral("C2"), QStringLiteral("Cleo"), QStringLiteral("+4916200"));
    AddGroup(QStringLiteral("G1"), QStringLiteral("Team"), {QStringLiteral("C2")});
    AddMessage(Msg(QStringLiteral("O1")));
    AddRecipient(QStringLiteral("R1"), QStringLiteral("O1"), QStringLiteral("+4916001"));
    AddRecipient(QStringLiteral("R2"), QStringLiteral("O1"), QStringLiteral("C2"), 1);
    AddRecipient(QStringLiteral("R3"), QStringLiteral("O1"), QStringLiteral("G1"), 2);
    ASSERT_TRUE(Open(m_view));
    TVMessageViewModel &model = *m_view.GetViewModel();
    ASSERT_GE(model.rowCount(), 9);

    const QDateTime later(QDate(2026, 3, 2), QTime(9, 30));
    const ShownChange changes[] = {
        {"received text", "UPDATE INBOX SET SMSMESSAGE='changed' WHERE INBOXID='M4'", {}},
        {"received status", "UPDATE INBOX SET SMSSTATUS=1 WHERE INBOXID='M4'", {}},
        {"received device and SIM", "UPDATE INBOX SET DEVICECODE='GSM7', IMSI='26299' WHERE INBOXID='M5'", {}},
        {"received PDU", "UPDATE INBOX SET PDU='PDU-new' WHERE INBOXID='M2'", {}},
        {"received time, same place", "UPDATE INBOX SET SMSCTIMESTAMP=? WHERE INBOXID='M4'",
         {QDateTime(QDate(2026, 2, 1), QTime(10, 3, 30))}},
        {"sender", "UPDATE INBOX SET ANUMBER='+4917099' WHERE INBOXID='M5'", {}},
        {"sender's name given", "INSERT INTO PHONEBOOK(CONTACTID,CONTACTNAME,MOBILENUMBER) VALUES('C3','Dan','+4917099')",
         {}},
        {"sender's name changed", "UPDATE PHONEBOOK SET CONTACTNAME='Bob' WHERE CONTACTID='C1'", {}},
        {"sent text and subject", "UPDATE OUTBOXMASTER SET SMSMESSAGE='new text', SUBJECT='new' WHERE OUTBOXID='O1'",
         {}},
        {"sent schedule", "UPDATE OUTBOXMASTER SET SCHEDULEDSENT=1, SCHEDULE=? WHERE OUTBOXID='O1'", {later}},
        {"sent device and status", "UPDATE OUTBOXMASTER SET DEVICECODE='GSM5', SMSSTATUS=2 WHERE OUTBOXID='O1'", {}},
        {"recipient number", "UPDATE OUTBOXRECIPIENT SET RECIPIENT='+4916002' WHERE OUTBOXRECIPIENTID='R1'", {}},
        {"recipient contact renamed", "UPDATE PHONEBOOK SET CONTACTNAME='Cleo B' WHERE CONTACTID='C2'", {}},
        {"recipient group renamed", "UPDATE CONTACTGROUP SET CONTACTNAME='Team 2' WHERE CONTACTGROUPID='G1'", {}},
        {"recipient added",
         "INSERT INTO OUTBOXRECIPIENT(OUTBOXRECIPIENTID,OUTBOXID,COPY,RECIPIENT,RECIPIENTTYPE) "
         "VALUES('R4','O1',1,'+4916003',0)",
         {}},
    };
    for (const ShownChange &change : changes) {
        SCOPED_TRACE(change.name);
        const QStringList before = Cells(model);
        Exec(QString::fromLatin1(change.sql), change.values);
        const QStringList fresh = FreshCells();
        ASSERT_NE(fresh, before) << "the change shows in a fresh read";
        const ChangeCounts counts(model);
        m_view.Requery();
        EXPECT_FALSE(m_view.GetLastError().IsError()) << m_view.GetLastError().text.toStdString();
        EXPECT_EQ(Cells(model), fresh);
        EXPECT_EQ(counts.resets, 0);
    }
}

QUELVO_DATABASE_SUITE(RefreshSeesEveryColumnTest);

// A text search over received and sent messages and recipients, in a
// window of six rows read three at a time: walked down, back up and sent
// to the end, it shows each row as a whole read of the search has it. Few
// of many rows match, so that the reads weigh each folder's text index
// against its rows in order, forwards and backwards; undated received
// messages match too, and stand first when the order is read backwards.
class SearchWalkTest : public ViewTest<TVDBItemList_SMSSearch> {
protected:
    TVMessageViewModel *Open(int cacheSize, int windowRows)
    {
        m_view.CloseDataSet();
        m_view.SetCacheSize(cacheSize);
        m_view.SetWindowRows(windowRows);
        if (!m_view.SetSearch(m_param) || !m_view.OpenBrowse()) {
            ADD_FAILURE() << m_view.GetLastError().text.toStdString();
            return nullptr;
        }
        return m_view.GetViewModel();
    }

    TVSearchSMSParam m_param;
};

TEST_P(SearchWalkTest, AWindowWalkedBothWaysShowsTheRowsOfAWholeRead)
{
    {
        TVDBTransaction batch(Db());
        for (int i = 1; i <= 60; ++i) {
            ReceivedMessage m = Received(QStringLiteral("R%1").arg(i, 2, 10, QLatin1Char('0')));
            m.stamp = QDateTime(QDate(2026, 2, 1), QTime(10, 0)).addSecs(60 * (i / 2));
            m.text = i % 9 == 0 ? QStringLiteral("call the needle shop") : QStringLiteral("nothing here %1").arg(i);
            AddReceived(m);
        }
        for (const char *id : {"U1", "U2", "U3"})
            Exec(QStringLiteral("INSERT INTO INBOX(INBOXID,SMSTYPE,SMSMESSAGE,ANUMBER) VALUES(?,0,?,'+4917009')"),
                 {QString::fromLatin1(id), QString::fromLatin1(id) == QLatin1String("U2") ? QStringLiteral("x")
                                                                                          : QStringLiteral("needle too")});
        for (int i = 1; i <= 30; ++i) {
            QueuedMessage sent = Msg(QStringLiteral("O%1").arg(i, 2, 10, QLatin1Char('0')));
            sent.folder = fcArchive;
            sent.created = QDateTime(QDate(2026, 2, 1), QTime(10, 1)).addSecs(90 * i);
            sent.text = i % 7 == 0 ? QStringLiteral("a needle sent") : QStringLiteral("plain sent %1").arg(i);
            AddMessage(sent);
            AddRecipient(QStringLiteral("S%1").arg(i, 2, 10, QLatin1Char('0')), sent.id,
                         QStringLiteral("+4916%1").arg(i % 4));
        }
        ASSERT_TRUE(batch.Commit()) << batch.GetError().text.toStdString();
    }
    m_param.SetFolderMask(MaskOf({fcInbox, fcArchive, fcRecipientArchive}));
    m_param.SetMessageText(QStringLiteral("needle"));
    for (const char *order : {"", "MOBILENUMBER", "SMSMESSAGE DESC"}) {
        SCOPED_TRACE(order);
        m_view.SetIndexFieldNames(QString::fromLatin1(order));
        TVMessageViewModel *whole = Open(1000, 0);
        ASSERT_NE(whole, nullptr);
        const QStringList expected = Column(*whole, QStringLiteral("SMSID"));
        ASSERT_GE(expected.size(), 14);
        ASSERT_FALSE(expected.contains(QStringLiteral("U2")));

        TVMessageViewModel *model = Open(3, 6);
        ASSERT_NE(model, nullptr);
        QStringList down;
        QStringList up(expected.size());
        const auto show = [&](int row) {
            ShowAndWait(*model, row, row);
            EXPECT_LE(model->HeldCount(), 6);
            return model->Value(row, QStringLiteral("SMSID")).toString();
        };
        for (int row = 0; row < expected.size(); ++row)
            down << show(row);
        EXPECT_EQ(down, expected);
        EXPECT_EQ(model->rowCount(), expected.size());
        for (int row = int(expected.size()) - 1; row >= 0; --row)
            up[row] = show(row);
        EXPECT_EQ(up, expected) << "read backwards";

        TVMessageViewModel *again = Open(3, 6);
        ASSERT_NE(again, nullptr);
        again->RequestEnd();
        ASSERT_EQ(again->rowCount(), expected.size()) << "counted";
        ShowAndWait(*again, again->rowCount() - 2, again->rowCount() - 1);
        EXPECT_EQ(again->Value(again->rowCount() - 2, QStringLiteral("SMSID")).toString(), expected.at(expected.size() - 2));
        EXPECT_EQ(again->Value(again->rowCount() - 1, QStringLiteral("SMSID")).toString(), expected.last());
        ShowAndWait(*again, 0, 1);
        EXPECT_EQ(again->Value(0, QStringLiteral("SMSID")).toString(), expected.first());
    }
}

QUELVO_DATABASE_SUITE(SearchWalkTest);

} // namespace
