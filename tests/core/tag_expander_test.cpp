/*
 * Checks ExpandTags, which replaces known tags in text with values from a rule list in a single
 * left-to-right pass. Inserted values are not scanned again, and unknown tags and stray openers
 * stay as written. A parameterised tag runs to the first '>' after it. A counting helper shows
 * each tag's value is computed once however often it occurs, and failures are reported with ok
 * false instead of an emptied text.
 */
#include "core/messages/tag_expander.h"

#include <gtest/gtest.h>

namespace {

// Builds a fixed-value rule; when calls is given, each call of the value callback increments it,
// so a test can count evaluations.
TVTagRule Simple(const QString &tag, const QString &value, int *calls = nullptr)
{
    return {tag, false, [value, calls](QStringView) -> std::optional<QString> {
                if (calls)
                    ++*calls;
                return value;
            }};
}

// CONTACTNAME's value names itself and FIRSTNAME, so any re-expansion would show in the output;
// CONTACTEXT is parameterised and brackets its parameter.
std::vector<TVTagRule> ContactRules()
{
    return {Simple("<#FIRSTNAME>", "Ann"), Simple("<#LASTNAME>", "Lee"), Simple("<#CITY>", "Oslo"),
            // A value quoting other tags, and itself.
            Simple("<#CONTACTNAME>", "<#CONTACTNAME> <#FIRSTNAME>"),
            {"<#CONTACTEXT#", true, [](QStringView p) -> std::optional<QString> { return "[" + p.toString() + "]"; }}};
}

struct ExpandCase {
    const char *name;
    QString text;
    QString expected;
};

TEST(ExpandTags, ReplacesInOnePassWithoutExpandingValues)
{
    // In '<#CIT<#CITY>Y>' the inner tag becomes Oslo, and '<#CIT' and 'Y>' are never rejoined into
    // a tag because the output is not rescanned.
    const ExpandCase cases[] = {
        {"first, blank, last", "<#FIRSTNAME> <#LASTNAME>", "Ann Lee"},
        {"no tags", "plain text", "plain text"},
        {"empty", "", ""},
        {"value containing tags is inserted as is", "Hi <#CONTACTNAME>!", "Hi <#CONTACTNAME> <#FIRSTNAME>!"},
        {"unknown tags stay", "<#INBOXPDU> <#CITY> <#NOPE>", "<#INBOXPDU> Oslo <#NOPE>"},
        {"lone openers stay", "<#<#CITY>#<", "<#Oslo#<"},
        {"parameterised tag to the first > after it", "a>b<#CONTACTEXT#K#NETT>c>d", "a>b[K#NETT]c>d"},
        {"adjacent tags", "<#CITY><#CITY>", "OsloOslo"},
        {"tag text split by a value never joins", "<#CIT<#CITY>Y>", "<#CITOsloY>"},
    };
    for (const ExpandCase &c : cases) {
        SCOPED_TRACE(c.name);
        const TVTagResult r = ExpandTags(c.text, ContactRules());
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_EQ(r.text, c.expected);
    }
}

TEST(ExpandTags, ManyOccurrencesAreAllReplacedAndValueComputedOnce)
{
    int calls = 0;
    const std::vector<TVTagRule> rules = {Simple("<#CITY>", "X", &calls), Simple("<#COUNTRY>", "Y")};
    // 200 CITY tags and 100 COUNTRY tags; only CITY's callback counts its calls.
    const TVTagResult r = ExpandTags(QString("<#CITY>").repeated(200) + QString("<#COUNTRY>").repeated(100), rules);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.text, QString("X").repeated(200) + QString("Y").repeated(100));
    EXPECT_EQ(calls, 1);
}

TEST(ExpandTags, FailuresAreReportedNotEmptied)
{
    const TVTagResult unterminated = ExpandTags("Dear <#CITY> <#CONTACTEXT#K#NETT", ContactRules());
    EXPECT_FALSE(unterminated.ok);
    EXPECT_TRUE(unterminated.error.contains("<#CONTACTEXT#"));
    // 14 is the 1-based position of the unterminated tag: 'Dear ' is 5 characters, '<#CITY>' 7 and
    // a blank 1, so it starts at index 13.
    EXPECT_TRUE(unterminated.error.contains("14")) << unterminated.error.toStdString();

    const std::vector<TVTagRule> failing = {
        {"<#BAD>", false, [](QStringView) -> std::optional<QString> { return std::nullopt; }}};
    // A callback returning nullopt fails the whole expansion, but only when its tag occurs.
    const TVTagResult r = ExpandTags("x <#BAD> y", failing);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.isEmpty());
    // Text without the failing tag is fine.
    EXPECT_TRUE(ExpandTags("x y", failing).ok);
}

} // namespace
