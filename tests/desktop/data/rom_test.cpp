/*
 * Tests the record-object layer. TVromRecordObject keeps field values and a change state, compares
 * values, and builds filter and order texts. TVromArray holds objects of a single kind. TVromStore
 * reads a table through its proxy into records and writes changed records back. RomStoreTest fills
 * SMSBLOCKED with three rows ({B1} 0812, {B2} +6281, {B3} 0799) and points the store's proxy at it
 * in table mode. Load copies the rows into records, SetValue moves their state, and ApplyUpdates
 * or WriteRecords send the records that are not clean to the table. The view side covers OpenView
 * paging, the search, and names that are refused before any SQL runs.
 */
#include "desktop/data/rom/romobject.h"
#include "desktop/data/rom/romstore.h"
#include "store/db/db_transaction.h"

#include "store/db_fixture.h"
#include "store/refusing_trigger.h"


#include <gtest/gtest.h>

namespace {

// Builds a record with SetValue and SetState alone, never LoadValue, so the given state decides
// what the store does with it when writing.
std::unique_ptr<TVromRecordObject> Blocked(const QString &id, const QString &number, int state)
{
    auto record = std::make_unique<TVromRecordObject>();
    record->SetValue(QStringLiteral("SMSBLOCKEDID"), id);
    record->SetValue(QStringLiteral("MOBILENUMBER"), number);
    record->SetState(state);
    return record;
}

TEST(RomRecord, StatesFollowTheValues)
{
    TVromRecordObject loaded;
    loaded.LoadValue(QStringLiteral("A"), 1);
    loaded.LoadValue(QStringLiteral("B"), QStringLiteral("x"));
    // LoadValue sets the values a record is compared against, so a freshly loaded record is clean.
    EXPECT_EQ(loaded.GetState(), rsClean);
    loaded.SetValue(QStringLiteral("a"), 1);
    // Field names are matched without regard to case, and setting the loaded value again leaves
    // the record clean.
    EXPECT_EQ(loaded.GetState(), rsClean) << "the same value, the name in another case";
    loaded.SetValue(QStringLiteral("B"), QStringLiteral("y"));
    EXPECT_EQ(loaded.GetState(), rsChanged);
    loaded.SetValue(QStringLiteral("B"), QStringLiteral("x"));
    // The state follows the values, not the history: setting the loaded value back makes the
    // record clean again.
    EXPECT_EQ(loaded.GetState(), rsClean) << "changed and back";
    loaded.SetValue(QStringLiteral("C"), 5);
    // Setting a field the record did not have marks it changed and adds a field, giving three.
    EXPECT_EQ(loaded.GetState(), rsChanged) << "a field the row did not have";
    EXPECT_EQ(loaded.GetFieldCount(), 3);

    // For the created, new and deleted states, SetValue leaves the state as it was, even when the
    // value changes and changes back.
    for (const int state : {int(rsCreated), int(rsNew), int(rsDeleted)}) {
        TVromRecordObject record;
        record.LoadValue(QStringLiteral("A"), 1);
        record.SetState(state);
        record.SetValue(QStringLiteral("A"), 2);
        record.SetValue(QStringLiteral("A"), 1);
        EXPECT_EQ(record.GetState(), state);
    }
}

TEST(RomRecord, ComparesNumbersByValue)
{
    // Numbers compare by value across int, 64-bit and numeric text, while texts compare with case.
    // A typed NULL equals any other typed NULL whatever its type, but differs from an empty text
    // and from an unassigned QVariant. Two unassigned values are equal.
    const struct {
        const char *name;
        QVariant a, b;
        bool equal;
    } cases[] = {
        {"int and 64-bit", 17, QVariant::fromValue<qlonglong>(17), true},
        {"int and number text", 17, QStringLiteral("17"), true},
        {"int and word", 17, QStringLiteral("x"), false},
        {"texts", QStringLiteral("a"), QStringLiteral("a"), true},
        {"texts differ in case", QStringLiteral("a"), QStringLiteral("A"), false},
        {"NULL and NULL", QVariant(QMetaType(QMetaType::QString)), QVariant(QMetaType(QMetaType::Int)), true},
        {"NULL and empty text", QVariant(QMetaType(QMetaType::QString)), QStringLiteral(""), false},
        {"unassigned and NULL", QVariant(), QVariant(QMetaType(QMetaType::Int)), false},
        {"unassigned twice", QVariant(), QVariant(), true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RomValuesEqual(c.a, c.b), c.equal) << c.name;
}

TEST(RomRecord, FilterAndOrderTexts)
{
    TVromRecordObject filter;
    // A filter without fields gives a null text.
    EXPECT_EQ(filter.GetFilterText(), QString());
    filter.SetValue(QStringLiteral("ANUMBER"), QStringLiteral("O'Neil"));
    filter.SetValue(QStringLiteral("SMSTYPE"), 17);
    // Pairs are joined with " and " in the order they were set. Texts are quoted with inner quotes
    // doubled; numbers are not quoted.
    EXPECT_EQ(filter.GetFilterText(), QStringLiteral("ANUMBER='O''Neil' and SMSTYPE=17"));
    TVromRecordObject order;
    order.SetValue(QStringLiteral("MOBILENUMBER"), QStringLiteral("ASC"));
    order.SetValue(QStringLiteral("SMSBLOCKEDID"), QStringLiteral("DESC"));
    // Each order field becomes its name and direction, and the fields are joined with " , ".
    EXPECT_EQ(order.GetOrderText(), QStringLiteral("MOBILENUMBER ASC , SMSBLOCKEDID DESC"));

    TVromRecordObject row;
    row.LoadValue(QStringLiteral("anumber"), QStringLiteral("O'Neil"));
    row.LoadValue(QStringLiteral("smstype"), QVariant::fromValue<qlonglong>(17));
    // Matches compares names without regard to case and values as RomValuesEqual does, so a 64-bit
    // 17 matches an int 17. An empty filter matches any row.
    EXPECT_TRUE(row.Matches(filter));
    EXPECT_TRUE(row.Matches(TVromRecordObject())) << "a filter without fields";
    row.SetValue(QStringLiteral("SMSTYPE"), 0);
    EXPECT_FALSE(row.Matches(filter));
}

TEST(RomArray, RefusesOtherKindsAndIgnoresBadIndexes)
{
    TVromArray defs(rkGridFieldDef);
    std::unique_ptr<TVromObject> record = std::make_unique<TVromRecordObject>();
    EXPECT_FALSE(defs.Add(std::move(record)));
    // A refused Add returns false and leaves the object with the caller, so the same pointer can
    // be added elsewhere afterwards.
    EXPECT_NE(record, nullptr) << "the refused object stays with the caller";
    EXPECT_TRUE(defs.Add(std::make_unique<TVromGridFieldDef>()));
    EXPECT_EQ(defs.GetItem(defs.GetCount()), nullptr);
    defs.Delete(5);
    defs.Delete(-1);
    // An index past the end gives null from GetItem, and Delete with 5 or -1 does nothing.
    EXPECT_EQ(defs.GetCount(), 1);
    // An array made without a kind accepts the record the typed array refused.
    TVromArray any;
    EXPECT_TRUE(any.Add(std::move(record)));

    TVromGrid grid;
    auto def = std::make_unique<TVromGridFieldDef>();
    def->SetFieldName(QStringLiteral("MOBILENUMBER"));
    def->SetTitle(QStringLiteral("Mobile Number"));
    def->SetWidth(400);
    grid.GetFieldDefs().Add(std::move(def));
    grid.GetFieldDefs().Add(std::make_unique<TVromGridFieldDef>());
    const TVGridColumns columns = grid.GetGridColumns();
    ASSERT_EQ(columns.size(), 2);
    EXPECT_EQ(columns.at(0), (TVGridColumn{QStringLiteral("MOBILENUMBER"), QStringLiteral("Mobile Number"), 400}));
    // A field definition with no width set gives a column width of 100.
    EXPECT_EQ(columns.at(1).width, 100);
}

class RomStoreTest : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The three rows every store test starts from.
        Exec("INSERT INTO SMSBLOCKED (SMSBLOCKEDID, MOBILENUMBER) VALUES ('{B1}','0812'),('{B2}','+6281'),('{B3}','0799')");
        m_blocked.GetModel().SetKeyField(QStringLiteral("SMSBLOCKEDID"));
        m_blocked.GetProxy().SetTableName(QStringLiteral("SMSBLOCKED"));
        m_blocked.GetProxy().SetMode(TVromProxy::TableMode);
        m_blocked.GetProxy().SetConnection(Db());
    }

