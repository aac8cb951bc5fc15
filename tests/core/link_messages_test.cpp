/*
 * Tests TVLinkMessages, which builds the link's wire texts and reads device-command blocks back
 * out of received bytes. Builders quote values in single quotes and double any quote inside, and
 * the application probe form-encodes its password. ParseDeviceCommand reads one block's content
 * into a device code and command. TakeDeviceCommands removes complete blocks from a receive buffer
 * and keeps any block still arriving, so callers append new bytes and call it again.
 */
#include "service/link/link_messages.h"

#include "qt_printers.h"

#include <gtest/gtest.h>

namespace {

// The greeting puts the given version into both NAME and VERSION. Quotes inside a password or
// device code are doubled. The probe form-encodes its password, so a space becomes + and a slash
// becomes %2f.
TEST(LinkMessages, BuildsTheTextsPeersExpect)
{
    struct Row {
        const char *name;
        QByteArray built;
        QByteArray expected;
    };
    const Row rows[] = {
        {"greeting", TVLinkMessages::Greeting("2.5.8"),
         "<SERVER>NAME='2.5.8';DESC='QUELVO PC CORVANE';VERSION='2.5.8'</SERVER>"},
        {"password wanted", TVLinkMessages::PasswordWanted(), "<SMSSTB><CONNECT>STATE=1</CONNECT></SMSSTB>"},
        {"logged in", TVLinkMessages::LoggedIn(), "<SMSSTB><CONNECT>STATE=0</CONNECT></SMSSTB>"},
        {"refused", TVLinkMessages::Refused(), "<SMSSTB><CONNECT>STATE=2</CONNECT></SMSSTB>"},
        {"probe answer", TVLinkMessages::ApplicationProbeAnswer(), "{applicationname: \"PC Corvane\"}"},
        {"login", TVLinkMessages::Login(QStringLiteral("KWTLORBAX580")),
         "<SMSSTA><CONNECT>PASSWORD='KWTLORBAX580'</CONNECT></SMSSTA>"},
        {"login with quote", TVLinkMessages::Login(QStringLiteral("it's")),
         "<SMSSTA><CONNECT>PASSWORD='it''s'</CONNECT></SMSSTA>"},
        {"start", TVLinkMessages::DeviceCommand(QStringLiteral("GSM1"), 0),
         "<SMSSCA>DEVICECODE='GSM1';COMMAND=0</SMSSCA>"},
        {"stop with quote", TVLinkMessages::DeviceCommand(QStringLiteral("O'Brien"), 1),
         "<SMSSCA>DEVICECODE='O''Brien';COMMAND=1</SMSSCA>"},
        {"status request", TVLinkMessages::StatusRequest(), "<SMSSTA>SERVERSTATUS</SMSSTA>"},
        {"probe", TVLinkMessages::ApplicationProbe(QStringLiteral("a b/c")), "password=a+b%2fc"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.built, row.expected);
    }
}

// The first field's value becomes the device code and the second field's value the command,
// whatever the keys say. The command may be quoted. A non-numeric or missing command, or an empty
// code, gives nullopt.
TEST(LinkMessages, ReadsADeviceCommandBlock)
{
    struct Row {
        const char *name;
        QByteArray content;
        std::optional<TVLinkDeviceCommand> command;
    };
    const Row rows[] = {
        {"stop", "DEVICECODE='GSM1';COMMAND=1", TVLinkDeviceCommand{QStringLiteral("GSM1"), 1}},
        {"start", "DEVICECODE='GSM1';COMMAND=0", TVLinkDeviceCommand{QStringLiteral("GSM1"), 0}},
        {"doubled quote decoded", "DEVICECODE='O''Brien';COMMAND=1", TVLinkDeviceCommand{QStringLiteral("O'Brien"), 1}},
        {"separator inside quotes", "DEVICECODE='a;b';COMMAND=0", TVLinkDeviceCommand{QStringLiteral("a;b"), 0}},
        {"equals inside quotes", "DEVICECODE='a=b';COMMAND=0", TVLinkDeviceCommand{QStringLiteral("a=b"), 0}},
        {"unquoted code", "DEVICECODE=GSM2;COMMAND=1", TVLinkDeviceCommand{QStringLiteral("GSM2"), 1}},
        {"keys not compared", "X='GSM3';Y=0", TVLinkDeviceCommand{QStringLiteral("GSM3"), 0}},
        {"quoted command", "DEVICECODE='GSM1';COMMAND='1'", TVLinkDeviceCommand{QStringLiteral("GSM1"), 1}},
        {"utf8 code", "DEVICECODE='M\xc3\xb6" "dem';COMMAND=1", TVLinkDeviceCommand{QString::fromUtf8("M\xc3\xb6" "dem"), 1}},
        {"non-numeric command", "DEVICECODE='GSM1';COMMAND=x", std::nullopt},
        {"missing command", "DEVICECODE='GSM1'", std::nullopt},
        {"empty code", "DEVICECODE='';COMMAND=1", std::nullopt},
        {"nothing", "", std::nullopt},
        {"unterminated quote swallows the command", "DEVICECODE='GSM1;COMMAND=1", std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // An unterminated quote makes the device code run to the end, so the command field is
        // never seen and the row gives nullopt.
        EXPECT_EQ(TVLinkMessages::ParseDeviceCommand(row.content), row.command);
    }
}

TEST(LinkMessages, TakesCompleteBlocksAndKeepsTheOneStillArriving)
{
    struct Row {
        const char *name;
        QByteArray buffer;
        QList<TVLinkDeviceCommand> commands;
        QByteArray left;
        bool found;
    };
    const TVLinkDeviceCommand stopA{QStringLiteral("A"), 1};
    const TVLinkDeviceCommand startB{QStringLiteral("B"), 0};
    // Everything up to and including the last complete end marker is removed, including junk and
    // blocks that do not parse. A trailing start of a block, even a partial marker such as "<SMS",
    // is kept for the next read. A block ends at its first end marker, even one inside quotes.
    // found reports whether any complete block was seen, even if none of them parsed.
    const Row rows[] = {
        {"one block", "<SMSSCA>DEVICECODE='A';COMMAND=1</SMSSCA>", {stopA}, "", true},
        {"two blocks in order", "<SMSSCA>DEVICECODE='A';COMMAND=1</SMSSCA><SMSSCA>DEVICECODE='B';COMMAND=0</SMSSCA>",
         {stopA, startB}, "", true},
        {"bad block skipped, buffer still emptied", "junk<SMSSCA>DEVICECODE='A';COMMAND=x</SMSSCA>tail", {}, "", true},
        {"partial next block kept",
         "<SMSSCA>DEVICECODE='A';COMMAND=1</SMSSCA><SMSSCA>DEVICECODE='B';COMM", {stopA},
         "<SMSSCA>DEVICECODE='B';COMM", true},
        {"partial start marker kept", "<SMSSCA>DEVICECODE='A';COMMAND=1</SMSSCA><SMS", {stopA}, "<SMS", true},
        {"status request before a block goes with it",
         "<SMSSTA>SERVERSTATUS</SMSSTA><SMSSCA>DEVICECODE='A';COMMAND=1</SMSSCA>", {stopA}, "", true},
        {"no complete block: left alone", "<SMSSTA>SERVERSTATUS</SMSSTA><SMSSCA>DEVICE",
         {}, "<SMSSTA>SERVERSTATUS</SMSSTA><SMSSCA>DEVICE", false},
        {"end tag without start", "DEVICECODE='A';COMMAND=1</SMSSCA>", {}, "DEVICECODE='A';COMMAND=1</SMSSCA>", false},
        {"code holding the end tag is cut there",
         "<SMSSCA>DEVICECODE='x</SMSSCA>';COMMAND=1</SMSSCA>", {}, "", true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QByteArray buffer = row.buffer;
        // found starts as the opposite of the expected value, so each row proves it is written.
        bool found = !row.found;
        EXPECT_EQ(TVLinkMessages::TakeDeviceCommands(buffer, &found), row.commands);
        EXPECT_EQ(buffer, row.left);
        EXPECT_EQ(found, row.found);
    }
}

}  // namespace
