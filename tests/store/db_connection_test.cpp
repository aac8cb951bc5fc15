/*
 * Checks opening and closing of TVDBConnection and the nesting of TVDBTransaction scopes. The
 * first three tests need no fixture database: a missing SQLite file, an unreachable server and an
 * invalid string must each fail, with the right error kind and without showing the password. The
 * fixture tests cover unique connection names, a connection opened on another thread, reopening
 * from a connection's own string, and per-driver command time-outs. The transaction tests trace
 * which inserts survive when inner scopes commit, roll back or hit a failing statement inside an
 * outer transaction.
 */
#include "store/db/db_connection.h"

#include "store/db_fixture.h"
#include "store/db/db_transaction.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include <thread>

namespace {

TEST(DBConnection, RefusesAMissingSQLiteFileInsteadOfCreatingIt)
{
    EnsureCoreApplication();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("absent.db"));
    TVDBConnection connection;
    // Opening must fail instead of letting SQLite create an empty database at that path.
    EXPECT_FALSE(connection.Open(QStringLiteral("Driver=QSQLITE;Database=") + file, QStringLiteral("t")));
    EXPECT_EQ(connection.GetLastError().kind, TVDBErrorKind::NoConnection);
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_FALSE(connection.IsOpen());
}

TEST(DBConnection, UnreachableServerFailsWithoutShowingThePassword)
{
    EnsureCoreApplication();
    TVDBConnection connection;
    // Port 1 on the loopback refuses at once.
    EXPECT_FALSE(connection.Open(
        QStringLiteral("Driver=QPSQL;Host=127.0.0.1;Port=1;Database=q;User=u;Password=TopSecret9;ConnectTimeout=2"),
        QStringLiteral("t")));
    EXPECT_EQ(connection.GetLastError().kind, TVDBErrorKind::NoConnection);
    // The error text comes from the failed connection and must not echo the password from the
    // string.
    EXPECT_FALSE(connection.GetLastError().text.contains(QStringLiteral("TopSecret9")));
    EXPECT_FALSE(connection.IsOpen());
}

TEST(DBConnection, InvalidStringIsReported)
{
    TVDBConnection connection;
    // Colour is not a known key, so the string is refused before any connection is tried.
    EXPECT_FALSE(connection.Open(QStringLiteral("Driver=QPSQL;Database=q;Password=xyz;Colour=blue"), QStringLiteral("t")));
    EXPECT_TRUE(connection.GetLastError().text.startsWith(QStringLiteral("invalid connection string")));
    EXPECT_FALSE(connection.GetLastError().text.contains(QStringLiteral("xyz")));
}

class DBConnectionTest : public DatabaseTest {};

TEST_P(DBConnectionTest, EveryConnectionHasItsOwnNameAndClosesCleanly)
{
    TVDBConnection a;
    TVDBConnection b;
    ASSERT_TRUE(a.Open(ConnectionString(), QStringLiteral("engine"))) << a.GetLastError().text.toStdString();
    ASSERT_TRUE(b.Open(ConnectionString(), QStringLiteral("engine")));
    // Both connections use the base name engine, yet each gets its own name under that prefix, so
    // their entries in QSqlDatabase's list of named connections do not collide.
    EXPECT_NE(a.GetName(), b.GetName());
    EXPECT_TRUE(a.GetName().startsWith(QStringLiteral("engine-")));
    const QString name = a.GetName();
    a.Close();
    // Close removes the connection's name from Qt's list and leaves the other connection open.
    EXPECT_FALSE(QSqlDatabase::contains(name));
    EXPECT_TRUE(b.IsOpen());
}

TEST_P(DBConnectionTest, ASecondThreadOpensItsOwnConnection)
{
    // What the engine and the task threads do: open, write, close, all on
    // their own thread, while this thread's connection stays usable.
    bool ok = false;
    QString error;
    // A QSqlDatabase connection may only be used on the thread that made it, so the worker opens,
    // writes and closes all inside the thread. ok and error are read only after join.
    std::thread worker([&] {
        TVDBConnection connection;
        if (!connection.Open(ConnectionString(), QStringLiteral("worker"))) {
            error = connection.GetLastError().text;
            return;
        }
        TVDBError e;
        ok = ExecSQL(connection.Database(),
                     {QStringLiteral("INSERT INTO SMSBLOCKED(SMSBLOCKEDID,MOBILENUMBER) VALUES(?,?)"),
                      {QStringLiteral("{W}"), QStringLiteral("1")}},
                     e);
        error = e.text;
    });
    worker.join();
    EXPECT_TRUE(ok) << error.toStdString();
    // The fixture's own connection sees the worker's row.
    EXPECT_EQ(Count(QStringLiteral("SMSBLOCKED")), 1);
}

