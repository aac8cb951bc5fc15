/*
 * Tests the spreadsheet reading layer: TVXlsReader on a fixture .xls workbook and on damaged
 * copies of it, and the static helpers of TVSpreadsheetReader that turn a cell value into import
 * text, build a named table from raw rows, and choose a reader from a file name. An environment
 * variable naming the helper program is set during static initialisation, before any test runs.
 * Error texts are compared word for word, so changing a message means changing these tests.
 * Damaged files only have to be refused with a reason or read into rows that fit their header.
 */
#include "desktop/data/spreadsheet/spreadsheet_reader.h"
#include "desktop/data/spreadsheet/xls_reader.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

namespace {

// The tests read .xls workbooks through the helper program of this build.
const bool HelperNamed = qputenv("QUELVO_XLS_READER", QUELVO_XLS_READER_PATH);

// The path is joined at compile time from QUELVO_TEST_DATA_DIR by string literal concatenation.
QString FixturePath() { return QStringLiteral(QUELVO_TEST_DATA_DIR "/spreadsheet/import_fixture.xls"); }

// If the fixture cannot be opened the failure is recorded and an empty array comes back, which the
// damaged-file test's size check then stops on.
QByteArray FixtureBytes()
{
    QFile file(FixturePath());
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << FixturePath().toStdString();
    return file.readAll();
}

// The QFile closes when it goes out of scope, so the bytes are on disk before the returned path is
// opened.
QString WriteFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

} // namespace

TEST(XlsReader, ReadsSheetNamesAndCellsOfTheFixture)
{
    TVXlsReader reader;
    ASSERT_TRUE(reader.Open(FixturePath())) << reader.GetErrorText().toStdString();
    // Names come in workbook order; ReadTable indexes them from zero.
    EXPECT_EQ(reader.GetSheetNames(), (QStringList{"Contacts", "Messages", "Empty"}));

    TVSheetTable table;
    ASSERT_TRUE(reader.ReadTable(0, table)) << reader.GetErrorText().toStdString();
    // A blank header cell and a name repeated in other case get names of their own.
    EXPECT_EQ(table.fieldNames, (QStringList{"Name", "Mobile", "City", "F4", "Born", "name6", "Score"}));
    // Three records; the header row is not counted among them.
    ASSERT_EQ(table.rows.size(), 3);
    const QVariantList &ann = table.rows[0];
    // A record has one value per field name, seven here.
    ASSERT_EQ(ann.size(), 7);
    EXPECT_EQ(ann[0], QVariant(QStringLiteral("Ann O'Neil")));
    // A phone number in a number cell stays a whole number.
    EXPECT_EQ(ann[1].typeId(), QMetaType::LongLong);
    EXPECT_EQ(ann[1].toLongLong(), 6281234567LL);
    // The cell under the blank header (F4) is an invalid QVariant, not an empty string.
    EXPECT_FALSE(ann[3].isValid());
    // Date cells come back as QDateTime, at midnight when the cell holds no time.
    EXPECT_EQ(ann[4], QVariant(QDateTime(QDate(1990, 5, 17), QTime(0, 0))));
    EXPECT_EQ(ann[6], QVariant(1.5));

    const QVariantList &budi = table.rows[1];
    // A phone number typed with signs, spaces and brackets in a text cell stays that text
    // unchanged.
    EXPECT_EQ(budi[1], QVariant(QStringLiteral("+62 (812) 555-01")));
    EXPECT_EQ(budi[4], QVariant(QDateTime(QDate(2024, 2, 29), QTime(13, 45, 10))));
    // Compared through toLongLong, so any numeric type holding 2 passes.
    EXPECT_EQ(budi[6].toLongLong(), 2);

    const QVariantList &elodie = table.rows[2];
    EXPECT_EQ(elodie[0], QVariant(QStringLiteral("Élodie Ünal")));
    // An empty cell inside a record is an invalid QVariant.
    EXPECT_FALSE(elodie[1].isValid());
    EXPECT_EQ(elodie[2], QVariant(QStringLiteral("Zürich")));
    EXPECT_EQ(elodie[6], QVariant(-3.25));
}

