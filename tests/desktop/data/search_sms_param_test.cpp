/*
 * Checks how TVSearchSMSParam turns typed search text and the other criteria into bound SQL.
 * CutTerms cuts the text into terms: blanks join terms with AND, commas and semicolons join them
 * with OR, and double quotes keep a phrase whole. LikeTerms, EqualTerms and TrigramMatch each join
 * those terms into a condition, either on a column or for the trigram index. BuildWhere puts the
 * text, device, number, folder and date parts, in that order, into one condition, and its bound
 * values follow the same order.
 */
#include "desktop/data/views/search_sms_param.h"

#include "core/qt_printers.h"

#include <gmock/gmock.h>

#include <QRegularExpression>

#include <ostream>

namespace {

// One way of typing and the condition it must give; an empty joins with no terms means no
// condition at all.
struct TermCase {
    const char *name;
    QString typed;
    const char *joins; // how the terms are joined: "C" per term, e.g. "C AND C OR C"
    QStringList terms;  // the terms as cut, one per "C"
};

// Lets gtest name a failing parameter by its case name.
void PrintTo(const TermCase &c, std::ostream *os)
{
    *os << c.name;
}

// The joins with each C made the condition of one term.
QString Expanded(const char *joins, const QString &condition)
{
    // Worked: joins "C OR C" with "COL ILIKE ?" gives "COL ILIKE ? OR COL ILIKE ?", and empty
    // joins give an empty text.
    return QString::fromLatin1(joins).replace(u'C', condition);
}

// The SQLite form binds each term as typed, so these cut terms are also its expected values. A
// quote or a wildcard inside a term stays in the bound value and never reaches the SQL text.
const TermCase kTermCases[] = {
    {"Empty", QString(), "", {}},
    {"OnlySeparators", QStringLiteral(" ,; ,"), "", {}},
    {"OneWord", QStringLiteral("hello"), "C", {"hello"}},
    {"BlankMeansAnd", QStringLiteral("hello world"), "C AND C", {"hello", "world"}},
    {"CommaMeansOr", QStringLiteral("hello,world"), "C OR C", {"hello", "world"}},
    {"SemicolonMeansOr", QStringLiteral("hello;world"), "C OR C", {"hello", "world"}},
    {"CommaAndBlankMeanAnd", QStringLiteral("hello, world"), "C AND C", {"hello", "world"}},
    // The blank is looked for first: the words before it run together.
    {"BlankBeforeComma", QStringLiteral("a,b c"), "C AND C", {"ab", "c"}},
    {"OuterBlanksAndLeadingSeparators", QStringLiteral("  ,;x  "), "C", {"x"}},
    {"PhraseKeepsItsBlanks", QStringLiteral("\"call me back\""), "C", {"call me back"}},
    {"PhraseThenWordAfterBlank", QStringLiteral("\"call me\" now"), "C AND C", {"call me", "now"}},
    {"PhraseThenWordAfterComma", QStringLiteral("\"call me\",now"), "C OR C", {"call me", "now"}},
    {"WordThenPhrase", QStringLiteral("urgent \"call me\""), "C AND C", {"urgent", "call me"}},
    {"WordGluedToPhrase", QStringLiteral("re\"call me\""), "C AND C", {"re", "call me"}},
    {"LoneQuoteDropped", QStringLiteral("\"hello"), "C", {"hello"}},
    {"EmptyPhrase", QStringLiteral("\"\""), "", {}},
    {"WildcardsAreTyped", QStringLiteral("100%_off!"), "C", {"100%_off!"}},
    {"QuoteInsideAValue", QStringLiteral("O'Neil"), "C", {"O'Neil"}},
};

class TermCutting : public ::testing::TestWithParam<TermCase> {};

TEST_P(TermCutting, JoinsEachTermAsTyped)
{
    const TermCase &c = GetParam();
    const std::vector<std::pair<QString, QString>> forms = {
        {QStringLiteral("quelvo_contains(COL, ?)"), QString()}, // SQLite
        {QStringLiteral("COL ILIKE ?"), QStringLiteral("%")},   // PostgreSQL
    };
    // Both drivers must join the terms alike; only the condition per term and the bound values
    // differ.
    for (const TVDBDriver driver : {TVDBDriver::SQLite, TVDBDriver::PostgreSQL}) {
        const TVBoundSQL sql = TVSearchSMSParam::LikeTerms(c.typed, QStringLiteral("COL"), driver);
        const bool postgres = driver == TVDBDriver::PostgreSQL;
        EXPECT_EQ(sql.text, Expanded(c.joins, postgres ? QStringLiteral("COL ILIKE ?")
                                                       : QStringLiteral("quelvo_contains(COL, ?)")));
        QStringList values;
        for (const QVariant &v : sql.values)
            values << v.toString();
        // PostgreSQL matches with ILIKE, so each expected term is wrapped in % on both sides; the
        // whole-string capture turns hello into %hello%.
        QStringList expected = c.terms;
        if (postgres)
            expected.replaceInStrings(QRegularExpression(QStringLiteral("^(.*)$")), QStringLiteral("%\\1%"));
        // The SQL text has already been compared by this point; only the values are left to the
        // escaping table.
        if (postgres && c.typed.contains(u'%'))
            continue; // the escaping has its own table below
        EXPECT_EQ(values, expected) << (postgres ? "PostgreSQL" : "SQLite");
    }
}

INSTANTIATE_TEST_SUITE_P(SearchTerms, TermCutting, ::testing::ValuesIn(kTermCases),
                         [](const ::testing::TestParamInfo<TermCase> &info) { return std::string(info.param.name); });

// Each of %, _ and the backslash gets a backslash in front before the outer % signs are added, so
// 100% becomes %100\%% and the term matches only itself. Letters beyond ASCII pass through
// unchanged.
TEST(SearchTerms, PostgreSQLPatternsMatchTheTermLiterally)
{
    const struct {
        const char *name;
        QString typed;
        QString pattern;
    } cases[] = {
        {"Percent", QStringLiteral("100%"), QStringLiteral("%100\\%%")},
        {"Underscore", QStringLiteral("file_name"), QStringLiteral("%file\\_name%")},
        {"Backslash", QStringLiteral("C:\\temp"), QStringLiteral("%C:\\\\temp%")},
        {"Plain", QStringLiteral("Привет"), QStringLiteral("%Привет%")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const TVBoundSQL sql = TVSearchSMSParam::LikeTerms(c.typed, QStringLiteral("COL"), TVDBDriver::PostgreSQL);
        ASSERT_EQ(sql.values.size(), 1);
        EXPECT_EQ(sql.values.first().toString(), c.pattern);
    }
}

// Each term is quoted. Blanks join with AND and commas with OR, and AND binds closer, so "call
// back,ring" puts the two AND-joined words before the OR. A term of one or two characters is
// dropped from its group. A group left with no term makes the whole match empty, because that
// group alone could match any row and the index would narrow nothing.
TEST(SearchTerms, TrigramMatchNarrowsOnlyWhatTheIndexCanLookUp)
{
    const struct {
        const char *name;
        QString typed;
        QString match;
    } cases[] = {
        {"OneWord", QStringLiteral("hello"), QStringLiteral("\"hello\"")},
        {"BothWords", QStringLiteral("hello world"), QStringLiteral("\"hello\" AND \"world\"")},
        {"EitherWord", QStringLiteral("hello,world"), QStringLiteral("\"hello\" OR \"world\"")},
        {"AndBindsCloser", QStringLiteral("call back,ring"), QStringLiteral("\"call\" AND \"back\" OR \"ring\"")},
        // A short term cannot be looked up; its group's other terms still narrow.
        {"ShortTermInAGroup", QStringLiteral("ab hello"), QStringLiteral("\"hello\"")},
        // A group of short terms only could match anything the index holds.
        {"GroupOfShortTermsOnly", QStringLiteral("hello,ab"), QString()},
        {"OnlyShortTerms", QStringLiteral("ab"), QString()},
        {"NoText", QString(), QString()},
        {"ThreeLettersBeyondASCII", QStringLiteral("мир"), QStringLiteral("\"мир\"")},
        {"WildcardsStayLiteral", QStringLiteral("100%"), QStringLiteral("\"100%\"")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TVSearchSMSParam::TrigramMatch(c.typed), c.match);
    }
}

// Only ASCII terms of three characters or more are found by the trigram
// table exactly as the condition finds them, so that counting its matches
// counts the rows.
TEST(SearchTerms, TrigramMatchIsExactForLongASCIITermsOnly)
{
    const struct {
        const char *name;
        QString typed;
        bool exact;
    } cases[] = {
        {"OneWord", QStringLiteral("hello"), true},
        {"WordsAndPhrases", QStringLiteral("call back,\"ring me\""), true},
        {"ThreeLetters", QStringLiteral("abc"), true},
        {"ShortTermInAGroup", QStringLiteral("ab hello"), false},
        {"NoText", QStringLiteral("  "), false},
        {"LettersBeyondASCII", QStringLiteral("мир"), false},
        {"OneLetterBeyondASCII", QStringLiteral("hello grüß"), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TVSearchSMSParam::TrigramMatchIsExact(c.typed), c.exact);
    }
}

// Text and folders alone do not narrow. Nor do dates while the range is off, nor a number such as
// " , " that cuts into no terms. Turning the range on, a device code, or a real number each
// narrow.
TEST(SearchParam, NarrowsBeyondTextWithAnyOtherCriterion)
{
    const struct {
        const char *name;
        std::function<void(TVSearchSMSParam &)> set;
        bool narrows;
    } cases[] = {
        {"TextAndFolders",
         [](TVSearchSMSParam &p) {
             p.SetMessageText(QStringLiteral("hello"));
             p.SetFolderMask(TVFolderCodes::kUsedBits);
         },
         false},
        {"DateRangeOffOnly", [](TVSearchSMSParam &p) { p.SetDateFrom(QDateTime(QDate(2026, 3, 1), QTime(0, 0))); },
         false},
        {"BlankNumber", [](TVSearchSMSParam &p) { p.SetMobileNumber(QStringLiteral(" , ")); }, false},
        {"DateRange", [](TVSearchSMSParam &p) { p.SetUseDateRange(true); }, true},
        {"Device", [](TVSearchSMSParam &p) { p.SetDeviceCode(QStringLiteral("GSM1")); }, true},
        {"Number", [](TVSearchSMSParam &p) { p.SetMobileNumber(QStringLiteral("+4911")); }, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TVSearchSMSParam param;
        c.set(param);
        EXPECT_EQ(param.NarrowsBeyondText(), c.narrows);
    }
}

// Worked: the quoted "GSM 3" is one term, the blank joins it with AND to GSM1, and the semicolon
// joins GS'M2 with OR. The apostrophe goes only into the bound value.
TEST(SearchTerms, EqualityTermsBindTheValueAsTyped)
{
    const TVBoundSQL codes = TVSearchSMSParam::EqualTerms(QStringLiteral("\"GSM 3\" GSM1;GS'M2"),
                                                          QStringLiteral("DEVICECODE"));
    EXPECT_EQ(codes.text, QStringLiteral("DEVICECODE = ? AND DEVICECODE = ? OR DEVICECODE = ?"));
    EXPECT_EQ(codes.values, (QVariantList{QStringLiteral("GSM 3"), QStringLiteral("GSM1"), QStringLiteral("GS'M2")}));
}

// Cutting stops after 100 passes: of 150 words, w0..w99 are kept and the rest dropped. In the
// second check, the 250 quotes use up the passes on empty phrases before a or b is reached, so no
// term is cut.
TEST(SearchTerms, AtMostOneHundredPasses)
{
    QStringList words;
    for (int i = 0; i < 150; ++i)
        words << QStringLiteral("w%1").arg(i);
    const QList<TVSearchSMSParam::Term> terms = TVSearchSMSParam::CutTerms(words.join(u' '));
    ASSERT_EQ(terms.size(), 100);
    EXPECT_EQ(terms.last().text, QStringLiteral("w99"));
    // Passes that yield no term count too.
    EXPECT_EQ(TVSearchSMSParam::CutTerms(QString(250, u'"') + QStringLiteral(" a b")).size(), 0);
}

TEST(SearchTerms, FolderConditionListsFoldersAndRecipientFoldersWithTheirMaster)
{
    // Builds a folder mask by setting the bit of each code given.
    const auto mask = [](std::initializer_list<int> codes) {
        FolderMask m = 0;
        for (int code : codes)
            m |= TVFolderCodes::Bit(code);
        return m;
    };
    // Folder 11 is listed only together with 1. Folder 17 never enters. Bits 9, 10 and 16 give
    // nothing. In the expected order 13 comes after 15, out of numeric order.
    const struct {
        const char *name;
        FolderMask mask;
        QVariantList codes;
    } cases[] = {
        {"InboxAndOutbox", mask({0, 1}), {0, 1}},
        {"RecipientWithoutMaster", mask({11}), {}},
        {"RecipientWithMaster", mask({1, 11}), {1, 11}},
        {"BlockedNeverEnters", mask({17}), {}},
        {"RecipientOrder", mask({1, 2, 3, 5, 6, 11, 12, 13, 14, 15}), {1, 2, 3, 5, 6, 11, 12, 14, 15, 13}},
        {"UnusedBits", mask({9, 10, 16}), {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const TVBoundSQL sql = TVSearchSMSParam::FolderCondition(c.mask, QStringLiteral("SMSTYPE"));
        EXPECT_EQ(sql.values, c.codes);
        // One leading blank per term, as the condition has always looked.
        QString expected;
        for (qsizetype i = 0; i < c.codes.size(); ++i)
            expected = expected.isEmpty() ? QStringLiteral(" SMSTYPE=?")
                                          : u' ' + expected + QStringLiteral(" OR SMSTYPE=?");
        EXPECT_EQ(sql.text, expected);
    }
}

// A folder mask of 0 and empty text fields give no condition, bare or not. The date range defaults
// to the start of today through a moment after now, but it stays off.
TEST(SearchParam, StartsEmptyWithTodayAsDateRange)
{
    const TVSearchSMSParam param;
    EXPECT_TRUE(param.GetMessageText().isEmpty());
    EXPECT_TRUE(param.GetDeviceCode().isEmpty());
    EXPECT_TRUE(param.GetMobileNumber().isEmpty());
    EXPECT_TRUE(param.GetSubject().isEmpty());
    EXPECT_TRUE(param.GetContactName().isEmpty());
    EXPECT_TRUE(param.GetIMSI().isEmpty());
    EXPECT_EQ(param.GetFolderMask(), 0);
    EXPECT_FALSE(param.GetUseDateRange());
    EXPECT_EQ(param.GetDateFrom(), QDate::currentDate().startOfDay());
    // Not empty: the range holds this very moment.
    EXPECT_LE(param.GetDateFrom(), QDateTime::currentDateTime());
    EXPECT_GT(param.GetDateTo(), QDateTime::currentDateTime());
    EXPECT_TRUE(param.BuildWhere(false).IsEmpty());
    EXPECT_TRUE(param.BuildWhere(true).IsEmpty());
}

// Each part starts with a blank and is wrapped in parentheses, and the parts are joined by AND in
// the order text, device, number, folders, dates, whatever order the setters ran in. Bare drops
// the parentheses. The upper date bound is exclusive (<?). The bound values follow the parts in
// order, folder code 0 among them.
TEST(SearchParam, ConditionOfTheCriteria)
{
    const QDateTime from(QDate(2026, 3, 1), QTime(0, 0));
    const QDateTime to(QDate(2026, 3, 2), QTime(0, 0));
    struct Case {
        const char *name;
        std::function<void(TVSearchSMSParam &)> set;
        bool bare;
        const char *text;
        QVariantList values;
    };
    const Case cases[] = {
        {"MessageText", [](TVSearchSMSParam &p) { p.SetMessageText(QStringLiteral("a b")); }, false,
         " (quelvo_contains(SMSMESSAGE, ?) AND quelvo_contains(SMSMESSAGE, ?))", {"a", "b"}},
        {"DeviceCodeWithQuote", [](TVSearchSMSParam &p) { p.SetDeviceCode(QStringLiteral("GS'M")); }, false,
         " (DEVICECODE = ?)", {"GS'M"}},
        {"DateRangeOff", [&](TVSearchSMSParam &p) { p.SetDateFrom(from); p.SetDateTo(to); }, false, "", {}},
        {"DateRangeOn",
         [&](TVSearchSMSParam &p) {
             p.SetDateFrom(from);
             p.SetDateTo(to);
             p.SetUseDateRange(true);
         },
         false, " (SMSDATE >=? AND SMSDATE <?)", {from, to}},
        {"PartsInOrder",
         [&](TVSearchSMSParam &p) {
             p.SetUseDateRange(true);
             p.SetDateFrom(from);
             p.SetDateTo(to);
             p.SetFolderMask(TVFolderCodes::Bit(0));
             p.SetMobileNumber(QStringLiteral("+4911,+4912"));
             p.SetDeviceCode(QStringLiteral("GSM1"));
             p.SetMessageText(QStringLiteral("x"));
         },
         false,
         " (quelvo_contains(SMSMESSAGE, ?)) AND (DEVICECODE = ?) AND (MOBILENUMBER = ? OR MOBILENUMBER = ?) AND "
         "( SMSTYPE=?) AND (SMSDATE >=? AND SMSDATE <?)",
         {"x", "GSM1", "+4911", "+4912", 0, from, to}},
        {"Bare",
         [](TVSearchSMSParam &p) {
             p.SetFolderMask(TVFolderCodes::Bit(0) | TVFolderCodes::Bit(4));
             p.SetDeviceCode(QStringLiteral("GSM1"));
         },
         true, " DEVICECODE = ? AND   SMSTYPE=? OR SMSTYPE=?", {"GSM1", 0, 4}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TVSearchSMSParam param;
        c.set(param);
        const TVBoundSQL where = param.BuildWhere(c.bare);
        EXPECT_EQ(where.text, QString::fromLatin1(c.text));
        EXPECT_EQ(where.values, c.values);
    }
}

} // namespace
