/*
 * These tests check TVFolderCounterLogic, which turns optional folder counts into a
 * TVFolderCounterDisplay of tree-node texts, new-SMS and new-status-report flags, and a
 * notification text. Apply is called repeatedly on one logic object, and the expected flags depend
 * on what earlier calls saw. For that reason each parameterised sequence runs its steps in order
 * on a fresh object. A count shows in parentheses only when it is nonzero, and no counts at all
 * give bare folder names and no flags.
 */
#include "desktop/main/events/folder_counters.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

// Only inbox, status report and outbox are set, because the sequences check flags and notification
// text and nothing else.
TVFolderCounts Counts(int inbox, int statusReport, int outbox = 0)
{
    TVFolderCounts counts;
    counts.inbox = inbox;
    counts.statusReport = statusReport;
    counts.outbox = outbox;
    return counts;
}

TEST(FolderCounters, NodeTextsCarryTheUnreadCountInFolderOrder)
{
    TVFolderCounterLogic logic;
    TVFolderCounts counts;
    counts.inbox = 3;
    counts.outbox = 0;
    counts.archive = 12;
    counts.statusReport = 1;
    counts.draft = 2;
    counts.templates = 1;
    const TVFolderCounterDisplay display = logic.Apply(counts);
    // The expected node order is inbox, outbox, archive, status report, draft, template; the
    // outbox count of 0 gives a bare "Outbox" with no "(0)".
    EXPECT_EQ(display.nodeTexts[0], QStringLiteral("Inbox (3)"));
    EXPECT_EQ(display.nodeTexts[1], QStringLiteral("Outbox"));
    EXPECT_EQ(display.nodeTexts[2], QStringLiteral("Archive (12)"));
    EXPECT_EQ(display.nodeTexts[3], QStringLiteral("Status Report (1)"));
    EXPECT_EQ(display.nodeTexts[4], QStringLiteral("Draft (2)"));
    EXPECT_EQ(display.nodeTexts[5], QStringLiteral("Template (1)"));

    // No counts, as the sequences use for a lost connection, means bare names and neither flag.
    const TVFolderCounterDisplay plain = logic.Apply(std::nullopt);
    EXPECT_EQ(plain.nodeTexts[0], QStringLiteral("Inbox"));
    EXPECT_EQ(plain.nodeTexts[2], QStringLiteral("Archive"));
    EXPECT_FALSE(plain.newSms || plain.newStatusReport);
}

// Each step gives the counts passed to Apply, then the flags and notification text expected from
// that call.
struct Step {
    std::optional<TVFolderCounts> counts;
    bool newSms;
    bool newReport;
    const char *text;
};

struct SequenceCase {
    const char *name;
    std::vector<Step> steps;
};

// Lets gtest print a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const SequenceCase &c, std::ostream *os) { *os << c.name; }

class NotificationTest : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(NotificationTest, AnnouncesOnlyWhatRose)
{
    // One object lasts across every step. For example, ReadThenNewOneArrives goes 3 → 2 → 3, and
    // only the last step announces, because the inbox rose from 2 to 3.
    TVFolderCounterLogic logic;
    int index = 0;
    for (const Step &step : GetParam().steps) {
        SCOPED_TRACE(::testing::Message() << "step " << index++);
        const TVFolderCounterDisplay display = logic.Apply(step.counts);
        EXPECT_EQ(display.newSms, step.newSms);
        EXPECT_EQ(display.newStatusReport, step.newReport);
        EXPECT_EQ(display.NotificationText().toStdString(), std::string(step.text));
    }
}

// The last two cases expect a nullopt step not to reset what was seen: 2,1 then nothing then 2,1
// announces nothing, while 2 then nothing then 4 announces the rise.
INSTANTIATE_TEST_SUITE_P(
    Sequences, NotificationTest,
    ::testing::Values(
        SequenceCase{"WaitingAtStartAnnouncedOnce",
                     {{Counts(3, 0), true, false, "New SMS received"}, {Counts(3, 0), false, false, ""}}},
        SequenceCase{"ReadingOneIsNoNews",
                     {{Counts(3, 0), true, false, "New SMS received"}, {Counts(2, 0), false, false, ""}}},
        SequenceCase{"LastOneReadIsNoNews", {{Counts(1, 0), true, false, "New SMS received"}, {Counts(0, 0), false, false, ""}}},
        SequenceCase{"ReadThenNewOneArrives",
                     {{Counts(3, 0), true, false, "New SMS received"},
                      {Counts(2, 0), false, false, ""},
                      {Counts(3, 0), true, false, "New SMS received"}}},
        SequenceCase{"StatusReportOnly", {{Counts(0, 1), false, true, "New Status Report received"}}},
        SequenceCase{"Both", {{Counts(2, 1), true, true, "New SMS & New Status Report received"}}},
        SequenceCase{"NothingUnread", {{Counts(0, 0), false, false, ""}}},
        SequenceCase{"OutboxCountsAreNoNews", {{Counts(0, 0, 5), false, false, ""}}},
        SequenceCase{"LostConnectionIsNoNewsAndNeitherIsItsReturn",
                     {{Counts(2, 1), true, true, "New SMS & New Status Report received"},
                      {std::nullopt, false, false, ""},
                      {Counts(2, 1), false, false, ""}}},
        SequenceCase{"ArrivalsWhileDisconnectedAnnouncedOnReturn",
                     {{Counts(2, 0), true, false, "New SMS received"},
                      {std::nullopt, false, false, ""},
                      {Counts(4, 0), true, false, "New SMS received"}}}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