    void TearDown() override
    {
        // The store holds the connection and a query on it until freed.
        m_blocked.GetProxy().SetConnection(QSqlDatabase());
        DatabaseTest::TearDown();
    }

    // Reads the table directly on the test connection, sorted by number, so the store's writes are
    // checked apart from its records.
    QStringList Numbers()
    {
        QStringList numbers;
        QSqlQuery query(Db());
        EXPECT_TRUE(query.exec("SELECT MOBILENUMBER FROM SMSBLOCKED ORDER BY MOBILENUMBER"));
        while (query.next())
            numbers << query.value(0).toString();
        return numbers;
    }

    // Also requires every record to be clean. The list is sorted, so the order Load returns rows
    // in does not matter.
    QStringList StoreNumbers()
    {
        QStringList numbers;
        for (int i = 0; i < m_blocked.GetRecords().GetCount(); ++i) {
            const TVromRecordObject *record = m_blocked.GetRecord(i);
            EXPECT_EQ(record->GetState(), rsClean);
            numbers << record->GetValue(QStringLiteral("MOBILENUMBER")).toString();
        }
        numbers.sort();
        return numbers;
    }

    TVromStore m_blocked;
};

TEST_P(RomStoreTest, ViewSortsByTheOrderRecordAndLoadTakesEveryRow)
{
    // The order record sorts the view. The test expects "+6281" first and "0812" last.
    m_blocked.GetOrderRecord().SetValue(QStringLiteral("MOBILENUMBER"), QStringLiteral("ASC"));
    ASSERT_TRUE(m_blocked.OpenView()) << m_blocked.GetProxy().GetLastError().text.toStdString();
    TVBrowseModel *view = m_blocked.GetProxy().GetDataSource();
    ASSERT_EQ(view->rowCount(), 3);
    EXPECT_EQ(view->record(0).value(QStringLiteral("MOBILENUMBER")).toString(), QStringLiteral("+6281"));
    EXPECT_EQ(view->record(2).value(QStringLiteral("MOBILENUMBER")).toString(), QStringLiteral("0812"));

    // Load reads every row into records apart from the view, so all three numbers come back.
    ASSERT_TRUE(m_blocked.Load());
    EXPECT_EQ(StoreNumbers(), QStringList({"+6281", "0799", "0812"}));
    ASSERT_TRUE(m_blocked.GetRecord(0)->HasField(QStringLiteral("SMSBLOCKEDID")));
    // Fields keep the names of the table's columns as declared, with MOBILENUMBER second.
    EXPECT_EQ(m_blocked.GetRecord(0)->GetFieldName(1), QStringLiteral("MOBILENUMBER")) << "named as declared";

    TVromArray picked(rkRecordObject);
    // The rows are given by view row number and capped at 2, so only rows 2 and 0 are read, in
    // that order. The first record picked is therefore row 2, "0812".
    EXPECT_EQ(m_blocked.GetProxy().ReadSelectedRows({2, 0, 1}, picked, 2), 2);
    EXPECT_EQ(static_cast<TVromRecordObject *>(picked.GetItem(0))->GetValue(QStringLiteral("MOBILENUMBER")).toString(),
              QStringLiteral("0812"));

    Exec("INSERT INTO SMSBLOCKED (SMSBLOCKEDID, MOBILENUMBER) VALUES ('{B4}','0555')");
    // OpenView on a view that is already open reads nothing again. Only RequeryView picks up the
    // new row.
    EXPECT_TRUE(m_blocked.OpenView()) << "an open view stays as it is";
    EXPECT_EQ(view->rowCount(), 3);
    ASSERT_TRUE(m_blocked.GetProxy().RequeryView());
    EXPECT_EQ(view->rowCount(), 4);
}

