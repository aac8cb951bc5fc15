/*
 * Checks the rules behind the task editor with no widget involved: the name proposed for a new
 * task, how a stored interval in days is shown as a unit and a count, the limits a count is held
 * in, how a stored keyword filter type maps to the editor's controls and back, and the text for a
 * duplicate name. Each parameterized case carries a name that PrintTo and the suite's name
 * generator report, so a failure names the case.
 */
#include "desktop/dialogs/tasks/task_editor_rules.h"

#include "tasks/task_types.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

using namespace TaskEditorRules;

namespace {

struct NameCase {
    const char *name;
    QStringList existing;
    QString expected;
};
void PrintTo(const NameCase &c, std::ostream *os) { *os << c.name; }

// Builds lower-case task-1 through task-last; since matching ignores case, these fill the numbers
// the proposal would use.
QStringList AllNamesUpTo(int last)
{
    QStringList names;
    for (int n = 1; n <= last; ++n)
        names << QStringLiteral("task-%1").arg(n);
    return names;
}

class NewTaskNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(NewTaskNameTest, ProposesTheFirstFreeNumber)
{
    EXPECT_EQ(NewTaskName(GetParam().existing), GetParam().expected);
}

// A name is taken only on an exact case-insensitive match, so a trailing space, a leading zero or
// a prefix leave TASK-1 free; the lowest free number wins, gaps included, and numbering stops at
// 999.
INSTANTIATE_TEST_SUITE_P(
    Names, NewTaskNameTest,
    ::testing::Values(NameCase{"NoTasks", {}, "TASK-1"},
                      NameCase{"TakenWithOtherCase", {"task-1", "Other"}, "TASK-2"},
                      NameCase{"GapIsFilled", {"TASK-1", "TASK-3"}, "TASK-2"},
                      NameCase{"SimilarNamesDoNotCount", {"TASK-1 ", "TASK-01", "XTASK-1"}, "TASK-1"},
                      NameCase{"LastFreeNumber", AllNamesUpTo(998), "TASK-999"},
                      NameCase{"AllTaken", AllNamesUpTo(999), ""}),
    [](const auto &info) { return std::string(info.param.name); });

struct IntervalCase {
    const char *name;
    double days;
    int unit;
    int count;
};
void PrintTo(const IntervalCase &c, std::ostream *os) { *os << c.name; }

class IntervalUnitTest : public ::testing::TestWithParam<IntervalCase> {};

// The unit and count shown for a stored interval give the interval back.
TEST_P(IntervalUnitTest, ShowsTheLargestWholeUnit)
{
    const IntervalCase &c = GetParam();
    const int unit = ChooseIntervalUnit(c.days);
    EXPECT_EQ(unit, c.unit);
    EXPECT_EQ(IntervalToCount(unit, c.days), c.count);
    // Converting back must come within half a unit of the stored days: 36 times an hour's length
    // gives back 1.5 days.
    EXPECT_NEAR(IntervalToCount(unit, c.days) * UnitLengthInDays(unit), c.days, UnitLengthInDays(unit) / 2);
}

// The largest unit that divides the interval wholly wins: 14 days is 2 weeks, 10 days stays in
// days, and 90 seconds stays in seconds.
INSTANTIATE_TEST_SUITE_P(
    Intervals, IntervalUnitTest,
    ::testing::Values(IntervalCase{"TwoWeeks", 14.0, iuWeeks, 2}, IntervalCase{"OneDay", 1.0, iuDays, 1},
                      IntervalCase{"TenDaysAreNotWholeWeeks", 10.0, iuDays, 10},
                      IntervalCase{"DayAndAHalf", 1.5, iuHours, 36}, IntervalCase{"HalfDay", 0.5, iuHours, 12},
                      IntervalCase{"OneHour", 1.0 / 24, iuHours, 1},
                      IntervalCase{"NinetyMinutes", 90.0 / 1440, iuMinutes, 90},
                      IntervalCase{"FortyFiveSeconds", 45.0 / 86400, iuSeconds, 45},
                      IntervalCase{"NinetySecondsAreNotWholeMinutes", 90.0 / 86400, iuSeconds, 90}),
    [](const auto &info) { return std::string(info.param.name); });

// Seconds are raised to at least 30 and minutes to at least 1, and the maximum passed in caps any
// unit, so 70000 weeks becomes 65535.
TEST(IntervalCountTest, CountIsKeptWithinTheUnitsLimits)
{
    EXPECT_EQ(ClampIntervalCount(iuSeconds, 10, 65535), 30);
    EXPECT_EQ(ClampIntervalCount(iuSeconds, 31, 65535), 31);
    EXPECT_EQ(ClampIntervalCount(iuMinutes, 0, 65535), 1);
    EXPECT_EQ(ClampIntervalCount(iuWeeks, 70000, 65535), 65535);
}

struct KeywordCase {
    int type;
    KeywordFilterControls controls;
};
void PrintTo(const KeywordCase &c, std::ostream *os) { *os << "type " << c.type; }

class KeywordControlsTest : public ::testing::TestWithParam<KeywordCase> {};

// Every stored type shows as its controls and is stored back unchanged.
TEST_P(KeywordControlsTest, TypeAndControlsMapBothWays)
{
    const KeywordCase &c = GetParam();
    EXPECT_EQ(KeywordControlsForType(c.type), c.controls);
    EXPECT_EQ(KeywordTypeForControls(c.controls), c.type);
}

INSTANTIATE_TEST_SUITE_P(
    Types, KeywordControlsTest,
    ::testing::Values(KeywordCase{kfNone, {false, false, kbNone}}, KeywordCase{kfExactPhrase, {true, false, kbExactPhrase}},
                      KeywordCase{kfMatchAny, {true, false, kbMatchAny}}, KeywordCase{kfMatchAll, {true, false, kbMatchAll}},
                      KeywordCase{kfExactPhraseCase, {true, true, kbExactPhrase}},
                      KeywordCase{kfMatchAnyCase, {true, true, kbMatchAny}},
                      KeywordCase{kfMatchAllCase, {true, true, kbMatchAll}},
                      KeywordCase{kfMatchNone, {true, false, kbNotMatchAny}},
                      KeywordCase{kfMatchNoneCase, {true, true, kbNotMatchAny}},
                      KeywordCase{kfBeginWith, {true, false, kbBeginWith}},
                      KeywordCase{kfBeginWithCase, {true, true, kbBeginWith}}),
    [](const auto &info) { return "Type" + std::to_string(info.param.type); });

// A type the mapping does not list shows case-sensitive with no kind chosen, and storing that back
// gives kfBeginWithCase rather than the type it came from.
TEST(KeywordControlsTest, UnknownTypeShowsCaseSensitiveWithoutTypeAndStoresAsBeginWith)
{
    const KeywordFilterControls shown = KeywordControlsForType(11);
    EXPECT_EQ(shown, (KeywordFilterControls{true, true, kbNone}));
    EXPECT_EQ(KeywordTypeForControls(shown), kfBeginWithCase);
    // The filter switched off forgets the rest.
    EXPECT_EQ(KeywordTypeForControls({false, true, kbMatchAll}), kfNone);
}

// The name goes between single quotes, and each quote inside it is doubled.
TEST(DuplicateNameTextTest, QuotesTheNameWithInnerQuotesDoubled)
{
    EXPECT_EQ(DuplicateNameText(QStringLiteral("Bob's task")),
              QStringLiteral("SMS TaskName Name 'Bob''s task' is already exists"));
}

} // namespace
