/*
 * Checks the PDU read cursor. A read that needs more octets than remain, a negative count, or an
 * explicit Fail call puts the cursor in a corrupted state: later reads return nothing, Remaining
 * drops to 0 and the first reason is kept. ErrorText prefixes that reason with "corrupted: ". A
 * read that fits leaves the cursor at its end with an empty error text.
 */
#include "core/pdu/pdu_cursor.h"
#include "qt_printers.h"

#include <gtest/gtest.h>

namespace {

TEST(PduCursor, StopsBeforeTheEndAndStaysStopped)
{
    TPduCursor cursor(QByteArray::fromHex("0102"));
    EXPECT_EQ(cursor.ReadOctet("first"), std::optional<unsigned char>(0x01));
    EXPECT_FALSE(cursor.ReadOctets(2, "pair"));
    EXPECT_TRUE(cursor.Corrupted());
    // Octet 1 is where the failed read began, after the one octet already taken.
    EXPECT_EQ(cursor.ErrorText(), QStringLiteral("corrupted: pair needs 2 octet(s) at octet 1, 1 left"));
    // The octet that is still there is not handed out after the failure,
    // and the first reason is kept.
    EXPECT_FALSE(cursor.ReadOctet("second"));
    EXPECT_EQ(cursor.Remaining(), 0);
    EXPECT_EQ(cursor.Reason(), QStringLiteral("pair needs 2 octet(s) at octet 1, 1 left"));
}

TEST(PduCursor, NegativeCountsAndParserFailures)
{
    TPduCursor negative(QByteArray::fromHex("01"));
    EXPECT_FALSE(negative.ReadOctets(-1, "length"));
    EXPECT_TRUE(negative.Corrupted());

    TPduCursor failed(QByteArray::fromHex("0102"));
    failed.Fail(QStringLiteral("TP-UDL 200 exceeds 160 septets"));
    EXPECT_FALSE(failed.ReadOctet("next"));
    EXPECT_EQ(failed.ErrorText(), QStringLiteral("corrupted: TP-UDL 200 exceeds 160 septets"));

    TPduCursor whole(QByteArray::fromHex("0102"));
    EXPECT_EQ(whole.ReadOctets(2, "all"), std::optional<QByteArray>(QByteArray::fromHex("0102")));
    EXPECT_TRUE(whole.AtEnd());
    EXPECT_FALSE(whole.Corrupted());
    EXPECT_TRUE(whole.ErrorText().isEmpty());
}

} // namespace