TEST_P(RomStoreTest, ApplyUpdatesInsertsDeletesAndMirrorsTheTable)
{
    ASSERT_TRUE(m_blocked.Load());
    // A new record is inserted and a deleted one is removed by key. After ApplyUpdates the store's
    // records equal the table's rows and are all clean.
    m_blocked.AddRecord(Blocked(QStringLiteral("{B9}"), QStringLiteral("0900"), rsNew));
    m_blocked.AddRecord(Blocked(QStringLiteral("{B2}"), QStringLiteral("+6281"), rsDeleted));
    ASSERT_TRUE(m_blocked.ApplyUpdates()) << m_blocked.GetProxy().GetLastError().text.toStdString();
    EXPECT_EQ(Numbers(), QStringList({"0799", "0812", "0900"}));
    EXPECT_EQ(StoreNumbers(), Numbers());
}

TEST_P(RomStoreTest, RecordsThatCannotBeWrittenAreReportedAndKeepTheirState)
{
    auto gone = Blocked(QStringLiteral("{B7}"), QStringLiteral("0700"), rsDeleted);
    EXPECT_FALSE(m_blocked.GetProxy().WriteRecord(*gone, m_blocked.GetModel()));
    // Deleting a key that no row has counts as a failed write, and the record stays deleted.
    EXPECT_EQ(gone->GetState(), rsDeleted) << "no row has its key";

    m_blocked.AddRecord(Blocked(QStringLiteral("{B1}"), QStringLiteral("duplicate key"), rsNew));
    m_blocked.AddRecord(Blocked(QStringLiteral("{B8}"), QStringLiteral("0888"), rsNew));
    m_blocked.AddRecord(Blocked(QStringLiteral("{B6}"), QStringLiteral("0600"), rsChanged));
    // {B1} is new but its key already exists, and {B6} is changed but has no row, so both fail.
    // {B8} between them is still written. The failed keys come out in record order, and only 0888
    // reaches the table.
    EXPECT_FALSE(m_blocked.GetProxy().WriteRecords(m_blocked.GetRecords(), m_blocked.GetModel()));
    EXPECT_EQ(m_blocked.GetProxy().GetFailedKeys(), QStringList({"{B1}", "{B6}"}));
    EXPECT_EQ(m_blocked.GetRecord(0)->GetState(), rsNew);
    EXPECT_EQ(m_blocked.GetRecord(1)->GetState(), rsClean) << "written after the failure before it";
    EXPECT_EQ(m_blocked.GetRecord(2)->GetState(), rsChanged);
    EXPECT_EQ(Numbers(), QStringList({"+6281", "0799", "0812", "0888"}));

    // ApplyUpdates reports the earlier failures as false and keeps the failed keys.
    EXPECT_FALSE(m_blocked.ApplyUpdates()) << "the reload cannot hide a failed write";
    EXPECT_EQ(m_blocked.GetProxy().GetFailedKeys(), QStringList({"{B1}", "{B6}"}));
    EXPECT_FALSE(m_blocked.GetProxy().GetLastError().text.isEmpty());
}

