// Reading a sheet one record at a time gives exactly what reading it as a
// table gives, holes and odd headers included, and a stop asked for by the
// taker ends the reading without an error.
#include "desktop/data/spreadsheet/spreadsheet_reader.h"
#include "desktop/data/spreadsheet/xlsx_parts.h"

#include "core/qt_printers.h"
#include "xlsx_test_package.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

namespace {

// One workbook shape for the parameterised test: name labels the case and sheetData is the row XML
// given to TestWorkbook as its sheet's data.
struct SheetCase {
    const char *name;
    QByteArray sheetData;
};

// gtest prints a failing parameter through this, so a failure names the case instead of dumping
// its bytes.
void PrintTo(const SheetCase &c, std::ostream *os) { *os << c.name; }

// Inline text keeps the sheets short to write.
QByteArray Text(const char *ref, const char *text)
{
    // The cell carries its own text (t="inlineStr"), so the workbook needs no shared string table;
    // Text("A1", "Name") gives <c r="A1" t="inlineStr"><is><t>Name</t></is></c>.
    return QByteArray("<c r=\"") + ref + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
}

QByteArray Number(const char *ref, const char *value)
{
    // With no t attribute the <v> content is taken as a number; the parser test below shows "7"
    // coming back as 7LL and "1.5" as 1.5.
    return QByteArray("<c r=\"") + ref + "\"><v>" + value + "</v></c>";
}

// The cases cover gaps in row numbers and an empty row element, header cells with a gap (A1 and
// C1, no B1), record cells beyond the header (E2) or short of it, a sheet with no row 1, a header
// with no records, and a sheet with no rows. The table read is the reference in each case, so no
// expected values are written out here.
const SheetCase kSheets[] = {
    {"Plain", "<row r=\"1\">" + Text("A1", "Name") + Text("B1", "Mobile") + "</row><row r=\"2\">" +
                  Text("A2", "Ann") + Number("B2", "62811") + "</row><row r=\"3\">" + Text("A3", "Budi") +
                  Number("B3", "62822") + "</row>"},
    {"RowsMissingBetween", "<row r=\"1\">" + Text("A1", "Name") + Text("B1", "Mobile") + "</row><row r=\"3\">" +
                               Text("A3", "Ann") + "</row><row r=\"4\"/><row r=\"6\">" + Number("B6", "62822") +
                               "</row>"},
    {"RowsWiderAndNarrowerThanTheHeader", "<row r=\"1\">" + Text("A1", "Name") + Text("C1", "Name") + "</row>" +
                                              "<row r=\"2\">" + Text("A2", "x") + Text("E2", "too far") +
                                              "</row><row r=\"3\">" + Text("B3", "y") + "</row>"},
    {"HeaderRowEmpty", "<row r=\"2\">" + Text("A2", "Ann") + "</row><row r=\"3\">" + Text("A3", "Budi") + "</row>"},
    {"OnlyAHeader", "<row r=\"1\">" + Text("A1", "Name") + "</row>"},
    {"NoRows", ""},
};

// Each test gets its own fixture and so its own temporary directory for the workbook file.
class SheetRecords : public ::testing::TestWithParam<SheetCase> {
protected:
    // A reader on a workbook whose only sheet holds sheetData.
    std::unique_ptr<TVSpreadsheetReader> Open(const QByteArray &sheetData)
    {
        TestWorkbook book;
        book.sheetData = sheetData;
        const QString path = m_dir.filePath(QStringLiteral("book.xlsx"));
        QFile file(path);
        // EXPECT rather than ASSERT because this helper returns a value; a failure is recorded and
        // the test goes on to fail at its own read.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(book.Zip());
        file.close();
        std::unique_ptr<TVSpreadsheetReader> reader = NewXlsxReader();
        // The reader is returned even if Open failed, so the caller's ASSERT on the read reports
        // the error text.
        EXPECT_TRUE(reader->Open(path)) << reader->GetErrorText().toStdString();
        return reader;
    }

