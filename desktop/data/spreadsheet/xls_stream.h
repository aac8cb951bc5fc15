#pragma once

#include "desktop/data/spreadsheet/spreadsheet_reader.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// What the helper program quelvo_xls_reader writes to its standard output
// and TVXlsReader reads back: UTF-8 lines, the first one the format's mark.
//
//   QVXLS 1
//   S <name>             one per sheet, in workbook order (sheet listing)
//   R                    a new row (sheet contents)
//   C <column> <kind> <value>
//                        a cell of the current row; columns count from 0
//                        and rise within a row; kinds: i whole number,
//                        d other number, t text, D date-time
//                        (yyyy-MM-ddTHH:mm:ss), b boolean (0 or 1)
//   E <text>             the helper's error; nothing follows
//   .                    the end: output cut short lacks it
//
// Names, texts and error texts are percent-encoded, so no value can break
// a line or a field.
namespace TVXlsStream {

QByteArray EncodeSheetNames(const QStringList &names);
QByteArray EncodeRows(const TVSheetRows &rows);
QByteArray EncodeError(const QString &text);

// False, with error saying why, for anything that is not a complete,
// well-formed stream of that kind (an error stream gives its text).
bool DecodeSheetNames(const QByteArray &bytes, QStringList &names, QString &error);
// Refuses more than maxCellSlots cells (holes before a row's cells
// included), as the readers do.
bool DecodeRows(const QByteArray &bytes, TVSheetRows &rows, QString &error,
                qint64 maxCellSlots = TVSpreadsheetReader::MaxCellSlots);

} // namespace TVXlsStream