TEST_P(RomStoreTest, RetypesTheInboxRowsOfANumber)
{
    const auto message = [this](const char *id, const char *number, int folder) {
        // Each row also carries a non-ASCII text, so the test can check that rewriting SMSTYPE
        // leaves the other columns as they were.
        Exec("INSERT INTO INBOX (INBOXID, ANUMBER, SMSTYPE, SMSMESSAGE, RECEIVEDDATE) VALUES (?,?,?,?,?)",
             {id, number, folder, QStringLiteral("Привет"), QDateTime(QDate(2024, 3, 1), QTime(10, 0, 0, 250))});
    };
    message("{I1}", "0812", 0);
    message("{I2}", "0812", 4);
    message("{I3}", "0899", 0);

    TVromStore retype;
    retype.GetModel().SetKeyField(QStringLiteral("INBOXID"));
    retype.GetProxy().SetTableName(QStringLiteral("INBOX"));
    retype.GetProxy().SetMode(TVromProxy::TableMode);
    retype.GetProxy().SetConnection(Db());
    retype.GetFilterRecord().SetValue(QStringLiteral("ANUMBER"), QStringLiteral("0812"));
    // The filter record limits Load to ANUMBER 0812, so two of the three rows are read.
    ASSERT_TRUE(retype.Load()) << retype.GetProxy().GetLastError().text.toStdString();
    ASSERT_EQ(retype.GetRecords().GetCount(), 2);
    TVromRecordObject values;
    values.SetValue(QStringLiteral("SMSTYPE"), 17);
    // Sets SMSTYPE to 17 on the loaded records that match the filter, which marks them changed.
    // The third row was never loaded and keeps type 0.
    retype.SetValuesWhere(retype.GetFilterRecord(), values);
    EXPECT_EQ(retype.GetRecord(0)->GetState(), rsChanged);
    ASSERT_TRUE(retype.ApplyUpdates()) << retype.GetProxy().GetLastError().text.toStdString();

    EXPECT_EQ(Count("INBOX", "SMSTYPE=17"), 2);
    EXPECT_EQ(Count("INBOX", "INBOXID='{I3}' AND SMSTYPE=0"), 1);
    EXPECT_EQ(Count("INBOX", "SMSMESSAGE=?", {QStringLiteral("Привет")}), 3) << "other columns stay as they were";
    for (int i = 0; i < retype.GetRecords().GetCount(); ++i)
        EXPECT_EQ(retype.GetRecord(i)->GetValue(QStringLiteral("SMSTYPE")).toInt(), 17);
}

