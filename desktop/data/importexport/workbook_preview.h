#pragma once

#include "desktop/data/spreadsheet/spreadsheet_reader.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <optional>

// What the import dialog shows of a workbook: its sheets and the first
// records of one of them. The grid shows these; the import job reads the
// whole sheet itself, so that a long sheet is never held in the window.
struct TVWorkbookPreview {
    bool opened = false;     // the workbook could be opened
    QString error;           // why not, or why the sheet could not be read
    QStringList sheetNames;  // in workbook order
    TVSheetTable table;      // the sheet's field names and first records
    bool whole = false;      // the table holds every record of the sheet
};

namespace TVWorkbookPreviews {

// Records a preview holds at most.
constexpr int kRecords = 1000;

// Opens the workbook and reads the field names and at most maxRecords
// records of the sheet at sheetIndex (none when it has no such sheet).
// Used on a thread of its own: it reads the file there.
TVWorkbookPreview Read(const QString &fileName, int sheetIndex, int maxRecords = kRecords);

// How many records the sheet holds, read to its end without holding them;
// nullopt when it cannot be read or stop was set.
std::optional<int> CountRecords(const QString &fileName, int sheetIndex, const std::atomic<bool> *stop = nullptr);

} // namespace TVWorkbookPreviews
