// The .xlsx reader: values of every cell kind, the helpers it is built on,
// and packages that are damaged or made to harm, each with the error it
// must give.

#include "desktop/data/spreadsheet/xlsx_reader.h"

#include "core/qt_printers.h"
#include "xlsx_test_package.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Reads a cell by 1-based row and column. A position past the sheet gives the text "(outside)", so
// a failed comparison shows that marker instead of indexing out of range.
QVariant Cell(const TVSpreadsheetSheet &sheet, int row, int column)
{
    if (row < 1 || row > sheet.rows.size() || column < 1 || column > sheet.rows[row - 1].size())
        return QVariant(QStringLiteral("(outside)"));
    return sheet.rows[row - 1][column - 1];
}

// Uses EXPECT rather than ASSERT because gtest's ASSERT macros need a void function. On failure it
// returns an empty sheet, and callers then fail on the row count.
TVSpreadsheetSheet ReadFirst(const QByteArray &zip)
{
    TVXlsxReader reader;
    EXPECT_TRUE(reader.OpenData(zip)) << reader.GetErrorText().toStdString();
    TVSpreadsheetSheet sheet;
    EXPECT_TRUE(reader.ReadSheet(0, sheet)) << reader.GetErrorText().toStdString();
    return sheet;
}

TEST(XlsxReader, ReadsEveryKindOfCell)
{
    TestWorkbook book;
    // Three shared strings. Index 0 is plain text. Index 1 joins its runs into "rich text" and
    // leaves out the phonetic rPh hint. Index 2 keeps its spaces and decodes the _x000D_ escape to
    // a carriage return.
    book.sharedStrings = QByteArray("<sst xmlns=\"") + kSpreadsheetNs +
                         "\"><si><t>plain</t></si><si><r><t>rich </t></r><r><rPr><b/></rPr><t>text</t></r>"
                         "<rPh><t>HINT</t></rPh></si><si><t xml:space=\"preserve\"> a_x000D_b </t></si></sst>";
    // Row 1 skips D1, leaving a hole. Row 2 covers numbers, booleans, an error, a cached formula
    // result and a styled integer. Row 3 is absent. Row 4 holds dates through styles 1 and 2, an
    // ISO t="d" cell and a styled empty D4. The last row has no r, so it follows as row 5.
    book.sheetData =
        "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c><c r=\"C1\" t=\"s\"><v>2</v></c>"
        "<c r=\"E1\" t=\"inlineStr\"><is><t>inline</t></is></c></row>"
        "<row r=\"2\"><c r=\"A2\"><v>4917012345678</v></c><c r=\"B2\"><v>2.5</v></c><c r=\"C2\" t=\"b\"><v>1</v></c>"
        "<c r=\"D2\" t=\"b\"><v>0</v></c><c r=\"E2\" t=\"e\"><v>#N/A</v></c><c r=\"F2\" t=\"str\"><f>A1</f>"
        "<v>formula</v></c><c r=\"G2\" s=\"3\"><v>7</v></c></row>"
        "<row r=\"4\"><c r=\"A4\" s=\"1\"><v>46082</v></c><c r=\"B4\" s=\"2\"><v>46082.75</v></c>"
        "<c r=\"C4\" t=\"d\"><v>2026-03-01T08:30:00</v></c><c r=\"D4\" s=\"2\"/></row>"
        "<row><c><v>-1</v></c><c><v>1E+3</v></c></row>";
    const TVSpreadsheetSheet sheet = ReadFirst(book.Zip());
    EXPECT_EQ(sheet.name, QStringLiteral("Data"));
    // Five rows: the missing row 3 is kept as an empty row so that row numbers stay aligned.
    ASSERT_EQ(sheet.rows.size(), 5);
    EXPECT_EQ(Cell(sheet, 1, 1), QVariant(QStringLiteral("plain")));
    EXPECT_EQ(Cell(sheet, 1, 2), QVariant(QStringLiteral("rich text")));
    EXPECT_EQ(Cell(sheet, 1, 3), QVariant(QStringLiteral(" a\rb ")));
    EXPECT_FALSE(Cell(sheet, 1, 4).isValid()) << "a hole in the row";
    EXPECT_EQ(Cell(sheet, 1, 5), QVariant(QStringLiteral("inline")));
    // 4917012345678 has no fraction, so it comes back as a qlonglong rather than a double and
    // loses no digits.
    EXPECT_EQ(Cell(sheet, 2, 1), QVariant(qlonglong(4917012345678))) << "a number kept whole";
    EXPECT_EQ(Cell(sheet, 2, 2), QVariant(2.5));
    EXPECT_EQ(Cell(sheet, 2, 3), QVariant(true));
    EXPECT_EQ(Cell(sheet, 2, 4), QVariant(false));
    EXPECT_FALSE(Cell(sheet, 2, 5).isValid()) << "an error cell has no value";
    EXPECT_EQ(Cell(sheet, 2, 6), QVariant(QStringLiteral("formula")));
    EXPECT_EQ(Cell(sheet, 2, 7), QVariant(qlonglong(7))) << "quoted text in a format is no date";
    EXPECT_TRUE(sheet.rows[2].isEmpty()) << "row 3 has no cells";
    EXPECT_EQ(Cell(sheet, 4, 1), QVariant(QDateTime(QDate(2026, 3, 1), QTime(0, 0))));
    EXPECT_EQ(Cell(sheet, 4, 2), QVariant(QDateTime(QDate(2026, 3, 1), QTime(18, 0))));
    EXPECT_EQ(Cell(sheet, 4, 3), QVariant(QDateTime(QDate(2026, 3, 1), QTime(8, 30))));
    // D4 has a style but no value, so the row stops at C4 instead of gaining a trailing null.
    EXPECT_EQ(sheet.rows[3].size(), 3) << "a formatted empty cell adds nothing";
    // Unnumbered cells also take the next column, A then B, and 1E+3 is read as the whole number
    // 1000.
    EXPECT_EQ(Cell(sheet, 5, 1), QVariant(qlonglong(-1))) << "a row without a number follows the last";
    EXPECT_EQ(Cell(sheet, 5, 2), QVariant(qlonglong(1000)));
}

