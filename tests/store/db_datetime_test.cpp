/*
 * Checks how date-time values cross the database boundary on SQLite and on PostgreSQL. A QDateTime
 * bound into OUTBOXMASTER must read back through TVDBRow as the same local time, and NULL must
 * yield the caller's fallback. The CREATEDDATE default must land near the test's own clock. On
 * SQLite the stored text must keep one fixed shape, and a plain test feeds TVDBDateTime::FromDb
 * the text forms it has to accept. Each parameterised test works on the fresh database that
 * DatabaseTest builds, with a single row under the fixed id {M}.
 */
#include "store/db/db_datetime.h"

#include "store/db_fixture.h"
#include "store/db/db_row.h"

#include <QSqlRecord>

namespace {

class DBDateTimeTest : public DatabaseTest {
protected:
    // Maps the fixture's parameter onto the driver value that TVDBRow and TVDBDateTime take, so
    // values are decoded the way the database under test stores them.
    TVDBDriver Driver() const { return IsPostgreSQL() ? TVDBDriver::PostgreSQL : TVDBDriver::SQLite; }

    // Reads one column of the single OUTBOXMASTER row through the row reader.
    QDateTime ReadBack(const QString &column, const QDateTime &fallback = {})
    {
        QSqlQuery query(Db());
        TVDBError error;
        EXPECT_TRUE(RunSQL(query, {QStringLiteral("SELECT * FROM OUTBOXMASTER"), {}}, error)) << error.text.toStdString();
        EXPECT_TRUE(query.next());
        // The record is read with the current driver so the column is converted from that
        // database's storage. A row that is not Ok after reading fails the test even when the
        // returned value equals the fallback.
        TVDBRow row(query.record(), Driver());
        const QDateTime value = row.DateTime(column, fallback);
        EXPECT_TRUE(row.Ok());
        return value;
    }
};

// The cases are a morning with milliseconds, an instant one millisecond before midnight in summer,
// and a midnight at the turn of a century. The milliseconds in the first two catch any storage
// that drops sub-second digits.
TEST_P(DBDateTimeTest, BoundValuesComeBackAsTheSameLocalTime)
{
    const QDateTime cases[] = {
        QDateTime(QDate(2026, 1, 15), QTime(8, 30, 15, 250)),
        QDateTime(QDate(2026, 7, 1), QTime(23, 59, 59, 999)), // summer time where the zone has it
        QDateTime(QDate(1999, 12, 31), QTime(0, 0)),
    };
    for (const QDateTime &when : cases) {
        SCOPED_TRACE(when.toString(Qt::ISODateWithMs).toStdString());
        // The table is emptied on each pass so that ReadBack's single-row query and the counts
        // below see only this case's row.
        Exec(QStringLiteral("DELETE FROM OUTBOXMASTER"));
        Exec(QStringLiteral("INSERT INTO OUTBOXMASTER(OUTBOXID,SCHEDULE) VALUES(?,?)"), {QStringLiteral("{M}"), when});
        const QDateTime back = ReadBack(QStringLiteral("SCHEDULE"));
        EXPECT_EQ(back, when) << back.toString(Qt::ISODateWithMs).toStdString();
        // QDateTime equality compares instants, so an equal value carried as UTC would pass the
        // check above. This check pins the spec itself to local time.
        EXPECT_EQ(back.timeSpec(), Qt::LocalTime);
        // Comparisons in SQL agree with the values bound.
        EXPECT_EQ(Count(QStringLiteral("OUTBOXMASTER"), QStringLiteral("SCHEDULE<?"), {when.addMSecs(1)}), 1);
        // Strict less-than against the exact value must find nothing. If the store truncated
        // 08:30:15.250 to 08:30:15.000, the stored value would compare below the bound one and the
        // count would be 1.
        EXPECT_EQ(Count(QStringLiteral("OUTBOXMASTER"), QStringLiteral("SCHEDULE<?"), {when}), 0);
    }
}

// Binding an invalid QDateTime must store SQL NULL, and reading that NULL must return the given
// fallback unchanged.
TEST_P(DBDateTimeTest, NeverIsNullAndKeepsTheFallback)
{
    Exec(QStringLiteral("INSERT INTO OUTBOXMASTER(OUTBOXID,SCHEDULE) VALUES(?,?)"), {QStringLiteral("{M}"), QDateTime()});
    EXPECT_EQ(Count(QStringLiteral("OUTBOXMASTER"), QStringLiteral("SCHEDULE IS NULL")), 1);
    const QDateTime fallback(QDate(2020, 2, 2), QTime(2, 2));
    EXPECT_EQ(ReadBack(QStringLiteral("SCHEDULE"), fallback), fallback);
}

TEST_P(DBDateTimeTest, CreatedDateDefaultsToLocalNow)
{
    // Two seconds of slack on each side absorbs rounding of the stored default and small
    // differences between this process's clock and the database's.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-2);
    Exec(QStringLiteral("INSERT INTO OUTBOXMASTER(OUTBOXID) VALUES(?)"), {QStringLiteral("{M}")});
    const QDateTime after = QDateTime::currentDateTime().addSecs(2);
    const QDateTime created = ReadBack(QStringLiteral("CREATEDDATE"));
    EXPECT_LE(before, created) << created.toString(Qt::ISODateWithMs).toStdString();
    EXPECT_LE(created, after) << created.toString(Qt::ISODateWithMs).toStdString();
}

TEST_P(DBDateTimeTest, SQLiteKeepsOneTextFormat)
{
    if (IsPostgreSQL())
        GTEST_SKIP() << "text storage is SQLite's";
    const QDateTime when(QDate(2026, 3, 4), QTime(5, 6, 7, 8));
    Exec(QStringLiteral("INSERT INTO OUTBOXMASTER(OUTBOXID,SCHEDULE) VALUES(?,?)"), {QStringLiteral("{M}"), when});
    // Milliseconds are zero-padded to three digits, so 8 ms is written .008. With a fixed width,
    // comparing the text orders the values by time.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT SCHEDULE FROM OUTBOXMASTER")).toString(),
              QStringLiteral("2026-03-04 05:06:07.008"));
    // The default has the same shape.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT length(CREATEDDATE) FROM OUTBOXMASTER")).toInt(), 23);
}

