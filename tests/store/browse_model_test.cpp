// The browse model of the grids: pages read whole with their statements
// finished, so the connection keeps no read snapshot and serves other
// statements (and writes) between two pages.

#include "store/browse_model.h"
#include "store/db/db_transaction.h"

#include "store/db_fixture.h"
#include "store/open_statements.h"

namespace {

// Fills SMSBLOCKED with kRows rows once per test, in one transaction, before any model opens.
class BrowseModelTest : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        // When the base SetUp skipped the backend or failed, Db() cannot be used, so nothing is
        // inserted.
        if (IsSkipped() || HasFatalFailure())
            return;
        TVDBTransaction scope(Db());
        ASSERT_TRUE(scope.IsActive());
        for (int i = 0; i < kRows; ++i)
            AddNumber(i);
        ASSERT_TRUE(scope.Commit());
    }

    // Large enough that two default pages leave rows for FetchAll to read.
    static constexpr int kRows = 600;

    // Zero-padded to four digits, so key text order matches i; for example, 7 gives {B0007}.
    static QString Key(int i) { return QStringLiteral("{B%1}").arg(i, 4, 10, QLatin1Char('0')); }

    void AddNumber(int i)
    {
        // Every seventh row (i=0, 7, 14, …) has a null number. The rest repeat every 50, so i=1
        // and i=51 both get +49171, and the ordering needs the key to break ties.
        Exec(QStringLiteral("INSERT INTO SMSBLOCKED(SMSBLOCKEDID,MOBILENUMBER) VALUES(?,?)"),
             {Key(i), i % 7 == 0 ? QVariant() : QVariant(QStringLiteral("+4917%1").arg(i % 50))});
    }

    // The numbers sorted alike keep their order by key.
    static TVBoundSQL Ordered()
    {
        // Null numbers sort at different ends on different backends. The expected keys are read
        // with this same statement, so the comparison does not depend on that.
        return {QStringLiteral("SELECT SMSBLOCKEDID, MOBILENUMBER FROM SMSBLOCKED ORDER BY MOBILENUMBER, SMSBLOCKEDID"),
                {}};
    }

    // The reference order comes from one plain query on the same connection, read to its end.
    QStringList ExpectedKeys()
    {
        QStringList keys;
        QSqlQuery query(Db());
        TVDBError error;
        EXPECT_TRUE(RunSQL(query, Ordered(), error)) << error.text.toStdString();
        while (query.next())
            keys << query.value(0).toString();
        return keys;
    }

    // Only the rows already fetched are included, since rowCount grows page by page.
    static QStringList Keys(const TVBrowseModel &model)
    {
        QStringList keys;
        for (int row = 0; row < model.rowCount(); ++row)
            keys << model.data(model.index(row, 0)).toString();
        return keys;
    }
};

TEST_P(BrowseModelTest, PagesComeInOrderAndNoStatementStaysOpenBetweenThem)
{
    TVBrowseModel model;
    ASSERT_TRUE(model.Open(Db(), Ordered())) << model.GetLastError().text.toStdString();
    EXPECT_EQ(model.rowCount(), TVBrowseModel::DefaultPageSize);
    EXPECT_EQ(model.columnCount(), 2);
    EXPECT_TRUE(model.canFetchMore());
    // Zero statements part way means the first page was read whole and its statement finished.
    EXPECT_EQ(StatementsPartWay(Db()), 0);

    int inserted = 0;
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, [&inserted] { ++inserted; });
    // A statement of its own between two pages cuts nothing short.
    EXPECT_EQ(Count(QStringLiteral("SMSSERVICE")), 0);
    model.fetchMore();
    EXPECT_EQ(model.rowCount(), 2 * TVBrowseModel::DefaultPageSize);
    EXPECT_EQ(StatementsPartWay(Db()), 0);
    EXPECT_TRUE(model.FetchAll());
    EXPECT_EQ(model.rowCount(), kRows);
    EXPECT_FALSE(model.canFetchMore());
    // fetchMore and FetchAll each signal one insertion, so the count is 2. A reset would not be
    // counted.
    EXPECT_EQ(inserted, 2) << "rows are added, not the model reset";
    EXPECT_EQ(Keys(model), ExpectedKeys());
}

