/*
 * Checks the free functions that translate between the message window's menu choices and stored
 * values. These cover priority and coding items mapped to numbers and back, folder numbers mapped
 * to names, the recipient-copies text mapped to a count, and the wording of refusal messages. The
 * last test turns a composed message into an outbox master object. Each test calls the functions
 * directly with fixed inputs and opens neither a widget nor a database.
 */
#include "desktop/dialogs/messages/composed_message.h"
#include "desktop/dialogs/messages/message_choices.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace {

TEST(MessageChoicesTest, StoredPriorityShowsAsItsItem)
{
    // Each row maps a stored priority to the caption of the item that PriorityChoiceIndex picks.
    // Values above 2 clamp to "Highest" and values below -2 clamp to "Lowest", so 9 gives
    // "Highest" and -7 gives "Lowest".
    const struct {
        int priority;
        const char *item;
    } rows[] = {{9, "Highest"}, {2, "Highest"}, {1, "Higher"}, {0, "Normal"}, {-1, "Lower"}, {-2, "Lowest"}, {-7, "Lowest"}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.priority);
        // The index is cast to size_t to look up kPriorityChoices, so for every row it must fall
        // inside that table.
        EXPECT_STREQ(kPriorityChoices[static_cast<std::size_t>(PriorityChoiceIndex(row.priority))].caption, row.item);
    }
}

TEST(MessageChoicesTest, CheckedItemsGiveCodingAndPriority)
{
    // ChosenCoding takes three check states, and the first true one decides. If none is checked,
    // the result is 3.
    EXPECT_EQ(ChosenCoding(true, true, true), 0);
    EXPECT_EQ(ChosenCoding(false, true, true), 1);
    EXPECT_EQ(ChosenCoding(false, false, true), 2);
    EXPECT_EQ(ChosenCoding(false, false, false), 3);
    // ChosenPriority takes the five item states in the order Highest, Higher, Normal, Lower,
    // Lowest, giving 2 down to -2. The first checked item wins, so {false, true, true, ...} gives
    // 1; with none checked the result is 0.
    EXPECT_EQ(ChosenPriority({false, true, true, false, false}), 1);
    EXPECT_EQ(ChosenPriority({false, false, false, false, true}), -2);
    EXPECT_EQ(ChosenPriority({false, false, false, false, false}), 0);
    // CodingChoiceIndex goes the other way: coding 3 is item 0, 0 is item 1 and 2 is item 3. A
    // coding without an item, such as 4, gives nullopt.
    EXPECT_EQ(CodingChoiceIndex(3), 0);
    EXPECT_EQ(CodingChoiceIndex(0), 1);
    EXPECT_EQ(CodingChoiceIndex(2), 3);
    EXPECT_EQ(CodingChoiceIndex(4), std::nullopt);
}

TEST(MessageChoicesTest, FolderNames)
{
    // Folders 0 to 8 and 17 have names. A number without one, such as 9 or -1, yields an empty
    // string.
    const struct {
        int folder;
        const char *name;
    } rows[] = {{0, "Inbox"},         {1, "Outbox"},       {2, "Archive"},       {3, "Template"},
                {4, "Deleted Inbox"}, {5, "Deleted Outbox"}, {6, "Draft"},         {7, "Status Report"},
                {8, "Deleted Status Report"}, {17, "Inbox Blocked"}, {9, ""}, {-1, ""}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.folder);
        EXPECT_EQ(MessageFolderName(row.folder).toStdString(), row.name);
    }
}

// One parameter row holds the name used as the test's suffix, the input text, and the expected
// count, or nullopt where the text must be refused.
struct CopiesCase {
    const char *name;
    const char *text;
    std::optional<int> copies;
};

// PrintTo makes gtest show the case name in failure output instead of the struct's raw bytes.
void PrintTo(const CopiesCase &c, std::ostream *os) { *os << c.name; }

class RecipientCopiesTest : public ::testing::TestWithParam<CopiesCase> {};

TEST_P(RecipientCopiesTest, OnlyAWholeNumberFromOneTo9999IsTaken)
{
    // Blanks around the text and leading zeros are accepted: " 3 " gives 3 and "007" gives 7.
    // Zero, five digits, a sign, trailing letters, an empty text and a non-ASCII digit all give
    // nullopt.
    EXPECT_EQ(ParseRecipientCopies(QString::fromUtf8(GetParam().text)), GetParam().copies);
}

