/*
 * Covers the TVUtil helpers for phone numbers, codes, file extensions, flags, signal levels, hex,
 * GSM 7-bit text, SQL quoting, null coalescing and GUID text. Each group runs a table of inputs
 * through the helper and compares the results. GSM inputs are built with the local Pack helper
 * from readable septet lists, so the decoder sees packed hex. The fork test checks that a child
 * process draws an id different from the parent's next one.
 */
#include "core/util.h"

#include "qt_printers.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QUuid>

#include <sys/wait.h>
#include <unistd.h>

namespace {

TEST(TVUtilPhoneNumbers, CleanKeepsDigitsAndALeadingPlus)
{
    const struct {
        const char *in;
        const char *out;
    } cases[] = {
        {"+1 23-4", "+1234"}, {"0+1", "01"},   {"+49 (170) 123", "+49170123"},
        {"++1", "+1"},        {"abc", ""},     {"", ""},
    };
    // A plus survives only as the first character: '0+1' drops it, and '++1' keeps one.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(TVUtil::CleanPhoneNumber(QString::fromUtf8(c.in)), QString::fromUtf8(c.out));
    }
    // Digits of other scripts are not phone digits.
    EXPECT_EQ(TVUtil::CleanPhoneNumber(QStringLiteral("1\u0662\u06F33")), QStringLiteral("13"));
}

TEST(TVUtilPhoneNumbers, IsPhoneNumber)
{
    const struct {
        const char *in;
        bool expected;
    } cases[] = {
        {"+", false}, {"+1", true}, {"1+2", false}, {"7", true},        {"", false},
        {"a", false}, {"+491701234567", true},      {"0170 123", false}, {"++1", false},
    };
    // A phone number is digits with an optional leading plus and no blanks; a lone '+' fails.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(TVUtil::IsPhoneNumber(QString::fromUtf8(c.in)), c.expected);
    }
}

TEST(TVUtilNames, IsValidCode)
{
    const struct {
        const char *in;
        bool expected;
    } cases[] = {
        {"GSM_1-A", true}, {"gsm2", true},     {"GSM 1", false}, {"GSM[1]", false},
        {"caf\u00E9", false}, {"", false},     {"{AB}", false},  {"Z9", true},
    };
    // Codes accept ASCII letters, digits, underscore and hyphen; blanks, brackets, braces,
    // accented letters and empty input fail.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(TVUtil::IsValidCode(QString::fromUtf8(c.in)), c.expected);
    }
}

TEST(TVUtilNames, GetFileExtension)
{
    const struct {
        const char *name;
        int max;
        const char *extension;
    } cases[] = {
        {"book.xlsx", 3, "0"},  {"book.xls", 3, "xls"},       {"book", 4, "book"},
        {"book.xlsx", 4, "xlsx"}, {"a.b.csv", 3, "csv"},     {"book.", 3, ""},
    };
    // The text after the last dot is returned when it fits in max characters; 'book.xlsx' with max
    // 3 gives "0", 'book' with max 4 is returned whole, and a trailing dot gives empty text.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TVUtil::GetFileExtension(QString::fromUtf8(c.name), c.max), QString::fromUtf8(c.extension));
    }
}

TEST(TVUtilNumbers, FlagsAndSignal)
{
    EXPECT_EQ(TVUtil::MergeFlags(1, 0x40003), 3);
    EXPECT_EQ(TVUtil::MergeFlags(0x40000, 0x20000), 0x60000);
    EXPECT_EQ(TVUtil::BoolToInt(true), 1);
    EXPECT_EQ(TVUtil::BoolToInt(false), 0);
    EXPECT_TRUE(TVUtil::IntToBool(2));
    EXPECT_FALSE(TVUtil::IntToBool(0));
    // Only positive values count as true, so -1 gives false.
    EXPECT_FALSE(TVUtil::IntToBool(-1));

    const struct {
        int rssi;
        int dbm;
    } cases[] = {{0, 113}, {1, 111}, {2, 105}, {20, 71}, {31, 51}, {32, 0}, {99, 0}, {-1, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rssi);
        EXPECT_EQ(TVUtil::CsqToDbm(c.rssi), c.dbm);
    }
}

