#pragma once

#include "desktop/data/importexport/import_report.h"
#include "desktop/data/spreadsheet/spreadsheet_reader.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <memory>

class TGSMSOutboxMaster;
class TVProgressStatus;
class TVSMSDefaultSettings;

// The sending options an imported message takes (the dialog's options menu).
struct TVSmsImportOptions {
    QString subject;
    QString deviceCode;
    bool flashSMS = false;
    bool longSMS = false;
    bool requestReply = false;
    bool statusRequest = false;
    bool useVariable = false;
    int charEncoding = 3;
    // The send-priority menu's choice: 2 highest ... -2 lowest; 0, as a new
    // outbox message has, unless changed.
    int priority = 0;

    // The options a message profile gives.
    static TVSmsImportOptions FromProfile(const TVSMSDefaultSettings &profile);
};

struct TVSmsImportResult {
    int created = 0;
    TVImportSkips skipped;
    bool stopped = false;
    // The last sheet row reached: every row up to it was stored or is in
    // skipped; none after it was imported.
    int lastRow = 0;
};

// Outbox messages from the rows of a source table: one message with one
// recipient per row whose number, cleaned of everything but its digits and
// a leading "+", is a phone number. Each message is stored with its
// recipient in one transaction; a row that fails is skipped with its reason
// and the import goes on.
namespace TVSmsImport {

// "GSM (7bit)" 0, "AnsiString/Octet (8 bit)" 1, "UCS2 (16 bit)" 2, anything
// else (the "Auto" entry) 3.
int CharEncodingOf(const QString &menuText);
// The menu's texts of the four codings, by coding 0 to 3.
const QStringList &CharEncodingTexts();

// A new outbox message (folder 1, status 0) to number with the text and
// options, and its one recipient (one copy, a plain number).
std::unique_ptr<TGSMSOutboxMaster> BuildOutboxMessage(const QString &number, const QString &text,
                                                      const TVSmsImportOptions &options);

// Imports every record of table; mobileField and messageField are field
// indexes. status (may be null) gets the step percent and is asked for a
// stop before each row.
void ImportRows(const TVSheetTable &table, int mobileField, int messageField, const TVSmsImportOptions &options,
                const QSqlDatabase &db, TVSmsImportResult &result, TVProgressStatus *status = nullptr);

// The same for every record of a workbook's sheet, read one at a time so
// that a long sheet is never held whole; false, with the reader's error,
// when the sheet cannot be read to its end (what was stored before stays).
bool ImportSheet(TVSpreadsheetReader &reader, int sheetIndex, int mobileField, int messageField,
                 const TVSmsImportOptions &options, const QSqlDatabase &db, TVSmsImportResult &result, QString &error,
                 TVProgressStatus *status = nullptr);

// The same for every row of a table of another database (source, a
// connection of the calling thread), read one at a time: a table of millions
// of rows is never held whole. False, with the database's error, when the
// table cannot be read to its end (what was stored before stays).
bool ImportTable(const QSqlDatabase &source, const QString &table, int mobileField, int messageField,
                 const TVSmsImportOptions &options, const QSqlDatabase &db, TVSmsImportResult &result, QString &error,
                 TVProgressStatus *status = nullptr);

// "2 SMS Outbox has been created." and the skipped rows.
QString ReportText(const TVSmsImportResult &result);

} // namespace TVSmsImport
