// Every keyword filter type against the texts that tell them apart.

#include "tasks/auto_reply_filter.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace {

// One row for the table: type goes straight to SetFilterType, keywords is the ";"-separated field,
// and passes is what Match must return.
struct KeywordCase {
    const char *name;
    int type;
    const char *keywords;
    const char *text;
    bool passes;
};

// A row is shown by its name.
void PrintTo(const KeywordCase &row, std::ostream *os) { *os << row.name; }

// Types 0 to 10 each get texts that tell them apart from their neighbours; 11 and -1 fall outside
// and pass nothing. Empty keywords differ by type: "red;;blue" never passes type 3, while
// "spam;;ads" still passes type 7. The Greek row shows that case is folded past ASCII.
const KeywordCase kCases[] = {
    {"none passes anything", 0, "", "whatever", true},
    {"none passes an empty text", 0, "STOP", "", true},

    {"exact phrase ignores case", 1, "stop now", "STOP NOW", true},
    {"exact phrase takes the whole field", 1, "stop;now", "STOP;NOW", true},
    {"exact phrase: a word of the field is not the field", 1, "stop;now", "stop", false},
    {"exact phrase: longer text", 1, "stop", "stop it", false},

    {"any keyword ignores case", 2, "info;price", "What is the PRICE?", true},
    {"any keyword: none there", 2, "info;price", "hello", false},
    {"any keyword: empty field never passes", 2, "", "hello", false},

    {"all keywords ignore case", 3, "red;BLUE", "blue and red", true},
    {"all keywords: one missing", 3, "red;blue", "red only", false},
    {"all keywords: an empty keyword is never found", 3, "red;;blue", "red blue", false},

    {"exact phrase respects case", 4, "Stop", "Stop", true},
    {"exact phrase respects case: other case", 4, "Stop", "STOP", false},

    {"any keyword respects case", 5, "Info", "More Info please", true},
    {"any keyword respects case: other case", 5, "Info", "more info", false},

    {"all keywords respect case", 6, "A;b", "A b", true},
    {"all keywords respect case: other case", 6, "A;b", "a b", false},

    {"no keyword ignores case", 7, "spam;ads", "hello", true},
    {"no keyword ignores case: one found", 7, "spam;ads", "SPAM here", false},
    {"no keyword: an empty keyword has no effect", 7, "spam;;ads", "hello", true},
    {"no keyword: empty field never passes", 7, "", "hello", false},

    {"no keyword respects case", 8, "spam", "SPAM", true},
    {"no keyword respects case: found", 8, "spam", "spam", false},

    {"begin with ignores case", 9, "join;", "JOINED the list", true},
    {"begin with: keyword inside the text only", 9, "join", "please join", false},
    {"begin with: empty field never passes", 9, "", "join", false},

    {"begin with respects case", 10, "Join", "Join now", true},
    {"begin with respects case: other case", 10, "Join", "join now", false},

    {"unknown type 11 passes nothing", 11, "", "anything", false},
    {"unknown negative type passes nothing", -1, "", "anything", false},
    {"case is ignored beyond ASCII", 2, "σίγμα", "ΣΊΓΜΑ ΚΑΙ ΤΑΥ", true},
};

class KeywordFilterTest : public ::testing::TestWithParam<KeywordCase> {};

// Each row gets a fresh filter, with its type, keywords and text set before Match, so no row
// inherits state from another.
TEST_P(KeywordFilterTest, Matches)
{
    const KeywordCase &c = GetParam();
    TVAutoReplyFilter filter;
    filter.SetFilterType(c.type);
    filter.SetKeywords(QString::fromUtf8(c.keywords));
    filter.SetText(QString::fromUtf8(c.text));
    EXPECT_EQ(filter.Match(), c.passes);
}

// Test names may hold only letters, digits and "_", so every other character becomes "_". The
// index prefix keeps two rows with the same name apart. Index 0 gives "t0_none_passes_anything".
INSTANTIATE_TEST_SUITE_P(Types, KeywordFilterTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<KeywordCase> &info) {
                             std::string name = "t" + std::to_string(info.index) + "_";
                             for (const char *p = info.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

TEST(KeywordFilter, NewFilterBeginsWith)
{
    // A new filter starts as type 9, the "begin with, case ignored" rows of the table.
    EXPECT_EQ(TVAutoReplyFilter().GetFilterType(), 9);
}

} // namespace
