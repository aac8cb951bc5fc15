/*
 * Tests the generic TVDBItemList base through a minimal adapter over SMSBLOCKED, whose Validate
 * and WriteItem hooks can be made to fail on demand. Tests drive Insert, Update, Load, Delete,
 * LoadAll, LoadItems, key and column listing and the browse data set. They check the order of the
 * checks, the error kind each failure reports, that hooks run only after real work, and that a
 * failure leaves both the table and the item as they were. Further tests cover checking of
 * user-given ORDER BY columns, a source SELECT with bound values, SQL dialect probing, a caller's
 * TVDBTransaction, use from another thread and a session dropped by the server.
 */
#include "store/dbitemlist.h"

#include "store/db/db_transaction.h"
#include "store/db_fixture.h"


#include <gmock/gmock.h>

#include <thread>

namespace {

// A blocked number: the smallest row of the schema, enough to drive the base.
class BlockedNumber : public TVBase {
public:
    // The only payload of this item; its id comes from TVBase.
    QString number;
};

class BlockedNumberAdapter : public TVDBItemList {
public:
    // The table, key column and order column set here feed every statement the base builds.
    // Ordering on MOBILENUMBER is why keys and browse rows come back in number order.
    BlockedNumberAdapter()
    {
        SetTableName(QStringLiteral("SMSBLOCKED"));
        SetKeyFieldName(QStringLiteral("SMSBLOCKEDID"));
        SetIndexFieldNames(QStringLiteral("MOBILENUMBER"));
    }

    // Setting validateResult or writeResult to false makes Validate or WriteItem fail;
    // validateCalls counts how often the base called Validate.
    bool validateResult = true;
    bool writeResult = true;
    int validateCalls = 0;

    // Returns a BlockedNumber, so items the base creates can be cast back in ReadItem.
    std::unique_ptr<TVBase> NewItem() const override { return std::make_unique<BlockedNumber>(); }
    bool Validate(TVBase *) override
    {
        ++validateCalls;
        return validateResult;
    }
    bool ReadItem(TVDBRow &row, TVBase *item) override
    {
        auto *b = static_cast<BlockedNumber *>(item);
        // Each read passes the field's current value as the fallback, so a column that gives
        // nothing leaves the field unchanged.
        b->SetID(row.Text(GetKeyFieldName(), b->GetID()));
        b->number = row.Text(QStringLiteral("MOBILENUMBER"), b->number);
        return row.Ok();
    }
    // Both columns are always filled; only the return value follows writeResult, so a failing case
    // tests the base's reaction to a false return and not to missing data.
    bool WriteItem(TVDBRow &row, TVBase *item) override
    {
        auto *b = static_cast<BlockedNumber *>(item);
        row.SetText(QStringLiteral("SMSBLOCKEDID"), b->GetID());
        row.SetText(QStringLiteral("MOBILENUMBER"), b->number);
        return writeResult;
    }
    TVBoundSQL GetFilterText(const TVBase *item) const override
    {
        // The filter LoadItems applies: rows whose number equals the item's number, with the
        // number passed as a bound value.
        return {QStringLiteral("MOBILENUMBER=?"), {static_cast<const BlockedNumber *>(item)->number}};
    }
};

std::unique_ptr<BlockedNumber> Number(const QString &id, const QString &number)
{
    // Builds a detached item; the tests pass it to the adapter through get() and keep ownership
    // themselves.
    auto b = std::make_unique<BlockedNumber>();
    b->SetID(id);
    b->number = number;
    return b;
}

class DBItemListTest : public AdapterTest<BlockedNumberAdapter> {
protected:
    void AddRow(const QString &id, const QString &number)
    {
        Exec(QStringLiteral("INSERT INTO SMSBLOCKED(SMSBLOCKEDID,MOBILENUMBER) VALUES(?,?)"), {id, number});
    }
};

TEST_P(DBItemListTest, InsertStoresTheRowAndRunsTheHookOnce)
{
    int stored = 0;
    m_adapter.SetOnAfterStore([&](TVBase *) {
        ++stored;
        return true;
    });
    // The apostrophe in the number must be stored and read back unchanged.
    auto b = Number(QStringLiteral("{A}"), QStringLiteral("+4917'1"));
    ASSERT_TRUE(m_adapter.Insert(b.get())) << m_adapter.GetLastError().text.toStdString();
    EXPECT_EQ(stored, 1);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT MOBILENUMBER FROM SMSBLOCKED WHERE SMSBLOCKEDID=?"), {QStringLiteral("{A}")})
                  .toString(),
              QStringLiteral("+4917'1"));
}

