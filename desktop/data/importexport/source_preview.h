#pragma once

#include "desktop/data/spreadsheet/spreadsheet_reader.h"

#include <QString>
#include <QStringList>

// What the import dialog shows of a source, a workbook or another
// database: its sheets or tables and the first records of one of them. The
// grid shows these; the import job reads the whole sheet or table itself, so
// that a long source is never held in the window.
struct TVSourcePreview {
    // Records a preview holds at most.
    static constexpr int kRecords = 1000;

    bool opened = false;     // the workbook or database could be opened
    QString error;           // why not, or why the sheet or table could not be read
    QStringList sheetNames;  // the workbook's sheets in workbook order, or the database's tables
    TVSheetTable table;      // the field names and first records
    bool whole = false;      // the table holds every record of the source
};

// A record sink that fills preview.table with the field names and at most
// maxRecords records, then stops the reading and sets more.
TVSheetRecordSink PreviewSink(TVSourcePreview &preview, int maxRecords, bool &more);
