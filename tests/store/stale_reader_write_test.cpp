// A write on a connection that has a statement left part way through its
// rows, after another connection wrote. On SQLite (WAL) that statement holds
// the connection's old snapshot, and the write used to be refused at once
// with "database is locked" however long it waited; now it is tried once
// more on a fresh snapshot. PostgreSQL has no such snapshot and must simply
// keep working.

#include "store/db/db_transaction.h"
#include "store/db/sqlite_handle.h"

#include "store/db_fixture.h"

namespace {

class StaleReaderWriteTest : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        for (int i = 0; i < 5; ++i)
            Exec(QStringLiteral("INSERT INTO SMSBLOCKED(SMSBLOCKEDID,MOBILENUMBER) VALUES(?,?)"),
                 {QStringLiteral("{B%1}").arg(i), QStringLiteral("+4917%1").arg(i)});
        ASSERT_TRUE(m_other.Open(ConnectionString(), QStringLiteral("other"))) << m_other.GetLastError().text.toStdString();
    }

    void TearDown() override
    {
        m_reader.reset();
        m_other.Close();
        DatabaseTest::TearDown();
    }

    // A reader on the test connection that took one row of several and
    // stopped there.
    void LeaveAReaderPartWay()
    {
        m_reader.emplace(Db());
        TVDBError error;
        ASSERT_TRUE(RunSQL(*m_reader, {QStringLiteral("SELECT SMSBLOCKEDID FROM SMSBLOCKED ORDER BY SMSBLOCKEDID"), {}},
                           error))
            << error.text.toStdString();
        ASSERT_TRUE(m_reader->next());
    }

    void OtherConnectionWrites(const QString &id)
    {
        TVDBError error;
        ASSERT_TRUE(ExecSQL(m_other.Database(), {QStringLiteral("INSERT INTO SMSBLOCKED(SMSBLOCKEDID) VALUES(?)"), {id}},
                            error))
            << error.text.toStdString();
    }

    // Rows with the key, as the other connection sees them.
    int SeenByOther(const QString &id)
    {
        QSqlQuery query(m_other.Database());
        TVDBError error;
        EXPECT_TRUE(RunSQL(query, {QStringLiteral("SELECT COUNT(*) FROM SMSBLOCKED WHERE SMSBLOCKEDID=?"), {id}}, error))
            << error.text.toStdString();
        return query.next() ? query.value(0).toInt() : -1;
    }

    TVDBConnection m_other;
    std::optional<QSqlQuery> m_reader;
};

TEST_P(StaleReaderWriteTest, ATransactionBegunAfterAnotherWriterStillWrites)
{
    LeaveAReaderPartWay();
    OtherConnectionWrites(QStringLiteral("{THEIRS}"));

    TVDBTransaction scope(Db());
    ASSERT_TRUE(scope.IsActive()) << scope.GetError().text.toStdString();
    TVDBError error;
    EXPECT_TRUE(ExecSQL(Db(), {QStringLiteral("INSERT INTO SMSBLOCKED(SMSBLOCKEDID) VALUES('{MINE}')"), {}}, error))
        << error.text.toStdString();
    ASSERT_TRUE(scope.Commit()) << scope.GetError().text.toStdString();
    EXPECT_EQ(SeenByOther(QStringLiteral("{MINE}")), 1);
}

TEST_P(StaleReaderWriteTest, AWriteOutsideATransactionAfterAnotherWriterStillWrites)
{
    LeaveAReaderPartWay();
    OtherConnectionWrites(QStringLiteral("{THEIRS}"));

    TVDBError error;
    int affected = 0;
    EXPECT_TRUE(ExecSQL(Db(), {QStringLiteral("UPDATE SMSBLOCKED SET MOBILENUMBER='+49' WHERE SMSBLOCKEDID=?"),
                               {QStringLiteral("{THEIRS}")}},
                        error, &affected))
        << error.text.toStdString();
    EXPECT_EQ(affected, 1) << "the write saw the other connection's row";
    EXPECT_EQ(Scalar(QStringLiteral("SELECT MOBILENUMBER FROM SMSBLOCKED WHERE SMSBLOCKEDID='{THEIRS}'")).toString(),
              QStringLiteral("+49"));
}

TEST_P(StaleReaderWriteTest, InsideATransactionItsOwnSnapshotIsNotTouched)
{
    if (IsPostgreSQL())
        GTEST_SKIP() << "SQLite's snapshot rule";
    TVDBTransaction scope(Db());
    ASSERT_TRUE(scope.IsActive());
    LeaveAReaderPartWay();
    EXPECT_EQ(TVSQLiteHandle::InTransaction(Db()), std::optional<bool>(true));
    EXPECT_EQ(TVSQLiteHandle::ResetStaleReaders(Db()), 0) << "the transaction's reader is its own business";
    EXPECT_TRUE(m_reader->next()) << "the reader goes on where it was";
    EXPECT_EQ(m_reader->value(0).toString(), QStringLiteral("{B1}"));
}

TEST_P(StaleReaderWriteTest, OnlyABusyDatabaseCountsAsBusy)
{
    const struct {
        const char *code;
        bool busy;
    } cases[] = {{"5", true}, {"517", true}, {"261", true}, {"6", false}, {"19", false}, {"", false}, {"55P03", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        TVDBError error = TVDBError::Make(TVDBErrorKind::Statement, QStringLiteral("database is locked"));
        error.nativeCode = QString::fromLatin1(c.code);
        EXPECT_EQ(TVSQLiteHandle::IsBusy(error), c.busy);
    }
    EXPECT_EQ(TVSQLiteHandle::Of(Db()) != nullptr, !IsPostgreSQL());
    EXPECT_EQ(TVSQLiteHandle::InTransaction(Db()).has_value(), !IsPostgreSQL());
}

QUELVO_DATABASE_SUITE(StaleReaderWriteTest);

} // namespace