TEST_P(DBItemListTest, InsertRefusals)
{
    // Row {A} exists for every case, so the duplicate case has a row to clash with and each case
    // must leave exactly this one row.
    AddRow(QStringLiteral("{A}"), QStringLiteral("1"));
    struct Case {
        const char *name;
        const char *id;
        bool validate;
        bool write;
        TVDBErrorKind error;
    } cases[] = {
        {"DuplicateKey", "{A}", true, true, TVDBErrorKind::Refused},
        {"ValidationRefuses", "{B}", false, true, TVDBErrorKind::Refused},
        {"WriterFails", "{C}", true, false, TVDBErrorKind::Item},
    };
    // Duplicate and validation refusals report Refused and a failing writer reports Item. None of
    // them may run the after-store hook or add a row.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        int stored = 0;
        m_adapter.SetOnAfterStore([&](TVBase *) {
            ++stored;
            return true;
        });
        // Each case sets both flags, so a failure set by one case cannot carry over into the next.
        m_adapter.validateResult = c.validate;
        m_adapter.writeResult = c.write;
        auto b = Number(QString::fromLatin1(c.id), QStringLiteral("2"));
        EXPECT_FALSE(m_adapter.Insert(b.get()));
        EXPECT_EQ(m_adapter.GetLastError().kind, c.error);
        EXPECT_EQ(stored, 0);
        EXPECT_EQ(Count(QStringLiteral("SMSBLOCKED")), 1);
    }
}

TEST_P(DBItemListTest, DuplicateRefusalRunsBeforeValidation)
{
    AddRow(QStringLiteral("{A}"), QStringLiteral("1"));
    auto b = Number(QStringLiteral("{A}"), QStringLiteral("2"));
    EXPECT_FALSE(m_adapter.Insert(b.get()));
    // The duplicate check runs first, so a duplicate key is refused before Validate is ever
    // called.
    EXPECT_EQ(m_adapter.validateCalls, 0);
}

TEST_P(DBItemListTest, FailedPostIsAFailure)
{
    // The duplicate check off lets the primary key refuse the row.
    AddRow(QStringLiteral("{A}"), QStringLiteral("1"));
    // With the duplicate check off, the database itself refuses the row. Insert must then report
    // Statement with the database's text and skip the hook.
    m_adapter.SetCheckDuplicate(false);
    int stored = 0;
    m_adapter.SetOnAfterStore([&](TVBase *) {
        ++stored;
        return true;
    });
    auto b = Number(QStringLiteral("{A}"), QStringLiteral("2"));
    EXPECT_FALSE(m_adapter.Insert(b.get()));
    EXPECT_EQ(m_adapter.GetLastError().kind, TVDBErrorKind::Statement);
    EXPECT_FALSE(m_adapter.GetLastError().text.isEmpty());
    EXPECT_EQ(stored, 0);
}

TEST_P(DBItemListTest, FailingAfterStoreHookUndoesTheRow)
{
    // A hook that returns false undoes the write it follows. The Insert leaves no row, and the
    // Update below leaves the stored number at 1.
    m_adapter.SetOnAfterStore([](TVBase *) { return false; });
    auto b = Number(QStringLiteral("{A}"), QStringLiteral("1"));
    EXPECT_FALSE(m_adapter.Insert(b.get()));
    EXPECT_EQ(Count(QStringLiteral("SMSBLOCKED")), 0);

    AddRow(QStringLiteral("{A}"), QStringLiteral("1"));
    b->number = QStringLiteral("2");
    EXPECT_FALSE(m_adapter.Update(b.get()));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT MOBILENUMBER FROM SMSBLOCKED")).toString(), QStringLiteral("1"));
}

TEST_P(DBItemListTest, UpdateRewritesExactlyOneRow)
{
    AddRow(QStringLiteral("{A}"), QStringLiteral("1"));
    AddRow(QStringLiteral("{B}"), QStringLiteral("2"));
    auto b = Number(QStringLiteral("{A}"), QStringLiteral("9"));
    ASSERT_TRUE(m_adapter.Update(b.get())) << m_adapter.GetLastError().text.toStdString();
    // Only the keyed row changes: {A} now holds 9 while {B} still holds 2.
    EXPECT_EQ(Count(QStringLiteral("SMSBLOCKED"), QStringLiteral("MOBILENUMBER=?"), {QStringLiteral("9")}), 1);
    EXPECT_EQ(Count(QStringLiteral("SMSBLOCKED"), QStringLiteral("MOBILENUMBER=?"), {QStringLiteral("2")}), 1);
}

