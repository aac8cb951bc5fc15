/*
 * Turns rows from three kinds of source into stored outbox messages: rows already in memory, a
 * sheet read through a spreadsheet reader, or a table of another database. Each public import
 * function wraps its source in a read function that feeds a TVSheetRecordSink. ImportRecords
 * builds that sink: the header sets the field count, and each record is checked against the field
 * indexes and the stop request, then passed to ImportRecord. ImportRecord validates the number,
 * builds the message with BuildOutboxMessage and stores it, and counts the row as created or
 * skipped in one shared TVSmsImportResult. ReportText turns that result into text for the user.
 */
#include "desktop/data/importexport/sms_import.h"

#include "desktop/data/importexport/database_table.h"

#include "core/messages/gsms_outbox_master.h"
#include "core/messages/outbox_recipient.h"
#include "core/settings/smsdefaultsettings.h"
#include "core/util.h"
#include "desktop/data/mobile_number.h"
#include "desktop/data/progress/progress_status.h"
#include "tasks/task_send_sms.h"

#include <QCoreApplication>

#include <functional>

namespace {

// Every string this file shows is translated under one context, so all of them share one
// translation table.
QString tr(const char *text) { return QCoreApplication::translate("TVSmsImport", text); }

} // namespace

// Only the profile's sending flags, coding and priority are copied; subject and deviceCode keep
// their empty defaults for the caller to fill.
TVSmsImportOptions TVSmsImportOptions::FromProfile(const TVSMSDefaultSettings &profile)
{
    TVSmsImportOptions options;
    options.flashSMS = profile.GetFlashSMS();
    options.longSMS = profile.GetLongSMS();
    options.requestReply = profile.GetRequestReply();
    options.statusRequest = profile.GetStatusRequest();
    options.useVariable = profile.GetUseVariable();
    options.charEncoding = profile.GetCharEncoding();
    options.priority = profile.GetPriority();
    return options;
}

