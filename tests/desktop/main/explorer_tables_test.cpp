/*
 * Checks the static tables behind the main window's explorer through table-driven GoogleTest
 * cases. They cover the node table and its mapping from node index to view, the rule that makes a
 * node caption bold, each view's layout (pages, tool buttons, SMS caption, folder mask, column
 * set) and two grid column sets. Each parameterized suite names its cases after the case's name
 * field. The node cases walk indices 0 to 11 and two out-of-range indices. The eleven layout cases
 * match the count that Views() is expected to report.
 */
#include "desktop/main/explorer/explorer_tree.h"
#include "desktop/main/explorer/view_layout.h"
#include "desktop/main/views/grid_columns.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

// ---- Explorer nodes ------------------------------------------------------

struct NodeCase {
    // Becomes the suffix of the generated test name, so it must be a valid, unique identifier.
    const char *name;
    int index;
    // The expected caption, empty for the node at index 11 and for indices with no node.
    const char *text;
    // -1 marks a root node: here the nodes at 0, 10 and 11.
    int parent;
    // std::nullopt when clicking the index must show no view at all.
    std::optional<ExplorerView> view;
};

// Found by GoogleTest through argument-dependent lookup, so failure messages print the case name
// instead of the raw bytes of the struct.
void PrintTo(const NodeCase &c, std::ostream *os) { *os << c.name; }

class ExplorerNodeTest : public ::testing::TestWithParam<NodeCase> {};

TEST_P(ExplorerNodeTest, ClickShowsTheViewOfTheNode)
{
    const NodeCase &c = GetParam();
    // Checked for every index, including the out-of-range ones, which must map to std::nullopt
    // rather than fail.
    EXPECT_EQ(TVExplorerTree::ViewForNode(c.index), c.view);
    // Stops before indexing Table() with -1 or 12, which would read outside the table.
    if (c.index < 0 || c.index >= TVExplorerTree::kCount)
        return;
    const TVExplorerTree::Node &node = TVExplorerTree::Table()[c.index];
    // Each node stores its own position, so index and table slot must agree.
    EXPECT_EQ(node.index, c.index);
    EXPECT_EQ(TVExplorerTree::Text(c.index), QString::fromUtf8(c.text));
    // For example, Archive (3) has parent 2, so it sits under Outbox rather than directly under
    // SMS Folders.
    EXPECT_EQ(node.parent, c.parent);
}