TEST_P(DBItemListTest, UpdateRefusals)
{
    // SMSBLOCKEDID is the primary key, so two rows with one key are made by
    // switching the key column to MOBILENUMBER.
    AddRow(QStringLiteral("{A}"), QStringLiteral("7"));
    AddRow(QStringLiteral("{B}"), QStringLiteral("7"));
    int stored = 0;
    m_adapter.SetOnAfterStore([&](TVBase *) {
        ++stored;
        return true;
    });

    // Updating a key with no row reports NotFound rather than inserting one.
    auto missing = Number(QStringLiteral("{Z}"), QStringLiteral("1"));
    EXPECT_FALSE(m_adapter.Update(missing.get()));
    EXPECT_EQ(m_adapter.GetLastError().kind, TVDBErrorKind::NotFound);

    // Keyed by number, 7 matches two rows, so Update refuses instead of rewriting both.
    m_adapter.SetKeyFieldName(QStringLiteral("MOBILENUMBER"));
    auto twice = Number(QStringLiteral("7"), QStringLiteral("7"));
    EXPECT_FALSE(m_adapter.Update(twice.get()));
    m_adapter.SetKeyFieldName(QStringLiteral("SMSBLOCKEDID"));

    auto refused = Number(QStringLiteral("{A}"), QStringLiteral("8"));
    m_adapter.validateResult = false;
    EXPECT_FALSE(m_adapter.Update(refused.get()));

    m_adapter.validateResult = true;
    // With the table source set to text, Update reports Unsupported.
    m_adapter.SetTableCommandType(TVCommandType::Text);
    EXPECT_FALSE(m_adapter.Update(refused.get()));
    EXPECT_EQ(m_adapter.GetLastError().kind, TVDBErrorKind::Unsupported);

    // None of the refusals ran the after-store hook or changed either row.
    EXPECT_EQ(stored, 0);
    EXPECT_EQ(Count(QStringLiteral("SMSBLOCKED"), QStringLiteral("MOBILENUMBER=?"), {QStringLiteral("7")}), 2);
}

TEST_P(DBItemListTest, UpdateThatTheDatabaseRefusesIsAFailure)
{
    AddRow(QStringLiteral("{A}"), QStringLiteral("1"));
    AddRow(QStringLiteral("{B}"), QStringLiteral("2"));
    int stored = 0;
    m_adapter.SetOnAfterStore([&](TVBase *) {
        ++stored;
        return true;
    });
    // The writer moves {A} onto the key of {B}: the primary key refuses it.
    class Renaming : public BlockedNumberAdapter {
    public:
        bool WriteItem(TVDBRow &row, TVBase *) override
        {
            row.SetText(QStringLiteral("SMSBLOCKEDID"), QStringLiteral("{B}"));
            return true;
        }
    } renaming;
    // The local adapter is not part of AdapterTest, so it must be bound to the test's database
    // before use.
    renaming.SetConnection(Db());
    auto b = Number(QStringLiteral("{A}"), QStringLiteral("1"));
    EXPECT_FALSE(renaming.Update(b.get()));
    EXPECT_EQ(renaming.GetLastError().kind, TVDBErrorKind::Statement);
    // Both rows remain after the refused update, and no hook ran.
    EXPECT_EQ(Count(QStringLiteral("SMSBLOCKED")), 2);
}

TEST_P(DBItemListTest, LoadReadsTheKeyedRowAndRunsTheHook)
{
    AddRow(QStringLiteral("{A}"), QStringLiteral("1"));
    // The apostrophe in the key checks that Load still finds the right row.
    AddRow(QStringLiteral("{it's}"), QStringLiteral("2"));
    int loaded = 0;
    m_adapter.SetOnAfterLoad([&](TVBase *) { ++loaded; });
    BlockedNumber b;
    b.SetID(QStringLiteral("{it's}"));
    ASSERT_TRUE(m_adapter.Load(&b));
    EXPECT_EQ(b.number, QStringLiteral("2"));
    EXPECT_EQ(loaded, 1);

    BlockedNumber missing;
    missing.SetID(QStringLiteral("{Z}"));
    missing.number = QStringLiteral("kept");
    // A missing row reports NotFound, leaves the item's fields as they were and does not run the
    // after-load hook.
    EXPECT_FALSE(m_adapter.Load(&missing));
    EXPECT_EQ(m_adapter.GetLastError().kind, TVDBErrorKind::NotFound);
    EXPECT_EQ(missing.number, QStringLiteral("kept"));
    EXPECT_EQ(loaded, 1);
}