    // Lives as long as the test, so book.xlsx stays on disk while the reader uses it.
    QTemporaryDir m_dir;
};

TEST_P(SheetRecords, OneAtATimeGivesWhatTheTableGives)
{
    const std::unique_ptr<TVSpreadsheetReader> reader = Open(GetParam().sheetData);
    TVSheetTable table;
    // The whole-sheet read is the reference that the streamed read must reproduce exactly.
    ASSERT_TRUE(reader->ReadTable(0, table)) << reader->GetErrorText().toStdString();

    TVSheetTable streamed;
    int headers = 0;
    QList<int> indexes;
    int lastPercent = -1;
    TVSheetRecordSink sink;
    // Counting calls and checking that no record came first proves the names arrive once and
    // before any record.
    sink.header = [&](const QStringList &names) {
        ++headers;
        EXPECT_TRUE(streamed.rows.isEmpty()) << "the names come before the records";
        streamed.fieldNames = names;
    };
    // lastPercent starts at -1, so a first percent of 0 passes; later values must never fall or
    // exceed 100. Returning true asks for the next record.
    sink.record = [&](int index, QVariantList &values, int percent) {
        indexes.append(index);
        EXPECT_GE(percent, lastPercent);
        EXPECT_LE(percent, 100);
        lastPercent = percent;
        streamed.rows.append(values);
        return true;
    };
    ASSERT_TRUE(reader->ReadRecords(0, sink)) << reader->GetErrorText().toStdString();
    // Exactly one header call is expected in every case, including NoRows and HeaderRowEmpty.
    EXPECT_EQ(headers, 1);
    EXPECT_EQ(streamed.fieldNames, table.fieldNames);
    EXPECT_EQ(streamed.rows, table.rows);
    // Indexes must run 0, 1, 2 with no gaps, so they count records handed on, not sheet row
    // numbers.
    for (qsizetype i = 0; i < indexes.size(); ++i)
        EXPECT_EQ(indexes[i], i);
}

INSTANTIATE_TEST_SUITE_P(Sheets, SheetRecords, ::testing::ValuesIn(kSheets),
                         [](const ::testing::TestParamInfo<SheetCase> &info) { return std::string(info.param.name); });

TEST_F(SheetRecords, AStopFromTheTakerEndsTheReadingWithoutAnError)
{
    // A header row followed by 49 records in rows 2 to 50.
    QByteArray data = "<row r=\"1\">" + Text("A1", "Mobile") + "</row>";
    for (int r = 2; r <= 50; ++r) {
        const QByteArray ref = "A" + QByteArray::number(r);
        data += "<row r=\"" + QByteArray::number(r) + "\">" + Number(ref.constData(), "62811") + "</row>";
    }
    const std::unique_ptr<TVSpreadsheetReader> reader = Open(data);
    int taken = 0;
    TVSheetRecordSink sink;
    // ++taken < 3 is true for the first two records and false for the third, so reading must stop
    // there with taken at 3, not 49. No header callback is set, so the sink takes records only.
    sink.record = [&](int, QVariantList &, int) { return ++taken < 3; };
    // A stop asked for by the sink counts as success and leaves no error text behind.
    EXPECT_TRUE(reader->ReadRecords(0, sink));
    EXPECT_EQ(taken, 3);
    EXPECT_TRUE(reader->GetErrorText().isEmpty());
}

TEST(XlsxParts, RowsAreHandedOnInFileOrderAsTheyAreRead)
{
    // Calls the sheet parser directly with a whole worksheet document in the kSpreadsheetNs
    // namespace.
    const QByteArray xml = QByteArray("<worksheet xmlns=\"") + kSpreadsheetNs + "\"><sheetData><row r=\"2\">" +
                           Number("B2", "7") + "</row><row r=\"5\">" + Text("A5", "x") + Number("C5", "1.5") +
                           "</row></sheetData></worksheet>";
    QList<TVSheetRow> rows;
    QString error;
    ASSERT_TRUE(TVXlsxParts::ParseSheetRows(xml, {}, {}, false,
                                            [&](TVSheetRow &row) {
                                                rows.append(row);
                                                return true;
                                            },
                                            error))
        << error.toStdString();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].number, 2);
    // Cells are placed by their column letter: B2 alone gives an empty first cell and then 7, and
    // A5 with C5 leaves an empty middle cell; number comes from r, not from position.
    EXPECT_EQ(rows[0].cells, (QVariantList{QVariant(), 7LL}));
    EXPECT_EQ(rows[1].number, 5);
    EXPECT_EQ(rows[1].cells, (QVariantList{QStringLiteral("x"), QVariant(), 1.5}));
    // percentRead grows as the parser moves through the document.
    EXPECT_LT(rows[0].percentRead, rows[1].percentRead);

    // A damaged sheet still fails, after handing on what came before.
    rows.clear();
    // Row 3 and its cell are never closed and the document ends right after </sheetData>, so the
    // XML is malformed.
    const QByteArray broken = QByteArray("<worksheet xmlns=\"") + kSpreadsheetNs + "\"><sheetData><row r=\"2\">" +
                              Number("B2", "7") + "</row><row r=\"3\"><c r=\"A3\"><v>1</v></sheetData>";
    EXPECT_FALSE(TVXlsxParts::ParseSheetRows(broken, {}, {}, false,
                                             [&](TVSheetRow &row) {
                                                 rows.append(row);
                                                 return true;
                                             },
                                             error));
    EXPECT_FALSE(error.isEmpty());
    // Row 2 was handed on before the failure; the unfinished row 3 was not.
    EXPECT_EQ(rows.size(), 1);
}

} // namespace
