/*
 * Table-driven tests of TVSmsCommandRules, with one suite for each rule set. The suites cover
 * which form mode a folder code opens, what Delete, Restore and DeleteForGood do to a row of each
 * folder, the caption and text of each confirmation, and which ids OpenRequestFor takes from the
 * grid's rows. Each parameterized suite names its cases from the case's name field through the
 * final lambda, and PrintTo prints only that name.
 */
#include "desktop/main/commands/sms_command_rules.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

using namespace TVSmsCommandRules;
using Kind = FolderAction::Kind;

// ---- The mode a folder opens in --------------------------------------------

struct ModeCase {
    // The name becomes the gtest case name, so it may hold only letters, digits and underscores.
    const char *name;
    // Every code in the list must give the same mode, which lets one case cover a whole group of
    // folders.
    QList<int> codes;
    FormMode mode;
};

// Without this overload gtest would print the struct as raw bytes when a case fails.
void PrintTo(const ModeCase &c, std::ostream *os) { *os << c.name; }

class OpenModeTest : public ::testing::TestWithParam<ModeCase> {};

TEST_P(OpenModeTest, FolderDecidesTheWindowMode)
{
    // SCOPED_TRACE adds the failing code to the message, since one case checks several codes.
    for (int code : GetParam().codes) {
        SCOPED_TRACE(code);
        EXPECT_EQ(ModeForSmsType(code), GetParam().mode);
    }
}