// A worker opens the same database, with the same time-outs, from the string
// of the connection it was given; a closed connection offers none.
TEST_P(DBConnectionTest, ItsConnectionStringOpensTheSameDatabase)
{
    TVDBConnection connection;
    // A connection that was never opened has no string.
    EXPECT_TRUE(connection.GetConnectionString().isEmpty());
    // The time-outs given as arguments must show up in the string returned below.
    ASSERT_TRUE(connection.Open(ConnectionString(), QStringLiteral("desktop"), TVDBTimeouts{std::chrono::seconds(4),
                                                                                           std::chrono::seconds(7)}));
    const QString text = connection.GetConnectionString();
    const TVDBConnectionStringResult parsed = ParseDBConnectionString(text);
    ASSERT_TRUE(parsed.params.has_value()) << parsed.error.toStdString();
    EXPECT_EQ(parsed.params->connectTimeoutSeconds, 4);
    EXPECT_EQ(parsed.params->commandTimeoutSeconds, 7);

    QSqlQuery mark(connection.Database());
    // No transaction is open here, so the row is written at once and the worker connection can
    // read it.
    ASSERT_TRUE(mark.exec(QStringLiteral("INSERT INTO PHONEBOOK (CONTACTID, CONTACTNAME, MOBILENUMBER) VALUES ('W1', 'Worker', '0811')")))
        << mark.lastError().text().toStdString();
    TVDBConnection worker;
    ASSERT_TRUE(worker.Open(text, QStringLiteral("worker"))) << worker.GetLastError().text.toStdString();
    QSqlQuery read(worker.Database());
    ASSERT_TRUE(read.exec(QStringLiteral("SELECT COUNT(*) FROM PHONEBOOK WHERE CONTACTNAME = 'Worker'")));
    ASSERT_TRUE(read.next());
    EXPECT_EQ(read.value(0).toInt(), 1);

    connection.Close();
    EXPECT_TRUE(connection.GetConnectionString().isEmpty());
}

TEST_P(DBConnectionTest, PostgreSQLSessionHasTheCommandTimeout)
{
    if (!IsPostgreSQL())
        GTEST_SKIP() << "statement_timeout is PostgreSQL's";
    TVDBConnection connection;
    // The one-second command time-out is appended to the fixture's string.
    ASSERT_TRUE(connection.Open(ConnectionString() + QStringLiteral(";CommandTimeout=1"), QStringLiteral("t")));
    QSqlQuery query(connection.Database());
    ASSERT_TRUE(query.exec(QStringLiteral("SHOW statement_timeout")));
    ASSERT_TRUE(query.next());
    EXPECT_EQ(query.value(0).toString(), QStringLiteral("1s"));
    // A three-second sleep runs past the one-second statement_timeout, so the statement fails.
    EXPECT_FALSE(query.exec(QStringLiteral("SELECT pg_sleep(3)")));
}

class DBTransactionTest : public DatabaseTest {
protected:
    void Insert(const QString &id)
    {
        Exec(QStringLiteral("INSERT INTO SMSBLOCKED(SMSBLOCKEDID,MOBILENUMBER) VALUES(?,?)"), {id, QStringLiteral("1")});
    }
};

TEST_P(DBTransactionTest, InnerScopesRollBackAloneOuterScopeDecides)
{
    {
        // Trace: {A} goes into the outer scope, {B} is rolled back by its inner scope, and {C} is
        // committed into the outer one, so the outer commit leaves two rows, {A} and {C}.
        TVDBTransaction outer(Db());
        ASSERT_TRUE(outer.IsActive());
        Insert(QStringLiteral("{A}"));
        {
            TVDBTransaction inner(Db());
            ASSERT_TRUE(inner.IsActive());
            // Depth counts the scopes open on this connection.
            EXPECT_EQ(TVDBTransaction::Depth(Db()), 2);
            Insert(QStringLiteral("{B}"));
            inner.Rollback();
        }
        {
            TVDBTransaction inner(Db());
            Insert(QStringLiteral("{C}"));
            EXPECT_TRUE(inner.Commit());
        }
        EXPECT_TRUE(outer.Commit());
    }
    EXPECT_EQ(TVDBTransaction::Depth(Db()), 0);
    EXPECT_EQ(Count(QStringLiteral("SMSBLOCKED")), 2);
    EXPECT_EQ(Count(QStringLiteral("SMSBLOCKED"), QStringLiteral("SMSBLOCKEDID=?"), {QStringLiteral("{B}")}), 0);

    {
        // The inner commit only hands {D} to the outer scope; the outer scope ends without Commit,
        // so {D} is rolled back and the count stays at 2.
        TVDBTransaction outer(Db());
        TVDBTransaction inner(Db());
        Insert(QStringLiteral("{D}"));
        EXPECT_TRUE(inner.Commit());
    } // the outer scope never committed
    EXPECT_EQ(Count(QStringLiteral("SMSBLOCKED")), 2);
}

