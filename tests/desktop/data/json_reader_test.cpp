#include "desktop/data/json/json_value.h"

#include <gtest/gtest.h>

#include <cctype>

namespace {

struct ReaderCase {
    const char *name;
    QString text;
    bool accepted;
    // The value read, written back without line breaks; for refused texts
    // what the value holds afterwards.
    const char *compact;
};

// A row is shown by its name.
void PrintTo(const ReaderCase &row, std::ostream *os) { *os << row.name; }

// Texts are given as UTF-8 so that the table reads like the files.
QString T(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

const ReaderCase kReaderCases[] = {
    // What the writer writes.
    {"empty object", T("{}"), true, "{}"},
    {"empty array", T("[]"), true, "[]"},
    {"backup layout", T("{\r\n\"smsfolder\":{\r\n\"inbox\":[\r\n{\r\n\"SMSTYPE\":0,\r\n\"SMSMESSAGE\":\"hi\"\r\n}\r\n]\r\n}\r\n}\r\n"),
     true, "{\"smsfolder\":{\"inbox\":[{\"SMSTYPE\":0,\"SMSMESSAGE\":\"hi\"}]}}"},
    {"literals", T("{\"a\":true,\"b\":false,\"c\":null}"), true, "{\"a\":true,\"b\":false,\"c\":null}"},
    {"numbers keep their text", T("{\"a\":-1.50,\"b\":+2,\"c\":1e3}"), true, "{\"a\":-1.50,\"b\":+2,\"c\":1e3}"},
    {"blanks around values", T("{ \"a\" : 1 , \"b\" :\t\"x\" }"), true, "{\"a\":1,\"b\":\"x\"}"},
    {"non-Latin text", T("{\"a\":\"Привет 你好\"}"), true, "{\"a\":\"Привет 你好\"}"},
    {"deep nesting", T("{\"a\":{\"b\":[1,{\"c\":[[]]}]}}"), true, "{\"a\":{\"b\":[1,{\"c\":[[]]}]}}"},
    {"nested value followed by blanks", T("{\"a\":[1] ,\"b\":{} }"), true, "{\"a\":[1],\"b\":{}}"},
    {"brackets inside strings", T("{\"a\":[\"]}\",\"{[\"]}"), true, "{\"a\":[\"]}\",\"{[\"]}"},
    {"backslash before a raw line feed", T("{\"a\":\"x\\\ny\"}"), true, "{\"a\":\"x\\ny\"}"},
    {"\\u passes unchecked and stays", T("{\"a\":\"\\u00e9\"}"), true, "{\"a\":\"\\\\u00e9\"}"},
    // Forms the gateway's files have always been read with.
    {"comma before the closing bracket", T("[1,]"), true, "[1]"},
    {"comma before the closing brace", T("{\"a\":1,}"), true, "{\"a\":1}"},
    {"stray characters after a literal", T("{\"a\":truex,\"b\":1}"), true, "{\"a\":true,\"b\":1}"},
    {"missing final brace keeps completed members", T("{\"a\":1,\"b\":2"), true, "{\"a\":1}"},
    {"array cut short inside a nested value", T("[1,{\"a\":"), true, "[1]"},
    {"member names are not decoded", T("{\"a\\/b\":1}"), true, "{\"a\\/b\":1}"},
    // Refused texts; an object or array ends empty.
    {"leading blank", T(" {}"), false, "null"},
    {"leading line break", T("\n{\"a\":1}"), false, "null"},
    {"duplicate member", T("{\"a\":1,\"a\":2}"), false, "{}"},
    {"raw line feed in a string", T("{\"a\":\"x\ny\"}"), false, "{}"},
    {"raw tab in a name", T("{\"a\tb\":1}"), false, "{}"},
    {"unknown escape", T("{\"a\":\"\\q\"}"), false, "{}"},
    {"word where a value belongs", T("{\"a\":yes}"), false, "{}"},
    {"sign without digits", T("{\"a\":-}"), false, "{}"},
    {"two numbers in one", T("[1 2]"), false, "[]"},
    {"text after the object", T("{} x"), false, "{}"},
    {"text after the array", T("[1] x"), false, "[]"},
    {"missing colon", T("{\"a\" 1}"), false, "{}"},
    {"text after a string value", T("{\"a\":\"x\"y}"), false, "{}"},
    {"object cut inside a string", T("{\"a\":\"x"), false, "{}"},
    {"object cut inside a nested value", T("{\"a\":[1,2"), false, "{}"},
    {"error in a nested value empties the root", T("{\"a\":1,\"b\":{\"c\":x}}"), false, "{}"},
    {"wrong bracket inside", T("{\"a\":[}]}"), false, "{}"},
    // Single values.
    {"string", T("\"a\\nb\""), true, "\"a\\nb\""},
    {"true", T("true"), true, "true"},
    {"null", T("null"), true, "null"},
    {"number", T("12.5"), true, "12.5"},
    {"number with blanks", T(" 7 \r\n"), true, "7"},
    {"word", T("abc"), false, "null"},
    {"empty text", T(""), false, "null"},
    {"infinity is no number", T("inf"), false, "null"},
};

class JSONReader : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(JSONReader, AcceptsOrRefuses)
{
    const ReaderCase &c = GetParam();
    TVJSONValue value;
    EXPECT_EQ(value.Parse(c.text), c.accepted);
    EXPECT_EQ(value.Serialize(false).toStdString(), c.compact);
}

std::string CaseName(const ::testing::TestParamInfo<ReaderCase> &info)
{
    std::string name;
    for (const char *p = info.param.name; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Texts, JSONReader, ::testing::ValuesIn(kReaderCases), CaseName);

TEST(JSONReaderLimits, NestingDeeperThanTheLimitIsRefused)
{
    const auto nested = [](int depth) {
        return QString(depth, u'[') + QString(depth, u']');
    };
    TVJSONValue value;
    EXPECT_TRUE(value.Parse(nested(TVJSONValue::MaxNesting)));
    EXPECT_FALSE(value.Parse(nested(TVJSONValue::MaxNesting + 1)));
    EXPECT_EQ(value.GetItemCount(), 0);
}

TEST(JSONReaderLimits, AbortKeepsWhatWasCompleteAndReportsNoError)
{
    const TVJSONAbortFlag set{true};
    TVJSONValue value;
    EXPECT_TRUE(value.Parse(QStringLiteral("{\"a\":1,\"b\":2}"), set));
    EXPECT_EQ(value.GetType(), JSONValueType::Object);
    EXPECT_EQ(value.GetMemberCount(), 0);
}

TEST(JSONReaderLimits, ReadingAgainReplacesTheValue)
{
    TVJSONValue value;
    ASSERT_TRUE(value.Parse(QStringLiteral("{\"a\":1}")));
    ASSERT_TRUE(value.Parse(QStringLiteral("[2]")));
    EXPECT_EQ(value.GetType(), JSONValueType::Array);
    EXPECT_EQ(value.GetMemberCount(), 0);
    EXPECT_EQ(value.Serialize(false), QStringLiteral("[2]"));
}

TEST(JSONReaderLimits, WideObjectKeepsItsMembersAndRefusesATwinNameAnywhere)
{
    const int members = 40000;
    QString text = QStringLiteral("{");
    for (int i = 0; i < members; ++i)
        text += QStringLiteral("\"m%1\":%1,").arg(i);
    text += QStringLiteral("\"last\":true}");
    TVJSONValue value;
    ASSERT_TRUE(value.Parse(text));
    EXPECT_EQ(value.GetMemberCount(), members + 1);
    EXPECT_EQ(value.IndexOfMember(QStringLiteral("m39999")), 39999);
    EXPECT_EQ(value.GetMemberScalar(QStringLiteral("m12345")).toString(), QStringLiteral("12345"));
    EXPECT_EQ(value.IndexOfMember(QStringLiteral("m40000")), -1);
    // The same name far apart is still found out.
    text.replace(QStringLiteral("\"last\""), QStringLiteral("\"m7\""));
    EXPECT_FALSE(value.Parse(text));
    EXPECT_EQ(value.GetMemberCount(), 0);
    // Members added one by one are found the same way.
    TVJSONValue built(JSONValueType::Object);
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(built.AddMember(std::make_unique<TVJSONObjectProperties>(QStringLiteral("k%1").arg(i), nullptr)));
    EXPECT_FALSE(built.AddMember(std::make_unique<TVJSONObjectProperties>(QStringLiteral("k3"), nullptr)));
    EXPECT_EQ(built.IndexOfMember(QStringLiteral("k19")), 19);
    built.ClearMembers();
    EXPECT_EQ(built.IndexOfMember(QStringLiteral("k19")), -1);
    EXPECT_TRUE(built.AddMember(std::make_unique<TVJSONObjectProperties>(QStringLiteral("k19"), nullptr)));
}

// A reader hands each array item to the sink with the names of the members
// above it; what the sink takes leaves the tree, a failure ends the reading.
TEST(JSONReaderSink, ItemsAreHandedOnAsTheyAreRead)
{
    const QString text = QStringLiteral("{\"s\":{\"t\":[{\"a\":1},{\"a\":2}],\"u\":[[3],4]},\"v\":[5]}");
    QStringList seen;
    const TVJSONItemSink takeT = [&](const QStringList &path, std::unique_ptr<TVJSONValue> &item) {
        seen << path.join(u'/') + u'=' + item->Serialize(false);
        return path == QStringList{QStringLiteral("s"), QStringLiteral("t")} ? JSONItemUse::Taken : JSONItemUse::Keep;
    };
    const TVJSONAbortFlag never{false};
    TVJSONValue value;
    ASSERT_TRUE(value.Parse(text, never, takeT));
    EXPECT_EQ(seen, (QStringList{"s/t={\"a\":1}", "s/t={\"a\":2}", "s/u=3", "s/u=[3]", "s/u=4", "v=5"}));
    EXPECT_EQ(value.Serialize(false), QStringLiteral("{\"s\":{\"t\":[],\"u\":[[3],4]},\"v\":[5]}"));

    int handed = 0;
    const TVJSONItemSink failSecond = [&](const QStringList &, std::unique_ptr<TVJSONValue> &) {
        return ++handed == 2 ? JSONItemUse::Fail : JSONItemUse::Taken;
    };
    EXPECT_FALSE(value.Parse(text, never, failSecond));
    EXPECT_EQ(handed, 2) << "nothing is read after the failure";
    EXPECT_EQ(value.GetMemberCount(), 0);
}

} // namespace