// The last group includes -1, so codes outside every folder must also open nothing.
INSTANTIATE_TEST_SUITE_P(
    Folders, OpenModeTest,
    ::testing::Values(ModeCase{"ReceivedAreViewed", {0, 4, 7, 8, 17}, FormMode::ViewInboxSms},
                      ModeCase{"SentOpenAsOutbox", {1, 2, 5, 11, 12}, FormMode::OpenOutboxSms},
                      ModeCase{"TemplatesEdited", {3, 14}, FormMode::EditTemplate},
                      ModeCase{"DraftsEdited", {6, 13}, FormMode::EditDraft},
                      // 15: a recipient of a deleted message; 16: an unselected row.
                      ModeCase{"OthersOpenNothing", {9, 10, 15, 16, 18, -1}, FormMode::None}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- Where delete and restore move a row -----------------------------------

struct MoveCase {
    const char *name;
    FolderCommand command;
    QList<int> codes;
    // Cases written with {} expect a value-initialized FolderAction, which is what a command
    // returns for rows it leaves alone.
    FolderAction action;
};

void PrintTo(const MoveCase &c, std::ostream *os) { *os << c.name; }

class FolderMoveTest : public ::testing::TestWithParam<MoveCase> {};

TEST_P(FolderMoveTest, CommandActsOnTheRowByItsFolder)
{
    for (int code : GetParam().codes) {
        SCOPED_TRACE(code);
        const FolderAction action = ActionFor(GetParam().command, code);
        // Casting the kinds to int makes a failure print readable numbers instead of raw enum
        // bytes.
        EXPECT_EQ(int(action.kind), int(GetParam().action.kind));
        EXPECT_EQ(action.folder, GetParam().action.folder);
    }
}

// Delete sends received rows (0 and 17) to folder 4 and status reports (7) to 8. Sent-side rows
// (1, 2, 3, 6) go to 5. Rows already in 4, 8 or 5 are removed for good, with folder -1. Restore
// reverses this: 4 to 0, 8 to 7, and 5 back to 6 as a draft.
INSTANTIATE_TEST_SUITE_P(
    Moves, FolderMoveTest,
    ::testing::Values(
        MoveCase{"DeleteInboxToDeletedInbox", FolderCommand::Delete, {0}, {Kind::MoveInbox, 4}},
        MoveCase{"DeleteBlockedSenderToDeletedInbox", FolderCommand::Delete, {17}, {Kind::MoveInbox, 4}},
        MoveCase{"DeleteStatusReportToDeletedStatusReport", FolderCommand::Delete, {7}, {Kind::MoveInbox, 8}},
        MoveCase{"DeleteDeletedReceivedRemovesTheRow", FolderCommand::Delete, {4, 8}, {Kind::DeleteInbox, -1}},
        MoveCase{"DeleteDeletedOutboxRemovesTheMessage", FolderCommand::Delete, {5}, {Kind::DeleteOutbox, -1}},
        MoveCase{"DeleteSentToDeletedOutbox", FolderCommand::Delete, {1, 2, 3, 6}, {Kind::MoveOutbox, 5}},
        MoveCase{"DeleteLeavesRecipientRows", FolderCommand::Delete, {11, 12, 13, 14, 15}, {}},
        MoveCase{"RestoreDeletedInbox", FolderCommand::Restore, {4}, {Kind::MoveInbox, 0}},
        MoveCase{"RestoreDeletedStatusReport", FolderCommand::Restore, {8}, {Kind::MoveInbox, 7}},
        MoveCase{"RestoreDeletedOutboxAsDraft", FolderCommand::Restore, {5}, {Kind::MoveOutbox, 6}},
        MoveCase{"RestoreLeavesOtherFolders", FolderCommand::Restore, {0, 1, 2, 3, 6, 7, 11, 15, 17}, {}},
        MoveCase{"TrashDeleteRemovesReceived", FolderCommand::DeleteForGood, {4, 8}, {Kind::DeleteInbox, -1}},
        MoveCase{"TrashDeleteRemovesSent", FolderCommand::DeleteForGood, {5}, {Kind::DeleteOutbox, -1}},
        MoveCase{"TrashDeleteIgnoresOtherFolders", FolderCommand::DeleteForGood, {0, 1, 2, 3, 6, 7, 15, 17}, {}}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- What is asked ---------------------------------------------------------

struct QuestionCase {
    const char *name;
    // The question is built when the suite is instantiated, by the very rule functions under test,
    // and only its texts are compared.
    Question question;
    const char *caption;
    const char *text;
};

void PrintTo(const QuestionCase &c, std::ostream *os) { *os << c.name; }

class QuestionTextTest : public ::testing::TestWithParam<QuestionCase> {};

TEST_P(QuestionTextTest, AsksWithTheTextsOfTheCommand)
{
    EXPECT_EQ(GetParam().question.caption.toStdString(), GetParam().caption);
    EXPECT_EQ(GetParam().question.text.toStdString(), GetParam().text);
}

// A count above one switches the caption to its Multiple form. DeleteTask doubles each single
// quote inside the quoted name, so O'Neil becomes 'O''Neil', and it gives an empty caption.
INSTANTIATE_TEST_SUITE_P(
    Questions, QuestionTextTest,
    ::testing::Values(
        QuestionCase{"DeleteOne", DeleteOrRestore(1, false), "SMS Delete Confirmation",
                     "Are you sure you want to delete 1 selected SMS ?"},
        QuestionCase{"DeleteTwo", DeleteOrRestore(2, false), "Multiple SMS Delete Confirmation",
                     "Are you sure you want to delete 2 selected SMS ?"},
        QuestionCase{"RestoreOne", DeleteOrRestore(1, true), "SMS Restore Confirmation",
                     "Are you sure you want to restore 1 selected SMS ?"},
        QuestionCase{"RestoreThree", DeleteOrRestore(3, true), "Multiple SMS Restore Confirmation",
                     "Are you sure you want to restore 3 selected SMS ?"},
        QuestionCase{"DeleteForGoodSaysItCannotBeUndone", DeleteForGood(2), "Multiple SMS Delete Confirmation",
                     "Are you sure you want to permanently delete 2 selected SMS ? This cannot be undone."},
        QuestionCase{"Contacts", DeleteContacts(4), "Contact Delete Confirmation",
                     "Are you sure want to delete 4 selected Contact ?"},
        QuestionCase{"Groups", DeleteGroups(1), "Phonebook Group Delete Confirmation",
                     "Are you sure want to delete 1 selected Phonebook Group ?"},
        QuestionCase{"TaskNameQuotedWithQuotesDoubled", DeleteTask(QStringLiteral("O'Neil")), "",
                     "Are you sure you want to delete task 'O''Neil' ?"}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- What opening a row hands over -----------------------------------------

TEST(OpenRequest, ViewAndForwardTakeTheCurrentRowsSmsIdOnlyWhenSelected)
{
    // The current row has different sms and outbox ids, and the selection holds a third id, so
    // each check shows which one a mode takes.
    GridRows rows;
    rows.currentSmsId = QStringLiteral("{IN}");
    rows.currentOutboxId = QStringLiteral("{OUT}");
    rows.selectedSmsIds = {QStringLiteral("{OTHER}")};
    // View and Forward take the current sms id only while the current row is selected; otherwise
    // the key is empty and the selection list is never used.
    for (FormMode mode : {FormMode::ViewInboxSms, FormMode::Forward}) {
        SCOPED_TRACE(int(mode));
        rows.currentSelected = false;
        EXPECT_TRUE(OpenRequestFor(mode, rows).key.isEmpty());
        rows.currentSelected = true;
        EXPECT_EQ(OpenRequestFor(mode, rows).key, QStringLiteral("{IN}"));
        EXPECT_TRUE(OpenRequestFor(mode, rows).list.isEmpty());
    }
}

TEST(OpenRequest, ARecipientRowOpensItsMessageByOutboxId)
{
    GridRows rows;
    rows.currentSelected = true;
    rows.currentSmsId = QStringLiteral("{RECIPIENT}");
    rows.currentOutboxId = QStringLiteral("{MESSAGE}");
    // Outbox, draft and template modes open the message by the row's outbox id, not by the
    // recipient row's own sms id.
    for (FormMode mode : {FormMode::OpenOutboxSms, FormMode::EditDraft, FormMode::EditTemplate}) {
        SCOPED_TRACE(int(mode));
        EXPECT_EQ(OpenRequestFor(mode, rows).key, QStringLiteral("{MESSAGE}"));
    }
    // A null outbox id gives an empty key instead of a key made from the null value.
    rows.currentOutboxId = QVariant();
    EXPECT_TRUE(OpenRequestFor(FormMode::OpenOutboxSms, rows).key.isEmpty());
}

TEST(OpenRequest, ReplyListsTheSelectionNewTakesOneRow)
{
    GridRows rows;
    rows.selectedSmsIds = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    // Reply hands over the whole selection, while NewSms takes only its first id and an empty list
    // when nothing is selected.
    EXPECT_EQ(OpenRequestFor(FormMode::Reply, rows).list, rows.selectedSmsIds);
    EXPECT_EQ(OpenRequestFor(FormMode::NewSms, rows).list, QStringList{QStringLiteral("a")});
    EXPECT_TRUE(OpenRequestFor(FormMode::NewSms, GridRows{}).list.isEmpty());

    // After the loop, 3 + 10000 = 10003 ids are selected, yet Reply's list holds 9999, so the list
    // is capped at that many ids.
    for (int i = 0; i < 10000; ++i)
        rows.selectedSmsIds << QString::number(i);
    EXPECT_EQ(OpenRequestFor(FormMode::Reply, rows).list.size(), 9999);
}

} // namespace
