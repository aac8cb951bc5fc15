// The one rule for mobile numbers users hand the program: typed into the
// message window or the blocked-number list, or read from a workbook cell.
#include "desktop/data/mobile_number.h"

#include "core/qt_printers.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace {

// One row of the table: the input text, then what each parser returns for it, with nullopt meaning
// the text is refused.
struct NumberCase {
    const char *name;
    QString text;
    std::optional<QString> typed; // what FromTyped makes of it
    std::optional<QString> cell;  // what FromCell makes of it
};

// gtest prints a parameter through PrintTo when one exists for its type. Printing only the name
// keeps failure messages short, even for the row with thousands of digits.
void PrintTo(const NumberCase &c, std::ostream *os) { *os << c.name; }

class MobileNumberRule : public ::testing::TestWithParam<NumberCase> {};

// As the rows show, FromTyped accepts only digits with an optional leading plus, after blanks are
// trimmed. FromCell also drops spaces, brackets, hyphens, dots and slashes, so "0664/123.45"
// becomes "066412345".
TEST_P(MobileNumberRule, TypedAndCellTextsAreJudgedAlike)
{
    const NumberCase &c = GetParam();
    EXPECT_EQ(TVMobileNumber::FromTyped(c.text), c.typed);
    EXPECT_EQ(TVMobileNumber::FromCell(c.text), c.cell);
}

const QString kNoNumber;

// The rows mark the limits. Twenty digits, with or without a plus, are accepted; twenty-one are
// refused. A plus inside the text, a plus alone, an empty text and digits of another script are
// refused too. The lambda names each instance after its row, so every name must be unique and
// usable as an identifier.
INSTANTIATE_TEST_SUITE_P(
    Rows, MobileNumberRule,
    ::testing::Values(
        NumberCase{"Plain", "08123456", QString("08123456"), QString("08123456")},
        NumberCase{"International", "+436641234567", QString("+436641234567"), QString("+436641234567")},
        NumberCase{"BlanksAround", "  0812 ", QString("0812"), QString("0812")},
        NumberCase{"GroupsWithSeparators", "+62 (812) 555-01", std::nullopt, QString("+6281255501")},
        NumberCase{"DotsAndSlashes", "0664/123.45", std::nullopt, QString("066412345")},
        NumberCase{"LettersBeforeDigits", "abc123", std::nullopt, std::nullopt},
        NumberCase{"LettersOnly", "call me", std::nullopt, std::nullopt},
        NumberCase{"QuoteAndSemicolon", "12'3;x", std::nullopt, std::nullopt},
        NumberCase{"PlusInside", "12+3", std::nullopt, std::nullopt},
        NumberCase{"PlusAlone", "+", std::nullopt, std::nullopt},
        NumberCase{"Empty", "", std::nullopt, std::nullopt},
        NumberCase{"TwentyDigits", "+12345678901234567890", QString("+12345678901234567890"),
                   QString("+12345678901234567890")},
        NumberCase{"TwentyOneDigits", "123456789012345678901", std::nullopt, std::nullopt},
        NumberCase{"ThousandsOfDigits", QString(13005, u'7'), std::nullopt, std::nullopt},
        NumberCase{"OtherScriptsDigits", QString::fromUtf8("\xd9\xa3\xd9\xa4"), std::nullopt, std::nullopt}),
    [](const ::testing::TestParamInfo<NumberCase> &info) { return std::string(info.param.name); });

TEST(MobileNumberText, QuotesTheTextAndCutsALongOne)
{
    // A quote inside the text is doubled within the surrounding quotes, so 12'3;x is shown as
    // '12''3;x'.
    EXPECT_EQ(TVMobileNumber::InvalidText(QStringLiteral("12'3;x")), QStringLiteral("Invalid Mobile Number: '12''3;x'"));
    const QString shown = TVMobileNumber::InvalidText(QString(13005, u'7'));
    // A long text is cut to its first 40 characters, followed by "...". Here 13005 sevens become
    // 40 sevens and "...".
    EXPECT_EQ(shown, QStringLiteral("Invalid Mobile Number: '") + QString(40, u'7') + QStringLiteral("...'"));
}

TEST(MobileNumberLines, TakesEachNumberOnceAndCountsTheLinesItRefuses)
{
    // From these lines the numbers come out trimmed, and the second "0812345" (ending in CR) is
    // dropped as a repeat. Empty lines are neither numbers nor refused. The refused lines keep
    // their text as given.
    const TVMobileNumberLines lines = TVMobileNumberLines::FromText(
        QStringLiteral("0812345\n\n  +4366412 \nabc\n0812345\r\n12'3;x\n") + QString(13005, u'7'));
    EXPECT_EQ(lines.numbers, (QStringList{"0812345", "+4366412"}));
    EXPECT_EQ(lines.refused, (QStringList{"abc", "12'3;x", QString(13005, u'7')}));
    EXPECT_EQ(lines.RefusedText(), QStringLiteral("3 line(s) skipped:\n"
                                                  "Invalid Mobile Number: 'abc'\n"
                                                  "Invalid Mobile Number: '12''3;x'\n"
                                                  "Invalid Mobile Number: '") +
                                       QString(40, u'7') + QStringLiteral("...'"));
    // With no refused lines the text is empty, so a caller can test isEmpty to decide whether
    // there is anything to show.
    EXPECT_TRUE(TVMobileNumberLines::FromText(QStringLiteral("0812\n\n")).RefusedText().isEmpty());
}

TEST(MobileNumberLines, ListsTenRefusedLinesAndCountsTheRest)
{
    QStringList typed;
    for (int i = 0; i < 13; ++i)
        typed << QStringLiteral("x%1").arg(i);
    // Thirteen bad lines, x0 to x12, give 12 lines of text: the header, ten entries and "... and 3
    // more". The entry at index 10 is the tenth one, x9.
    const QStringList text = TVMobileNumberLines::FromText(typed.join(u'\n')).RefusedText().split(u'\n');
    ASSERT_EQ(text.size(), 12);
    EXPECT_EQ(text.first(), QStringLiteral("13 line(s) skipped:"));
    EXPECT_EQ(text.at(10), QStringLiteral("Invalid Mobile Number: 'x9'"));
    EXPECT_EQ(text.last(), QStringLiteral("... and 3 more"));
}

} // namespace