TEST(TVUtilHex, NumbersBytesAndWideText)
{
    EXPECT_EQ(TVUtil::HexToInt("1F"), 31);
    EXPECT_EQ(TVUtil::HexToInt("1f"), 31);
    EXPECT_EQ(TVUtil::HexToInt(""), 0);
    EXPECT_EQ(TVUtil::HexToInt("G1"), 1); // a stray character counts as 0
    // Eight hex digits wrap into a 32-bit int, so FFFFFFFF is -1.
    EXPECT_EQ(TVUtil::HexToInt("FFFFFFFF"), -1);

    // An odd digit count is padded on the right: '7' reads as 70 and '41004' as 41 00 40.
    EXPECT_EQ(TVUtil::HexToBytes("7"), QByteArray("\x70", 1));
    EXPECT_EQ(TVUtil::HexToBytes("41004"), QByteArray("\x41\x00\x40", 3));
    EXPECT_EQ(TVUtil::HexToBytes("ff"), QByteArray("\xFF", 1));
    // The NoZero form drops zero bytes: 41 00 42 gives 'AB'.
    EXPECT_EQ(TVUtil::HexToBytesNoZero("410042"), QByteArray("AB"));

    // Each four digits form one UTF-16 unit, and the trailing 0000 unit ends the text.
    EXPECT_EQ(TVUtil::HexToWideText("004100420000"), QStringLiteral("AB"));
    EXPECT_EQ(TVUtil::HexToWideText("20AC041F"), QStringLiteral("\u20AC\u041F"));
    EXPECT_EQ(TVUtil::HexToWideText("41"), QStringLiteral("\u4100")); // padded to 4100
}

TEST(TVUtilGsm7, AlphabetIsTheDefaultTable)
{
    const QString alphabet = TVUtil::GetGSMAlphabet();
    // The default alphabet holds one character for each of the 128 septet values.
    ASSERT_EQ(alphabet.size(), 128);
    const struct {
        int septet;
        char16_t character;
    } samples[] = {{0x00, u'@'},      {0x02, u'$'},      {0x09, u'\u00C7'}, {0x11, u'_'},      {0x1B, u'\u001B'},
                   {0x24, u'\u00A4'}, {0x40, u'\u00A1'}, {0x41, u'A'},      {0x60, u'\u00BF'}, {0x7F, u'\u00E0'},
                   {0x10, u'\u0394'}, {0x5F, u'\u00A7'}};
    for (const auto &s : samples) {
        SCOPED_TRACE(s.septet);
        EXPECT_EQ(alphabet.at(s.septet), QChar(s.character));
    }
}

// Packs septets the way a sender does (TS 23.038 6.1.2.1.1), to build inputs
// from readable septet lists.
QByteArray Pack(const std::vector<int> &septets)
{
    // Worked example: {49, 50} first puts 49 in bits 0-6. Adding 50 at bit 7 gives 6449 with 14
    // bits used, so octet 0x31 is emitted and 6 bits (25) remain. The final step emits these as
    // 0x19, giving "3119".
    QByteArray octets;
    int bits = 0;
    int used = 0;
    for (int s : septets) {
        bits |= s << used;
        used += 7;
        while (used >= 8) {
            octets.append(static_cast<char>(bits & 0xFF));
            bits >>= 8;
            used -= 8;
        }
    }
    if (used > 0)
        octets.append(static_cast<char>(bits & 0xFF));
    // Returns upper-case hex, which matters because the decoder stops at a lower-case digit.
    return octets.toHex().toUpper();
}

TEST(TVUtilGsm7, DecodesEscapesAndDropsZeroPadding)
{
    // Three or more trailing zero septets are padding, also when only an escape and a form feed
    // follow; two zeros, or zeros followed by text, decode as '@'.
    const struct {
        const char *name;
        std::vector<int> septets;
        QString text;
    } cases[] = {
        {"three zeros at the end are padding", {65, 0, 0, 0}, QStringLiteral("A")},
        {"two zeros are text", {65, 0, 0}, QStringLiteral("A@@")},
        {"zero run before escape and form feed is padding", {65, 0, 0, 0, 27, 10, 66}, QStringLiteral("A")},
        {"zero run followed by text is text", {65, 0, 0, 0, 66}, QStringLiteral("A@@@B")},
        {"euro", {27, 101}, QStringLiteral("\u20AC")},
        {"escape to an unknown code", {27, 65}, QStringLiteral("?")},
        {"escape escape is a blank", {27, 27, 66}, QStringLiteral(" B")},
        {"lone final escape ends the text", {66, 27}, QStringLiteral("B")},
        {"brackets", {27, 60, 72, 27, 62}, QStringLiteral("[H]")},
        {"national letters", {0x5B, 0x7C, 0x1E}, QStringLiteral("\u00C4\u00F6\u00DF")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TVUtil::DecodeGSM7Bit(Pack(c.septets)), c.text);
    }
}

