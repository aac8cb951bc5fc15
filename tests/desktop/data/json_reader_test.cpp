/*
 * Checks TVJSONValue's reader against a table of texts, each with whether Parse accepts it and the
 * compact text the value writes back afterwards, so every row also shows what a refused reading
 * leaves behind. The same table runs once on strings in memory and once through TVJSONFileText,
 * which reads a file in pieces of a given byte size and must give the same results for every piece
 * size. Further tests cover the nesting limit, the abort flag, reading twice into one value, name
 * lookup in wide objects, the item sink, file encodings, the memory a long file needs, and a file
 * that changes while it is read.
 */
#include "desktop/data/json/json_file_text.h"
#include "desktop/data/json/json_value.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <cctype>

namespace {

// One text for the reader; every row runs in both the in-memory suite and the file-piece suite.
struct ReaderCase {
    const char *name;
    QString text;
    // What Parse must return for the text.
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
    // The file tests write the row back with toUtf8, so both readings see the same characters, the
    // Cyrillic and Chinese ones included.
    return QString::fromUtf8(utf8);
}

// Numbers keep their written text, so +2 and 1e3 come back unchanged. A backslash before a raw
// line feed becomes a line feed, which the writer escapes as backslash n. A backslash u escape is
// kept as backslash and letters, so the writer doubles the backslash. A refused text writes back
// null when it was refused before any object or array began, as with a leading blank, and {} or []
// once one had begun.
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

// Runs each row through Parse on the text held in memory.
class JSONReader : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(JSONReader, AcceptsOrRefuses)
{
    const ReaderCase &c = GetParam();
    TVJSONValue value;
    // EXPECT rather than ASSERT, so a wrong result still lets the next line show what the value
    // holds.
    EXPECT_EQ(value.Parse(c.text), c.accepted);
    // Serialize(false) gives the compact form of the table; for refused texts this checks what the
    // reading left in the value.
    EXPECT_EQ(value.Serialize(false).toStdString(), c.compact);
}

// GoogleTest parameter names may hold only letters, digits and underscores, so every other
// character becomes an underscore: "sign without digits" becomes sign_without_digits. The cast to
// unsigned char keeps isalnum from getting a negative value for bytes above 127.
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
    // nested(2) gives [[]]: depth opening brackets followed by as many closing ones.
    const auto nested = [](int depth) {
        return QString(depth, u'[') + QString(depth, u']');
    };
    TVJSONValue value;
    // Exactly MaxNesting levels are still read.
    EXPECT_TRUE(value.Parse(nested(TVJSONValue::MaxNesting)));
    EXPECT_FALSE(value.Parse(nested(TVJSONValue::MaxNesting + 1)));
    // One level more is refused and the root array ends with no items.
    EXPECT_EQ(value.GetItemCount(), 0);
}

TEST(JSONReaderLimits, AbortKeepsWhatWasCompleteAndReportsNoError)
{
    // The flag is already set when Parse starts, so the reader stops before the first member is
    // complete.
    const TVJSONAbortFlag set{true};
    TVJSONValue value;
    // An abort is no error: Parse returns true and the root keeps the type Object it had begun,
    // with no members.
    EXPECT_TRUE(value.Parse(QStringLiteral("{\"a\":1,\"b\":2}"), set));
    EXPECT_EQ(value.GetType(), JSONValueType::Object);
    EXPECT_EQ(value.GetMemberCount(), 0);
}

TEST(JSONReaderLimits, ReadingAgainReplacesTheValue)
{
    TVJSONValue value;
    ASSERT_TRUE(value.Parse(QStringLiteral("{\"a\":1}")));
    // The second Parse starts from nothing: member a is gone and the value becomes an array.
    ASSERT_TRUE(value.Parse(QStringLiteral("[2]")));
    EXPECT_EQ(value.GetType(), JSONValueType::Array);
    // The array reports no members; its item 2 shows in the serialized text below.
    EXPECT_EQ(value.GetMemberCount(), 0);
    EXPECT_EQ(value.Serialize(false), QStringLiteral("[2]"));
}

