/*
 * Tests the TVStringOp helpers for QByteArray and QString: extracting text between markers as done
 * on modem replies, fields split by a delimiter, lists grouped in parentheses, trimming and
 * removing. Many tables run through both the byte and the string overload to keep the two in step.
 */
#include "core/string_op.h"

#include "qt_printers.h"

#include <gtest/gtest.h>

namespace {

TEST(TVStringOpMarkers, ExtractBetween)
{
    // ExtractBetween copies the text between the start marker and the next end marker. The bool
    // decides whether the markers and that text are also cut out of the source.
    QByteArray source = "a[x]b";
    QByteArray result = "old";
    EXPECT_TRUE(TVStringOp::ExtractBetween(source, result, "[", false, "]"));
    EXPECT_EQ(result, "x");
    EXPECT_EQ(source, "a[x]b");
    EXPECT_TRUE(TVStringOp::ExtractBetween(source, result, "[", true, "]"));
    EXPECT_EQ(source, "ab");

    // On each miss, the call returns false and leaves both the source and the old result
    // untouched.
    const struct {
        const char *name;
        const char *source;
        const char *start;
        const char *end;
    } misses[] = {
        {"markers reversed", "a]x[b", "[", "]"},
        {"no end marker", "a[xb", "[", "]"},
        {"no start marker", "ax]b", "[", "]"},
        {"empty start marker", "a[x]b", "", "]"},
        {"empty end marker", "a[x]b", "[", ""},
    };
    for (const auto &m : misses) {
        SCOPED_TRACE(m.name);
        QByteArray src = m.source;
        QByteArray res = "old";
        EXPECT_FALSE(TVStringOp::ExtractBetween(src, res, m.start, true, m.end));
        EXPECT_EQ(src, m.source);
        EXPECT_EQ(res, "old");
    }

    // Markers that sit next to each other give an empty result and still succeed.
    QByteArray adjacent = "OK[]";
    EXPECT_TRUE(TVStringOp::ExtractBetween(adjacent, result, "[", true, "]"));
    EXPECT_TRUE(result.isEmpty());
    EXPECT_EQ(adjacent, "OK");
}

TEST(TVStringOpMarkers, ExtractBetweenWKeepsUnicode)
{
    // Each call with removal takes the first block that remains. After two calls only the outside
    // text "xy" is left.
    QString source = QStringLiteral("x<#SQL>\u041F\u0440\u0438\u0432\u0435\u0442</#SQL>y<#SQL>2</#SQL>");
    QString block;
    ASSERT_TRUE(TVStringOp::ExtractBetweenW(source, block, QStringLiteral("<#SQL>"), true, QStringLiteral("</#SQL>")));
    EXPECT_EQ(block, QStringLiteral("\u041F\u0440\u0438\u0432\u0435\u0442"));
    ASSERT_TRUE(TVStringOp::ExtractBetweenW(source, block, QStringLiteral("<#SQL>"), true, QStringLiteral("</#SQL>")));
    EXPECT_EQ(block, QStringLiteral("2"));
    EXPECT_EQ(source, QStringLiteral("xy"));
}

TEST(TVStringOpMarkers, SecondEndReadsOneCmglEntry)
{
    // The entry runs from after the marker up to the second end marker, so it holds a header line
    // and a PDU line. With removal, the marker, the entry and that second end marker are cut out,
    // and the leading "\r\n" and the final "\r\nOK\r\n" remain.
    QByteArray reply = "\r\n+CMGL: 1,1,,23\r\n07919471214365F7040C91\r\n+CMGL: 2,1,,5\r\n0001\r\n\r\nOK\r\n";
    QByteArray entry;
    ASSERT_TRUE(TVStringOp::ExtractBetweenSecondEnd(reply, entry, "+CMGL:", true, "\r\n"));
    EXPECT_EQ(entry, " 1,1,,23\r\n07919471214365F7040C91");
    ASSERT_TRUE(TVStringOp::ExtractBetweenSecondEnd(reply, entry, "+CMGL:", true, "\r\n"));
    EXPECT_EQ(entry, " 2,1,,5\r\n0001");
    EXPECT_EQ(reply, "\r\n\r\nOK\r\n");
    EXPECT_FALSE(TVStringOp::ExtractBetweenSecondEnd(reply, entry, "+CMGL:", true, "\r\n"));

    QByteArray simple = "+CMGL:head\r\npdu\r\nOK";
    ASSERT_TRUE(TVStringOp::ExtractBetweenSecondEnd(simple, entry, "+CMGL:", true, "\r\n"));
    EXPECT_EQ(entry, "head\r\npdu");
    EXPECT_EQ(simple, "OK");

    // Only one line end after the marker: a partial entry still arriving.
    QByteArray partial = "+CMGL: 1,1,,23\r\n0791";
    EXPECT_FALSE(TVStringOp::ExtractBetweenSecondEnd(partial, entry, "+CMGL:", true, "\r\n"));
    EXPECT_EQ(partial, "+CMGL: 1,1,,23\r\n0791");
}

TEST(TVStringOpFields, GetFieldAndCountFields)
{
    // n counts from 1, and n past the end or n equal to 0 gives empty text. The exception is text
    // without a delimiter, which returns the whole text for any n, including 0. A leading
    // delimiter makes the first field empty, and delimiters may be several characters long.
    const struct {
        const char *text;
        const char *delimiter;
        int n;
        const char *field;
    } cases[] = {
        {"a;b;c", ";", 2, "b"}, {"a;b;c", ";", 4, ""},  {"abc", ";", 3, "abc"}, {"abc", ";", 0, "abc"},
        {"a;b;c", ";", 0, ""},  {"a;b;", ";", 3, ""},   {";a", ";", 1, ""},      {"k=v=w", "=", 2, "v"},
        {"a::b", "::", 2, "b"}, {"", ";", 1, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " n=" << c.n);
        EXPECT_EQ(TVStringOp::GetField(QString::fromUtf8(c.text), QString::fromUtf8(c.delimiter), c.n),
                  QString::fromUtf8(c.field));
        EXPECT_EQ(TVStringOp::GetField(QByteArray(c.text), QByteArray(c.delimiter), c.n), QByteArray(c.field));
    }
    // Fields are not pushed through an 8-bit code page.
    EXPECT_EQ(TVStringOp::GetField(QStringLiteral("\u0645\u0631\u062D\u0628\u0627#\u4F60\u597D"), QStringLiteral("#"), 2),
              QStringLiteral("\u4F60\u597D"));

    const struct {
        const char *text;
        int count;
    } counts[] = {{"a,b,,", 2}, {"", 0}, {",,,", 1}, {"a", 1}, {",a", 2}, {"a,,b", 3}};
    for (const auto &c : counts) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TVStringOp::CountFields(QString::fromUtf8(c.text), QStringLiteral(",")), c.count);
        EXPECT_EQ(TVStringOp::CountFields(QByteArray(c.text), QByteArray(",")), c.count);
    }
}