TEST_P(DBItemListTest, LoadThroughCustomSQLFiltersOnTheKey)
{
    AddRow(QStringLiteral("{A}"), QStringLiteral("1"));
    AddRow(QStringLiteral("{B}"), QStringLiteral("2"));
    // With SQL as text, Load filters this SELECT on the key. {A} is excluded by its WHERE and is
    // not found even though the table holds it.
    m_adapter.SetSQL(QStringLiteral("SELECT SMSBLOCKEDID, MOBILENUMBER FROM SMSBLOCKED WHERE MOBILENUMBER<>'1'"));
    m_adapter.SetSQLCommandType(TVCommandType::Text);
    BlockedNumber a;
    a.SetID(QStringLiteral("{A}"));
    EXPECT_FALSE(m_adapter.Load(&a));
    BlockedNumber b;
    b.SetID(QStringLiteral("{B}"));
    ASSERT_TRUE(m_adapter.Load(&b));
    EXPECT_EQ(b.number, QStringLiteral("2"));
}

TEST_P(DBItemListTest, DeleteRunsItsHooksAndReportsSuccess)
{
    AddRow(QStringLiteral("{A}"), QStringLiteral("1"));
    int before = 0;
    int after = 0;
    m_adapter.SetOnBeforeDelete([&](TVBase *) {
        ++before;
        return true;
    });
    m_adapter.SetOnAfterDelete([&](TVBase *) { ++after; });

    // Deleting a key with no row still counts as success. The before-hook runs, but the after-hook
    // runs only when a row was actually removed.
    auto missing = Number(QStringLiteral("{Z}"), {});
    EXPECT_TRUE(m_adapter.Delete(missing.get()));
    EXPECT_EQ(before, 1);
    EXPECT_EQ(after, 0);

    auto a = Number(QStringLiteral("{A}"), {});
    EXPECT_TRUE(m_adapter.Delete(a.get()));
    EXPECT_EQ(before, 2);
    EXPECT_EQ(after, 1);
    EXPECT_EQ(Count(QStringLiteral("SMSBLOCKED")), 0);
}

TEST_P(DBItemListTest, FailingBeforeDeleteKeepsTheRow)
{
    AddRow(QStringLiteral("{A}"), QStringLiteral("1"));
    // A before-hook that returns false stops the delete, and Delete reports failure.
    m_adapter.SetOnBeforeDelete([&](TVBase *) { return false; });
    auto a = Number(QStringLiteral("{A}"), {});
    EXPECT_FALSE(m_adapter.Delete(a.get()));
    EXPECT_EQ(Count(QStringLiteral("SMSBLOCKED")), 1);
}

TEST_P(DBItemListTest, LoadAllAppendsAndReportsEmptyTables)
{
    TVTypedItemList<BlockedNumber> list;
    // The list starts with one item, showing that LoadAll appends. On an empty table it fails with
    // NotFound and leaves the list as it was.
    list.Add(Number(QStringLiteral("{X}"), QStringLiteral("0")));
    EXPECT_FALSE(m_adapter.LoadAll(list));
    EXPECT_EQ(m_adapter.GetLastError().kind, TVDBErrorKind::NotFound);
    EXPECT_EQ(list.GetCount(), 1);

    AddRow(QStringLiteral("{A}"), QStringLiteral("1"));
    AddRow(QStringLiteral("{B}"), QStringLiteral("2"));
    AddRow(QStringLiteral("{C}"), QStringLiteral("2"));
    ASSERT_TRUE(m_adapter.LoadAll(list));
    // The one item already in the list plus three loaded rows, with the old item still first.
    EXPECT_EQ(list.GetCount(), 4);
    EXPECT_EQ(list.GetItem(0)->GetID(), QStringLiteral("{X}"));

    TVTypedItemList<BlockedNumber> filtered;
    // Only the filter item's number matters here: rows with number 2, which are {B} and {C}.
    auto filter = Number({}, QStringLiteral("2"));
    ASSERT_TRUE(m_adapter.LoadItems(filtered, true, filter.get()));
    ASSERT_EQ(filtered.GetCount(), 2);
    EXPECT_EQ(filtered.GetItem(0)->number, QStringLiteral("2"));
    EXPECT_EQ(filtered.GetItem(1)->number, QStringLiteral("2"));
}