TEST_P(RomStoreTest, ARefusedUpdateLeavesTheRecordChanged)
{
    // A refusal of updates is installed on SMSBLOCKED, and RemoveRefusal takes it away later in
    // the test.
    InstallRefusal(Db(), IsPostgreSQL(), QStringLiteral("SMSBLOCKED"), QStringLiteral("UPDATE"));
    ASSERT_TRUE(m_blocked.Load());
    TVromRecordObject &record = *m_blocked.GetRecord(0);
    record.SetValue(QStringLiteral("MOBILENUMBER"), QStringLiteral("1234"));
    EXPECT_FALSE(m_blocked.GetProxy().WriteRecord(record, m_blocked.GetModel()));
    // The refused write leaves the record changed, carries the refusal's message in the last
    // error, and leaves the table as it was.
    EXPECT_EQ(record.GetState(), rsChanged);
    EXPECT_TRUE(m_blocked.GetProxy().GetLastError().text.contains(QStringLiteral("refused by test")));
    EXPECT_EQ(Numbers(), QStringList({"+6281", "0799", "0812"}));
    RemoveRefusal(Db(), IsPostgreSQL(), QStringLiteral("SMSBLOCKED"), QStringLiteral("UPDATE"));
    // With the refusal gone, the same record writes and becomes clean.
    EXPECT_TRUE(m_blocked.GetProxy().WriteRecord(record, m_blocked.GetModel())) << "the connection is still usable";
    EXPECT_EQ(record.GetState(), rsClean);
}