TEST(XlsReader, ReadsEverySheetByIndexAndRefusesOneThatIsNotThere)
{
    TVXlsReader reader;
    ASSERT_TRUE(reader.Open(FixturePath()));
    TVSheetTable messages;
    ASSERT_TRUE(reader.ReadTable(1, messages));
    EXPECT_EQ(messages.fieldNames, (QStringList{"MOBILE", "TEXT"}));
    ASSERT_EQ(messages.rows.size(), 3);
    EXPECT_EQ(messages.rows[0], (QVariantList{QStringLiteral("0812 345 678"), QStringLiteral("Hello there")}));
    // An empty text cell is no value; a row with only a number has no text.
    EXPECT_EQ(messages.rows[1], (QVariantList{QVariant(), QStringLiteral("no number")}));
    // A twelve-digit number cell keeps every digit as a LongLong.
    EXPECT_EQ(messages.rows[2], (QVariantList{QVariant(628111222333LL), QVariant()}));

    TVSheetTable empty;
    // A sheet with no cells still reads successfully, giving neither names nor rows.
    ASSERT_TRUE(reader.ReadTable(2, empty));
    EXPECT_TRUE(empty.fieldNames.isEmpty());
    EXPECT_TRUE(empty.rows.isEmpty());

    TVSheetRows rows;
    // Indexes are zero-based but the message counts from one, so index 3 is reported as sheet 4.
    EXPECT_FALSE(reader.ReadSheetRows(3, rows));
    EXPECT_EQ(reader.GetErrorText(), QStringLiteral("the workbook has no sheet 4"));
    // A negative index is refused as well; its message is not checked.
    EXPECT_FALSE(reader.ReadSheetRows(-1, rows));
}

TEST(XlsReader, SaysWhyAFileCannotBeOpened)
{
    QTemporaryDir dir;
    TVXlsReader reader;
    EXPECT_FALSE(reader.Open(dir.filePath(QStringLiteral("missing.xls"))));
    EXPECT_EQ(reader.GetErrorText(), QStringLiteral("the file does not exist or cannot be read"));

    // A text file named .xls is refused by its content, not its extension.
    EXPECT_FALSE(reader.Open(WriteFile(dir, QStringLiteral("text.xls"), "Name,Mobile\nAnn,0812\n")));
    EXPECT_EQ(reader.GetErrorText(), QStringLiteral("not an Excel 97-2003 workbook (.xls)"));
    // After a failed Open no sheet names are left.
    EXPECT_TRUE(reader.GetSheetNames().isEmpty());

    // A zip package (an .xlsx renamed) is no binary workbook either.
    EXPECT_FALSE(reader.Open(WriteFile(dir, QStringLiteral("zip.xls"), QByteArray("PK\x03\x04", 4) + QByteArray(600, 'x'))));
    EXPECT_FALSE(reader.GetErrorText().isEmpty());

    TVSheetRows rows;
    EXPECT_FALSE(reader.ReadSheetRows(0, rows));
    // After the failed opens no workbook counts as open, and reading says so with its own message.
    EXPECT_EQ(reader.GetErrorText(), QStringLiteral("no workbook is open"));
}

// Damaged copies of the fixture: each must be refused or read, never crash
// (the sanitizer build runs this), and a refusal says why.
struct DamagedXls {
    const char *name;
    int keepBytes;   // -1: the whole file
    int flipFrom;    // first byte to invert, -1 for none
    // Number of bytes inverted from flipFrom on; unused when flipFrom is -1.
    int flipCount;
};

void PrintTo(const DamagedXls &c, std::ostream *os) { *os << c.name; }

class XlsReaderDamaged : public ::testing::TestWithParam<DamagedXls> {};