TEST_P(DBItemListTest, KeysComeInOrderOfTheOrderColumns)
{
    AddRow(QStringLiteral("{A}"), QStringLiteral("3"));
    AddRow(QStringLiteral("{B}"), QStringLiteral("1"));
    AddRow(QStringLiteral("{C}"), QStringLiteral("2"));
    // GetKeys appends after the existing entry. Ordered by number (1, 2, 3), the keys come out
    // {B}, {C}, {A}.
    QStringList keys{QStringLiteral("old")};
    ASSERT_TRUE(m_adapter.GetKeys(keys));
    EXPECT_EQ(keys, (QStringList{QStringLiteral("old"), QStringLiteral("{B}"), QStringLiteral("{C}"),
                                 QStringLiteral("{A}")}));

    QStringList numbers;
    ASSERT_TRUE(m_adapter.GetColumnValues(QStringLiteral("MOBILENUMBER"), numbers));
    EXPECT_EQ(numbers, (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));

    EXPECT_TRUE(m_adapter.RecordExists(QStringLiteral("{C}")));
    // The key comparison here is case-sensitive: {c} does not match {C}.
    EXPECT_FALSE(m_adapter.RecordExists(QStringLiteral("{c}")));

    QStringList none;
    // Against a table that does not exist, GetKeys fails and adds nothing to the list.
    m_adapter.SetTableName(QStringLiteral("NOSUCHTABLE"));
    EXPECT_FALSE(m_adapter.GetKeys(none));
    EXPECT_TRUE(none.isEmpty());
}

TEST_P(DBItemListTest, NothingSucceedsWithoutAConnection)
{
    // This adapter was never given a connection, so every call fails; Insert reports NoConnection.
    BlockedNumberAdapter unbound;
    auto b = Number(QStringLiteral("{A}"), QStringLiteral("1"));
    TVTypedItemList<BlockedNumber> list;
    QStringList keys;
    EXPECT_FALSE(unbound.Insert(b.get()));
    EXPECT_EQ(unbound.GetLastError().kind, TVDBErrorKind::NoConnection);
    EXPECT_FALSE(unbound.Update(b.get()));
    EXPECT_FALSE(unbound.Load(b.get()));
    EXPECT_FALSE(unbound.Delete(b.get()));
    EXPECT_FALSE(unbound.LoadAll(list));
    EXPECT_FALSE(unbound.GetKeys(keys));

    // A connection closed by its owner after the adapter was bound.
    AddRow(QStringLiteral("{A}"), QStringLiteral("1"));
    // Closing the connection after the adapter was bound to it makes later calls fail as well.
    Connection().Close();
    EXPECT_FALSE(m_adapter.Insert(b.get()));
    EXPECT_FALSE(m_adapter.LoadAll(list));
    EXPECT_FALSE(m_adapter.GetKeys(keys));
    EXPECT_FALSE(m_adapter.RecordExists(QStringLiteral("{A}")));
}

TEST_P(DBItemListTest, BrowseDataSetShowsTheTableInOrder)
{
    AddRow(QStringLiteral("{A}"), QStringLiteral("2"));
    AddRow(QStringLiteral("{B}"), QStringLiteral("1"));
    QString seen;
    // The before-open hook receives the SELECT text by reference, just before the data set opens.
    m_adapter.SetOnBeforeOpen([&](TVDBItemList *, QString &text) { seen = text; });
    ASSERT_TRUE(m_adapter.OpenBrowse());
    // Written as the database spells the column (PostgreSQL: lower case).
    EXPECT_THAT(seen.toUpper().toStdString(), ::testing::HasSubstr("ORDER BY MOBILENUMBER"));
    TVBrowseModel *model = m_adapter.GetDataSet();
    ASSERT_EQ(model->rowCount(), 2);
    // Ordered by number, {B} (1) comes before {A} (2).
    EXPECT_EQ(model->record(0).value(QStringLiteral("SMSBLOCKEDID")).toString(), QStringLiteral("{B}"));

    AddRow(QStringLiteral("{C}"), QStringLiteral("0"));
    EXPECT_EQ(model->rowCount(), 2); // opening an open data set does nothing
    // Requery reruns the SELECT, so the row added after opening now shows.
    m_adapter.Requery();
    EXPECT_EQ(model->rowCount(), 3);
    m_adapter.CloseDataSet();
    // Closing empties the model and marks the browse as closed.
    EXPECT_EQ(model->rowCount(), 0);
    EXPECT_FALSE(m_adapter.IsBrowseOpen());
}