TEST(TVStringOpFields, SplitAppendsWithoutClearing)
{
    // Split appends to the list it is given. ",a,,b," adds "", "a", "", "b", so the trailing empty
    // field is dropped, and a null string adds nothing.
    QList<QByteArray> bytes{"kept"};
    TVStringOp::Split(",a,,b,", ",", bytes);
    EXPECT_EQ(bytes, (QList<QByteArray>{"kept", "", "a", "", "b"}));

    QStringList words;
    TVStringOp::SplitW(QStringLiteral("yes;\u00E4ja;;x"), QStringLiteral(";"), words);
    EXPECT_EQ(words, (QStringList{"yes", QStringLiteral("\u00E4ja"), "", "x"}));

    QStringList none;
    TVStringOp::SplitW(QString(), QStringLiteral(";"), none);
    EXPECT_TRUE(none.isEmpty());
}

struct QuotedCase {
    const char *name;
    const char *line;
    std::vector<const char *> fields; // as GetQuotedField gives them
};

TEST(TVStringOpQuoted, ReadsParenthesisedModemLists)
{
    // Parentheses group text that contains delimiters. A doubled closing parenthesis stands for
    // one literal ')', and text after a closing parenthesis joins the same field. A trailing
    // delimiter starts no field, and leading blanks are dropped except in a field made only of
    // blanks, which keeps one. An unclosed '(' ends an empty field, and the text after it is read
    // as normal fields.
    const QuotedCase cases[] = {
        {"cpms storages", "(SM,ME),(SM),x", {"SM,ME", "SM", "x"}},
        {"text after a closing quote", "(a)b,c", {"a", "b", "c"}},
        {"trailing delimiter starts no field", "a,", {"a"}},
        {"empty middle field", "a,,b", {"a", "", "b"}},
        {"leading blanks of line and fields", "  (0,1), 2,   ", {"0,1", "2", " "}},
        {"doubled closing quote", "(a))b),c", {"a)b", "c"}},
        {"unclosed quote ends an empty field, the rest reads on", "(a,b", {"", "a", "b"}},
        {"cnmi groups", "(0,1,2),(0,1),(0,2),(0,1),(0,1)", {"0,1,2", "0,1", "0,2", "0,1", "0,1"}},
        {"empty line", "", {}},
    };
    for (const QuotedCase &c : cases) {
        SCOPED_TRACE(c.name);
        const QString line = QString::fromUtf8(c.line);
        const int count = static_cast<int>(c.fields.size());
        // CountQuotedFields, SplitQuoted and GetQuotedField must give the same fields for both
        // types.
        EXPECT_EQ(TVStringOp::CountQuotedFields(line, ",", "(", ")"), count);
        EXPECT_EQ(TVStringOp::CountQuotedFields(QByteArray(c.line), ",", "(", ")"), count);
        QStringList split;
        TVStringOp::SplitQuoted(line, ",", "(", ")", split);
        QList<QByteArray> splitBytes;
        TVStringOp::SplitQuoted(QByteArray(c.line), ",", "(", ")", splitBytes);
        ASSERT_EQ(split.size(), count);
        ASSERT_EQ(splitBytes.size(), count);
        for (int n = 1; n <= count; ++n) {
            SCOPED_TRACE(n);
            EXPECT_EQ(TVStringOp::GetQuotedField(line, ",", "(", ")", n), QString::fromUtf8(c.fields[n - 1]));
            EXPECT_EQ(TVStringOp::GetQuotedField(QByteArray(c.line), ",", "(", ")", n), QByteArray(c.fields[n - 1]));
            EXPECT_EQ(split.at(n - 1), QString::fromUtf8(c.fields[n - 1]));
            EXPECT_EQ(splitBytes.at(n - 1), QByteArray(c.fields[n - 1]));
        }
    }
}

