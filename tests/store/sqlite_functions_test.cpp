/*
 * Checks two SQL functions that the gateway adds to its SQLite connections, calling each through a
 * one-value SELECT on the fixture's connection. quelvo_contains is run over a table of text and
 * part pairs. It must fold case in every script, read % and _ as plain characters, give 0 when
 * either side is NULL, and count an empty part as found. quelvo_hash must give the same value for
 * the same arguments and stay within 0 to 2^31−1. It must also differ when any value, its SQL
 * type, its position or the number of arguments changes.
 */
#include "store/db/sqlite_functions.h"

#include "db_fixture.h"

namespace {

// Functions of the gateway's SQLite connections: SQLite only.
class SQLiteFunctionsTest : public DatabaseTest {};

TEST_P(SQLiteFunctionsTest, ContainsIgnoresCaseInEveryAlphabetAndHasNoWildcards)
{
    // found is the integer the SELECT should give: 1 when the part occurs in the text, 0 when it
    // does not. A QVariant of QString type that holds no value reaches the function as SQL NULL.
    const struct {
        const char *name;
        QVariant text;
        QVariant part;
        int found;
    } cases[] = {
        {"Ascii", QStringLiteral("Hello World"), QStringLiteral("WORLD"), 1},
        {"Cyrillic", QStringLiteral("ПРИВЕТ мир"), QStringLiteral("привет"), 1},
        {"Greek", QStringLiteral("ΚΑΛΗΜΈΡΑ"), QStringLiteral("καλημέρα"), 1},
        {"Accented", QStringLiteral("l'École"), QStringLiteral("éCOLE"), 1},
        {"PercentIsLiteral", QStringLiteral("1000"), QStringLiteral("1%0"), 0},
        {"UnderscoreIsLiteral", QStringLiteral("a_b"), QStringLiteral("_"), 1},
        {"UnderscoreMatchesNothingElse", QStringLiteral("axb"), QStringLiteral("a_b"), 0},
        {"NullText", QVariant(QMetaType(QMetaType::QString)), QStringLiteral("a"), 0},
        {"NullPart", QStringLiteral("a"), QVariant(QMetaType(QMetaType::QString)), 0},
        {"EmptyPart", QStringLiteral("a"), QString(QLatin1String("")), 1},
        // Plain ASCII on both sides is compared without decoding the text.
        {"AsciiAtTheEnd", QStringLiteral("see you at the MEETING"), QStringLiteral("meeting"), 1},
        {"AsciiAtTheStart", QStringLiteral("Meeting at noon"), QStringLiteral("mEEting"), 1},
        {"AsciiPartlyThere", QStringLiteral("meetin"), QStringLiteral("meeting"), 0},
        {"AsciiRestartsAfterAPartialMatch", QStringLiteral("mmeeeting"), QStringLiteral("meeting"), 0},
        {"AsciiOverlapping", QStringLiteral("aaab"), QStringLiteral("aab"), 1},
        {"AsciiPunctuationIsNoLetter", QStringLiteral("a[b"), QStringLiteral("a{b"), 0},
        {"AsciiPartInAccentedText", QStringLiteral("Café MEETING"), QStringLiteral("meeting"), 1},
        {"AccentedPartInAsciiText", QStringLiteral("CAFE"), QStringLiteral("café"), 0},
        {"KelvinSignFoldsToK", QStringLiteral("\u212Aelvin"), QStringLiteral("kelvin"), 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Both values are bound rather than spliced into the SQL, so quotes, % and _ in the cases
        // reach the function unchanged.
        EXPECT_EQ(Scalar(QStringLiteral("SELECT quelvo_contains(?, ?)"), {c.text, c.part}).toInt(), c.found);
    }
}

TEST_P(SQLiteFunctionsTest, HashTellsValuesAndTheirKindsApart)
{
    // The arguments are spliced into the SQL text as literals, so the function sees each SQL type
    // exactly as written: text for '1', integer for 1, real for 1.0.
    const auto hash = [&](const QString &values) {
        return Scalar(QStringLiteral("SELECT quelvo_hash(%1)").arg(values)).toLongLong();
    };
    const qint64 base = hash(QStringLiteral("'a', 1, NULL"));
    EXPECT_EQ(hash(QStringLiteral("'a', 1, NULL")), base);
    EXPECT_GE(base, 0);
    // The bound is exclusive, so the largest hash allowed is 2147483647.
    EXPECT_LT(base, qint64(1) << 31);
    // Each variant changes one thing from the base: a value, a type (text '1', real 1.0, empty
    // string for NULL), joined text ('a1'), the order of the arguments, or their number.
    for (const char *other : {"'a', 2, NULL", "'a', '1', NULL", "'a', 1, ''", "'a1', NULL, NULL", "1, 'a', NULL",
                              "'a', 1.0, NULL", "'a', 1"})
        EXPECT_NE(hash(QString::fromLatin1(other)), base) << other;
}

// Only SQLite is listed, because the functions under test exist only on the SQLite connections.
INSTANTIATE_TEST_SUITE_P(Databases, SQLiteFunctionsTest, ::testing::Values(TestDatabase::SQLite), DatabaseParamName);

} // namespace
