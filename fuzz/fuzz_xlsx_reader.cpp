// Spreadsheets to import come from anywhere: the .xlsx reader must refuse
// what it cannot read with an error text, never crash, hang or hold
// unbounded memory. The first byte chooses what the rest is: a whole
// package, or one XML part fed to its parser directly (a zip with a
// checksum rarely survives mutation, so the parsers get their own turn).
#include "desktop/data/spreadsheet/xlsx_reader.h"

#include <cstddef>
#include <cstdint>

namespace {

void Require(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// Every cell of a sheet lies inside the sheet's limits.
void CheckRows(const TVXlsxRows &rows)
{
    Require(rows.size() <= TVXlsxParts::MaxRows);
    for (const QVariantList &row : rows)
        Require(row.size() <= TVXlsxParts::MaxColumns);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray rest(reinterpret_cast<const char *>(data) + 1, static_cast<qsizetype>(size - 1));
    QString error;
    switch (data[0] % 5) {
    case 0: {
        TVXlsxReader reader;
        if (!reader.OpenData(rest)) {
            Require(!reader.GetErrorText().isEmpty());
            return 0;
        }
        for (int i = 0; i < reader.GetSheetNames().size(); ++i) {
            TVSpreadsheetSheet sheet;
            if (reader.ReadSheet(i, sheet))
                CheckRows(sheet.rows);
            else
                Require(!reader.GetErrorText().isEmpty() && sheet.rows.isEmpty());
        }
        break;
    }
    case 1: {
        TVXlsxStyles styles;
        styles.dateStyles = {1, 2};
        TVXlsxRows rows;
        if (TVXlsxParts::ParseSheet(rest, {QStringLiteral("a"), QStringLiteral("b")}, styles, false, rows, error))
            CheckRows(rows);
        else
            Require(!error.isEmpty());
        break;
    }
    case 2: {
        QStringList strings;
        if (!TVXlsxParts::ParseSharedStrings(rest, strings, error))
            Require(!error.isEmpty());
        break;
    }
    case 3: {
        TVXlsxStyles styles;
        if (!TVXlsxParts::ParseStyles(rest, styles, error))
            Require(!error.isEmpty());
        break;
    }
    default: {
        TVXlsxWorkbook workbook;
        QList<TVXlsxRelation> relations;
        if (!TVXlsxParts::ParseWorkbook(rest, workbook, error))
            Require(!error.isEmpty());
        if (TVXlsxParts::ParseRelations(rest, relations, error)) {
            for (const TVXlsxRelation &relation : relations) {
                const QString part = TVXlsxParts::ResolveTarget(QStringLiteral("xl/workbook.xml"), relation.target);
                Require(!part.startsWith(u'/') && !part.split(u'/').contains(QStringLiteral("..")));
            }
        }
        break;
    }
    }
    return 0;
}