namespace TVSmsImport {

const QStringList &CharEncodingTexts()
{
    static const QStringList texts{QStringLiteral("GSM (7bit)"), QStringLiteral("AnsiString/Octet (8 bit)"),
                                   QStringLiteral("UCS2 (16 bit)"), QStringLiteral("Auto")};
    return texts;
}

int CharEncodingOf(const QString &menuText)
{
    const qsizetype coding = CharEncodingTexts().indexOf(menuText);
    // indexOf gives -1 for text not in the list, so unknown text and "Auto" both give 3; "UCS2 (16
    // bit)" gives 2.
    return coding < 0 ? 3 : int(coding);
}

std::unique_ptr<TGSMSOutboxMaster> BuildOutboxMessage(const QString &number, const QString &text,
                                                      const TVSmsImportOptions &options)
{
    auto message = std::make_unique<TGSMSOutboxMaster>();
    // SetDefaults runs first so that the setters below override whatever it fills in.
    message->SetDefaults();
    message->SetSMSType(1);
    message->SetSMSStatus(0);
    message->SetMessage(text);
    message->SetFlashSMS(options.flashSMS);
    message->SetLongSMS(options.longSMS);
    message->SetRequestReply(options.requestReply);
    message->SetStatusRequest(options.statusRequest);
    message->SetUseVariable(options.useVariable);
    message->SetCharEncoding(options.charEncoding);
    message->SetPriority(options.priority);
    message->SetSubject(options.subject);
    message->SetDeviceCode(options.deviceCode);
    auto recipient = std::make_unique<TGOutboxRecipient>();
    recipient->SetCopy(1);
    recipient->SetRecipient(number);
    recipient->SetRecipientType(rtMobileNumber);
    // The recipient's ownership moves into the message's recipient list, so the returned message
    // owns the whole graph.
    message->GetRecipients().Add(std::move(recipient));
    return message;
}

namespace {

// Stores the message of one record, or notes why it was skipped.
void ImportRecord(const QVariantList &values, int sheetRow, int mobileField, int messageField,
                  const TVSmsImportOptions &options, const QSqlDatabase &db, TVSmsImportResult &result)
{
    // Each row ends stored or skipped before the next begins.
    result.lastRow = sheetRow;
    // values.value gives an empty QVariant when the row is shorter than mobileField, so a short
    // row is skipped as having no mobile number rather than failing.
    const QString raw = TVSpreadsheetReader::TextOf(values.value(mobileField)).trimmed();
    if (raw.isEmpty()) {
        result.skipped.append({sheetRow, tr("no mobile number")});
        return;
    }
    // Separators go; a letter makes it no number ("abc123" is not 123).
    const std::optional<QString> number = TVMobileNumber::FromCell(raw);
    if (!number) {
        result.skipped.append({sheetRow, tr("\"%1\" is not a mobile number").arg(TVMobileNumber::Shown(raw))});
        return;
    }
    // An empty cell is an empty text, not a missing one.
    QString text = TVSpreadsheetReader::TextOf(values.value(messageField));
    if (text.isNull())
        text = QString(0, QChar());
    const std::unique_ptr<TGSMSOutboxMaster> message = BuildOutboxMessage(*number, text, options);
    TVDBError error;
    // The message is stored together with its own recipient list, so a store failure leaves
    // neither part behind and only this row is skipped.
    if (!TVTask_SendSMS::StoreMessage(db, *message, {&message->GetRecipients()}, error)) {
        result.skipped.append({sheetRow, tr("could not be stored: %1").arg(error.text)});
        return;
    }
    // created grows only after a successful store, so created plus the skipped count equals the
    // rows reached.
    ++result.created;
}

// Imports the records that read hands to a sink, one at a time; false, with
// error from read, when the source could not be read to its end.
bool ImportRecords(const std::function<bool(const TVSheetRecordSink &, QString &)> &read, int mobileField,
                   int messageField, const TVSmsImportOptions &options, const QSqlDatabase &db,
                   TVSmsImportResult &result, QString &error, TVProgressStatus *status)
{
    // The result and error are reset here, so a reused result object never carries counts from an
    // earlier import.
    result = {};
    error.clear();
    qsizetype width = 0;
    TVSheetRecordSink sink;
    // width comes only from the header; if no header arrives before the first record, width stays
    // 0 and that record ends the reading.
    sink.header = [&](const QStringList &fieldNames) { width = fieldNames.size(); };
    sink.record = [&](int recordIndex, QVariantList &values, int percentRead) {
        // With a header of 3 fields and messageField 3, the first record returns false: reading
        // stops and created stays 0.
        if (mobileField < 0 || mobileField >= width || messageField < 0 || messageField >= width)
            return false; // the source has no such fields: nothing to import
        if (status) {
            // The stop request is checked before a row is touched, so a stop never leaves a row
            // half stored.
            if (status->GetStopRequested()) {
                result.stopped = true;
                return false;
            }
            status->SetStepPercent(percentRead);
        }
        ImportRecord(values, TVImportReport::SheetRowOf(recordIndex), mobileField, messageField, options, db, result);
        return true;
    };
    const bool done = read(sink, error);
    // 100 is set only when the source was read to its end and no stop came, so a stopped or failed
    // import keeps its last percent.
    if (done && status && !result.stopped)
        status->SetStepPercent(100);
    return done;
}

} // namespace

void ImportRows(const TVSheetTable &table, int mobileField, int messageField, const TVSmsImportOptions &options,
                const QSqlDatabase &db, TVSmsImportResult &result, TVProgressStatus *status)
{
    // Rows already read go through the same steps as records read from a
    // sheet or a table.
    const auto read = [&table](const TVSheetRecordSink &sink, QString &) {
        // The header goes first so that width is set before any record is checked.
        if (sink.header)
            sink.header(table.fieldNames);
        const qsizetype count = table.rows.size();
        for (qsizetype i = 0; i < count; ++i) {
            QVariantList values = table.rows.at(i);
            // The percent is the share of rows handed on before this one: with 4 rows, row index 2
            // reports 50. The loop body runs only when count is above 0, so the division never
            // uses 0.
            if (!sink.record(int(i), values, int(i * 100 / count)))
                break;
        }
        // Rows already in memory cannot fail to read, so this always succeeds and the error string
        // is never used.
        return true;
    };
    QString error;
    ImportRecords(read, mobileField, messageField, options, db, result, error, status);
}

bool ImportSheet(TVSpreadsheetReader &reader, int sheetIndex, int mobileField, int messageField,
                 const TVSmsImportOptions &options, const QSqlDatabase &db, TVSmsImportResult &result, QString &error,
                 TVProgressStatus *status)
{
    const auto read = [&](const TVSheetRecordSink &sink, QString &readError) {
        // The reader's own error text becomes the error ImportRecords returns.
        if (reader.ReadRecords(sheetIndex, sink))
            return true;
        readError = reader.GetErrorText();
        return false;
    };
    return ImportRecords(read, mobileField, messageField, options, db, result, error, status);
}

bool ImportTable(const QSqlDatabase &source, const QString &table, int mobileField, int messageField,
                 const TVSmsImportOptions &options, const QSqlDatabase &db, TVSmsImportResult &result, QString &error,
                 TVProgressStatus *status)
{
    const auto read = [&](const TVSheetRecordSink &sink, QString &readError) {
        // Counted first, so that the progress bar can say how far it got.
        QString countError;
        // A failed count gives 0 rows, and the table is still read.
        const qint64 rows = TVDatabaseTable::CountRows(source, table, countError).value_or(0);
        return TVDatabaseTable::ReadRecords(source, table, sink, readError, rows);
    };
    return ImportRecords(read, mobileField, messageField, options, db, result, error, status);
}

QString ReportText(const TVSmsImportResult &result)
{
    // With 2 created, the text starts "2 SMS Outbox has been created."; the note about the stop
    // and the list of skipped rows follow.
    QString text = QString::number(result.created) + tr(" SMS Outbox has been created.");
    if (result.stopped)
        text += TVImportReport::StoppedText(result.lastRow);
    return text + TVImportReport::SkippedText(result.skipped);
}

} // namespace TVSmsImport