TEST_P(RomStoreTest, NamesThatAreNoColumnsAreRefusedNotRun)
{
    // A filter field that is no column, an unknown order column and a direction other than ASC or
    // DESC each make OpenView fail with the Refused kind rather than run.
    const struct {
        const char *name;
        const char *field;
        const char *value;
        bool inOrder;
    } cases[] = {
        {"unknown filter field", "MOBILENUMBER=1 OR 1", "x", false},
        {"unknown order field", "NOSUCHCOLUMN", "ASC", true},
        {"order neither ASC nor DESC", "MOBILENUMBER", "ASC; DROP TABLE SMSBLOCKED", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TVromStore store;
        store.GetProxy().SetTableName(QStringLiteral("SMSBLOCKED"));
        store.GetProxy().SetConnection(Db());
        (c.inOrder ? store.GetOrderRecord() : store.GetFilterRecord())
            .SetValue(QString::fromLatin1(c.field), QString::fromLatin1(c.value));
        EXPECT_FALSE(store.OpenView());
        EXPECT_EQ(store.GetProxy().GetLastError().kind, TVDBErrorKind::Refused);
    }
    TVromStore badTable;
    badTable.GetProxy().SetTableName(QStringLiteral("SMSBLOCKED; DELETE FROM INBOX"));
    badTable.GetProxy().SetMode(TVromProxy::TableMode);
    badTable.GetProxy().SetConnection(Db());
    // A table name that is not a plain name makes Load fail, and SMSBLOCKED still holds its three
    // rows.
    EXPECT_FALSE(badTable.Load());
    EXPECT_EQ(Count("SMSBLOCKED"), 3);
}

// The view's search reads the table: a number beyond the rows a grid has
// read is found at once, "%", "_" and "\" are characters like any other,
// and the case of letters plays no part.
TEST_P(RomStoreTest, TheSearchReadsTheTableForNumbersBeginningWithTheText)
{
    Exec("DELETE FROM SMSBLOCKED");
    {
        TVDBTransaction batch(Db());
        // 600 rows in one transaction, numbered "0700" plus four padded digits, from 07000000 to
        // 07000599. With the eight rows added after them, the table holds 608.
        for (int i = 0; i < 600; ++i)
            Exec(QStringLiteral("INSERT INTO SMSBLOCKED (SMSBLOCKEDID, MOBILENUMBER) VALUES (?,?)"),
                 {QStringLiteral("{M%1}").arg(i), QStringLiteral("0700%1").arg(i, 4, 10, QLatin1Char('0'))});
        ASSERT_TRUE(batch.Commit());
    }
    int id = 0;
    for (const char *number : {"0812345", "0813", "08_12", "08%12", "08\\12", "+62812", "ab12", "AB13"})
        Exec(QStringLiteral("INSERT INTO SMSBLOCKED (SMSBLOCKEDID, MOBILENUMBER) VALUES (?,?)"),
             {QStringLiteral("{N%1}").arg(id++), QString::fromLatin1(number)});
    m_blocked.GetOrderRecord().SetValue(QStringLiteral("MOBILENUMBER"), QStringLiteral("ASC"));
    ASSERT_TRUE(m_blocked.OpenView()) << m_blocked.GetProxy().GetLastError().text.toStdString();
    TVBrowseModel *view = m_blocked.GetProxy().GetDataSource();
    // The view reads a page at a time, so at first it holds fewer than all 608 rows.
    ASSERT_LT(view->rowCount(), 608) << "the view reads a page at a time";

    // Fetches until nothing is left, so each comparison covers the whole result, not just the
    // first page.
    const auto shown = [&] {
        QStringList numbers;
        while (view->canFetchMore())
            view->fetchMore();
        for (int row = 0; row < view->rowCount(); ++row)
            numbers << view->record(row).value(QStringLiteral("MOBILENUMBER")).toString();
        return numbers;
    };
    const struct Case {
        const char *name;
        QString text;
        QStringList numbers;
    } cases[] = {
        {"prefix far down the list", QStringLiteral("0812"), {"0812345"}},
        {"underscore is no wildcard", QStringLiteral("08_"), {"08_12"}},
        {"percent is no wildcard", QStringLiteral("08%"), {"08%12"}},
        {"backslash is no escape", QStringLiteral("08\\"), {"08\\12"}},
        {"inside is no match", QStringLiteral("12"), {}},
        {"plus sign", QStringLiteral("+62"), {"+62812"}},
        {"case ignored", QStringLiteral("Ab"), {"AB13", "ab12"}},
        {"one of many", QStringLiteral("07000599"), {"07000599"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // SetSearch matches rows whose number begins with the text. Each case expects only its own
        // numbers, in the view's ascending order.
        ASSERT_TRUE(m_blocked.SetSearch({QStringLiteral("MOBILENUMBER"), c.text}))
            << m_blocked.GetProxy().GetLastError().text.toStdString();
        EXPECT_EQ(shown(), c.numbers);
    }
    // An empty search text removes the restriction, and all 608 rows return.
    ASSERT_TRUE(m_blocked.SetSearch({QStringLiteral("MOBILENUMBER"), QString()}));
    EXPECT_EQ(shown().size(), 608) << "an empty text finds every row";
}

QUELVO_DATABASE_SUITE(RomStoreTest);

} // namespace