TEST_P(DBTransactionTest, AFailedStatementInASavepointKeepsTheOuterWork)
{
    TVDBTransaction outer(Db());
    Insert(QStringLiteral("{A}"));
    {
        TVDBTransaction inner(Db());
        TVDBError error;
        // {A} is already in the table, so this insert fails inside the inner scope. Ending that
        // scope undoes only the failed statement, and the outer transaction goes on, which the
        // later insert of {B} and the commit of two rows check.
        EXPECT_FALSE(ExecSQL(Db(), {QStringLiteral("INSERT INTO SMSBLOCKED(SMSBLOCKEDID) VALUES(?)"), {QStringLiteral("{A}")}},
                             error));
    }
    Insert(QStringLiteral("{B}"));
    EXPECT_TRUE(outer.Commit()) << outer.GetError().text.toStdString();
    EXPECT_EQ(Count(QStringLiteral("SMSBLOCKED")), 2);
}

// Runs each fixture test once for every database the suite is set up for.
QUELVO_DATABASE_SUITE(DBConnectionTest);
QUELVO_DATABASE_SUITE(DBTransactionTest);

} // namespace

namespace {

// The holder keeps an uncommitted insert, so it holds SQLite's write lock. The other connection,
// opened with a one-second command time-out, must give up with a Statement error. After the holder
// commits, the same insert succeeds.
TEST_P(DBConnectionTest, SQLiteWaitsForALockedDatabaseThenGivesUp)
{
    if (IsPostgreSQL())
        GTEST_SKIP() << "the busy time-out is SQLite's";
    // This connection holds the write lock; the other one, with a one-second
    // command time-out, must fail instead of hanging.
    TVDBTransaction holder(Db());
    ASSERT_TRUE(holder.IsActive());
    Exec(QStringLiteral("INSERT INTO SMSBLOCKED(SMSBLOCKEDID) VALUES(?)"), {QStringLiteral("{A}")});
    TVDBConnection other;
    ASSERT_TRUE(other.Open(ConnectionString() + QStringLiteral(";CommandTimeout=1"), QStringLiteral("t")));
    TVDBError error;
    EXPECT_FALSE(ExecSQL(other.Database(), {QStringLiteral("INSERT INTO SMSBLOCKED(SMSBLOCKEDID) VALUES(?)"),
                                            {QStringLiteral("{B}")}},
                         error));
    EXPECT_EQ(error.kind, TVDBErrorKind::Statement);
    EXPECT_TRUE(holder.Commit());
    EXPECT_TRUE(ExecSQL(other.Database(), {QStringLiteral("INSERT INTO SMSBLOCKED(SMSBLOCKEDID) VALUES(?)"),
                                           {QStringLiteral("{B}")}},
                        error))
        << error.text.toStdString();
}

} // namespace

namespace {

TEST_P(DBTransactionTest, NestsIntoATransactionBegunWithoutIt)
{
    // The outer transaction is begun on QSqlDatabase directly, not through a scope, and the scopes
    // below must nest inside it.
    ASSERT_TRUE(Db().transaction());
    Insert(QStringLiteral("{A}"));
    {
        TVDBTransaction scope(Db());
        ASSERT_TRUE(scope.IsActive()) << scope.GetError().text.toStdString();
        Insert(QStringLiteral("{B}"));
    } // rolled back: only {B} goes
    {
        TVDBTransaction scope(Db());
        Insert(QStringLiteral("{C}"));
        ASSERT_TRUE(scope.Commit());
    } // released into the caller's transaction, not committed
    // Rolling back the caller's transaction also drops {C}, which the scope had released into it,
    // leaving no rows.
    ASSERT_TRUE(Db().rollback());
    EXPECT_EQ(Count(QStringLiteral("SMSBLOCKED")), 0);

    ASSERT_TRUE(Db().transaction());
    Insert(QStringLiteral("{A}"));
    {
        TVDBTransaction scope(Db());
        Insert(QStringLiteral("{B}"));
    }
    // The scope dropped only {B}, so the commit leaves the single row {A}.
    ASSERT_TRUE(Db().commit());
    EXPECT_EQ(Count(QStringLiteral("SMSBLOCKED")), 1);
}

} // namespace