TEST_P(XlsReaderDamaged, RefusesOrReadsWithoutHarm)
{
    const DamagedXls &c = GetParam();
    QByteArray bytes = FixtureBytes();
    // The fixture has to be larger than 4096 bytes for the cuts and inversions below to have data
    // to act on.
    ASSERT_GT(bytes.size(), 4096);
    if (c.keepBytes >= 0)
        bytes.truncate(c.keepBytes);
    // The loop also stops at the end of the data, so a range running past it is cut short;
    // FatPointersInverted inverts bytes 76 to 115.
    for (int i = c.flipFrom; c.flipFrom >= 0 && i < c.flipFrom + c.flipCount && i < bytes.size(); ++i)
        bytes[i] = char(~bytes[i]);
    QTemporaryDir dir;
    const QString path = WriteFile(dir, QStringLiteral("damaged.xls"), bytes);

    TVXlsReader reader;
    // A refusal at Open only has to carry a reason; nothing more is read.
    if (!reader.Open(path)) {
        EXPECT_FALSE(reader.GetErrorText().isEmpty());
        return;
    }
    // A sheet that fails to read must give a reason and leave no rows; a sheet that reads must
    // give rows exactly as wide as its header.
    for (int sheet = 0; sheet < reader.GetSheetNames().size(); ++sheet) {
        TVSheetTable table;
        if (!reader.ReadTable(sheet, table)) {
            EXPECT_FALSE(reader.GetErrorText().isEmpty());
            EXPECT_TRUE(table.rows.isEmpty());
            continue;
        }
        for (const QVariantList &row : table.rows)
            EXPECT_EQ(row.size(), table.fieldNames.size());
    }
}

// Each case either cuts the file (keepBytes) or inverts a byte range of the whole file; none does
// both.
INSTANTIATE_TEST_SUITE_P(
    Cases, XlsReaderDamaged,
    ::testing::Values(DamagedXls{"Empty", 0, -1, 0}, DamagedXls{"SignatureOnly", 8, -1, 0},
                      DamagedXls{"HeaderSectorOnly", 512, -1, 0}, DamagedXls{"CutInFirstSector", 1000, -1, 0},
                      DamagedXls{"CutInTheMiddle", 2600, -1, 0}, DamagedXls{"LastSectorMissing", 5120, -1, 0},
                      DamagedXls{"FatPointersInverted", -1, 76, 40}, DamagedXls{"SectorShiftInverted", -1, 30, 2},
                      DamagedXls{"DirectoryInverted", -1, 512, 128}, DamagedXls{"WorkbookStreamStartInverted", -1, 1024, 64},
                      DamagedXls{"CellRecordsInverted", -1, 2048, 256}, DamagedXls{"StringTableInverted", -1, 1500, 300}),
    [](const ::testing::TestParamInfo<DamagedXls> &info) { return std::string(info.param.name); });

// A cell value and the UTF-8 text an import is expected to take from it.
struct TextCase {
    const char *name;
    QVariant value;
    const char *text;
};

void PrintTo(const TextCase &c, std::ostream *os) { *os << c.name; }

class SpreadsheetText : public ::testing::TestWithParam<TextCase> {};

TEST_P(SpreadsheetText, IsWhatAnImportTakes)
{
    EXPECT_EQ(TVSpreadsheetReader::TextOf(GetParam().value), QString::fromUtf8(GetParam().text));
}

// A missing value gives empty text, text keeps its spaces, a whole-valued double prints with no
// decimals (6281234567.0 gives "6281234567"), midnight drops the time, and booleans print as TRUE
// and FALSE.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpreadsheetText,
    ::testing::Values(TextCase{"Missing", QVariant(), ""}, TextCase{"Text", QVariant(QStringLiteral(" a ")), " a "},
                      TextCase{"WholeNumber", QVariant(6281234567LL), "6281234567"},
                      TextCase{"WholeDouble", QVariant(6281234567.0), "6281234567"},
                      TextCase{"Fraction", QVariant(0.1), "0.1"}, TextCase{"Negative", QVariant(-3.25), "-3.25"},
                      TextCase{"Midnight", QVariant(QDateTime(QDate(2024, 1, 2), QTime(0, 0))), "2024-01-02"},
                      TextCase{"DateTime", QVariant(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5))),
                               "2024-01-02 03:04:05"},
                      TextCase{"True", QVariant(true), "TRUE"}, TextCase{"False", QVariant(false), "FALSE"}),
    [](const ::testing::TestParamInfo<TextCase> &info) { return std::string(info.param.name); });

