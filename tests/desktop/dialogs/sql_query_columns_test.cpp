/*
 * Two suites check the guard on user-written queries. SingleSelectTest feeds a table of texts to
 * TVSingleSelect::Check, which must accept exactly one SELECT statement. For an accepted text it
 * returns the statement with trailing semicolons and comments trimmed; otherwise it gives a reason
 * and leaves the statement empty. QueryColumnsTest runs TVQueryColumns::List on each database: it
 * must return the result's column names in select order and refuse anything but one SELECT. It
 * must roll back any writes the query causes and leave both the connection and the caller's
 * transaction as they were.
 */
#include "desktop/dialogs/sql/query_columns.h"
#include "desktop/dialogs/sql/single_select.h"

#include "store/db/db_transaction.h"
#include "store/db_fixture.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

// One row of the table. The name both labels a failure and becomes the test's name; statement is
// only compared when accepted is true.
struct SelectCase {
    const char *name;
    QString sql;
    bool accepted;
    QString statement; // when accepted
};

// Lets gtest print a failing case by its name instead of dumping the bytes of the struct.
void PrintTo(const SelectCase &c, std::ostream *os)
{
    *os << c.name;
}

class SingleSelectTest : public ::testing::TestWithParam<SelectCase> {};

// Checks both outcomes in full. On acceptance, the trimmed statement must match and the reason
// must be empty. On refusal, the statement must stay empty and a reason must be given; that reason
// is streamed into any failure message.
TEST_P(SingleSelectTest, JudgesTheStatement)
{
    const SelectCase &c = GetParam();
    QString statement;
    QString reason;
    EXPECT_EQ(TVSingleSelect::Check(c.sql, statement, reason), c.accepted) << reason.toStdString();
    if (c.accepted) {
        EXPECT_EQ(statement, c.statement);
        EXPECT_TRUE(reason.isEmpty());
    } else {
        EXPECT_TRUE(statement.isEmpty());
        EXPECT_FALSE(reason.isEmpty());
    }
}