TEST(XlsxReader, FindsSheetsByIndexAndNameAndFollowsAbsoluteTargets)
{
    TestWorkbook book;
    // The sheets are listed in workbook order, not relation order. First points at rId9, added
    // below with an absolute target. date1904 switches the date system for every sheet.
    book.workbook = QByteArray("<workbook xmlns=\"") + kSpreadsheetNs + "\" xmlns:r=\"" + kRelNs +
                    "\"><workbookPr date1904=\"1\"/><sheets><sheet name=\"First\" r:id=\"rId9\"/>"
                    "<sheet name=\"SMS\" r:id=\"rId1\"/></sheets></workbook>";
    book.workbookRels.replace("</Relationships>",
                              "<Relationship Id=\"rId9\" Type=\"x/worksheet\" Target=\"/xl/worksheets/sheet1.xml\"/>"
                              "</Relationships>");
    book.sheetData = "<row r=\"1\"><c r=\"A1\" s=\"1\"><v>0</v></c></row>";
    TVXlsxReader reader;
    ASSERT_TRUE(reader.OpenData(book.Zip())) << reader.GetErrorText().toStdString();
    EXPECT_EQ(reader.GetSheetNames(), (QStringList{"First", "SMS"}));
    TVSpreadsheetSheet sheet;
    // The name is given in lower case and still finds "SMS", so the lookup ignores case.
    ASSERT_TRUE(reader.ReadSheet(QStringLiteral("sms"), sheet)) << reader.GetErrorText().toStdString();
    EXPECT_EQ(sheet.name, QStringLiteral("SMS"));
    // Under the 1904 system, serial 0 is the first day of 1904 rather than a day in 1899.
    EXPECT_EQ(Cell(sheet, 1, 1), QVariant(QDateTime(QDate(1904, 1, 1), QTime(0, 0)))) << "the 1904 date system";
    ASSERT_TRUE(reader.ReadSheet(0, sheet)) << reader.GetErrorText().toStdString();
    EXPECT_EQ(sheet.name, QStringLiteral("First"));
    EXPECT_FALSE(reader.ReadSheet(QStringLiteral("Missing"), sheet));
    EXPECT_EQ(reader.GetErrorText(), QStringLiteral("the workbook has no sheet \"Missing\""));
    // Index 2 is past the two sheets. The failed read must leave the output sheet without rows.
    EXPECT_FALSE(reader.ReadSheet(2, sheet));
    EXPECT_TRUE(sheet.rows.isEmpty());
}

