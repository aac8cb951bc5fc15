// Both ends of the service link in one place: what a client writes, what the
// server reads from it, and back. The wire-text pieces first, then the
// messages built from them, then the round trips through both ends.

#include "core/link/link_messages.h"
#include "core/link/link_text.h"

#include "qt_printers.h"

#include <gtest/gtest.h>

#include <ostream>

// Prints a device command as its code and command number in failure messages. It sits outside the
// anonymous namespace, in the type's own namespace, where googletest's argument-dependent lookup
// finds it.
inline void PrintTo(const TVLinkDeviceCommand &command, std::ostream *os)
{
    *os << "{" << command.deviceCode.toStdString() << ", " << command.command << "}";
}

namespace {

// One quoting row: the raw text and its quoted wire form.
struct QuoteCase {
    const char *name;
    QByteArray text;
    QByteArray quoted;
};

// A row is shown by its name.
void PrintTo(const QuoteCase &row, std::ostream *os) { *os << row.name; }

// A quote inside the text is doubled and the whole text is wrapped in quotes. Two quotes therefore
// become four, plus two around them, six in all. UTF-8 bytes pass through unchanged.
const QuoteCase kQuoteCases[] = {
    {"plain", "GSM1", "'GSM1'"},
    {"empty", "", "''"},
    {"inner quote doubled", "O'Brien", "'O''Brien'"},
    {"only quotes", "''", "''''''"},
    {"separator and equals stay inside", "a;b=c", "'a;b=c'"},
    {"utf8 untouched", "Tel\xc3\xa9" "fonica", "'Tel\xc3\xa9" "fonica'"},
};

class LinkQuote : public ::testing::TestWithParam<QuoteCase> {};

TEST_P(LinkQuote, QuotesAndReadsBack)
{
    const QuoteCase &row = GetParam();
    // Unquote must invert Quote for every row, so any text survives a round trip.
    EXPECT_EQ(TVLinkText::Quote(row.text), row.quoted);
    EXPECT_EQ(TVLinkText::Unquote(row.quoted), row.text);
}

INSTANTIATE_TEST_SUITE_P(Rows, LinkQuote, ::testing::ValuesIn(kQuoteCases),
                         [](const auto &info) {
                             // googletest test names may hold only letters, digits and
                             // underscores, so "inner quote doubled" becomes
                             // "inner_quote_doubled".
                             std::string name = info.param.name;
                             for (char &c : name)
                                 if (!isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

TEST(LinkText, UnquoteReadsWhatPeersWrite)
{
    struct Row {
        QByteArray value;
        QByteArray text;
    };
    // A quote opens a value only at its start: an unquoted value is taken as it stands, even with
    // a quote inside. Reading stops at the closing quote, and an unterminated value runs to the
    // end. In "'a''" the doubled quote is a literal quote, so the value ends unterminated as "a'".
    const Row rows[] = {
        {"GSM1", "GSM1"},                 // unquoted: as it stands
        {"'GSM1'", "GSM1"},
        {"'GSM1'junk", "GSM1"},           // after the closing quote: not the value
        {"'unterminated", "unterminated"},
        {"'a''", "a'"},                   // doubled quote, then the end
        {"'", ""},
        {"", ""},
        {"a'b", "a'b"},                   // a quote inside a raw value is text
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.value.toStdString());
        EXPECT_EQ(TVLinkText::Unquote(row.value), row.text);
    }
}

TEST(LinkText, ValuesInsideABlockCannotFrameIt)
{
    // QuoteInBlock drops the angle brackets, so a value cannot open or close a block, but keeps
    // the separator, which is safe inside quotes.
    EXPECT_EQ(TVLinkText::QuoteInBlock("Op</DEVICE><DEVICE>"), "'Op/DEVICEDEVICE'");
    EXPECT_EQ(TVLinkText::QuoteInBlock("O'Neil;1"), "'O''Neil;1'");
    // Raw output is not quoted, so it loses the separator, angle brackets, CR and LF, and control
    // bytes such as NUL and DEL as well.
    EXPECT_EQ(TVLinkText::Raw("Huawei;E173</SMSSTB>\r\n"), "HuaweiE173/SMSSTB");
    EXPECT_EQ(TVLinkText::Raw("356938035643809"), "356938035643809");
    // The explicit length keeps the embedded NUL in the array instead of ending it at the first
    // zero byte.
    EXPECT_EQ(TVLinkText::Raw(QByteArray("a\0b\x7f" "c", 5)), "abc");
}

TEST(LinkText, FormEncodingKeepsTheSafeCharactersAndEncodesTheRest)
{
    struct Row {
        QByteArray bytes;
        QByteArray encoded;
    };
    // Letters, digits and !$'()*-._@ pass through, a space becomes +, and every other byte becomes
    // % with two lowercase hex digits: "=" gives %3d and ";" gives %3b. FormDecode reverses each
    // row exactly.
    const Row rows[] = {
        {"Driver=QSQLITE;Database=/var/lib/quelvo/quelvo.db",
         "Driver%3dQSQLITE%3bDatabase%3d%2fvar%2flib%2fquelvo%2fquelvo.db"},
        {"a b", "a+b"},
        {"!$'()*-._@", "!$'()*-._@"},
        {"AZaz09", "AZaz09"},
        {"+%", "%2b%25"},
        {"\xc3\xa9", "%c3%a9"},
        {QByteArray("\0\xff", 2), "%00%ff"},
        {"", ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.encoded.toStdString());
        EXPECT_EQ(TVLinkText::FormEncode(row.bytes), row.encoded);
        EXPECT_EQ(TVLinkText::FormDecode(row.encoded), row.bytes);
    }
}

TEST(LinkText, FormDecodingLeavesBrokenEscapesAlone)
{
    struct Row {
        QByteArray text;
        QByteArray decoded;
    };
    // A % without two hex digits after it is kept as it stands, while a valid escape next to it is
    // still decoded. Uppercase escapes decode too, and + becomes a space.
    const Row rows[] = {
        {"%", "%"}, {"%4", "%4"}, {"%zz", "%zz"}, {"a%2", "a%2"}, {"%41%4", "A%4"}, {"%2B+", "+ "},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.text.toStdString());
        EXPECT_EQ(TVLinkText::FormDecode(row.text), row.decoded);
    }
}

TEST(LinkText, FieldsSplitOutsideQuotedValuesOnly)
{
    struct Row {
        QByteArray block;
        QList<QByteArray> fields;
    };
    // A ; splits fields except inside a value that starts with a quote. Empty fields are kept, a
    // quote left open keeps the rest as one field, and empty input gives one empty field.
    const Row rows[] = {
        {"DEVICECODE='GSM1';COMMAND=1", {"DEVICECODE='GSM1'", "COMMAND=1"}},
        {"DEVICECODE='a;b';COMMAND=0", {"DEVICECODE='a;b'", "COMMAND=0"}},
        {"DEVICECODE='it''s;x';COMMAND=0", {"DEVICECODE='it''s;x'", "COMMAND=0"}},
        {"NAME=O'Neil;X=1", {"NAME=O'Neil", "X=1"}},  // quote not at the value's start
        {"A=1;;B=2;", {"A=1", "", "B=2", ""}},
        {"A='open;B=2", {"A='open;B=2"}},
        {"", {""}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.block.toStdString());
        EXPECT_EQ(TVLinkText::SplitFields(row.block), row.fields);
    }
    // The key runs to the first =, and the value is everything after it, further = signs included.
    // A field with no = has an empty value.
    EXPECT_EQ(TVLinkText::FieldKey("CODE=5=6"), "CODE");
    EXPECT_EQ(TVLinkText::FieldValue("CODE=5=6"), "5=6");
    EXPECT_EQ(TVLinkText::FieldValue("CODE"), "");
}

TEST(LinkMessages, BuildsTheTextsPeersExpect)
{
    struct Row {
        const char *name;
        QByteArray built;
        QByteArray expected;
    };
    // Each builder's output must match the text the peer expects exactly. Quotes in passwords and
    // device codes are doubled, and the probe carries its password form-encoded after "password=".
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

TEST(LinkMessages, ReadsADeviceCommandBlock)
{
    struct Row {
        const char *name;
        QByteArray content;
        std::optional<TVLinkDeviceCommand> command;
    };
    // Field keys are ignored and only field positions count. Separators and equals signs inside
    // quotes belong to the code. A command that is missing, not a number, or paired with an empty
    // code yields no result.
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
    // The buffer is consumed through the last complete end marker, junk and unparsable blocks
    // included, while a partial block or marker at the tail stays. With no complete block, the
    // buffer is left untouched and found is false.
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
        // found is seeded with the wrong answer, so a call that fails to set it is caught.
        bool found = !row.found;
        EXPECT_EQ(TVLinkMessages::TakeDeviceCommands(buffer, &found), row.commands);
        EXPECT_EQ(buffer, row.left);
        EXPECT_EQ(found, row.found);
    }
}

// A client's device command reaches the server unchanged, however many
// arrive together and whatever the code holds.
TEST(LinkRoundTrip, DeviceCommandsTheClientWritesAreWhatTheServerReads)
{
    // The codes carry a quote, separators, only quotes, multibyte UTF-8, and a text shaped like a
    // field, each of which could break quoting or field splitting.
    const QList<TVLinkDeviceCommand> commands = {
        {QStringLiteral("GSM1"), 0},
        {QStringLiteral("O'Brien"), 1},
        {QStringLiteral("a;b=c"), 0},
        {QStringLiteral("''"), 1},
        {QString::fromUtf8("M\xc3\xb6" "dem \xe2\x82\xac"), 1},
        {QStringLiteral("COMMAND=0"), 0},
    };
    QByteArray wire;
    for (const TVLinkDeviceCommand &command : commands) {
        const QByteArray message = TVLinkMessages::DeviceCommand(command.deviceCode, command.command);
        // The slicing below assumes both markers are present, so a message without them stops the
        // test here.
        ASSERT_TRUE(message.startsWith(TVLinkMessages::CommandBlockStart()));
        ASSERT_TRUE(message.endsWith(TVLinkMessages::CommandBlockEnd()));
        // The block content is what lies between the start and end markers.
        const QByteArray content = message.mid(TVLinkMessages::CommandBlockStart().size(),
                                               message.size() - TVLinkMessages::CommandBlockStart().size() -
                                                   TVLinkMessages::CommandBlockEnd().size());
        EXPECT_EQ(TVLinkMessages::ParseDeviceCommand(content), command) << message.toStdString();
        // All messages are joined into one buffer to mimic several arriving in a single read.
        wire += message;
    }
    bool found = false;
    // One call returns every command in the order sent and empties the buffer.
    EXPECT_EQ(TVLinkMessages::TakeDeviceCommands(wire, &found), commands);
    EXPECT_TRUE(found);
    EXPECT_TRUE(wire.isEmpty());
}

// A block cut anywhere by the network is read whole once its rest arrives.
TEST(LinkRoundTrip, ADeviceCommandSplitAtEveryByteIsReadOnce)
{
    // The separator inside the code means some cuts fall inside a quoted value.
    const TVLinkDeviceCommand command{QStringLiteral("GSM;7"), 1};
    const QByteArray message = TVLinkMessages::DeviceCommand(command.deviceCode, command.command);
    // Every cut from one byte to one short of the whole, so each prefix is an incomplete block.
    for (qsizetype cut = 1; cut < message.size(); ++cut) {
        SCOPED_TRACE(cut);
        QByteArray buffer = message.left(cut);
        bool found = true;
        // A prefix yields no command and sets found to false. The buffer is kept, since appending
        // the rest must give back the whole block.
        EXPECT_TRUE(TVLinkMessages::TakeDeviceCommands(buffer, &found).isEmpty());
        EXPECT_FALSE(found);
        buffer += message.mid(cut);
        // Once the rest arrives, exactly one command comes out and nothing is left, so no block is
        // read twice.
        EXPECT_EQ(TVLinkMessages::TakeDeviceCommands(buffer, &found), QList<TVLinkDeviceCommand>{command});
        EXPECT_TRUE(found);
        EXPECT_TRUE(buffer.isEmpty());
    }
}

// The password a client sends in a login or an application probe is the one
// the server finds between the markers and decodes.
TEST(LinkRoundTrip, PasswordsTheClientSendsAreWhatTheServerDecodes)
{
    // The passwords include a quote, a space and slash, UTF-8 with form-encoding specials, and the
    // empty string.
    const QString passwords[] = {
        QStringLiteral("KWTLORBAX580"), QStringLiteral("it's"), QStringLiteral("a b/c"),
        QString::fromUtf8("p\xc3\xa4ss;=%+&"), QString(),
    };
    for (const QString &password : passwords) {
        SCOPED_TRACE(password.toStdString());
        const QByteArray login = TVLinkMessages::Login(password);
        ASSERT_TRUE(login.startsWith(TVLinkMessages::LoginStart()));
        ASSERT_TRUE(login.endsWith(TVLinkMessages::LoginEnd()));
        // The quoted password lies between the login markers; Unquote and UTF-8 decoding must give
        // the original back.
        const QByteArray quoted = login.mid(TVLinkMessages::LoginStart().size(),
                                            login.size() - TVLinkMessages::LoginStart().size() -
                                                TVLinkMessages::LoginEnd().size());
        EXPECT_EQ(QString::fromUtf8(TVLinkText::Unquote(quoted)), password);

        const QByteArray probe = TVLinkMessages::ApplicationProbe(password);
        ASSERT_TRUE(probe.startsWith(TVLinkMessages::ApplicationProbeStart()));
        // The probe's password is everything after its start marker, form-decoded.
        EXPECT_EQ(QString::fromUtf8(TVLinkText::FormDecode(probe.mid(TVLinkMessages::ApplicationProbeStart().size()))),
                  password);
    }
}

// The server's greeting splits into the fields a client looks for.
TEST(LinkRoundTrip, TheGreetingReadsBackFieldByField)
{
    const QByteArray greeting = TVLinkMessages::Greeting("2.5.8");
    const QByteArray start = "<SERVER>";
    const QByteArray end = "</SERVER>";
    ASSERT_TRUE(greeting.startsWith(start));
    ASSERT_TRUE(greeting.endsWith(end));
    const QList<QByteArray> fields =
        TVLinkText::SplitFields(greeting.mid(start.size(), greeting.size() - start.size() - end.size()));
    // The greeting has exactly three fields, and each value reads back after unquoting.
    ASSERT_EQ(fields.size(), 3);
    EXPECT_EQ(TVLinkText::FieldKey(fields[0]), "NAME");
    EXPECT_EQ(TVLinkText::Unquote(TVLinkText::FieldValue(fields[0])), "2.5.8");
    EXPECT_EQ(TVLinkText::FieldKey(fields[1]), "DESC");
    EXPECT_EQ(TVLinkText::Unquote(TVLinkText::FieldValue(fields[1])), "QUELVO PC CORVANE");
    EXPECT_EQ(TVLinkText::FieldKey(fields[2]), "VERSION");
    EXPECT_EQ(TVLinkText::Unquote(TVLinkText::FieldValue(fields[2])), "2.5.8");
}

}  // namespace