// When n falls outside 1 to count, GetQuotedField returns the last field without its leading
// blanks trimmed: for "a,  b", n 9 gives "  b" while n 2 gives "b".
TEST(TVStringOpQuoted, OutOfRangeGivesTheLastFieldUntrimmed)
{
    const QString line = QStringLiteral("(SM,ME),(SM),x");
    EXPECT_EQ(TVStringOp::GetQuotedField(line, ",", "(", ")", 5), QStringLiteral("x"));
    EXPECT_EQ(TVStringOp::GetQuotedField(line, ",", "(", ")", 0), QStringLiteral("x"));
    EXPECT_EQ(TVStringOp::GetQuotedField(QStringLiteral("a,  b"), ",", "(", ")", 9), QStringLiteral("  b"));
    EXPECT_EQ(TVStringOp::GetQuotedField(QStringLiteral("a,  b"), ",", "(", ")", 2), QStringLiteral("b"));
    EXPECT_EQ(TVStringOp::GetQuotedField(QString(), ",", "(", ")", 1), QString());
}

TEST(TVStringOpTrim, TrimsWholeOccurrencesDownToTheMinimum)
{
    // Trim removes whole occurrences from both ends. With "\n" only the end is trimmed, because
    // the text starts with "\r".
    const QString text = QStringLiteral("\r\nx\r\n");
    const QString once = TVStringOp::Trim(text, QStringLiteral("\n"));
    EXPECT_EQ(once, QStringLiteral("\r\nx\r"));
    EXPECT_EQ(TVStringOp::Trim(once, QStringLiteral("\r")), QStringLiteral("\nx"));

    const struct {
        const char *name;
        QString text;
        QString what;
        int min;
        QString leading;
        QString trailing;
    } cases[] = {
        {"repeated pattern", "abab-x-abab", "ab", 0, "-x-abab", "abab-x-"},
        {"minimum length stops it", "''''", "'", 1, "'", "'"},
        {"empty what changes nothing", "  x  ", "", 0, "  x  ", "  x  "},
        {"spaces", "   ", " ", 1, " ", " "},
        {"unicode kept", QStringLiteral("\u00A0\u00E9\u00A0"), QStringLiteral("\u00A0"), 0, QStringLiteral("\u00E9\u00A0"),
         QStringLiteral("\u00A0\u00E9")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TVStringOp::TrimLeading(c.text, c.what, c.min), c.leading);
        EXPECT_EQ(TVStringOp::TrimTrailing(c.text, c.what, c.min), c.trailing);
        EXPECT_EQ(TVStringOp::TrimLeading(c.text.toUtf8(), c.what.toUtf8(), c.min), c.leading.toUtf8());
    }
    EXPECT_EQ(TVStringOp::Trim(QByteArray("'value'"), QByteArray("'")), QByteArray("value"));
}

TEST(TVStringOpRemove, RemovesOccurrencesFormedByDeletion)
{
    // Removal repeats until no match is left: "aabb" becomes "ab" and then empty text. An empty
    // pattern leaves the text as it was.
    QByteArray bytes = "aabb";
    TVStringOp::RemoveAll(bytes, "ab");
    EXPECT_TRUE(bytes.isEmpty());
    QByteArray reply = "\"SM\",\"ME\"";
    TVStringOp::RemoveAll(reply, "\"");
    EXPECT_EQ(reply, "SM,ME");
    QByteArray unchanged = "abc";
    TVStringOp::RemoveAll(unchanged, "");
    EXPECT_EQ(unchanged, "abc");

    // The QString variant removes control characters one code unit at a time.
    QString text = QStringLiteral("a\u0001b\u001Bc\u0001");
    TVStringOp::RemoveAllW(text, QStringLiteral("\u0001"));
    TVStringOp::RemoveAllW(text, QStringLiteral("\u001B"));
    EXPECT_EQ(text, QStringLiteral("abc"));
}

} // namespace
