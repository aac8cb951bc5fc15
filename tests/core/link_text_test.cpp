/*
 * Pins down TVLinkText's text rules through table-driven gtest cases. It covers single-quote
 * quoting with doubled inner quotes and its inverse, lenient unquoting of values peers send,
 * block-safe quoting and raw copies that drop framing characters, form encoding and decoding, and
 * splitting a block into key=value fields only outside quoted values. Each row pairs an input with
 * its expected output. Parameterised rows are named after their name field; plain loops tag a
 * failing row with SCOPED_TRACE.
 */
#include "service/link/link_text.h"

#include "qt_printers.h"

#include <gtest/gtest.h>

namespace {

// One round-trip row: Quote(text) must give quoted, and Unquote(quoted) must give text back.
struct QuoteCase {
    const char *name;
    QByteArray text;
    QByteArray quoted;
};

// Worked rows: "O'Brien" has its one inner quote doubled inside the outer pair, giving 'O''Brien'.
// "''" becomes four quotes plus the outer two, six in all. ';' and '=' are not escaped because
// SplitFields does not cut inside a quoted value. UTF-8 bytes pass through unchanged.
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
    // Both directions are checked on every row, so Quote and Unquote must stay exact inverses on
    // these inputs.
    EXPECT_EQ(TVLinkText::Quote(row.text), row.quoted);
    EXPECT_EQ(TVLinkText::Unquote(row.quoted), row.text);
}

INSTANTIATE_TEST_SUITE_P(Rows, LinkQuote, ::testing::ValuesIn(kQuoteCases),
                         [](const auto &info) {
                             std::string name = info.param.name;
                             // gtest test names may hold only letters, digits and '_', so a row
                             // name such as "inner quote doubled" becomes inner_quote_doubled. The
                             // unsigned char cast keeps isalnum defined for bytes above 127.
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
    // Unquote treats a value as quoted only when it starts with a quote. It reads to the first
    // lone closing quote, takes a doubled quote as one quote, and takes the rest when no quote
    // closes it. So "'a''" reads a, then '' as one quote, then ends, giving a'.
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
    // QuoteInBlock drops '<' and '>' so a value cannot close or open a tag, and it still doubles
    // quotes. Raw also drops ';', CR, LF and control bytes. The five-byte array is built with an
    // explicit length so its NUL survives to be dropped together with DEL, leaving abc.
    EXPECT_EQ(TVLinkText::QuoteInBlock("Op</DEVICE><DEVICE>"), "'Op/DEVICEDEVICE'");
    EXPECT_EQ(TVLinkText::QuoteInBlock("O'Neil;1"), "'O''Neil;1'");
    EXPECT_EQ(TVLinkText::Raw("Huawei;E173</SMSSTB>\r\n"), "HuaweiE173/SMSSTB");
    EXPECT_EQ(TVLinkText::Raw("356938035643809"), "356938035643809");
    EXPECT_EQ(TVLinkText::Raw(QByteArray("a\0b\x7f" "c", 5)), "abc");
}

TEST(LinkText, FormEncodingKeepsTheSafeCharactersAndEncodesTheRest)
{
    struct Row {
        QByteArray bytes;
        QByteArray encoded;
    };
    // Only letters, digits and !$'()*-._@ pass through unchanged. A space becomes '+', so a
    // literal '+' and '%' must be escaped. Escapes use lowercase hex, as in %3d for '='. Every row
    // is checked both ways.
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
    // A '%' not followed by two hex digits stays as text. "%41%4" decodes its first escape to A
    // and keeps the broken tail. "%2B+" shows that uppercase hex decodes too and that '+' turns
    // into a space.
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
    // The block is cut at ';' except inside a value that opens with a quote right after '='.
    // O'Neil has its quote mid-value, so it is cut. Empty fields are kept, and a trailing ';'
    // yields an empty last field. An unclosed quote swallows the rest into one field, and an empty
    // block gives one empty field.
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
    // Key and value are split at the first '=' only, so the value keeps "5=6". A field with no '='
    // has an empty value.
    EXPECT_EQ(TVLinkText::FieldKey("CODE=5=6"), "CODE");
    EXPECT_EQ(TVLinkText::FieldValue("CODE=5=6"), "5=6");
    EXPECT_EQ(TVLinkText::FieldValue("CODE"), "");
}

}  // namespace