TEST(JSONReaderLimits, WideObjectKeepsItsMembersAndRefusesATwinNameAnywhere)
{
    // Each member is written as "m<i>":<i>, so member i holds the number i, and the comma after
    // the last numbered member is followed by "last".
    const int members = 40000;
    QString text = QStringLiteral("{");
    for (int i = 0; i < members; ++i)
        text += QStringLiteral("\"m%1\":%1,").arg(i);
    text += QStringLiteral("\"last\":true}");
    TVJSONValue value;
    ASSERT_TRUE(value.Parse(text));
    // 40000 numbered members plus "last" make 40001.
    EXPECT_EQ(value.GetMemberCount(), members + 1);
    // The index is the position in reading order: m39999 is the 40000th member, at index 39999.
    EXPECT_EQ(value.IndexOfMember(QStringLiteral("m39999")), 39999);
    EXPECT_EQ(value.GetMemberScalar(QStringLiteral("m12345")).toString(), QStringLiteral("12345"));
    // The loop stops at 39999, so m40000 was never written.
    EXPECT_EQ(value.IndexOfMember(QStringLiteral("m40000")), -1);
    // The same name far apart is still found out.
    text.replace(QStringLiteral("\"last\""), QStringLiteral("\"m7\""));
    // Renaming "last" to "m7" puts a twin of member 7 at the very end, about 40000 members later;
    // the reading is refused and the root ends empty.
    EXPECT_FALSE(value.Parse(text));
    EXPECT_EQ(value.GetMemberCount(), 0);
    // Members added one by one are found the same way.
    TVJSONValue built(JSONValueType::Object);
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(built.AddMember(std::make_unique<TVJSONObjectProperties>(QStringLiteral("k%1").arg(i), nullptr)));
    EXPECT_FALSE(built.AddMember(std::make_unique<TVJSONObjectProperties>(QStringLiteral("k3"), nullptr)));
    EXPECT_EQ(built.IndexOfMember(QStringLiteral("k19")), 19);
    // ClearMembers also forgets the names, so k19 is neither found nor counted as a twin when it
    // is added again.
    built.ClearMembers();
    EXPECT_EQ(built.IndexOfMember(QStringLiteral("k19")), -1);
    EXPECT_TRUE(built.AddMember(std::make_unique<TVJSONObjectProperties>(QStringLiteral("k19"), nullptr)));
}

// A reader hands each array item to the sink with the names of the members
// above it; what the sink takes leaves the tree, a failure ends the reading.
TEST(JSONReaderSink, ItemsAreHandedOnAsTheyAreRead)
{
    // t and u are arrays two levels down and v one level down; in u the inner array [3] is itself
    // an item of u.
    const QString text = QStringLiteral("{\"s\":{\"t\":[{\"a\":1},{\"a\":2}],\"u\":[[3],4]},\"v\":[5]}");
    QStringList seen;
    // The sink records every item it is handed but takes only those of s/t, so s/t ends empty
    // while u and v stay as read.
    const TVJSONItemSink takeT = [&](const QStringList &path, std::unique_ptr<TVJSONValue> &item) {
        seen << path.join(u'/') + u'=' + item->Serialize(false);
        return path == QStringList{QStringLiteral("s"), QStringLiteral("t")} ? JSONItemUse::Taken : JSONItemUse::Keep;
    };
    const TVJSONAbortFlag never{false};
    TVJSONValue value;
    ASSERT_TRUE(value.Parse(text, never, takeT));
    // Each item is handed on once it is read whole, so the inner item 3 comes before the array [3]
    // that holds it; both carry the path s/u, since only member names, not array positions, make
    // up the path.
    EXPECT_EQ(seen, (QStringList{"s/t={\"a\":1}", "s/t={\"a\":2}", "s/u=3", "s/u=[3]", "s/u=4", "v=5"}));
    EXPECT_EQ(value.Serialize(false), QStringLiteral("{\"s\":{\"t\":[],\"u\":[[3],4]},\"v\":[5]}"));

    int handed = 0;
    // Takes the first item and fails on the second.
    const TVJSONItemSink failSecond = [&](const QStringList &, std::unique_ptr<TVJSONValue> &) {
        return ++handed == 2 ? JSONItemUse::Fail : JSONItemUse::Taken;
    };
    // The failure makes Parse return false, the count stays at 2, and the root is emptied as for
    // any refused text.
    EXPECT_FALSE(value.Parse(text, never, failSecond));
    EXPECT_EQ(handed, 2) << "nothing is read after the failure";
    EXPECT_EQ(value.GetMemberCount(), 0);
}

} // namespace