// Node 0, SMS Folders, has no view of its own and shows the Inbox, as node 1 does.
INSTANTIATE_TEST_SUITE_P(
    Nodes, ExplorerNodeTest,
    ::testing::Values(NodeCase{"SmsFoldersShowsTheInbox", 0, "SMS Folders", -1, ExplorerView::Inbox},
                      NodeCase{"Inbox", 1, "Inbox", 0, ExplorerView::Inbox},
                      NodeCase{"Outbox", 2, "Outbox", 0, ExplorerView::Outbox},
                      NodeCase{"ArchiveUnderOutbox", 3, "Archive", 2, ExplorerView::Archive},
                      NodeCase{"StatusReportUnderOutbox", 4, "Status Report", 2, ExplorerView::StatusReport},
                      NodeCase{"Draft", 5, "Draft", 0, ExplorerView::Draft},
                      NodeCase{"TemplateUnderDraft", 6, "Template", 5, ExplorerView::Template},
                      NodeCase{"BlockedShowsBlockedSms", 7, "Blocked", 0, ExplorerView::BlockedSms},
                      NodeCase{"TrashShowsDeleted", 8, "Trash", 0, ExplorerView::Deleted},
                      NodeCase{"Search", 9, "Search", 0, ExplorerView::SmsSearch},
                      NodeCase{"Phonebook", 10, "Phonebook", -1, ExplorerView::Phonebook},
                      NodeCase{"DevicesNodeTextSetAtRunTime", 11, "", -1, ExplorerView::DevicesAndTasks},
                      NodeCase{"PastTheLastNodeDoesNothing", 12, "", -1, std::nullopt},
                      NodeCase{"NegativeDoesNothing", -1, "", -1, std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

// Keeps one forward pass over the table enough to attach every node to a parent already built.
TEST(ExplorerNodes, AParentComesBeforeItsChildren)
{
    for (const TVExplorerTree::Node &node : TVExplorerTree::Table()) {
        SCOPED_TRACE(node.index);
        // Roots pass because their parent -1 is below every index.
        EXPECT_LT(node.parent, node.index);
    }
}

struct BoldCase {
    const char *name;
    const char *text;
    bool bold;
};

void PrintTo(const BoldCase &c, std::ostream *os) { *os << c.name; }

class ExplorerBoldTest : public ::testing::TestWithParam<BoldCase> {};

TEST_P(ExplorerBoldTest, ANodeWithACounterIsBold)
{
    // Bold needs both brackets of a round-bracket counter: "Inbox (3)" is bold, while "Inbox (3",
    // "Inbox 3)" and a square-bracket state such as "[Started]" are not.
    EXPECT_EQ(TVExplorerTree::IsBoldText(QString::fromUtf8(GetParam().text)), GetParam().bold);
}

INSTANTIATE_TEST_SUITE_P(Texts, ExplorerBoldTest,
                         ::testing::Values(BoldCase{"UnreadCount", "Inbox (3)", true},
                                           BoldCase{"PlainName", "Inbox", false},
                                           BoldCase{"OnlyOpening", "Inbox (3", false},
                                           BoldCase{"OnlyClosing", "Inbox 3)", false},
                                           BoldCase{"EngineStateInBrackets", "Corvane [Started]", false}),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- View layouts --------------------------------------------------------

struct LayoutCase {
    const char *name;
    ExplorerView view;
    QList<MainPage> pages;
    QList<SmsToolButton> buttons;
    // A null caption means the view leaves the SMS caption as it was, which differs from an empty
    // caption.
    const char *caption; // null: unchanged
    // Folder codes that are OR'd into the expected mask.
    QList<int> folders;
    GridSet grid;
    // Whether opening the view loads message folders.
    bool loads;
};

void PrintTo(const LayoutCase &c, std::ostream *os) { *os << c.name; }

class ViewLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(ViewLayoutTest, PutsUpThePagesButtonsFoldersAndColumnsOfTheView)
{
    const LayoutCase &c = GetParam();
    const TVViewLayout *layout = TVViewLayouts::Of(c.view);
    // ASSERT rather than EXPECT, so a missing layout ends the test before the pointer is
    // dereferenced.
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->pages, c.pages);
    EXPECT_EQ(layout->buttons, c.buttons);
    // EXPECT_STREQ compares the characters, not the pointers; a null expectation instead demands a
    // null pointer.
    if (c.caption)
        EXPECT_STREQ(layout->smsCaption, c.caption);
    else
        EXPECT_EQ(layout->smsCaption, nullptr);
    // Builds the mask from the listed codes: Trash's {4, 5, 8} gives Bit(4) | Bit(5) | Bit(8), and
    // an empty list gives 0.
    FolderMask mask = 0;
    for (int code : c.folders)
        mask |= TVFolderCodes::Bit(code);
    EXPECT_EQ(layout->mask, mask);
    EXPECT_EQ(layout->grid, c.grid);
    EXPECT_EQ(layout->loadsFolders, c.loads);
    // Needs no column in the case struct, since only DevicesAndTasks reopens the task list.
    EXPECT_EQ(layout->reopensTasks, c.view == ExplorerView::DevicesAndTasks);
}

using P = MainPage;
using B = SmsToolButton;
// Shared by the Inbox and BlockedSms cases, which show the same tool buttons.
const QList<SmsToolButton> kInboxTools = {B::SMSCreate, B::ExchangeSMS, B::SeparatorSMS, B::BlockedSMSSeparator,
                                          B::AddBlocked};

INSTANTIATE_TEST_SUITE_P(
    Views, ViewLayoutTest,
    ::testing::Values(
        LayoutCase{"DevicesAndTasks", ExplorerView::DevicesAndTasks, {P::GSMDevices, P::SMSTasks}, {}, nullptr, {},
                   GridSet::None, false},
        LayoutCase{"Inbox", ExplorerView::Inbox, {P::SMS}, kInboxTools, "Inbox", {0}, GridSet::Received, true},
        LayoutCase{"OutboxWithItsQueue",
                   ExplorerView::Outbox,
                   {P::SMS, P::OutboxSendQueue},
                   {B::SMSCreate, B::ExchangeSMS, B::SeparatorSMS},
                   "Outbox",
                   {1},
                   GridSet::Sent,
                   true},
        LayoutCase{"Archive", ExplorerView::Archive, {P::SMS}, {B::SMSCreate}, "Archive", {2}, GridSet::Sent, true},
        LayoutCase{"StatusReport", ExplorerView::StatusReport, {P::SMS}, {B::SMSCreate}, "Status report", {7},
                   GridSet::Received, true},
        LayoutCase{"Draft", ExplorerView::Draft, {P::SMS}, {B::SMSCreate}, "Draft", {6}, GridSet::Sent, true},
        LayoutCase{"Template", ExplorerView::Template, {P::SMS}, {B::SMSCreate}, "Template", {3}, GridSet::Sent, true},
        LayoutCase{"TrashListsTheThreeDeletedFolders", ExplorerView::Deleted, {P::SMS}, {B::SMSCreate}, "Deleted",
                   {4, 5, 8}, GridSet::SearchAndDeleted, true},
        LayoutCase{"SearchLoadsNothing", ExplorerView::SmsSearch, {P::SMSSearch}, {}, nullptr, {}, GridSet::None,
                   false},
        LayoutCase{"Phonebook", ExplorerView::Phonebook, {P::PhonebookContact, P::PhonebookGroup}, {}, nullptr, {},
                   GridSet::None, false},
        LayoutCase{"BlockedSendersFolder17", ExplorerView::BlockedSms, {P::SMS, P::SMSBlocked}, kInboxTools,
                   "Blocked SMS", {17}, GridSet::Received, true}),
    [](const auto &info) { return std::string(info.param.name); });

// Besides None, the raw values 10 and 12 have no layout, and the layout list holds exactly eleven
// views.
TEST(ViewLayouts, OnlyTheViewsOfTheExplorerHaveALayout)
{
    EXPECT_EQ(TVViewLayouts::Of(ExplorerView::None), nullptr);
    EXPECT_EQ(TVViewLayouts::Of(ExplorerView(10)), nullptr);
    EXPECT_EQ(TVViewLayouts::Of(ExplorerView(12)), nullptr);
    EXPECT_EQ(TVViewLayouts::Views().size(), 11);
}

// ---- Column sets -----------------------------------------------------------

QStringList Describe(const TVGridColumns &columns)
{
    // Flattens each column to "field|title|width", so a whole set compares in one check and a
    // mismatch shows the column at fault.
    QStringList described;
    for (const TVGridColumn &column : columns)
        described << column.fieldName + u'|' + column.title + u'|' + QString::number(column.width);
    return described;
}

TEST(GridColumnSets, SearchAndTrashColumns)
{
    // Order matters: the nine columns must come in exactly this sequence with these widths.
    EXPECT_EQ(Describe(TVGridColumnSets::SearchAndDeleted()),
              (QStringList{"SMSDATE|Date|100", "SMSSUBJECT|Subject|80", "SMSMESSAGE|Message|100",
                           "MOBILENUMBER|Mobile Number|100", "CONTACTNAME|Contact Name|100",
                           "CONTACTGROUPNAME|Group Name|100", "SMSTYPENAME|SMS Type|60", "DEVICECODE|Device Code|120",
                           "IMSI|IMSI|100"}));
}

TEST(GridColumnSets, OutboxQueueColumns)
{
    // The outbox queue set has eleven columns, starting with the device code at width 75.
    EXPECT_EQ(Describe(TVGridColumnSets::OutboxQueue()),
              (QStringList{"DEVICECODE|Device Code|75", "PRIORITY|Priority|60", "CREATEDDATE|Created Date|120",
                           "SCHEDULE|Schedule Send Date|120", "CONTACTNAME|Contact Name|90",
                           "MOBILENUMBER|Mobile Number|100", "CONTACTGROUPNAME|Group Name|90",
                           "SMSMESSAGE|Message|100", "COPY|Copy|40", "SENT|Sent|40", "RETRY|Retry|40"}));
}

} // namespace