// The generator uses each case's name as the test name, so every name must be a distinct valid
// identifier.
INSTANTIATE_TEST_SUITE_P(Texts, RecipientCopiesTest,
                         ::testing::Values(CopiesCase{"One", "1", 1}, CopiesCase{"Largest", "9999", 9999},
                                           CopiesCase{"LeadingZeros", "007", 7},
                                           CopiesCase{"BlanksAround", " 3 ", 3}, CopiesCase{"Empty", "", std::nullopt},
                                           CopiesCase{"Zero", "0", std::nullopt},
                                           CopiesCase{"FiveDigits", "10000", std::nullopt},
                                           CopiesCase{"Letters", "2x", std::nullopt},
                                           CopiesCase{"Negative", "-1", std::nullopt},
                                           CopiesCase{"ArabicIndicDigit", "\xd9\xa3", std::nullopt}),
                         [](const ::testing::TestParamInfo<CopiesCase> &info) { return std::string(info.param.name); });

TEST(MessageChoicesTest, InvalidNumberMessageQuotesTheTextAsTyped)
{
    // The text is quoted with single quotes, and a quote inside it is doubled, so O'Neil appears
    // as O''Neil.
    EXPECT_EQ(InvalidMobileNumberText(QStringLiteral("0171 O'Neil")).toStdString(),
              "Invalid Mobile Number: '0171 O''Neil'");
}

TEST(MessageChoicesTest, OnlyTheOutboxNeedsRecipientsAndADevice)
{
    // The arguments are the folder, whether there are recipients and whether there is a device. In
    // folder 1 the missing recipients are reported first even when the device is also missing,
    // then a missing device. Folders 6 and 3 yield no refusal either way.
    EXPECT_EQ(SaveRefusalText(1, false, true).toStdString(),
              "Recipient List is empty, please add some Recipients in the Recipient List.");
    EXPECT_EQ(SaveRefusalText(1, false, false).toStdString(),
              "Recipient List is empty, please add some Recipients in the Recipient List.");
    EXPECT_EQ(SaveRefusalText(1, true, false).toStdString(), "Device Code is not set, please specify the 'Device Code'");
    EXPECT_TRUE(SaveRefusalText(1, true, true).isEmpty());
    EXPECT_TRUE(SaveRefusalText(6, false, false).isEmpty());
    EXPECT_TRUE(SaveRefusalText(3, false, false).isEmpty());
}

TEST(MessageChoicesTest, ComposedMessageBecomesAnUnreadOutboxRow)
{
    TVComposedMessage composed;
    composed.text = QStringLiteral("Hello");
    composed.coding = 2;
    composed.flash = true;
    composed.longSMS = false;
    composed.requestReply = true;
    composed.statusRequest = true;
    composed.useVariable = true;
    composed.subject = QStringLiteral("Subj");
    composed.scheduled = true;
    composed.scheduleDate = QDate(2027, 5, 6);
    composed.scheduleTime = QTime(7, 8, 9);
    composed.deviceCode = QStringLiteral("GSM2");
    composed.priority = -1;
    // BuildOutboxMaster copies each option the window sets. Its second argument becomes the SMS
    // type, and the status starts at 0.
    const auto master = BuildOutboxMaster(composed, 1);
    EXPECT_EQ(master->GetMessage(), QStringLiteral("Hello"));
    EXPECT_EQ(master->GetCharEncoding(), 2);
    EXPECT_TRUE(master->GetFlashSMS());
    EXPECT_FALSE(master->GetLongSMS());
    EXPECT_TRUE(master->GetRequestReply());
    EXPECT_TRUE(master->GetStatusRequest());
    EXPECT_TRUE(master->GetUseVariable());
    EXPECT_EQ(master->GetSubject(), QStringLiteral("Subj"));
    EXPECT_EQ(master->GetScheduleTime(), QDateTime(QDate(2027, 5, 6), QTime(7, 8, 9)));
    EXPECT_EQ(master->GetDeviceCode(), QStringLiteral("GSM2"));
    EXPECT_EQ(master->GetPriority(), -1);
    EXPECT_EQ(master->GetSMSType(), 1);
    EXPECT_EQ(master->GetSMSStatus(), 0);
    // What the window does not offer stays that of a new message.
    EXPECT_EQ(master->GetMaxRetry(), 3);
    EXPECT_EQ(master->GetValidityPeriod(), 169);
    EXPECT_FALSE(master->GetUseCustomSMSC());

    // Once binaryContent is set, it becomes the message and the coding is 1 even though
    // composed.coding is still 2. With scheduled cleared, the schedule time is invalid.
    composed.binaryContent = QString::fromLatin1(QByteArray("\x00\x80\xFF", 3));
    composed.scheduled = false;
    const auto binary = BuildOutboxMaster(composed, 6);
    EXPECT_EQ(binary->GetMessage(), composed.binaryContent);
    EXPECT_EQ(binary->GetCharEncoding(), 1);
    EXPECT_FALSE(binary->GetScheduleTime().isValid());
    EXPECT_EQ(binary->GetSMSType(), 6);
}

} // namespace