TEST(SpreadsheetTable, FirstRowNamesTheFieldsAndRowsAreCutOrPaddedToThem)
{
    TVSheetTable table;
    // The first row is the header; later rows are cut or padded to its four columns.
    TVSpreadsheetReader::TableFromRows({{QStringLiteral("A"), QVariant(), QStringLiteral(" a "), QVariant(7LL)},
                                        {1LL},
                                        {1LL, 2LL, 3LL, 4LL, 5LL, 6LL}},
                                       table);
    // A blank header becomes F plus its 1-based column (F2); " a " trims to "a", which clashes
    // with "A" regardless of case and so becomes "a3"; the number 7 becomes "7".
    EXPECT_EQ(table.fieldNames, (QStringList{"A", "F2", "a3", "7"}));
    ASSERT_EQ(table.rows.size(), 2);
    // The one-value row is padded with three invalid values.
    EXPECT_EQ(table.rows[0], (QVariantList{1LL, QVariant(), QVariant(), QVariant()}));
    // The six-value row is cut to the header's four.
    EXPECT_EQ(table.rows[1], (QVariantList{1LL, 2LL, 3LL, 4LL}));

    // The table is reused, so this shows that empty input also clears what the earlier call left
    // in it.
    TVSpreadsheetReader::TableFromRows({}, table);
    EXPECT_TRUE(table.fieldNames.isEmpty());
    EXPECT_TRUE(table.rows.isEmpty());
}

struct FileKindCase {
    const char *name;
    const char *fileName;
    // Format that FormatOfFile must report for fileName.
    TVSpreadsheetReader::Format format;
    // Expected error text from ForFile; empty when a reader should be made.
    const char *error;
};

void PrintTo(const FileKindCase &c, std::ostream *os) { *os << c.name; }

class SpreadsheetFileKind : public ::testing::TestWithParam<FileKindCase> {};

TEST_P(SpreadsheetFileKind, ChoosesTheReaderOrSaysWhyNone)
{
    const FileKindCase &c = GetParam();
    EXPECT_EQ(TVSpreadsheetReader::FormatOfFile(QString::fromUtf8(c.fileName)), c.format);
    // Starting from "stale" shows that ForFile overwrites the error, clearing it when a reader is
    // made.
    QString error = QStringLiteral("stale");
    const auto reader = TVSpreadsheetReader::ForFile(QString::fromUtf8(c.fileName), error);
    // A reader is made exactly when the format is known.
    EXPECT_EQ(reader != nullptr, c.format != TVSpreadsheetReader::Format::Unknown);
    EXPECT_EQ(error, QString::fromUtf8(c.error));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SpreadsheetFileKind,
    ::testing::Values(
        FileKindCase{"Xls", "/tmp/a.xls", TVSpreadsheetReader::Format::Xls, ""},
        FileKindCase{"XlsInCapitals", "/tmp/A.XLS", TVSpreadsheetReader::Format::Xls, ""},
        FileKindCase{"Xlsx", "/tmp/a.b.xlsx", TVSpreadsheetReader::Format::Xlsx, ""},
        FileKindCase{"MacroWorkbook", "/tmp/a.xlsm", TVSpreadsheetReader::Format::Unknown,
                     "Files of type .xlsm cannot be imported; only .xls and .xlsx workbooks can."},
        FileKindCase{"Csv", "/tmp/list.csv", TVSpreadsheetReader::Format::Unknown,
                     "Files of type .csv cannot be imported; only .xls and .xlsx workbooks can."},
        FileKindCase{"NoExtension", "/tmp/xls", TVSpreadsheetReader::Format::Unknown,
                     "The file has no extension; only .xls and .xlsx workbooks can be imported."}),
    [](const ::testing::TestParamInfo<FileKindCase> &info) { return std::string(info.param.name); });