TEST(XlsxReader, ReadsAFileAndNamesOneThatIsMissing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("book.xlsx"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Writes the default workbook to a real file, so that Open is tested on a path as well as on
    // bytes. Its B1 holds "MOBILE".
    file.write(TestWorkbook().Zip());
    file.close();
    TVXlsxReader reader;
    ASSERT_TRUE(reader.Open(path)) << reader.GetErrorText().toStdString();
    TVSpreadsheetSheet sheet;
    ASSERT_TRUE(reader.ReadSheet(0, sheet));
    EXPECT_EQ(Cell(sheet, 1, 2), QVariant(QStringLiteral("MOBILE")));
    EXPECT_FALSE(reader.Open(dir.filePath(QStringLiteral("none.xlsx"))));
    EXPECT_TRUE(reader.GetErrorText().startsWith(QStringLiteral("cannot open "))) << reader.GetErrorText().toStdString();
}

// One damaged or hostile package. bytes builds it when the case runs, and name labels the case in
// traces and in generated test names.
struct BadCase {
    const char *name;
    std::function<QByteArray()> bytes;
    bool failsOnOpen;  // else when the sheet is read
    QString error;     // the error text starts with this
};

void PrintTo(const BadCase &c, std::ostream *os) { *os << c.name; }

// The default workbook with only its sheet XML replaced.
QByteArray WithSheet(const QByteArray &sheetData)
{
    TestWorkbook book;
    book.sheetData = sheetData;
    return book.Zip();
}

QByteArray Corrupted()
{
    // A long repetitive sheet compresses well; a flipped byte inside its
    // compressed data breaks the checksum.
    QByteArray data;
    for (int row = 1; row <= 200; ++row)
        data += "<row r=\"" + QByteArray::number(row) + "\"><c r=\"A" + QByteArray::number(row) + "\"><v>1</v></c></row>";
    QByteArray zip = WithSheet(data);
    // Flips bits 40 bytes past the first occurrence of the sheet part's name, which lands in the
    // bytes that follow that entry's name.
    const qsizetype at = zip.indexOf("xl/worksheets/sheet1.xml") + 40;
    zip[at] = static_cast<char>(zip[at] ^ 0x55);
    return zip;
}

class XlsxReaderRefuses : public ::testing::TestWithParam<BadCase> {};

// A case must fail at the stage it names, and the error text must start with the expected prefix.
TEST_P(XlsxReaderRefuses, WithAClearError)
{
    const BadCase &c = GetParam();
    TVXlsxReader reader;
    const bool opened = reader.OpenData(c.bytes());
    if (c.failsOnOpen) {
        EXPECT_FALSE(opened);
    } else {
        ASSERT_TRUE(opened) << reader.GetErrorText().toStdString();
        TVSpreadsheetSheet sheet;
        EXPECT_FALSE(reader.ReadSheet(0, sheet));
        EXPECT_TRUE(sheet.rows.isEmpty());
    }
    EXPECT_TRUE(reader.GetErrorText().startsWith(c.error)) << reader.GetErrorText().toStdString();
}

// The lambda at the end names each test after BadCase::name, so those names must stay valid gtest
// identifiers.
INSTANTIATE_TEST_SUITE_P(
    Table, XlsxReaderRefuses,
    ::testing::Values(
        BadCase{"Empty", [] { return QByteArray(); }, true, "the file is empty"},
        BadCase{"NotAZip", [] { return QByteArray("PK\x03\x04 this is no zip at all"); }, true,
                "not a zip package"},
        BadCase{"ZipWithoutWorkbook", [] { return MakeZip({{"readme.txt", "hello"}}); }, true,
                "not an .xlsx workbook: the package has no part xl/workbook.xml"},
        BadCase{"WorkbookNotXml",
                [] {
                    TestWorkbook book;
                    book.workbook = "<workbook><sheets><sheet name=\"x\"";
                    return book.Zip();
                },
                true, "xl/workbook.xml: line 1:"},
        BadCase{"WorkbookWithoutSheets",
                [] {
                    TestWorkbook book;
                    book.workbook = "<workbook/>";
                    return book.Zip();
                },
                true, "xl/workbook.xml: the workbook lists no sheet"},
        BadCase{"SheetRelationMissing",
                [] {
                    // The workbook now refers to rId7, which no relation defines.
                    TestWorkbook book;
                    book.workbook.replace("rId1", "rId7");
                    return book.Zip();
                },
                false, "sheet \"Data\" is not in the package"},
        BadCase{"RelationClimbsOutOfThePackage",
                [] {
                    // The target resolves above the package root, so the sheet is reported as
                    // missing rather than read from outside the package.
                    TestWorkbook book;
                    book.workbookRels.replace("worksheets/sheet1.xml", "../../../etc/passwd");
                    return book.Zip();
                },
                false, "sheet \"Data\" is not in the package"},
        BadCase{"SheetNotXml", [] { return WithSheet("<row><c><v>1</v></row>"); }, false, "sheet \"Data\": line 1:"},
        BadCase{"SharedStringOutOfRange", [] { return WithSheet("<row><c r=\"B2\" t=\"s\"><v>7</v></c></row>"); },
                false, "sheet \"Data\": cell B2 names shared string 7, but there are 2"},
        BadCase{"NegativeSharedString", [] { return WithSheet("<row><c t=\"s\"><v>-1</v></c></row>"); }, false,
                "sheet \"Data\": cell A1 names shared string -1"},
        BadCase{"CellBeyondTheLastColumn", [] { return WithSheet("<row><c r=\"XFE1\"><v>1</v></c></row>"); }, false,
                "sheet \"Data\": line 1: XFE1 is no cell of a sheet"},
        BadCase{"CellBeyondTheLastRow", [] { return WithSheet("<row><c r=\"A1048577\"><v>1</v></c></row>"); },
                false, "sheet \"Data\": line 1: A1048577 is no cell of a sheet"},
        BadCase{"RowNumberNotANumber", [] { return WithSheet("<row r=\"x\"/>"); }, false,
                "sheet \"Data\": line 1: row number x is outside the sheet"},
        BadCase{"RowAfterTheLastRow",
                [] { return WithSheet("<row r=\"1048576\"><c><v>1</v></c></row><row><c><v>2</v></c></row>"); }, false,
                "sheet \"Data\": line 1: the sheet has more than 1048576 rows"},
        BadCase{"ColumnAfterTheLastColumn", [] { return WithSheet("<row><c r=\"XFD1\"><v>1</v></c><c/></row>"); },
                false, "sheet \"Data\": line 1: the sheet has more than 16384 columns"},
        BadCase{"TooManyCells",
                [] {
                    // Each row's one cell is at XFD, the last column. If the holes before it
                    // count, 300 rows times 16384 columns make 4915200 cells, past the 4000000
                    // limit.
                    QByteArray rows;
                    for (int r = 1; r <= 300; ++r)
                        rows += "<row><c r=\"XFD" + QByteArray::number(r) + "\"><v>1</v></c></row>";
                    return WithSheet(rows);
                },
                false, "sheet \"Data\": the sheet holds more than 4000000 cells"},
        BadCase{"DamagedCompressedData", Corrupted, false, "sheet \"Data\": part xl/worksheets/sheet1.xml is damaged"},
        BadCase{"EntityExpansion",
                [] {
                    // Entity a holds 10 characters, and each of b to j repeats the previous one
                    // four times. Expanding j would give 10 × 4^9 = 2621440 characters, and the
                    // reader must stop with a parse error instead.
                    TestWorkbook book;
                    QByteArray dtd = "<!DOCTYPE w [<!ENTITY a \"aaaaaaaaaa\">";
                    for (char e = 'b'; e <= 'j'; ++e)
                        dtd += QByteArray("<!ENTITY ") + e + " \"" + QByteArray("&") + char(e - 1) + ";" +
                               QByteArray("&") + char(e - 1) + ";&" + char(e - 1) + ";&" + char(e - 1) + ";\">";
                    book.extraSheet = dtd + "]><worksheet><sheetData><row><c t=\"inlineStr\"><is><t>&j;</t></is>"
                                            "</c></row></sheetData></worksheet>";
                    return book.Zip();
                },
                false, "sheet \"Data\": line 1:"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(XlsxParts, CellReferences)
{
    struct Row {
        const char *text;
        bool ok;
        int row;
        int column;
    };
    // Column letters count in base 26 with no zero digit: Z is 26 and AA is 27. Lower case is
    // accepted, and XFD1048576 is the largest cell. Rejected inputs: row 0, a missing part,
    // trailing letters, empty text, a row number too large, and a non-ASCII letter.
    const Row rows[] = {{"A1", true, 1, 1},          {"b7", true, 7, 2},         {"Z3", true, 3, 26},
                        {"AA1", true, 1, 27},        {"XFD1048576", true, 1048576, 16384},
                        {"XFE1", false, 0, 0},       {"A0", false, 0, 0},        {"A", false, 0, 0},
                        {"1", false, 0, 0},          {"A1B", false, 0, 0},       {"", false, 0, 0},
                        {"A99999999999", false, 0, 0}, {"\xC3\x84" "1", false, 0, 0}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.text);
        int row = 0, column = 0;
        EXPECT_EQ(TVXlsxParts::ParseCellReference(QString::fromUtf8(r.text), row, column), r.ok);
        if (r.ok) {
            EXPECT_EQ(row, r.row);
            EXPECT_EQ(column, r.column);
        }
    }
}

TEST(XlsxParts, DateFormats)
{
    struct Row {
        int id;
        const char *code;
        bool date;
    };
    // Ids 14 and 22 are built-in date formats. For custom codes, date letters count only outside
    // quotes, outside brackets, after no backslash or underscore, and in the first section only
    // ("0;[Red]dd" is no date). [$-409] is skipped, so the mmmm after it counts. An unclosed quote
    // or bracket makes the code no date.
    const Row rows[] = {
        {0, "", false},           {14, "", true},           {22, "", true},           {49, "", false},
        {2, "", false},           {164, "m/d/yy\\ h:mm;@", true}, {165, "yyyy-mm-dd", true},
        {166, "0.00", false},     {167, "\"Day \"0.00", false}, {168, "[Red]0.00", false},
        {169, "[$-409]mmmm", true}, {170, "\\d0", false},   {171, "0;[Red]dd", false}, {172, "hh:mm", true},
        {173, "General", false},  {174, "_m0", false},      {175, "\"unclosed", false}, {176, "[unclosed", false},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.code);
        EXPECT_EQ(TVXlsxParts::IsDateFormat(r.id, QString::fromLatin1(r.code)), r.date) << r.id;
    }
}

TEST(XlsxParts, DateSerials)
{
    struct Row {
        double serial;
        bool date1904;
        QDateTime expected;  // null: no date
    };
    // 1900 was no leap year, so serials 59 and 61 are the days on either side of the missing
    // February 29. A fraction within a whole second of midnight rounds up to the next day. 2958465
    // is the last day accepted; anything larger, a negative serial or NaN gives no date.
    const Row rows[] = {
        {1, false, QDateTime(QDate(1900, 1, 1), QTime(0, 0))},
        {59, false, QDateTime(QDate(1900, 2, 28), QTime(0, 0))},
        {61, false, QDateTime(QDate(1900, 3, 1), QTime(0, 0))},
        {46082.5, false, QDateTime(QDate(2026, 3, 1), QTime(12, 0))},
        {46082.999999999, false, QDateTime(QDate(2026, 3, 2), QTime(0, 0))},
        {0, true, QDateTime(QDate(1904, 1, 1), QTime(0, 0))},
        {2958465, false, QDateTime(QDate(9999, 12, 31), QTime(0, 0))},
        {2958466, false, QDateTime()},
        {-1, false, QDateTime()},
        {std::nan(""), false, QDateTime()},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.serial);
        const std::optional<QDateTime> got = TVXlsxParts::SerialToDateTime(r.serial, r.date1904);
        // A null expected value in the table stands for "no date".
        if (r.expected.isNull())
            EXPECT_FALSE(got.has_value());
        else
            EXPECT_EQ(got.value_or(QDateTime()), r.expected);
    }
}

// A relative target resolves against the source part's folder, and a leading slash starts from the
// package root. Climbing above the root gives an empty path, and "." steps are removed.
TEST(XlsxParts, TargetsAndEscapes)
{
    EXPECT_EQ(TVXlsxParts::ResolveTarget("xl/workbook.xml", "worksheets/sheet1.xml"), "xl/worksheets/sheet1.xml");
    EXPECT_EQ(TVXlsxParts::ResolveTarget("xl/workbook.xml", "/xl/styles.xml"), "xl/styles.xml");
    EXPECT_EQ(TVXlsxParts::ResolveTarget("xl/worksheets/sheet1.xml", "../sharedStrings.xml"), "xl/sharedStrings.xml");
    EXPECT_EQ(TVXlsxParts::ResolveTarget("xl/workbook.xml", "../../x.xml"), QString());
    EXPECT_EQ(TVXlsxParts::ResolveTarget(QString(), "xl/./workbook.xml"), "xl/workbook.xml");
    EXPECT_EQ(TVXlsxParts::RelationsPartOf("xl/workbook.xml"), "xl/_rels/workbook.xml.rels");
    // _xHHHH_ with four hex digits becomes that character. _x005F_ becomes an underscore, so the
    // _x0041_ after it stays text. Invalid hex or only two digits are left as they are.
    EXPECT_EQ(TVXlsxParts::DecodeEscapes("a_x000A_b_x005F_x0041_ _xZZZZ_ _x41_"), "a\nb_x0041_ _xZZZZ_ _x41_");
}

}  // namespace
