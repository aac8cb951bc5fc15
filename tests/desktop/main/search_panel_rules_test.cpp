/*
 * Tests TVSearchPanelRules: the round trip between folder checks and a folder bit mask, the range
 * one search day spans, caption texts, the suggestion SQL built per dialect, and
 * SuggestMobileNumbers against a seeded database. The SQL tests compare both the statement text
 * and the bound values, so the typed input appears only among the values.
 */
#include "desktop/main/views/search_panel_rules.h"

#include "desktop/data/views/display_sms_inbox.h"
#include "desktop/data/message_view_fixture.h"

#include <gtest/gtest.h>

namespace {

using namespace TVSearchPanelRules;

// checked lists the folder codes ticked; folders lists the codes expected in the resulting mask.
struct MaskCase {
    const char *name;
    QList<int> checked;
    bool recipients;
    QList<int> folders;
};

void PrintTo(const MaskCase &c, std::ostream *os) { *os << c.name; }

class SearchFolderMaskTest : public ::testing::TestWithParam<MaskCase> {};

// The round trip back through ChecksFromMask must give only the ticked folders, so the recipient
// codes added to the mask never turn into checks.
TEST_P(SearchFolderMaskTest, CheckedFoldersAndTheirRecipients)
{
    const MaskCase &c = GetParam();
    FolderChecks checks{};
    for (int code : c.checked)
        checks[code] = true;
    FolderMask expected = 0;
    for (int code : c.folders)
        expected |= TVFolderCodes::Bit(code);

    const FolderMask mask = MaskFromChecks(checks, c.recipients);

    EXPECT_EQ(mask, expected);
    EXPECT_EQ(ChecksFromMask(mask), checks);
}

INSTANTIATE_TEST_SUITE_P(
    Checks, SearchFolderMaskTest,
    ::testing::Values(MaskCase{"NothingChecked", {}, true, {}},
                      MaskCase{"InboxHasNoRecipients", {0}, true, {0}},
                      MaskCase{"SentFoldersBringTheirRecipients", {1, 2, 3, 5, 6}, true, {1, 2, 3, 5, 6, 11, 12, 14, 15, 13}},
                      MaskCase{"WithoutRecipientsOnlyTheFolders", {1, 2, 3, 5, 6}, false, {1, 2, 3, 5, 6}},
                      MaskCase{"AllNine", {0, 1, 2, 3, 4, 5, 6, 7, 8}, false, {0, 1, 2, 3, 4, 5, 6, 7, 8}}),
    [](const auto &info) { return std::string(info.param.name); });

// The range is half-open at the next midnight, so 23:59:59.999 still lies below its end, and
// LastDayOf turns that end back into the day itself.
TEST(SearchDateRange, ADayRangeEndsAtTheNextMidnightSoItsLastSecondCounts)
{
    const QDate may1(2026, 5, 1);
    EXPECT_EQ(RangeStart(may1), QDateTime(may1, QTime(0, 0)));
    EXPECT_EQ(RangeEnd(may1), QDateTime(QDate(2026, 5, 2), QTime(0, 0)));
    EXPECT_LT(QDateTime(may1, QTime(23, 59, 59, 999)), RangeEnd(may1));
    EXPECT_EQ(LastDayOf(RangeEnd(may1)), may1);
}

TEST(SearchCaptions, CountAndNoFolderTexts)
{
    EXPECT_EQ(SearchCaption(), QStringLiteral("SMS Search"));
    EXPECT_EQ(SearchCaption(3), QStringLiteral("SMS Search (Result 3 items)"));
    EXPECT_EQ(NoFolderText(), QStringLiteral("SMS Folder is not selected, please select at least one SMS Folder"));
    // Text ending in a comma wants no suggestions, while a bare prefix does.
    EXPECT_TRUE(SuggestionsWanted(QStringLiteral("0812")));
    EXPECT_FALSE(SuggestionsWanted(QStringLiteral("0812,")));
}

TEST(SuggestionQueries, LimitedByTheDialectAndBoundNotPasted)
{
    // The % in the input is escaped with ! and one % is appended for prefix matching, giving
    // 08'1!%%. The apostrophe stays as typed because the value is bound.
    const QList<TVBoundSQL> limit = SuggestionQueries(QStringLiteral("08'1%"), TVFolderCodes::MaskOf({0, 4}),
                                                      SQLDialect::Limit);
    ASSERT_EQ(limit.size(), 3);
    EXPECT_EQ(limit[0].text, QStringLiteral("SELECT ANUMBER FROM INBOX WHERE (SMSTYPE=0 OR SMSTYPE=4) AND ANUMBER "
                                            "LIKE ? ESCAPE '!' LIMIT 5"));
    EXPECT_EQ(limit[0].values, QVariantList{QStringLiteral("08'1!%%")});
    EXPECT_EQ(limit[1].text, QStringLiteral("SELECT MOBILENUMBER FROM PHONEBOOK WHERE MOBILENUMBER LIKE ? ESCAPE '!' LIMIT 5"));
    // Only recipients of RECIPIENTTYPE 0 are searched, and each of the three queries is capped at
    // five rows.
    EXPECT_EQ(limit[2].text, QStringLiteral("SELECT RECIPIENT FROM OUTBOXRECIPIENT WHERE RECIPIENTTYPE=0 AND RECIPIENT "
                                            "LIKE ? ESCAPE '!' LIMIT 5"));

    // The Top dialect moves the cap right after SELECT; with mask {1}, the inbox query carries no
    // SMSTYPE condition.
    const QList<TVBoundSQL> top = SuggestionQueries(QStringLiteral("08"), TVFolderCodes::MaskOf({1}), SQLDialect::Top);
    EXPECT_EQ(top[0].text, QStringLiteral("SELECT TOP 5 ANUMBER FROM INBOX WHERE ANUMBER LIKE ? ESCAPE '!'"));
}

class MobileNumberSuggestionTest : public MessageViewTest {};

TEST_P(MobileNumberSuggestionTest, AtMostFiveEachFromSendersPhonebookAndRecipients)
{
    // Seven senders, 081200 to 081206, all match the prefix, six in folder 0 and one in folder 4.
    // Only five come back, which shows the cap applies per source.
    for (int i = 0; i < 7; ++i) {
        ReceivedMessage m = Received(QStringLiteral("{IN%1}").arg(i), i == 6 ? 4 : 0);
        m.sender = QStringLiteral("08120%1").arg(i);
        AddReceived(m);
    }
    ReceivedMessage other = Received(QStringLiteral("{OTHER}"), 7);
    other.sender = QStringLiteral("08129");
    AddReceived(other);
    AddContact(QStringLiteral("{C1}"), QStringLiteral("Ann"), QStringLiteral("08125555"));
    AddContact(QStringLiteral("{C2}"), QStringLiteral("Bob"), QStringLiteral("0999"));
    AddMessage(Msg(QStringLiteral("{OUT}")));
    AddRecipient(QStringLiteral("{R1}"), QStringLiteral("{OUT}"), QStringLiteral("0812777"));
    AddRecipient(QStringLiteral("{R2}"), QStringLiteral("{OUT}"), QStringLiteral("0812888"), 1);
    // The display list serves only to detect the SQL dialect of the connection.
    TVDBItemList_DisplaySMSInbox probe;
    probe.SetConnection(Db());
    probe.DetectSQLDialect();

    const QStringList found = SuggestMobileNumbers(Db(), QStringLiteral("0812"), TVFolderCodes::MaskOf({0, 4}),
                                                   probe.GetSQLDialect());

    QStringList senders;
    for (const QString &number : found) {
        if (number.startsWith(QStringLiteral("08120")))
            senders << number;
    }
    EXPECT_EQ(senders.size(), 5);
    EXPECT_TRUE(found.contains(QStringLiteral("08125555")));
    EXPECT_TRUE(found.contains(QStringLiteral("0812777")));
    // A status report's sender, another prefix and a contact recipient are no suggestions.
    EXPECT_FALSE(found.contains(QStringLiteral("08129")));
    EXPECT_FALSE(found.contains(QStringLiteral("0999")));
    EXPECT_FALSE(found.contains(QStringLiteral("0812888")));
    // The % is escaped, so it matches only a literal percent sign, and none of the seeded numbers
    // has one.
    EXPECT_TRUE(SuggestMobileNumbers(Db(), QStringLiteral("0812%"), 1, probe.GetSQLDialect()).isEmpty());
}

QUELVO_DATABASE_SUITE(MobileNumberSuggestionTest);

} // namespace
