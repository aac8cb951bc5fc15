#include "desktop/data/search_sms_param.h"

#include "core/qt_printers.h"

#include <gmock/gmock.h>

namespace {

struct TermCase {
    const char *name;
    QString typed;
    const char *text; // the condition of LikeTerms on COL, '?' for each value
    QStringList values;
};

TEST(SearchTerms, LikeTermsOfATypedText)
{
    const TermCase cases[] = {
        {"Empty", QString(), "", {}},
        {"OnlySeparators", QStringLiteral(" ,; ,"), "", {}},
        {"OneWord", QStringLiteral("hello"), "COL LIKE ? ESCAPE '!'", {"%hello%"}},
        {"BlankMeansAnd", QStringLiteral("hello world"), "COL LIKE ? ESCAPE '!' AND COL LIKE ? ESCAPE '!'",
         {"%hello%", "%world%"}},
        {"CommaMeansOr", QStringLiteral("hello,world"), "COL LIKE ? ESCAPE '!' OR COL LIKE ? ESCAPE '!'",
         {"%hello%", "%world%"}},
        {"SemicolonMeansOr", QStringLiteral("hello;world"), "COL LIKE ? ESCAPE '!' OR COL LIKE ? ESCAPE '!'",
         {"%hello%", "%world%"}},
        {"CommaAndBlankMeanAnd", QStringLiteral("hello, world"), "COL LIKE ? ESCAPE '!' AND COL LIKE ? ESCAPE '!'",
         {"%hello%", "%world%"}},
        // The blank is looked for first: the words before it run together.
        {"BlankBeforeComma", QStringLiteral("a,b c"), "COL LIKE ? ESCAPE '!' AND COL LIKE ? ESCAPE '!'",
         {"%ab%", "%c%"}},
        {"OuterBlanksAndLeadingSeparators", QStringLiteral("  ,;x  "), "COL LIKE ? ESCAPE '!'", {"%x%"}},
        {"PhraseKeepsItsBlanks", QStringLiteral("\"call me back\""), "COL LIKE ? ESCAPE '!'", {"%call me back%"}},
        {"PhraseThenWordAfterBlank", QStringLiteral("\"call me\" now"),
         "COL LIKE ? ESCAPE '!' AND COL LIKE ? ESCAPE '!'", {"%call me%", "%now%"}},
        {"PhraseThenWordAfterComma", QStringLiteral("\"call me\",now"), "COL LIKE ? ESCAPE '!' OR COL LIKE ? ESCAPE '!'",
         {"%call me%", "%now%"}},
        {"WordThenPhrase", QStringLiteral("urgent \"call me\""), "COL LIKE ? ESCAPE '!' AND COL LIKE ? ESCAPE '!'",
         {"%urgent%", "%call me%"}},
        {"WordGluedToPhrase", QStringLiteral("re\"call me\""), "COL LIKE ? ESCAPE '!' AND COL LIKE ? ESCAPE '!'",
         {"%re%", "%call me%"}},
        {"LoneQuoteDropped", QStringLiteral("\"hello"), "COL LIKE ? ESCAPE '!'", {"%hello%"}},
        {"EmptyPhrase", QStringLiteral("\"\""), "", {}},
        {"WildcardsMatchThemselves", QStringLiteral("100%_off!"), "COL LIKE ? ESCAPE '!'", {"%100!%!_off!!%"}},
        {"QuoteInsideAValue", QStringLiteral("O'Neil"), "COL LIKE ? ESCAPE '!'", {"%O'Neil%"}},
    };
    for (const TermCase &c : cases) {
        SCOPED_TRACE(c.name);
        const TVBoundSQL sql = TVSearchSMSParam::LikeTerms(c.typed, QStringLiteral("COL"));
        EXPECT_EQ(sql.text, QString::fromLatin1(c.text));
        QStringList values;
        for (const QVariant &v : sql.values)
            values << v.toString();
        EXPECT_EQ(values, c.values);
    }
}

TEST(SearchTerms, EqualityTermsBindTheValueAsTyped)
{
    const TVBoundSQL codes = TVSearchSMSParam::EqualTerms(QStringLiteral("\"GSM 3\" GSM1;GS'M2"),
                                                          QStringLiteral("DEVICECODE"));
    EXPECT_EQ(codes.text, QStringLiteral("DEVICECODE = ? AND DEVICECODE = ? OR DEVICECODE = ?"));
    EXPECT_EQ(codes.values, (QVariantList{QStringLiteral("GSM 3"), QStringLiteral("GSM1"), QStringLiteral("GS'M2")}));
}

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
    const auto mask = [](std::initializer_list<int> codes) {
        FolderMask m = 0;
        for (int code : codes)
            m |= TVFolderCodes::Bit(code);
        return m;
    };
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
         " (SMSMESSAGE LIKE ? ESCAPE '!' AND SMSMESSAGE LIKE ? ESCAPE '!')", {"%a%", "%b%"}},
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
         " (SMSMESSAGE LIKE ? ESCAPE '!') AND (DEVICECODE = ?) AND (MOBILENUMBER = ? OR MOBILENUMBER = ?) AND "
         "( SMSTYPE=?) AND (SMSDATE >=? AND SMSDATE <?)",
         {"%x%", "GSM1", "+4911", "+4912", 0, from, to}},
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
