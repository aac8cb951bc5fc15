/*
 * Checks, without a database, the SQL text and bound values that TVQueueSQL::Build produces for
 * each queue mode and dialect. It counts limiting pieces, ORDER BY clauses, retry filters and
 * UNIONs, and confirms that no value enters the text. Because the text for a mode and dialect is
 * kept between calls, it also checks that each call's values are its own. The fixed list of output
 * columns is checked last.
 */
#include "store/queuesql.h"

#include <gtest/gtest.h>

namespace {

// A fixed time lets the tests count exactly how often it appears among the bound values.
const QDateTime kNow(QDate(2026, 3, 1), QTime(12, 0));

struct ShapeCase {
    const char *name;
    int mode;
    SQLDialect dialect;
    int limitPieces;   // "LIMIT ?" occurrences
    int topPieces;     // "TOP (?)" occurrences
    int rownumPieces;  // "ROWNUM<=?" occurrences
    int orderBys;      // "ORDER BY" occurrences
    int logFilters;    // "RETRY <MAXRETRY*COPY" occurrences
};

// For example, with LIMIT the device queue has seven "LIMIT ?" and seven ORDER BY. Without a
// dialect it keeps one ORDER BY and no limit. The message log has neither limits nor retry
// filters.
const ShapeCase kShapes[] = {
    {"device queue without dialect", QueueDevice, SQLDialect::None, 0, 0, 0, 1, 3},
    {"device queue with LIMIT", QueueDevice, SQLDialect::Limit, 7, 0, 0, 7, 3},
    {"device queue with TOP", QueueDevice, SQLDialect::Top, 0, 7, 0, 7, 3},
    {"device queue with ROWNUM", QueueDevice, SQLDialect::RowNum, 0, 0, 6, 7, 3},
    {"all devices with LIMIT", QueueAllDevices, SQLDialect::Limit, 7, 0, 0, 7, 3},
    {"message log ignores the dialect", QueueMessageLog, SQLDialect::Limit, 0, 0, 0, 0, 0},
    {"pending ignores the dialect", QueuePending, SQLDialect::Limit, 0, 0, 0, 0, 3},
    {"folder recipients ignore the dialect", QueueFolderRecipients, SQLDialect::Top, 0, 0, 0, 0, 0},
};

TEST(QueueSQLShape, LimitsOrdersAndFiltersFollowModeAndDialect)
{
    for (const ShapeCase &c : kShapes) {
        SCOPED_TRACE(c.name);
        const TVBoundSQL sql = TVQueueSQL::Build(c.mode, QStringLiteral("{M}"), 128, c.dialect,
                                                 QStringLiteral("GSM1"), 2, kNow);
        const QString &t = sql.text;
        EXPECT_EQ(t.count(QStringLiteral("LIMIT ?")), c.limitPieces);
        EXPECT_EQ(t.count(QStringLiteral("TOP (?)")), c.topPieces);
        EXPECT_EQ(t.count(QStringLiteral("ROWNUM<=?")), c.rownumPieces);
        EXPECT_EQ(t.count(QStringLiteral("ORDER BY")), c.orderBys);
        EXPECT_EQ(t.count(QStringLiteral("RETRY <MAXRETRY*COPY")), c.logFilters);
        // Every mode joins six selections with five UNIONs.
        EXPECT_EQ(t.count(QStringLiteral(" UNION ")), 5);
        // The placeholder count must equal the number of values, so each ? has exactly one value.
        EXPECT_EQ(t.count(QLatin1Char('?')), sql.values.size());
    }
}

TEST(QueueSQLShape, ValuesNeverEnterTheText)
{
    const QString hostile = QStringLiteral("x' OR '1'='1");
    // Every mode from QueueMessageLog to QueueAllDevices is run, by stepping through the integer
    // range.
    for (int mode = QueueMessageLog; mode <= QueueAllDevices; ++mode) {
        SCOPED_TRACE(mode);
        const TVBoundSQL sql = TVQueueSQL::Build(mode, hostile, 5, SQLDialect::Limit, hostile, 1, kNow);
        // No quote character may appear in the text, so the quoted input cannot have been spliced
        // in.
        EXPECT_FALSE(sql.text.contains(QLatin1Char('\'')));
        const bool byMessage = mode == QueueMessageLog || mode == QueuePending;
        const bool byDevice = mode == QueueDevice;
        // The message-keyed and device-keyed modes bind the input string six times, once per
        // selection; the others bind it nowhere.
        EXPECT_EQ(sql.values.count(QVariant(hostile)), (byMessage || byDevice) ? 6 : 0);
        const bool scheduled = mode == QueueDevice || mode == QueuePending || mode == QueueAllDevices;
        EXPECT_EQ(sql.values.count(QVariant(kNow)), scheduled ? 6 : 0);
    }
}

// The text of a mode and dialect is written once and kept; the values must
// still be each call's own.
TEST(QueueSQLShape, EachCallBindsItsOwnValues)
{
    const QDateTime later = kNow.addDays(3);
    for (int mode = QueueMessageLog; mode <= QueueAllDevices; ++mode) {
        SCOPED_TRACE(mode);
        const TVBoundSQL first = TVQueueSQL::Build(mode, QStringLiteral("{M1}"), 5, SQLDialect::Limit,
                                                   QStringLiteral("GSM1"), 2, kNow);
        const TVBoundSQL second = TVQueueSQL::Build(mode, QStringLiteral("{M2}"), 9, SQLDialect::Limit,
                                                    QStringLiteral("GSM2"), 6, later);
        EXPECT_EQ(first.text, second.text);
        ASSERT_EQ(first.values.size(), second.values.size());
        // No value from the first call may remain in the second call's values.
        for (const QVariant &stale : {QVariant(QStringLiteral("{M1}")), QVariant(QStringLiteral("GSM1")),
                                      QVariant(kNow), QVariant(5), QVariant(2)})
            EXPECT_FALSE(second.values.contains(stale)) << stale.toString().toStdString();
        const bool limited = mode == QueueDevice || mode == QueueAllDevices;
        // The limit 9 is bound seven times in the limited modes, and the 6 only in folder
        // recipients, six times.
        EXPECT_EQ(second.values.count(QVariant(9)), limited ? 7 : 0);
        EXPECT_EQ(second.values.count(QVariant(6)), mode == QueueFolderRecipients ? 6 : 0);
    }
}

TEST(QueueSQLShape, OutputColumnsAreTheThirtyThreeInOrder)
{
    const QStringList &cols = TVQueueSQL::OutputColumns();
    // There are 33 columns, with a few positions pinned.
    ASSERT_EQ(cols.size(), 33);
    EXPECT_EQ(cols.first(), QStringLiteral("SMSSTATUS"));
    EXPECT_EQ(cols.at(20), QStringLiteral("OUTBOXRECIPIENTID"));
    EXPECT_EQ(cols.at(23), QStringLiteral("MOBILENUMBER"));
    EXPECT_EQ(cols.last(), QStringLiteral("CONTACTGROUPNAME"));
    // RECIPIENT itself is not an output column.
    EXPECT_FALSE(cols.contains(QStringLiteral("RECIPIENT")));
}

} // namespace