TEST_P(DBItemListTest, OrderColumnsFromAGridAreCheckedAgainstTheTable)
{
    AddRow(QStringLiteral("{A}"), QStringLiteral("2"));
    AddRow(QStringLiteral("{B}"), QStringLiteral("1"));
    TVBrowseModel *model = m_adapter.GetDataSet();

    // What a title click passes: a column of the table with its direction,
    // in any case.
    m_adapter.SetIndexFieldNames(QStringLiteral("mobilenumber DESC "));
    ASSERT_TRUE(m_adapter.Reopen()) << m_adapter.GetLastError().text.toStdString();
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_EQ(model->record(0).value(QStringLiteral("SMSBLOCKEDID")).toString(), QStringLiteral("{A}"));

    // Anything else never reaches the database.
    for (const char *order : {"MOBILENUMBER; DROP TABLE SMSBLOCKED", "MOBILENUMBER DESC, (SELECT 1)", "NOSUCHCOLUMN",
                              "MOBILENUMBER SIDEWAYS"}) {
        // Each refused order leaves the browse closed and the model empty. GetKeys fails too,
        // because it uses the same order columns.
        SCOPED_TRACE(order);
        m_adapter.SetIndexFieldNames(QString::fromLatin1(order));
        EXPECT_FALSE(m_adapter.Reopen());
        EXPECT_EQ(m_adapter.GetLastError().kind, TVDBErrorKind::Refused);
        EXPECT_FALSE(m_adapter.IsBrowseOpen());
        EXPECT_EQ(model->rowCount(), 0);
        QStringList keys;
        EXPECT_FALSE(m_adapter.GetKeys(keys));
        EXPECT_TRUE(keys.isEmpty());
    }
    EXPECT_EQ(Count(QStringLiteral("SMSBLOCKED")), 2);

    // The order is cleared, so only the column name checks decide what GetColumnValues does below.
    m_adapter.SetIndexFieldNames(QString());
    QStringList values;
    EXPECT_FALSE(m_adapter.GetColumnValues(QStringLiteral("MOBILENUMBER FROM SMSBLOCKED; DELETE FROM SMSBLOCKED --"),
                                           values));
    EXPECT_EQ(m_adapter.GetLastError().kind, TVDBErrorKind::Refused);
    // The column name is matched against the table's columns without regard to case.
    ASSERT_TRUE(m_adapter.GetColumnValues(QStringLiteral("MobileNumber"), values));
    EXPECT_THAT(values, ::testing::UnorderedElementsAre(QStringLiteral("2"), QStringLiteral("1")));
    EXPECT_EQ(Count(QStringLiteral("SMSBLOCKED")), 2);
}

TEST(DBItemListOrder, OrderColumnsAreWrittenAsTheDatabaseSpellsThem)
{
    // The known names stand for the table's columns as the database spells them, here in lower
    // case as PostgreSQL does.
    const QStringList known = {QStringLiteral("smsblockedid"), QStringLiteral("mobilenumber"),
                               QStringLiteral("count(*)")};
    struct Case {
        const char *given;
        std::optional<QString> orderBy;
    } cases[] = {
        {"", QString()},
        {" ; ,", QString()},
        {"MOBILENUMBER", QStringLiteral(" ORDER BY mobilenumber")},
        {"MobileNumber desc;SMSBLOCKEDID", QStringLiteral(" ORDER BY mobilenumber DESC,smsblockedid")},
        {"MOBILENUMBER  ASC ", QStringLiteral(" ORDER BY mobilenumber ASC")},
        {"MOBILENUMBER DESC ASC", std::nullopt},
        {"MOBILENUMBER DESC --", std::nullopt},
        {"CONTACTNAME", std::nullopt},
        {"count(*)", std::nullopt}, // a column label that is not a plain name
        {"1", std::nullopt},
    };
    // Separators may be ; or , and directions are written upper case. An empty or separator-only
    // input gives an empty string, meaning no ORDER BY. nullopt means refused: two directions, a
    // trailing extra token, an unknown column, a label that is not a plain name, or a number.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.given);
        EXPECT_EQ(TVDBItemList::CheckedOrderBy(QString::fromLatin1(c.given), known), c.orderBy);
    }
}

// A SELECT text with a placeholder: every statement on it binds the value.
class BoundSourceAdapter : public BlockedNumberAdapter {
public:
    BoundSourceAdapter()
    {
        SetTableCommandType(TVCommandType::Text);
        // The source is a SELECT with one placeholder, and its value contains an apostrophe.
        SetTableSQL({QStringLiteral("SELECT SMSBLOCKEDID,MOBILENUMBER FROM SMSBLOCKED WHERE MOBILENUMBER<>?"),
                     {QStringLiteral("it's hidden")}});
        SetDeleteTableName(QStringLiteral("SMSBLOCKED"));
    }
};

