#pragma once

#include "desktop/data/importexport/source_preview.h"

#include <QString>

#include <atomic>
#include <optional>

// The preview of a workbook (TVSourcePreview), read on a thread of its own.
namespace TVWorkbookPreviews {

// Records a preview holds at most.
constexpr int kRecords = TVSourcePreview::kRecords;

// Opens the workbook and reads the field names and at most maxRecords
// records of the sheet at sheetIndex (none when it has no such sheet).
// Used on a thread of its own: it reads the file there.
TVSourcePreview Read(const QString &fileName, int sheetIndex, int maxRecords = kRecords);

// How many records the sheet holds, read to its end without holding them;
// nullopt when it cannot be read or stop was set.
std::optional<int> CountRecords(const QString &fileName, int sheetIndex, const std::atomic<bool> *stop = nullptr);

} // namespace TVWorkbookPreviews
