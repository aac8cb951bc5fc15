#pragma once

#include "desktop/data/spreadsheet/sheet_row.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

// The cells of one sheet, from its first row: a missing or empty cell is
// an invalid QVariant. Text is a QString, a whole number a qlonglong, any
// other number a double, a date a QDateTime (local time), a boolean a bool.
using TVSheetRows = QList<QVariantList>;

// A sheet read as a table: the first row gives the field names, every
// further row is a record with one value per field.
struct TVSheetTable {
    QStringList fieldNames;
    TVSheetRows rows;
};

// Takes a sheet read as a table one record at a time: header gets the
// field names before the first record; record gets each record (one value
// per field) with its index (from 0) and how much of the sheet has been
// read, in percent, and returns false to stop the reading.
struct TVSheetRecordSink {
    std::function<void(const QStringList &fieldNames)> header;
    std::function<bool(int recordIndex, QVariantList &values, int percentRead)> record;
};

// Reads the workbooks users pick for an import, whatever their format,
// behind one interface. A damaged, hostile or unknown file gives false and
// an error text saying what is wrong; it never crashes the program.
// A reader is used by one thread at a time.
class TVSpreadsheetReader {
public:
    enum class Format { Unknown, Xls, Xlsx };

    // Cells held for one sheet, counting the holes up to each row's last
    // cell: a file that claims more is refused rather than filling memory.
    static constexpr qint64 MaxCellSlots = 4 * 1000 * 1000;

    virtual ~TVSpreadsheetReader();

    virtual bool Open(const QString &fileName) = 0;
    virtual void Close() = 0;
    // The sheets in workbook order.
    virtual QStringList GetSheetNames() const = 0;
    // Every row of a sheet (the first sheet is index 0) as the cells hold them.
    virtual bool ReadSheetRows(int index, TVSheetRows &rows) = 0;
    virtual QString GetErrorText() const = 0;
    // The rows of a sheet one at a time, in file order, so that a long sheet
    // need not be held at once. This one reads the whole sheet first;
    // readers that can do better override it.
    virtual bool ReadSheetRowsStreamed(int index, const TVSheetRowSink &sink);

    // The sheet as a table: see TableFromRows.
    bool ReadTable(int index, TVSheetTable &table);
    // The same table one record at a time (rows missing between two rows
    // are empty records, as in ReadTable), holding no more than one row.
    // A stop asked for by the sink is no failure.
    bool ReadRecords(int index, const TVSheetRecordSink &sink);

    // The format a file name's extension names, compared without regard to
    // case: "xls" and "xlsx"; anything else (".xlsm", ".csv", no extension)
    // is Unknown.
    static Format FormatOfFile(const QString &fileName);
    // A reader for the file's format; null, with error saying why, for a
    // format no reader reads.
    static std::unique_ptr<TVSpreadsheetReader> ForFile(const QString &fileName, QString &error);

    // The first row's texts become the field names: a blank header cell is
    // named "F" + its column number (1 for the first), and a name that
    // repeats an earlier one (without regard to case) gets the column number
    // appended, so every field can be told apart. The other rows become
    // records, each padded or cut to the number of fields. An empty sheet
    // gives no fields and no records.
    static void TableFromRows(TVSheetRows rows, TVSheetTable &table);
    // The field names of a header row, as TableFromRows gives them.
    static QStringList FieldNamesOf(const QVariantList &header);

    // A cell's value as an import takes it as text: whole numbers without
    // a decimal point or exponent (a phone number typed into a number cell
    // stays readable), other numbers with up to 15 significant digits, dates
    // as "yyyy-MM-dd HH:mm:ss" (without the time at midnight), booleans as
    // "TRUE" or "FALSE"; empty for a missing cell.
    static QString TextOf(const QVariant &value);
};

// The .xlsx reader behind the interface (xlsx_sheet_reader.cpp).
std::unique_ptr<TVSpreadsheetReader> NewXlsxReader();
