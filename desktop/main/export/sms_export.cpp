/*
 * Turns an open message search into an xlsx file. CheckSearchResult and CheckText decide whether
 * there is anything to export. Run reads rows from a TVRowSource one at a time, converts each
 * through TVSMSExportRows::Make and hands it to a TVSMSXlsxWriter. ResultText turns the returned
 * TVSMSExportResult into the message shown. The result starts as Failed, so every return before
 * the outcome is set reports a failure, and each early return abandons the writer together with
 * its temporary file.
 */
#include "desktop/main/export/sms_export.h"

#include "desktop/data/progress/progress_status.h"
#include "desktop/data/views/sms_search_view.h"
#include "desktop/main/export/sms_xlsx_writer.h"

#include <QCoreApplication>
#include <QDir>

namespace {

// Both helpers translate under the "TVSMSExport" context; trN passes n so that "%n" picks the
// plural form.
QString tr(const char *text) { return QCoreApplication::translate("TVSMSExport", text); }
QString trN(const char *text, int n) { return QCoreApplication::translate("TVSMSExport", text, nullptr, n); }

// Progress is shown every so many rows: often enough to move, rarely
// enough not to cost.
constexpr int kProgressEvery = 200;

}  // namespace

const QString TVSMSExport::FileFilter = QStringLiteral("Excel Workbook (*.xlsx)");
const QString TVSMSExport::DefaultSuffix = QStringLiteral("xlsx");

// A closed search is NoSearch whatever the count; an open one with 0 rows is NothingFound.
TVSMSExport::Check TVSMSExport::CheckSearchResult(bool searchOpen, int rowCount)
{
    if (!searchOpen)
        return Check::NoSearch;
    return rowCount > 0 ? Check::Ready : Check::NothingFound;
}

TVSMSExport::Check TVSMSExport::CheckSearchResult(const TVDBItemList_SMSSearch &view)
{
    const TVMessageViewModel *model = view.GetViewModel();
    // A missing model counts as no search, and its row count is then not read.
    return CheckSearchResult(view.IsBrowseOpen() && model, model ? model->rowCount() : 0);
}

QString TVSMSExport::CheckCaption() { return tr("Exporting SMS"); }

QString TVSMSExport::CheckText(Check check)
{
    switch (check) {
    case Check::NoSearch:
        return tr("Please perform SMS search first");
    case Check::NothingFound:
        return tr("The SMS could not be exported, the SMS search return zero result.");
    case Check::Ready:
        break;
    }
    return QString();
}

TVSMSExportResult TVSMSExport::Run(TVRowSource &source, const QString &fileName, TVProgressStatus *status)
{
    TVSMSExportResult result;
    result.fileName = fileName;
    TVSMSXlsxWriter writer;
    if (!writer.Begin(fileName, result.errorText))
        return result;
    if (status)
        status->SetStepText(tr("Exporting SMS to %1").arg(QDir::toNativeSeparators(fileName)));
    int row = 0;
    while (source.Next()) {
        ++row;
        // Stop requests and the progress text are looked at only on every 200th row, for example
        // rows 200 and 400. A stop between such rows is seen at the next one or after the loop.
        // Stopping drops the partial file and reports no rows written.
        if (status && row % kProgressEvery == 0) {
            if (status->GetStopRequested()) {
                writer.Abandon();
                result.outcome = TVSMSExportResult::Outcome::Stopped;
                result.written = 0;
                return result;
            }
            status->SetStepText(tr("Exporting SMS: %1 rows").arg(row));
        }
        QString reason;
        const std::optional<TVSMSExportRow> exported = TVSMSExportRows::Make(
            [&source](const QString &column) { return source.Value(column); }, source.GetDriver(), reason);
        if (!exported) {
            ++result.skipped;
            // Every skipped row is counted, but only the first 10 reasons are kept, so ResultText
            // can tell when more were left out.
            if (result.skippedReasons.size() < TVSMSExportResult::MaxReasons)
                result.skippedReasons.append(tr("row %1: %2").arg(row).arg(reason));
            continue;
        }
        // A write error ends the export with the writer's error text, and the outcome stays
        // Failed.
        if (!writer.AddRow(*exported, result.errorText)) {
            writer.Abandon();
            return result;
        }
    }
    // Any error text from the source fails the whole export, even if every row read so far was
    // written, so a half-read search never becomes the file.
    if (!source.GetErrorText().isEmpty()) {
        result.errorText = tr("the search result could not be read: %1").arg(source.GetErrorText());
        writer.Abandon();
        return result;
    }
    if (status && status->GetStopRequested()) {
        writer.Abandon();
        result.outcome = TVSMSExportResult::Outcome::Stopped;
        return result;
    }
    // The count is taken before Finish but stored only once Finish has put the file in place, so a
    // failed finish still reports 0 rows.
    const int written = writer.GetRowCount();
    if (!writer.Finish(result.errorText))
        return result;
    result.written = written;
    result.outcome = TVSMSExportResult::Outcome::Written;
    return result;
}

QString TVSMSExport::ResultCaption() { return tr("Export SMS"); }

QString TVSMSExport::ResultText(const TVSMSExportResult &result)
{
    const QString file = QDir::toNativeSeparators(result.fileName);
    switch (result.outcome) {
    case TVSMSExportResult::Outcome::Stopped:
        return tr("The export was stopped; %1 was not written.").arg(file);
    case TVSMSExportResult::Outcome::Failed:
        return tr("The SMS could not be exported to %1.\n%2").arg(file, result.errorText);
    case TVSMSExportResult::Outcome::Written:
        break;
    }
    // Example: 25 skipped rows give the count line, 10 reasons and a closing "...".
    QString text = trN("%n SMS exported to %1.", result.written).arg(file);
    if (result.skipped > 0) {
        text += u'\n' + trN("%n row(s) could not be exported and were skipped:", result.skipped);
        for (const QString &reason : result.skippedReasons)
            text += u'\n' + reason;
        if (result.skipped > result.skippedReasons.size())
            text += u'\n' + tr("...");
    }
    return text;
}
