// The .xls helper program's answer is read back by the desktop program:
// whatever bytes come back (a helper cut short, a damaged workbook read into
// odd values), decoding must refuse them with a reason or give rows that
// encode to the same answer again and make a table of one value per field.
#include "desktop/data/spreadsheet/spreadsheet_reader.h"
#include "desktop/data/spreadsheet/xls_stream.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace {

void Require(bool condition)
{
    if (!condition)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));

    QStringList names;
    QString error;
    if (TVXlsStream::DecodeSheetNames(bytes, names, error)) {
        QStringList again;
        Require(TVXlsStream::DecodeSheetNames(TVXlsStream::EncodeSheetNames(names), again, error));
        Require(again == names);
    } else {
        Require(names.isEmpty());
    }

    TVSheetRows rows;
    // A small cell limit lets the fuzzer reach the refusal of large sheets.
    if (!TVXlsStream::DecodeRows(bytes, rows, error, 5000)) {
        Require(rows.isEmpty());
        return 0;
    }
    TVSheetRows again;
    Require(TVXlsStream::DecodeRows(TVXlsStream::EncodeRows(rows), again, error, 5000));
    Require(again == rows);

    TVSheetTable table;
    TVSpreadsheetReader::TableFromRows(rows, table);
    for (const QVariantList &row : table.rows) {
        Require(row.size() == table.fieldNames.size());
        for (const QVariant &value : row)
            (void)TVSpreadsheetReader::TextOf(value);
    }
    return 0;
}
