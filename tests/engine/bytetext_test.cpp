/*
 * Checks the byte-string helpers used on modem text: picking and counting delimited fields,
 * splitting while respecting brackets, cutting whole marked pieces out of a buffer, taking text
 * between two markers, and strict integer parsing.
 */
#include "engine/modem/bytetext.h"

#include <gtest/gtest.h>

namespace {

// Fields are numbered from 1, so field 2 of "0,1" is "1" and field 3 is empty; the count is the
// number of delimiters plus one, except for empty text, which counts 0 (",," gives 3).
TEST(ByteText, FieldsFollowTheLineConventions)
{
    const struct {
        const char *text;
        int n;
        const char *field;
        int count;
    } cases[] = {
        {"0,1", 2, "1", 2},
        {"0,1", 3, "", 2},
        {"5", 1, "5", 1},
        {"5", 2, "5", 1},  // without the delimiter the whole text, whatever n
        {"", 1, "", 0},
        {",,", 2, "", 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ByteText::Field(c.text, ',', c.n), QByteArray(c.field));
        EXPECT_EQ(ByteText::CountFields(c.text, ','), c.count);
    }
}

TEST(ByteText, SplitQuotedKeepsDelimitersInsideParentheses)
{
    EXPECT_EQ(ByteText::SplitQuoted("(0-2),(0,2,3),1", ',', '(', ')'), (QList<QByteArray>{"0-2", "0,2,3", "1"}));
    // Only the outermost pair of brackets is stripped, so "((a,b))" yields "(a,b)" with its comma
    // kept.
    EXPECT_EQ(ByteText::SplitQuoted("((a,b)),c", ',', '(', ')'), (QList<QByteArray>{"(a,b)", "c"}));
    EXPECT_TRUE(ByteText::SplitQuoted("", ',', '(', ')').isEmpty());
    // An opening bracket that is never closed shields the rest of the text from splitting; the
    // bracket itself is dropped.
    EXPECT_EQ(ByteText::SplitQuoted("(open,end", ',', '(', ')'), QList<QByteArray>{"open,end"});
}

TEST(ByteText, CutToSecondEndTakesWholePiecesOnly)
{
    QByteArray text = "a+CDS: 25\r\nPDU\r\nb";
    // The result runs from just after the marker up to the second line end, and the whole piece,
    // marker and both ends included, is cut from the buffer, leaving "ab".
    EXPECT_EQ(ByteText::CutToSecondEnd(text, "+CDS:", "\r\n"), QByteArray(" 25\r\nPDU"));
    EXPECT_EQ(text, "ab");

    QByteArray partial = "+CDS: 25\r\nPD";
    // Without the second end the piece is unfinished: nothing is returned and the buffer is left
    // as it was.
    EXPECT_FALSE(ByteText::CutToSecondEnd(partial, "+CDS:", "\r\n"));
    EXPECT_EQ(partial, "+CDS: 25\r\nPD");
}

TEST(ByteText, RemovePiecesLeavesAnUnfinishedOne)
{
    QByteArray text = "x+CMTI: \"SM\",1\r\ny+CMTI: \"SM\",2\r\nz+CMTI: \"SM\"";
    // Every complete piece is removed and true is returned; the trailing piece without its line
    // end stays, so a second call removes nothing and returns false.
    EXPECT_TRUE(ByteText::RemovePieces(text, "+CMTI:", "\r\n"));
    EXPECT_EQ(text, "xyz+CMTI: \"SM\"");
    EXPECT_FALSE(ByteText::RemovePieces(text, "+CMTI:", "\r\n"));
}

TEST(ByteText, BetweenNeedsBothMarkersInOrder)
{
    // The start marker must come before the end marker: "OK\r" ahead of "+CSQ:" gives nothing, as
    // does a missing start marker.
    EXPECT_EQ(ByteText::Between("+CSQ: 21,99\r\nOK\r", "+CSQ:", "OK\r"), QByteArray(" 21,99\r\n"));
    EXPECT_FALSE(ByteText::Between("OK\r+CSQ: 21", "+CSQ:", "OK\r"));
    EXPECT_FALSE(ByteText::Between("+CSQ: 21", "+CREG:", "OK\r"));
    // ToInt accepts a leading sign but rejects trailing characters and empty text.
    EXPECT_EQ(ByteText::ToInt("7x"), std::nullopt);
    EXPECT_EQ(ByteText::ToInt(""), std::nullopt);
    EXPECT_EQ(ByteText::ToInt("-1"), -1);
}

}  // namespace