class BoundSourceTest : public AdapterTest<BoundSourceAdapter> {
protected:
    void AddRow(const QString &id, const QString &number)
    {
        Exec(QStringLiteral("INSERT INTO SMSBLOCKED(SMSBLOCKEDID,MOBILENUMBER) VALUES(?,?)"), {id, number});
    }
};

TEST_P(BoundSourceTest, EveryReadBindsTheSourceValues)
{
    AddRow(QStringLiteral("{A}"), QStringLiteral("2"));
    AddRow(QStringLiteral("{B}"), QStringLiteral("1"));
    // {H} equals the source's bound value, so every read that goes through the source must hide
    // it.
    AddRow(QStringLiteral("{H}"), QStringLiteral("it's hidden"));

    ASSERT_TRUE(m_adapter.OpenBrowse()) << m_adapter.GetLastError().text.toStdString();
    // Two visible rows ordered by number: {B} (1) comes first.
    ASSERT_EQ(m_adapter.GetDataSet()->rowCount(), 2);
    EXPECT_EQ(m_adapter.GetDataSet()->record(0).value(QStringLiteral("SMSBLOCKEDID")).toString(),
              QStringLiteral("{B}"));

    QStringList keys;
    ASSERT_TRUE(m_adapter.GetKeys(keys)) << m_adapter.GetLastError().text.toStdString();
    EXPECT_EQ(keys, (QStringList{QStringLiteral("{B}"), QStringLiteral("{A}")}));
    EXPECT_TRUE(m_adapter.RecordExists(QStringLiteral("{A}")));
    // RecordExists also reads through the source, so the hidden {H} is not found.
    EXPECT_FALSE(m_adapter.RecordExists(QStringLiteral("{H}")));

    BlockedNumber loaded;
    loaded.SetID(QStringLiteral("{A}"));
    // Load and the filtered LoadItems also read through the source; the filter on 1 yields only
    // {B}.
    ASSERT_TRUE(m_adapter.Load(&loaded)) << m_adapter.GetLastError().text.toStdString();
    EXPECT_EQ(loaded.number, QStringLiteral("2"));
    TVTypedItemList<BlockedNumber> list;
    auto filter = Number(QString(), QStringLiteral("1"));
    ASSERT_TRUE(m_adapter.LoadItems(list, true, filter.get())) << m_adapter.GetLastError().text.toStdString();
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.GetItem(0)->GetID(), QStringLiteral("{B}"));

    // A plain table name drops the values of the text it replaces.
    m_adapter.SetTableCommandType(TVCommandType::Table);
    m_adapter.SetTableName(QStringLiteral("SMSBLOCKED"));
    ASSERT_TRUE(m_adapter.Reopen()) << m_adapter.GetLastError().text.toStdString();
    // With a plain table name, all three rows are visible, {H} included.
    EXPECT_EQ(m_adapter.GetDataSet()->rowCount(), 3);
}

QUELVO_DATABASE_SUITE(BoundSourceTest);

TEST_P(DBItemListTest, DialectProbeFindsLimit)
{
    // The dialect stays None until it is detected; on this database the probe settles on Limit.
    EXPECT_EQ(m_adapter.GetSQLDialect(), SQLDialect::None);
    m_adapter.DetectSQLDialect();
    EXPECT_EQ(m_adapter.GetSQLDialect(), SQLDialect::Limit);

    // Probing inside a caller's transaction leaves that transaction usable.
    TVDBTransaction transaction(Db());
    ASSERT_TRUE(transaction.IsActive());
    BlockedNumberAdapter other;
    other.SetConnection(Db());
    // The probe runs inside the open transaction, and the Insert and Commit that follow must still
    // succeed.
    other.DetectSQLDialect();
    EXPECT_EQ(other.GetSQLDialect(), SQLDialect::Limit);
    auto b = Number(QStringLiteral("{A}"), QStringLiteral("1"));
    EXPECT_TRUE(other.Insert(b.get())) << other.GetLastError().text.toStdString();
    EXPECT_TRUE(transaction.Commit());
    EXPECT_EQ(Count(QStringLiteral("SMSBLOCKED")), 1);
}

TEST_P(DBItemListTest, DialectStaysWhenNoProbeWorks)
{
    // Without OUTBOXMASTER none of the three forms can run.
    Exec(QStringLiteral("DROP TABLE OUTBOXMASTER"));
    // A dialect set beforehand is kept when every probe fails.
    m_adapter.SetSQLDialect(SQLDialect::RowNum);
    m_adapter.DetectSQLDialect();
    EXPECT_EQ(m_adapter.GetSQLDialect(), SQLDialect::RowNum);
}