// Semicolons inside single quotes, doubled quotes, double-quoted names, dollar quotes and E texts
// with a backslash escape do not end the statement. "$1" opens no dollar quote, so its semicolon
// ends the statement and the DELETE after it is refused as a second statement. Leading comments
// stay in the returned statement, while trailing semicolons and a comment after them are cut. A
// WITH clause is refused even though a SELECT ends it.
INSTANTIATE_TEST_SUITE_P(
    Texts, SingleSelectTest,
    ::testing::Values(
        SelectCase{"plain", QStringLiteral("SELECT A FROM T"), true, QStringLiteral("SELECT A FROM T")},
        SelectCase{"lower case with blanks and a semicolon", QStringLiteral("  select a from t ;  \n"), true,
                   QStringLiteral("select a from t")},
        SelectCase{"several trailing semicolons and a comment", QStringLiteral("SELECT 1;; -- done\n;"), true,
                   QStringLiteral("SELECT 1")},
        SelectCase{"leading comments", QStringLiteral("-- the texts\n/* of today */ SELECT 1"), true,
                   QStringLiteral("-- the texts\n/* of today */ SELECT 1")},
        SelectCase{"bracketed union", QStringLiteral("(SELECT 1) UNION (SELECT 2)"), true,
                   QStringLiteral("(SELECT 1) UNION (SELECT 2)")},
        SelectCase{"comment between bracket and keyword", QStringLiteral("( /* x */ SELECT 1)"), true,
                   QStringLiteral("( /* x */ SELECT 1)")},
        SelectCase{"semicolon in a text", QStringLiteral("SELECT 'a;DELETE FROM T' AS X"), true,
                   QStringLiteral("SELECT 'a;DELETE FROM T' AS X")},
        SelectCase{"doubled quote in a text", QStringLiteral("SELECT 'O''Neil;' AS X;"), true,
                   QStringLiteral("SELECT 'O''Neil;' AS X")},
        SelectCase{"semicolon in a quoted name", QStringLiteral("SELECT 1 AS \"a;b\""), true,
                   QStringLiteral("SELECT 1 AS \"a;b\"")},
        SelectCase{"semicolon in a dollar quote", QStringLiteral("SELECT $t$;DROP TABLE T;$t$"), true,
                   QStringLiteral("SELECT $t$;DROP TABLE T;$t$")},
        SelectCase{"backslash escape in an E text", QStringLiteral("SELECT E'\\';DROP TABLE T;'"), true,
                   QStringLiteral("SELECT E'\\';DROP TABLE T;'")},
        SelectCase{"parameter mark is no dollar quote", QStringLiteral("SELECT $1; DELETE FROM T"), false, {}},
        SelectCase{"second statement", QStringLiteral("SELECT 1; DELETE FROM T"), false, {}},
        SelectCase{"second statement after a comment", QStringLiteral("SELECT 1; /* c */ UPDATE T SET A=1"), false, {}},
        SelectCase{"delete", QStringLiteral("DELETE FROM T"), false, {}},
        SelectCase{"update with a select inside", QStringLiteral("UPDATE T SET A=(SELECT 1)"), false, {}},
        SelectCase{"with clause", QStringLiteral("WITH D AS (DELETE FROM T RETURNING *) SELECT * FROM D"), false, {}},
        SelectCase{"select hidden in a comment", QStringLiteral("/* SELECT */ DELETE FROM T"), false, {}},
        SelectCase{"word that starts like select", QStringLiteral("SELECTION"), false, {}},
        SelectCase{"unclosed text", QStringLiteral("SELECT 'a"), false, {}},
        SelectCase{"unclosed comment", QStringLiteral("SELECT 1 /* a"), false, {}},
        SelectCase{"only a comment", QStringLiteral("-- nothing"), false, {}},
        SelectCase{"empty", QString(), false, {}}),
    [](const ::testing::TestParamInfo<SelectCase> &info) {
        // gtest test names may hold only letters, digits and underscores, so every other character
        // becomes '_'. For example, "lower case with blanks and a semicolon" turns into
        // "lower_case_with_blanks_and_a_semicolon". The cast to unsigned char keeps isalnum
        // defined for bytes above 127.
        std::string name = info.param.name;
        for (char &ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

// A parameterized database fixture: each test runs once per database the suite is instantiated
// with.
class QueryColumnsTest : public DatabaseTest {};

TEST_P(QueryColumnsTest, ListsTheColumnsOfTheQueryInItsOrder)
{
    Exec(QStringLiteral("INSERT INTO PHONEBOOK (CONTACTID, CONTACTNAME, MOBILENUMBER) VALUES ('c1','Ann','0812')"));
    QStringList columns;
    TVDBError error;
    // The text ends in a line comment and a semicolon, and List still accepts it. The expected
    // names are the aliases, in select order, not the underlying column names.
    ASSERT_TRUE(TVQueryColumns::List(
        Db(), QStringLiteral("SELECT MOBILENUMBER AS msg, CONTACTNAME AS who FROM PHONEBOOK -- per contact\n;"), columns,
        error))
        << error.text.toStdString();
    EXPECT_EQ(columns, (QStringList{QStringLiteral("msg"), QStringLiteral("who")}));
}

TEST_P(QueryColumnsTest, RefusesEverythingButOneSelectAndChangesNothing)
{
    Exec(QStringLiteral("INSERT INTO PHONEBOOK (CONTACTID, CONTACTNAME, MOBILENUMBER) VALUES ('c1','Ann','0812')"));
    // Each text is refused before it reaches the database: the kind is Refused and no columns are
    // returned. The Ann row still being there afterwards (count 1) shows that none of the three
    // ran.
    for (const QString &sql : {QStringLiteral("DELETE FROM PHONEBOOK"),
                               QStringLiteral("SELECT CONTACTID FROM PHONEBOOK; DELETE FROM PHONEBOOK"),
                               QStringLiteral("UPDATE PHONEBOOK SET CONTACTNAME='x'")}) {
        SCOPED_TRACE(sql.toStdString());
        QStringList columns;
        TVDBError error;
        EXPECT_FALSE(TVQueryColumns::List(Db(), sql, columns, error));
        EXPECT_EQ(error.kind, TVDBErrorKind::Refused);
        EXPECT_TRUE(columns.isEmpty());
    }
    EXPECT_EQ(Count(QStringLiteral("PHONEBOOK"), QStringLiteral("CONTACTNAME='Ann'")), 1);
}

TEST_P(QueryColumnsTest, AQueryTheDatabaseRefusesIsAFailureAndLeavesTheConnectionUsable)
{
    QStringList columns;
    TVDBError error;
    // This text passes the SELECT check, but the database rejects the unknown column, so the kind
    // is Statement, not Refused. Depth 0 afterwards means List left no transaction of its own
    // open, and the next call on the same connection succeeds.
    EXPECT_FALSE(TVQueryColumns::List(Db(), QStringLiteral("SELECT NOSUCHCOLUMN FROM PHONEBOOK"), columns, error));
    EXPECT_EQ(error.kind, TVDBErrorKind::Statement);
    EXPECT_EQ(TVDBTransaction::Depth(Db()), 0);
    EXPECT_TRUE(TVQueryColumns::List(Db(), QStringLiteral("SELECT CONTACTID FROM PHONEBOOK"), columns, error))
        << error.text.toStdString();
    EXPECT_EQ(columns.size(), 1);
}

// A SELECT can still call a function that writes. Opening the query to
// read its columns would run it and keep the row; the listing asks for no
// rows and rolls back whatever ran.
TEST_P(QueryColumnsTest, WritesOfAFunctionTheQueryCallsAreRolledBack)
{
    if (!IsPostgreSQL())
        GTEST_SKIP() << "SQLite has no functions written in SQL";
    // The function inserts a row each time it runs. After the listing, the count of 0 shows that
    // whatever ran was rolled back.
    Exec(QStringLiteral("CREATE FUNCTION add_contact() RETURNS text AS $$ INSERT INTO PHONEBOOK (CONTACTID, "
                        "CONTACTNAME, MOBILENUMBER) VALUES ('f1','Fn','0899') RETURNING CONTACTID $$ LANGUAGE sql"));
    QStringList columns;
    TVDBError error;
    ASSERT_TRUE(TVQueryColumns::List(Db(), QStringLiteral("SELECT add_contact() AS id"), columns, error))
        << error.text.toStdString();
    EXPECT_EQ(columns, QStringList{QStringLiteral("id")});
    EXPECT_EQ(Count(QStringLiteral("PHONEBOOK")), 0);
}

TEST_P(QueryColumnsTest, LeavesTheCallersTransactionOpen)
{
    // The caller's transaction is opened first and holds the inserted row. Both a failing and a
    // succeeding List run inside it, and the later Commit must still succeed with the row kept
    // (count 1), so List neither ends nor rolls back a transaction it did not open.
    TVDBTransaction outer(Db());
    ASSERT_TRUE(outer.IsActive());
    Exec(QStringLiteral("INSERT INTO PHONEBOOK (CONTACTID, CONTACTNAME, MOBILENUMBER) VALUES ('c1','Ann','0812')"));
    QStringList columns;
    TVDBError error;
    EXPECT_FALSE(TVQueryColumns::List(Db(), QStringLiteral("SELECT NOSUCH FROM PHONEBOOK"), columns, error));
    EXPECT_TRUE(TVQueryColumns::List(Db(), QStringLiteral("SELECT CONTACTNAME FROM PHONEBOOK"), columns, error))
        << error.text.toStdString();
    ASSERT_TRUE(outer.Commit()) << outer.GetError().text.toStdString();
    EXPECT_EQ(Count(QStringLiteral("PHONEBOOK")), 1);
}

// Instantiates the database suite, so each TEST_P above runs on each database; IsPostgreSQL tells
// the runs apart.
QUELVO_DATABASE_SUITE(QueryColumnsTest);

} // namespace