// Select All reads the rest of a view in one statement up to its bound:
// the rows in their order, and whether the view goes on past the bound.
TEST_P(BrowseModelTest, FetchUpToReadsTheRestInOneGoAndTellsWhetherMoreFollow)
{
    const struct Case {
        const char *name;
        int maxRows;
        int rows;
        bool more;
    } cases[] = {
        {"BoundBelowTheRows", 300, 300, true},
        {"BoundAtTheLastRow", kRows, kRows, false},
        {"BoundPastTheLastRow", kRows + 100, kRows, false},
        {"BoundWithinThePageRead", 100, TVBrowseModel::DefaultPageSize, true},
    };
    const QStringList expected = ExpectedKeys();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TVBrowseModel model;
        ASSERT_TRUE(model.Open(Db(), Ordered())) << model.GetLastError().text.toStdString();
        int inserted = 0;
        QObject::connect(&model, &QAbstractItemModel::rowsInserted, [&inserted] { ++inserted; });
        EXPECT_TRUE(model.FetchUpTo(c.maxRows));
        EXPECT_EQ(model.rowCount(), c.rows);
        EXPECT_EQ(model.canFetchMore(), c.more);
        // One insertion only when the bound reaches past the first page. Otherwise FetchUpTo adds
        // no rows.
        EXPECT_EQ(inserted, c.rows > TVBrowseModel::DefaultPageSize ? 1 : 0);
        EXPECT_EQ(Keys(model), expected.mid(0, c.rows));
        EXPECT_EQ(StatementsPartWay(Db()), 0);
        // What is left follows in order.
        EXPECT_TRUE(model.FetchAll());
        EXPECT_EQ(Keys(model), expected);
    }
}

TEST_P(BrowseModelTest, AWriteOnTheSameConnectionWorksWhileAnotherConnectionWrote)
{
    TVBrowseModel model;
    ASSERT_TRUE(model.Open(Db(), Ordered()));
    ASSERT_TRUE(model.canFetchMore());

    TVDBConnection other;
    ASSERT_TRUE(other.Open(ConnectionString(), QStringLiteral("other"))) << other.GetLastError().text.toStdString();
    TVDBError error;
    // The other connection's insert commits on its own before the model reads on.
    ASSERT_TRUE(ExecSQL(other.Database(), {QStringLiteral("INSERT INTO SMSBLOCKED(SMSBLOCKEDID) VALUES('{OTHER}')"), {}},
                        error))
        << error.text.toStdString();

    // The test connection's own write, in a transaction as the dialogs write.
    TVDBTransaction scope(Db());
    ASSERT_TRUE(scope.IsActive()) << scope.GetError().text.toStdString();
    Exec(QStringLiteral("INSERT INTO SMSBLOCKED(SMSBLOCKEDID) VALUES('{MINE}')"));
    ASSERT_TRUE(scope.Commit()) << scope.GetError().text.toStdString();

    EXPECT_TRUE(model.FetchAll());
    // 600 rows plus {OTHER} and {MINE}: the later pages are read fresh, not from a snapshot taken
    // at Open.
    EXPECT_EQ(model.rowCount(), kRows + 2) << "the later pages see the rows written meanwhile";
}

