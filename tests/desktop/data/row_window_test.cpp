/*
 * Checks how TVRowWindow decides which read brings the rows on screen into a window that holds
 * held rows from first, out of a view of total rows. Next takes the first and last row shown and
 * picks a move. Margin sizes how far past the shown rows the window must reach. Kept picks the
 * rows that stay when the window holds more than its capacity. Every window comes from Window, so
 * page and capacity are always 100 and 400.
 */
#include "desktop/data/views/row_window.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <utility>

namespace {

using Move = TVRowWindow::Move;

// A window of 4 pages of 100 rows over a view of 100,000, unless a case
// says otherwise.
TVRowWindow Window(qsizetype first, qsizetype held, qsizetype total = 100000, bool atTail = false,
                   bool endIsViewEnd = true)
{
    TVRowWindow window;
    window.first = first;
    window.held = held;
    window.total = total;
    window.atTail = atTail;
    window.endIsViewEnd = endIsViewEnd;
    // Page and capacity are fixed rather than passed in, because every case relies on the
    // quarter-page margin of 25 and a capacity of four pages.
    window.page = 100;
    window.capacity = 400;
    return window;
}

struct NextCase {
    const char *name;
    TVRowWindow window;
    qsizetype shownFirst;
    qsizetype shownLast;
    TVRowWindow::Step expected;
};

// Turns a move into its name so that a failed comparison prints words; a value outside the enum
// prints ?.
const char *MoveName(Move move)
{
    switch (move) {
    case Move::None:
        return "None";
    case Move::Refill:
        return "Refill";
    case Move::Jump:
        return "Jump";
    case Move::Head:
        return "Head";
    case Move::Tail:
        return "Tail";
    case Move::Above:
        return "Above";
    case Move::Below:
        return "Below";
    }
    return "?";
}

// Lets gtest name a failing parameter by its case name.
void PrintTo(const NextCase &c, std::ostream *os) { *os << c.name; }

class RowWindowNextTest : public ::testing::TestWithParam<NextCase> {};

TEST_P(RowWindowNextTest, ChoosesTheReadTowardsTheRowsShown)
{
    const NextCase &c = GetParam();
    // Worked: with the window at 1000..1399 and rows 1020..1039 shown, the margin of 25 reaches
    // 995, above the first row, so Above is expected. Shown at 50000, far from the window and from
    // both ends, the jump target is 50000 - 25 = 49975. When the end is not the view's end, a
    // target near it gives a Jump to 99775 instead of Tail.
    const TVRowWindow::Step step = c.window.Next(c.shownFirst, c.shownLast);
    EXPECT_EQ(MoveName(step.move), std::string(MoveName(c.expected.move)));
    // Only a Jump carries a target, so jumpTo is compared for no other move.
    if (c.expected.move == Move::Jump) {
        EXPECT_EQ(step.jumpTo, c.expected.jumpTo);
    }
}

// The rows shown are 20; the margin read beyond them is a quarter page, 25.
INSTANTIATE_TEST_SUITE_P(
    Cases, RowWindowNextTest,
    ::testing::Values(
        NextCase{"InsideTheWindow", Window(1000, 400), 1100, 1119, {Move::None}},
        NextCase{"MarginReachesThePageAbove", Window(1000, 400), 1020, 1039, {Move::Above}},
        NextCase{"JustAbove", Window(1000, 400), 990, 1009, {Move::Above}},
        NextCase{"JustBelow", Window(1000, 400), 1390, 1409, {Move::Below}},
        NextCase{"MarginReachesThePageBelow", Window(1000, 400), 1360, 1379, {Move::Below}},
        NextCase{"FarAboveNearTheHead", Window(5000, 400), 100, 119, {Move::Head}},
        NextCase{"AboveWithinAWindowsLength", Window(5000, 400), 4700, 4719, {Move::Above}},
        NextCase{"FarBelowNearACountedEnd", Window(1000, 400), 99800, 99819, {Move::Tail}},
        NextCase{"FarFromBothEnds", Window(1000, 400), 50000, 50019, {Move::Jump, 49975}},
        NextCase{"FarAboveFromBothEnds", Window(90000, 400), 50000, 50019, {Move::Jump, 49975}},
        NextCase{"EndNotKnownFarBelow", Window(1000, 400, 100000, false, false), 99800, 99819, {Move::Jump, 99775}},
        NextCase{"EndNotKnownWindowAtTheRowsRead", Window(600, 400, 1000, false, false), 980, 999, {Move::Below}},
        NextCase{"MaxRowsReached", Window(600, 400, 1000, true, false), 980, 999, {Move::None}},
        NextCase{"ViewEndReached", Window(600, 400, 1000, true, true), 980, 999, {Move::None}},
        NextCase{"TargetPastTheRowsIsClamped", Window(600, 400, 1000, true, true), 5000, 5019, {Move::None}},
        NextCase{"EmptyWindow", Window(1000, 0), 1100, 1119, {Move::Refill}},
        NextCase{"NoRows", Window(0, 0, 0, true, true), 0, 19, {Move::None}}),
    [](const ::testing::TestParamInfo<NextCase> &info) { return std::string(info.param.name); });

// Worked: 390 shown leaves 10 of the 400, whose quarter is 2. 20 shown leaves 380, whose quarter
// 95 is capped at the quarter page 25. 400 or more shown leaves nothing, so the margin is 0.
TEST(RowWindowTest, MarginIsAQuarterOfWhatTheWindowLeavesAtMostAQuarterPage)
{
    const TVRowWindow window = Window(0, 400);
    EXPECT_EQ(window.Margin(20), 25);
    EXPECT_EQ(window.Margin(390), 2);
    EXPECT_EQ(window.Margin(400), 0);
    EXPECT_EQ(window.Margin(1000), 0);
}

// shown is nullopt when no rows are shown; the window then keeps its first capacity rows.
struct KeptCase {
    const char *name;
    TVRowWindow window;
    std::optional<std::pair<qsizetype, qsizetype>> shown;
    std::pair<qsizetype, qsizetype> expected;
};

void PrintTo(const KeptCase &c, std::ostream *os) { *os << c.name; }

class RowWindowKeptTest : public ::testing::TestWithParam<KeptCase> {};

TEST_P(RowWindowKeptTest, KeepsTheRowsNearestThoseShown)
{
    const KeptCase &c = GetParam();
    // The expected pair is the first kept row and the row just past the last, so every span over
    // capacity comes to 400.
    EXPECT_EQ(c.window.Kept(c.shown), c.expected);
}

// With 400 held nothing is dropped, wherever the rows shown are. With 500 held, the 100 rows
// farthest from those shown go. Shown in the middle at 1240..1259, the 400 kept are centred on
// 1249, the midpoint rounded down, which gives 1049..1449.
INSTANTIATE_TEST_SUITE_P(
    Cases, RowWindowKeptTest,
    ::testing::Values(KeptCase{"WithinCapacity", Window(1000, 400), std::pair<qsizetype, qsizetype>{5000, 5019}, {1000, 1400}},
                      KeptCase{"ShownAtTheBottom", Window(1000, 500), std::pair<qsizetype, qsizetype>{1480, 1499}, {1100, 1500}},
                      KeptCase{"ShownAtTheTop", Window(1000, 500), std::pair<qsizetype, qsizetype>{1000, 1019}, {1000, 1400}},
                      KeptCase{"ShownInTheMiddle", Window(1000, 500), std::pair<qsizetype, qsizetype>{1240, 1259}, {1049, 1449}},
                      KeptCase{"NothingShown", Window(1000, 500), std::nullopt, {1000, 1400}}),
    [](const ::testing::TestParamInfo<KeptCase> &info) { return std::string(info.param.name); });

} // namespace