// Runs without a database. Each text another writer may leave in a SQLite column must parse, with
// missing seconds, milliseconds or the whole time filled with zero. Empty or unparsable text must
// give an invalid QDateTime.
TEST(DBDateTime, ReadsTheFormsOtherWritersUse)
{
    const struct {
        const char *text;
        QDateTime expected;
    } cases[] = {
        {"2026-03-04 05:06:07.008", QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 8))},
        {"2026-03-04 05:06:07", QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7))},
        {"2026-03-04 05:06", QDateTime(QDate(2026, 3, 4), QTime(5, 6))},
        {"2026-03-04T05:06:07", QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7))},
        {"2026-03-04", QDateTime(QDate(2026, 3, 4), QTime(0, 0))},
        {"", QDateTime()},
        {"yesterday", QDateTime()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TVDBDateTime::FromDb(TVDBDriver::SQLite, QString::fromLatin1(c.text)), c.expected);
    }
    // A null QVariant reads as an invalid QDateTime, and an invalid QDateTime is written as a null
    // QVariant, so NULL round-trips both ways.
    EXPECT_FALSE(TVDBDateTime::FromDb(TVDBDriver::SQLite, QVariant()).isValid());
    EXPECT_TRUE(TVDBDateTime::ToDb(TVDBDriver::SQLite, QDateTime()).isNull());
}

// Instantiates every TEST_P above once for SQLite and once for PostgreSQL.
QUELVO_DATABASE_SUITE(DBDateTimeTest);

} // namespace