namespace {

// Writes bytes as the whole file at path; false when it cannot.
bool WriteFile(const QString &path, const QByteArray &bytes)
{
    // Truncate drops any longer content already there, which the changing-file test needs when it
    // rewrites the file shorter; a short write also counts as failure.
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Reading from a file a piece at a time must read every text as the whole
// text reads, wherever its pieces end: inside a name, a string, a number,
// a literal, a character of several bytes.
class JSONReaderFromFile : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(JSONReaderFromFile, ReadsEveryTextAsTheWholeTextReads)
{
    const ReaderCase &c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("text.json"));
    ASSERT_TRUE(WriteFile(path, c.text.toUtf8()));
    // Pieces of 1, 2, 3 and 5 bytes split the two- and three-byte UTF-8 characters of the
    // non-Latin rows across piece ends.
    for (const qint64 piece : {1, 2, 3, 5, 64}) {
        SCOPED_TRACE(piece);
        // Each size gets its own reader and value, so no state carries over from one size to the
        // next.
        TVJSONFileText text(piece);
        QString error;
        ASSERT_TRUE(text.Open(path, error)) << error.toStdString();
        // Size counts the UTF-16 characters of the decoded text, not the file's bytes.
        EXPECT_EQ(text.Size(), c.text.size());
        const TVJSONAbortFlag never{false};
        TVJSONValue value;
        // An empty sink, so every item stays in the tree as in the in-memory reading.
        EXPECT_EQ(value.Parse(text, never, {}), c.accepted);
        EXPECT_EQ(value.Serialize(false).toStdString(), c.compact);
        // Failed is kept apart from the parse result: a refused text is no failure of the file.
        EXPECT_FALSE(text.Failed());
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, JSONReaderFromFile, ::testing::ValuesIn(kReaderCases), CaseName);

// bytes is what the file holds; text is what the reader must give for it.
struct EncodingCase {
    const char *name;
    QByteArray bytes;
    QString text;
};

void PrintTo(const EncodingCase &c, std::ostream *os)
{
    *os << c.name;
}

class JSONFileEncoding : public ::testing::TestWithParam<EncodingCase> {};

// A mark chooses the encoding and is no part of the text; without one the
// text is UTF-8, or Latin-1 when it is no valid UTF-8.
TEST_P(JSONFileEncoding, DecodesAsTheFileSays)
{
    const EncodingCase &c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("text.json"));
    ASSERT_TRUE(WriteFile(path, c.bytes));
    // A 1024-byte piece holds each file whole; 1 and 3 split the marks and the multi-byte
    // characters.
    for (const qint64 piece : {1, 3, 1024}) {
        SCOPED_TRACE(piece);
        TVJSONFileText text(piece);
        QString error;
        ASSERT_TRUE(text.Open(path, error)) << error.toStdString();
        // Mid over the whole length must give the full text without the mark.
        EXPECT_EQ(text.Mid(0, text.Size()), c.text);
        ASSERT_EQ(text.Size(), c.text.size());
        // Reading backward from the last character asks for positions in pieces the reader has
        // already passed, so At must reach back as well as forward.
        for (qsizetype i = text.Size() - 1; i >= 0; --i)
            EXPECT_EQ(text.At(i), c.text.at(i)) << i;
    }
}

// WriteBom puts the UTF-16 mark before the text; without a mark the file would be read as UTF-8 or
// Latin-1.
QByteArray Utf16LE(const QString &text, bool mark)
{
    QStringEncoder encoder(QStringConverter::Utf16LE, mark ? QStringConverter::Flag::WriteBom
                                                           : QStringConverter::Flag::Default);
    return encoder.encode(text);
}

// Latin1WhenNoUtf8 holds byte E9 after caf and a lone C3 before the closing quote; neither forms a
// valid UTF-8 sequence there, so the whole file reads as Latin-1 and C3 stays a character of its
// own. An empty file gives an empty text.
const EncodingCase kEncodingCases[] = {
    {"Utf8", QString::fromUtf8("{\"a\":\"Привет 😀\"}").toUtf8(), QString::fromUtf8("{\"a\":\"Привет 😀\"}")},
    {"Utf8WithMark", QByteArray("\xEF\xBB\xBF{\"a\":\"\xC3\xA9\"}"), QString::fromUtf8("{\"a\":\"é\"}")},
    {"Utf16WithMark", Utf16LE(QString::fromUtf8("{\"a\":\"Ω 😀\"}"), true), QString::fromUtf8("{\"a\":\"Ω 😀\"}")},
    {"Latin1WhenNoUtf8", QByteArray("{\"a\":\"caf\xE9 \xC3\"}"), QString::fromLatin1("{\"a\":\"caf\xE9 \xC3\"}")},
    {"MarkInsideTheTextStays", QString::fromUtf8("{\"a\":\"x\uFEFFy\"}").toUtf8(), QString::fromUtf8("{\"a\":\"x\uFEFFy\"}")},
    {"Empty", QByteArray(), QString()},
};

// Encoding case names are already valid test names, so they are used unchanged.
INSTANTIATE_TEST_SUITE_P(Files, JSONFileEncoding, ::testing::ValuesIn(kEncodingCases),
                         [](const ::testing::TestParamInfo<EncodingCase> &info) { return std::string(info.param.name); });

// A backup's rows are taken one by one as the reader finds them: however
// long the file, the reader holds two pieces of its text, no more.
TEST(JSONReaderFromFileMemory, HoldsTwoPiecesWhateverTheFileHolds)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("rows.json"));
    constexpr int kRows = 20000;
    {
        // The file is written inside this block so that it is closed, and its bytes written out,
        // before TVJSONFileText opens it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{\r\n\"smsfolder\":{\r\n\"inbox\":[\r\n");
        for (int i = 0; i < kRows; ++i) {
            file.write(i > 0 ? ",\r\n" : "");
            // ü and ß take two bytes each in UTF-8, so piece ends also fall inside characters
            // here.
            file.write(QStringLiteral("{\r\n\"INBOXID\":\"I%1\",\r\n\"SMSMESSAGE\":\"Grüße Nummer %1\"\r\n}").arg(i).toUtf8());
        }
        file.write("\r\n]\r\n}\r\n}\r\n");
    }
    constexpr qint64 kPiece = 4096;
    TVJSONFileText text(kPiece);
    QString error;
    ASSERT_TRUE(text.Open(path, error)) << error.toStdString();
    // 20000 rows make a file well over 100 pieces of 4096 bytes.
    ASSERT_GT(text.Size(), 100 * kPiece) << "the file is far longer than two pieces";
    int rows = 0;
    bool inOrder = true;
    // The sink checks the path, the order and both values of each row against its running number,
    // then takes the row, so no row stays in the tree.
    const TVJSONItemSink take = [&](const QStringList &path, std::unique_ptr<TVJSONValue> &item) {
        inOrder = inOrder && path == QStringList{QStringLiteral("smsfolder"), QStringLiteral("inbox")} &&
                  item->GetMemberScalar(QStringLiteral("INBOXID")).toString() == QStringLiteral("I%1").arg(rows) &&
                  item->GetMemberScalar(QStringLiteral("SMSMESSAGE")).toString() ==
                      QStringLiteral("Grüße Nummer %1").arg(rows);
        ++rows;
        return JSONItemUse::Taken;
    };
    const TVJSONAbortFlag never{false};
    TVJSONValue root;
    ASSERT_TRUE(root.Parse(text, never, take));
    EXPECT_EQ(rows, kRows);
    EXPECT_TRUE(inOrder);
    EXPECT_FALSE(text.Failed());
    // A piece's text has at most as many characters as the piece has bytes.
    EXPECT_LE(text.PeakHeldChars(), 2 * kPiece);
    // A peak above zero shows the counter was in use during the reading.
    EXPECT_GT(text.PeakHeldChars(), 0);
}

// The file changing under the reader is no text of it: the reader says so.
TEST(JSONReaderFromFileMemory, FileThatChangesWhileReadIsReportedAsFailed)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("rows.json"));
    // Gives [0,1,...,499], far longer than the 100 bytes kept below.
    QByteArray bytes = "[";
    for (int i = 0; i < 500; ++i)
        bytes += (i > 0 ? "," : "") + QByteArray::number(i);
    bytes += "]";
    ASSERT_TRUE(WriteFile(path, bytes));
    // Open sees the full file, read in 64-byte pieces.
    TVJSONFileText text(64);
    QString error;
    ASSERT_TRUE(text.Open(path, error));
    // The file is cut to its first 100 bytes after Open, so the reader finds less than it was
    // opened with.
    ASSERT_TRUE(WriteFile(path, bytes.left(100)));
    const TVJSONAbortFlag never{false};
    TVJSONValue root;
    // The result of Parse is not checked: whatever the reader makes of the cut text, the file must
    // report the failure.
    root.Parse(text, never, {});
    EXPECT_TRUE(text.Failed());
    EXPECT_FALSE(text.GetError().isEmpty());
}

} // namespace
