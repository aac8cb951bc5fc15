/*
 * Reads a workbook's sheet names and the first records of one sheet into a TVSourcePreview, or
 * counts a sheet's records without keeping them.
 */
#include "desktop/data/importexport/workbook_preview.h"

namespace TVWorkbookPreviews {

TVSourcePreview Read(const QString &fileName, int sheetIndex, int maxRecords)
{
    TVSourcePreview preview;
    std::unique_ptr<TVSpreadsheetReader> reader = TVSpreadsheetReader::ForFile(fileName, preview.error);
    // ForFile has already written its reason into preview.error, so nothing more is set here.
    if (!reader)
        return preview;
    if (!reader->Open(fileName)) {
        preview.error = reader->GetErrorText();
        return preview;
    }
    preview.opened = true;
    preview.sheetNames = reader->GetSheetNames();
    // A sheet index that is out of range still returns the sheet names with opened set, but with
    // an empty table.
    if (sheetIndex < 0 || sheetIndex >= preview.sheetNames.size())
        return preview;
    bool more = false;
    const TVSheetRecordSink sink = PreviewSink(preview, maxRecords, more);
    if (!reader->ReadRecords(sheetIndex, sink)) {
        preview.error = reader->GetErrorText();
        // Rows read before the failure are dropped, so the grid never shows a partial sheet next
        // to an error.
        preview.table = {};
        return preview;
    }
    // more is set only when a record beyond maxRecords arrived, so whole means every record of the
    // sheet is in the table.
    preview.whole = !more;
    return preview;
}

std::optional<int> CountRecords(const QString &fileName, int sheetIndex, const std::atomic<bool> *stop)
{
    QString error;
    std::unique_ptr<TVSpreadsheetReader> reader = TVSpreadsheetReader::ForFile(fileName, error);
    if (!reader || !reader->Open(fileName))
        return std::nullopt;
    int count = 0;
    bool stopped = false;
    TVSheetRecordSink sink;
    // No header sink is set, since only the number of records is needed.
    sink.record = [&](int, QVariantList &, int) {
        stopped = stop && stop->load();
        ++count;
        return !stopped;
    };
    // A stop ends the reading early, so the count is not whole and is discarded rather than
    // returned.
    if (!reader->ReadRecords(sheetIndex, sink) || stopped)
        return std::nullopt;
    return count;
}

} // namespace TVWorkbookPreviews
