/*
 * Builds a record sink that fills a preview's table with the field names and at most a given
 * number of records, setting a flag when the source holds more.
 */
#include "desktop/data/importexport/source_preview.h"

TVSheetRecordSink PreviewSink(TVSourcePreview &preview, int maxRecords, bool &more)
{
    more = false;
    TVSheetRecordSink sink;
    sink.header = [&preview](const QStringList &fieldNames) { preview.table.fieldNames = fieldNames; };
    sink.record = [&preview, &more, maxRecords](int, QVariantList &values, int) {
        // With maxRecords 1000, the 1001st record sets more and stops the reading. A source of
        // exactly 1000 records leaves more false.
        if (preview.table.rows.size() >= maxRecords) {
            more = true;
            return false;
        }
        // The sink gets values by non-const reference, so the record is moved into the preview
        // instead of copied.
        preview.table.rows.append(std::move(values));
        return true;
    };
    return sink;
}