TEST_P(BrowseModelTest, RowsAndColumnsReadAsAQueryModelGivesThem)
{
    TVBrowseModel model;
    ASSERT_TRUE(model.Open(Db(), Ordered(), 0));
    EXPECT_EQ(model.rowCount(), kRows) << "page size 0 reads every row";
    EXPECT_FALSE(model.canFetchMore());
    EXPECT_EQ(model.record().count(), 2);
    EXPECT_EQ(model.record().indexOf(QStringLiteral("smsblockedid")), 0) << "names compare without regard to case";
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString().toUpper(), QStringLiteral("MOBILENUMBER"));

    // Key(0) has a null number because 0 is a multiple of 7. Key(1) has +49171 because 1 % 50 is
    // 1.
    const int blank = int(Keys(model).indexOf(Key(0)));
    const int number = int(Keys(model).indexOf(Key(1)));
    ASSERT_GE(blank, 0);
    ASSERT_GE(number, 0);
    const QSqlRecord withNumber = model.record(number);
    EXPECT_EQ(withNumber.value(0).toString(), Key(1));
    EXPECT_EQ(withNumber.value(QStringLiteral("MOBILENUMBER")).toString(), QStringLiteral("+49171"));
    EXPECT_TRUE(model.record(blank).isNull(1));
    EXPECT_TRUE(model.data(model.index(blank, 1)).isNull());
    EXPECT_TRUE(model.data(model.index(blank, 1), Qt::EditRole).isNull());
    EXPECT_EQ(model.data(model.index(number, 1), Qt::EditRole).toString(), QStringLiteral("+49171"));
    EXPECT_FALSE(model.data(model.index(number, 1), Qt::DecorationRole).isValid());
    // Row 600 is one past the last index, and an empty record comes back for it.
    EXPECT_TRUE(model.record(kRows).isEmpty()) << "no such row";
}

TEST_P(BrowseModelTest, RequeryReadsTheFirstPageAgain)
{
    TVBrowseModel model;
    ASSERT_TRUE(model.Open(Db(), Ordered()));
    model.fetchMore();
    ASSERT_EQ(model.rowCount(), 2 * TVBrowseModel::DefaultPageSize);
    // Deletes the 86 null-number rows (every multiple of 7 from 0 to 595), so the reread sees 514
    // rows.
    Exec(QStringLiteral("DELETE FROM SMSBLOCKED WHERE MOBILENUMBER IS NULL"));

    int reset = 0;
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&reset] { ++reset; });
    ASSERT_TRUE(model.Requery());
    EXPECT_EQ(reset, 1);
    EXPECT_EQ(model.rowCount(), TVBrowseModel::DefaultPageSize);
    // Requery resets the model and keeps only a first page of the changed data.
    EXPECT_EQ(Keys(model), ExpectedKeys().mid(0, TVBrowseModel::DefaultPageSize));

    // After clear the model holds no statement, so Requery has nothing to run again.
    model.clear();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.columnCount(), 0);
    EXPECT_FALSE(model.IsOpen());
    EXPECT_FALSE(model.Requery()) << "nothing to read again";
}

TEST_P(BrowseModelTest, AFailedStatementOrAClosedConnectionLeavesAnEmptyOrStoppedModel)
{
    TVBrowseModel model;
    EXPECT_FALSE(model.Open(Db(), {QStringLiteral("SELECT * FROM NO_SUCH_TABLE"), {}}));
    EXPECT_TRUE(model.GetLastError().IsError());
    EXPECT_FALSE(model.IsOpen());
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_FALSE(model.canFetchMore());

    // A connection of its own, so it can be closed under the model without closing the fixture's
    // one.
    TVDBConnection other;
    ASSERT_TRUE(other.Open(ConnectionString(), QStringLiteral("closing")));
    ASSERT_TRUE(model.Open(other.Database(), Ordered()));
    other.Close();
    // With the connection closed, the next page fails with NoConnection. The rows already read
    // stay, and canFetchMore turns false.
    model.fetchMore();
    EXPECT_EQ(model.rowCount(), TVBrowseModel::DefaultPageSize) << "the rows read stay";
    EXPECT_EQ(model.GetLastError().kind, TVDBErrorKind::NoConnection);
    EXPECT_FALSE(model.canFetchMore()) << "a grid does not ask again and again";
    EXPECT_FALSE(model.Requery());
    EXPECT_EQ(model.rowCount(), 0);
}

QUELVO_DATABASE_SUITE(BrowseModelTest);

} // namespace