TEST(TVUtilGsm7, UnpacksLikeTheStandard)
{
    EXPECT_EQ(TVUtil::DecodeGSM7Bit("E8329BFD4697D9EC37"), QStringLiteral("hellohello"));
    // Seven septets fill seven octets with a zero top septet: no eighth "@".
    EXPECT_EQ(TVUtil::DecodeGSM7Bit("31D98C56B3DD00"), QStringLiteral("1234567"));
    // Eight septets fill seven octets exactly.
    EXPECT_EQ(TVUtil::DecodeGSM7Bit(Pack({49, 50, 51, 52, 53, 54, 55, 56})), QStringLiteral("12345678"));
    // An octet whose first digit is lower case stops the unpacking there.
    EXPECT_EQ(TVUtil::DecodeGSM7Bit("E8329BfD"), QStringLiteral("hel"));
    // Empty input gives a null QString.
    EXPECT_EQ(TVUtil::DecodeGSM7Bit(""), QString());
}

TEST(TVUtilSqlText, DoubleQuotesAndCoalesce)
{
    // Each single quote is doubled for use inside an SQL literal.
    EXPECT_EQ(TVUtil::DoubleQuotes(QStringLiteral("O'Brien's")), QStringLiteral("O''Brien''s"));
    EXPECT_EQ(TVUtil::DoubleQuotes(QStringLiteral("''")), QStringLiteral("''''"));

    // A typed null QString variant stands for an SQL null and is replaced; an empty string, a zero
    // and an invalid variant are returned as given.
    const QVariant sqlNull(QMetaType::fromType<QString>());
    ASSERT_TRUE(sqlNull.isNull());
    EXPECT_EQ(TVUtil::Coalesce(sqlNull, 7), QVariant(7));
    EXPECT_EQ(TVUtil::Coalesce(QVariant(QString()), 7), QVariant(QString()));
    EXPECT_EQ(TVUtil::Coalesce(QVariant(0), 7), QVariant(0));
    EXPECT_FALSE(TVUtil::Coalesce(QVariant(), 7).isValid());
}

TEST(TVUtilIdentity, NewGuidText)
{
    // Braces, hyphen groups of 8-4-4-4-12 and upper-case hex digits only: 38 characters in all.
    const QRegularExpression form("^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$");
    const QString a = TVUtil::NewGUIDText();
    EXPECT_TRUE(form.match(a).hasMatch()) << a.toStdString();
    EXPECT_NE(a, TVUtil::NewGUIDText());
    // The stored form is QUuid's own text in capitals.
    const QUuid parsed(a);
    ASSERT_FALSE(parsed.isNull());
    EXPECT_EQ(a, parsed.toString(QUuid::WithBraces).toUpper());
    EXPECT_EQ(parsed.version(), QUuid::Random);
    EXPECT_EQ(parsed.variant(), QUuid::DCE);
}

// A forked child draws ids of its own, not its parent's next ones.
TEST(TVUtilIdentity, NewGuidTextInAForkedChildIsNotTheParentsNext)
{
    (void)TVUtil::NewGUIDText();  // this thread's generator is seeded
    // The child writes its id to the pipe and leaves with _exit, which skips the exit handlers and
    // stdio flushing of the copied process; exit status 1 marks a short write.
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        const QByteArray id = TVUtil::NewGUIDText().toLatin1();
        const bool written = ::write(pipe[1], id.constData(), size_t(id.size())) == id.size();
        ::_exit(written ? 0 : 1);
    }
    ASSERT_GT(child, 0);
    ::close(pipe[1]);
    char buffer[64] = {};
    // The parent closed its write end first, so read returns at end of file instead of blocking if
    // the child writes nothing.
    const ssize_t got = ::read(pipe[0], buffer, sizeof buffer - 1);
    ::close(pipe[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // 38 characters is a full braced GUID, and the child's id must differ from the parent's next
    // one.
    ASSERT_EQ(got, 38);
    EXPECT_NE(QString::fromLatin1(buffer, int(got)), TVUtil::NewGUIDText());
}

} // namespace