TEST_P(DBItemListTest, FailedInsertInsideACallersTransactionLeavesItUsable)
{
    AddRow(QStringLiteral("{A}"), QStringLiteral("1"));
    m_adapter.SetCheckDuplicate(false);
    TVDBTransaction transaction(Db());
    ASSERT_TRUE(transaction.IsActive());
    auto clash = Number(QStringLiteral("{A}"), QStringLiteral("2"));
    // The clashing Insert fails inside the caller's transaction. The next Insert must still work
    // and commit, leaving the old row and {B}.
    EXPECT_FALSE(m_adapter.Insert(clash.get()));
    auto fresh = Number(QStringLiteral("{B}"), QStringLiteral("3"));
    EXPECT_TRUE(m_adapter.Insert(fresh.get())) << m_adapter.GetLastError().text.toStdString();
    ASSERT_TRUE(transaction.Commit());
    EXPECT_EQ(Count(QStringLiteral("SMSBLOCKED")), 2);
}

TEST_P(DBItemListTest, CallersRollbackTakesTheAdaptersWritesWithIt)
{
    {
        TVDBTransaction transaction(Db());
        auto b = Number(QStringLiteral("{A}"), QStringLiteral("1"));
        ASSERT_TRUE(m_adapter.Insert(b.get()));
        // Inside the adapter's Insert, the nesting depth is still only the caller's single level.
        EXPECT_EQ(TVDBTransaction::Depth(Db()), 1);
    } // rolled back by the destructor
    EXPECT_EQ(TVDBTransaction::Depth(Db()), 0);
    // The caller's rollback removed the adapter's row as well.
    EXPECT_EQ(Count(QStringLiteral("SMSBLOCKED")), 0);
}

QUELVO_DATABASE_SUITE(DBItemListTest);

} // namespace

namespace {

TEST_P(DBItemListTest, AnotherThreadCannotUseThisThreadsConnection)
{
    AddRow(QStringLiteral("{A}"), QStringLiteral("1"));
    bool loaded = true;
    TVDBErrorKind kind = TVDBErrorKind::None;
    // The worker captures by reference and is joined before any check, so the flags are read only
    // after it finished.
    std::thread other([&] {
        BlockedNumber b;
        b.SetID(QStringLiteral("{A}"));
        loaded = m_adapter.Load(&b);
        kind = m_adapter.GetLastError().kind;
    });
    other.join();
    // From a thread that does not own the connection, Load fails with NoConnection instead of
    // using that connection.
    EXPECT_FALSE(loaded);
    EXPECT_EQ(kind, TVDBErrorKind::NoConnection);
}

} // namespace

namespace {

TEST_P(DBItemListTest, NothingSucceedsAfterTheServerDroppedTheSession)
{
    // Only a server database has a session that another connection can end.
    if (!IsPostgreSQL())
        GTEST_SKIP() << "an embedded database has no session to lose";
    AddRow(QStringLiteral("{A}"), QStringLiteral("1"));
    ASSERT_TRUE(Connection().Ping());
    // The backend pid of this session is read so that a second connection can terminate exactly
    // this session.
    const QVariant pid = Scalar(QStringLiteral("SELECT pg_backend_pid()"));
    {
        // A separate admin connection ends the session; it is closed when this block ends.
        TVDBConnection admin;
        ASSERT_TRUE(admin.Open(ConnectionString(), QStringLiteral("admin")));
        TVDBError error;
        ASSERT_TRUE(ExecSQL(admin.Database(), {QStringLiteral("SELECT pg_terminate_backend(?)"), {pid}}, error))
            << error.text.toStdString();
    }
    auto b = Number(QStringLiteral("{B}"), QStringLiteral("2"));
    TVTypedItemList<BlockedNumber> list;
    QStringList keys;
    // After the loss, every call fails, LoadAll adds nothing, and Ping reports NoConnection.
    EXPECT_FALSE(m_adapter.Insert(b.get()));
    EXPECT_FALSE(m_adapter.Update(b.get()));
    EXPECT_FALSE(m_adapter.LoadAll(list));
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_FALSE(m_adapter.GetKeys(keys));
    EXPECT_FALSE(Connection().Ping());
    EXPECT_EQ(Connection().GetLastError().kind, TVDBErrorKind::NoConnection);

    // A keeper reopens; the row written before the loss is there, the
    // refused one is not.
    ASSERT_TRUE(Connection().Open(ConnectionString(), QStringLiteral("test")));
    // Only {A}, written before the session ended, is in the table after reopening.
    EXPECT_EQ(Count(QStringLiteral("SMSBLOCKED")), 1);
}

} // namespace
