// The receive buffer of the link client: status blocks come out whole
// however TCP cut them into reads.

#include "desktop/main/link/tcp_buffer.h"

#include "core/qt_printers.h"

#include <gtest/gtest.h>

namespace {

// The reads are appended in order before one TakeBlocks.
struct BufferCase {
    const char *name;
    QByteArrayList reads;
    QByteArrayList blocks;  // taken after the last read
    QByteArray left;        // what the buffer keeps afterwards
};

void PrintTo(const BufferCase &c, std::ostream *os) { *os << c.name; }

class TcpBufferReads : public ::testing::TestWithParam<BufferCase> {};

// Blocks come out without their SMSSTB tags, and GetText shows whatever the buffer keeps for a
// later read.
TEST_P(TcpBufferReads, GiveCompleteBlocksOnly)
{
    const BufferCase &c = GetParam();
    TVTCPBuffer buffer;
    for (const QByteArray &read : c.reads)
        buffer.Append(read);
    EXPECT_EQ(buffer.TakeBlocks(), c.blocks);
    EXPECT_EQ(buffer.GetText(), c.left);
}

// Text before a start tag is dropped, and a start with no end is discarded when a later start
// completes. A tail that could still grow into a start tag, such as "<SMSS", is kept.
INSTANTIATE_TEST_SUITE_P(
    Table, TcpBufferReads,
    ::testing::Values(
        BufferCase{"OneReadTwoBlocks", {"<SMSSTB>a</SMSSTB><SMSSTB>b</SMSSTB>"}, {"a", "b"}, {}},
        // A block split across two reads is kept until its end arrives.
        BufferCase{"BlockSplitAcrossReads", {"<SMSSTB><SERVERSTATUS>CO", "DE=1;</SERVERSTATUS></SMSSTB>"},
                   {"<SERVERSTATUS>CODE=1;</SERVERSTATUS>"}, {}},
        BufferCase{"SplitInsideTheStartTag", {"<SMS", "STB>x</SMSSTB>"}, {"x"}, {}},
        BufferCase{"SplitInsideTheEndTag", {"<SMSSTB>x</SMS", "STB>"}, {"x"}, {}},
        BufferCase{"GreetingBeforeTheBlockIsDropped",
                   {"<SERVER>NAME='2.5.8'</SERVER><SMSSTB><CONNECT>STATE=1</CONNECT></SMSSTB>"},
                   {"<CONNECT>STATE=1</CONNECT>"}, {}},
        BufferCase{"UnfinishedBlockWaits", {"<SMSSTB>a</SMSSTB><SMSSTB>b"}, {"a"}, "<SMSSTB>b"},
        BufferCase{"CutOffStartBeforeACompleteBlock", {"<SMSSTB>lost<SMSSTB>kept</SMSSTB>"}, {"kept"}, {}},
        BufferCase{"EndWithoutStartIsNoBlock", {"junk</SMSSTB><SMSSTB>a</SMSSTB>"}, {"a"}, {}},
        BufferCase{"TextWithoutTagsIsNotKept", {"hello world"}, {}, {}},
        BufferCase{"PossibleStartOfATagIsKept", {"hello <SMSS"}, {}, "<SMSS"}),
    [](const auto &info) { return std::string(info.param.name); });

// Taking blocks after every single byte must give the same three blocks as one whole read, with
// nothing left over at the end.
TEST(TcpBuffer, GivesTheSameBlocksWhenFedByteByByte)
{
    const QByteArray stream = "<SERVER>NAME='2.5.8'</SERVER><SMSSTB><CONNECT>STATE=1</CONNECT></SMSSTB>"
                              "<SMSSTB><CONNECT>STATE=0</CONNECT></SMSSTB><SMSSTB><SERVERSTATUS>CODE=1;"
                              "</SERVERSTATUS><DEVICE>DEVICECODE='GSM1'</DEVICE></SMSSTB>";
    TVTCPBuffer whole;
    whole.Append(stream);
    const QByteArrayList expected = whole.TakeBlocks();
    ASSERT_EQ(expected.size(), 3);

    TVTCPBuffer bytewise;
    QByteArrayList got;
    for (char c : stream) {
        bytewise.Append(QByteArray(1, c));
        got += bytewise.TakeBlocks();
    }
    EXPECT_EQ(got, expected);
    EXPECT_TRUE(bytewise.IsEmpty());
}

TEST(TcpBuffer, DroppingTheUnfinishedTailKeepsCompleteBlocks)
{
    TVTCPBuffer buffer;
    buffer.Append("<SMSSTB>a</SMSSTB><SMSSTB>cut by the hang-up");
    // Only the cut-off tail goes: block a had not been taken yet and still comes out with b.
    buffer.DropUnfinished();
    buffer.Append("<SMSSTB>b</SMSSTB>");
    EXPECT_EQ(buffer.TakeBlocks(), (QByteArrayList{"a", "b"}));
}

TEST(TcpBuffer, AnEndlessBlockIsDroppedNotHeld)
{
    TVTCPBuffer buffer;
    buffer.Append("<SMSSTB>");
    const QByteArray chunk(64 * 1024, 'x');
    // Chunks of 64 KiB are appended until the total passes MaxUnfinishedBytes, so the buffer must
    // have pruned the unfinished block instead of holding all of it.
    for (qsizetype sent = 0; sent <= TVTCPBuffer::MaxUnfinishedBytes; sent += chunk.size())
        buffer.Append(chunk);
    EXPECT_LE(buffer.GetText().size(), TVTCPBuffer::MaxUnfinishedBytes);
    // The link recovers with the next real block.
    buffer.Append("<SMSSTB>next</SMSSTB>");
    // After pruning, the next complete block comes out alone, without the x bytes before it.
    EXPECT_EQ(buffer.TakeBlocks(), QByteArrayList{"next"});
}

}  // namespace
