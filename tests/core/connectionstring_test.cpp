/*
 * Checks how connection strings are parsed into key-value items and how secrets in them are
 * masked. It also checks how database connection settings start out and how they copy. The masking
 * cases run as one parameterized suite, with each row named in the test output.
 */
#include "core/settings/connectionstring.h"
#include "core/settings/dbconnectionsettings.h"

#include <gtest/gtest.h>

namespace {

struct MaskCase {
    const char *name;
    const char *text;
    const char *masked;
};

// A row is shown by its name.
void PrintTo(const MaskCase &row, std::ostream *os) { *os << row.name; }

// Each row is an input and its masked form. Password keys are matched in any case, and a quoted
// value is hidden whole. Blanks and empty segments are dropped, and a keyless segment after an
// unquoted password is hidden too.
const MaskCase kMaskCases[] = {
    {"Empty", "", ""},
    {"SqliteHasNothingToHide", "Driver=QSQLITE;Database=/var/lib/quelvo/quelvo.db",
     "Driver=QSQLITE;Database=/var/lib/quelvo/quelvo.db"},
    {"Password", "Driver=QPSQL;Host=localhost;Port=5432;User=quelvo;Password=s3cret",
     "Driver=QPSQL;Host=localhost;Port=5432;User=quelvo;Password=****"},
    {"KeyInAnyCase", "pwd=abc;PASSWD=def;Host=h", "pwd=****;PASSWD=****;Host=h"},
    {"QuotedSecretWithSeparator", "Password=\"a;b\"\"c\";Host=h", "Password=****;Host=h"},
    {"UnquotedSeparatorTailIsHidden", "Password=a;b;Host=h", "Password=****;****;Host=h"},
    {"BlanksAndEmptySegments", " Host = db ;; Password = x ;", "Host=db;Password=****"},
    {"QuotedPlainValueStaysQuoted", "Database=\"/srv/a;b.db\"", "Database=\"/srv/a;b.db\""},
};

class ConnectionStringMask : public ::testing::TestWithParam<MaskCase> {};

TEST_P(ConnectionStringMask, HidesEverySecret)
{
    const MaskCase &c = GetParam();
    EXPECT_EQ(TVConnectionString::Masked(QString::fromUtf8(c.text)), QString::fromUtf8(c.masked));
}

// The row's name becomes the test's name, so names must stay unique and made only of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Rows, ConnectionStringMask, ::testing::ValuesIn(kMaskCases),
                         [](const ::testing::TestParamInfo<MaskCase> &info) { return info.param.name; });

TEST(TVConnectionString, ParsesKeysValuesAndQuotes)
{
    // Blanks around keys and values are trimmed, and a doubled quote inside quotes stands for one
    // quote. Only the first equals sign of a segment splits key from value.
    const auto items = TVConnectionString::Parse("Driver=QPSQL; Host = db.example ;Password=\"p;w\"\"d\";Options=a=b");
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[0].key, "Driver");
    EXPECT_EQ(items[0].value, "QPSQL");
    EXPECT_EQ(items[1].key, "Host");
    EXPECT_EQ(items[1].value, "db.example");
    EXPECT_EQ(items[2].value, "p;w\"d");
    EXPECT_EQ(items[3].value, "a=b");
    // Value finds the key in any case and gives an empty string for a missing key.
    EXPECT_EQ(TVConnectionString::Value("driver=QSQLITE;DATABASE=x.db", "Database"), "x.db");
    EXPECT_EQ(TVConnectionString::Value("driver=QSQLITE", "Host"), "");
}

TEST(TVDBConnectionSettings, DefaultsAssignAndMasking)
{
    TVDBConnectionSettings source;
    EXPECT_TRUE(source.GetConnectionString().isEmpty());
    EXPECT_TRUE(source.IsEmbeddedDefault());
    EXPECT_EQ(source.GetCommandTimeout(), 14);
    EXPECT_EQ(source.GetConnectionTimeout(), 7);
    EXPECT_FALSE(source.GetLoginPrompt());

    source.SetConnectionString("Driver=QPSQL;Host=h;Password=topsecret");
    source.SetCommandTimeout(40);
    source.SetConnectionTimeout(2);
    source.SetLoginPrompt(true);
    TVDBConnectionSettings target;
    const QString targetId = target.GetID();
    // Assign copies the connection string, timeouts and login prompt but keeps the target's own
    // id.
    target.Assign(source);
    EXPECT_EQ(target.GetID(), targetId);
    EXPECT_EQ(target.GetConnectionString(), source.GetConnectionString());
    EXPECT_EQ(target.GetCommandTimeout(), 40);
    EXPECT_EQ(target.GetConnectionTimeout(), 2);
    EXPECT_TRUE(target.GetLoginPrompt());
    EXPECT_FALSE(target.IsEmbeddedDefault());
    EXPECT_FALSE(target.GetMaskedConnectionString().contains("topsecret"));
}

} // namespace
