#pragma once

#include "desktop/data/row_source.h"
#include "desktop/main/export/sms_export_row.h"

#include <QString>
#include <QStringList>

class TVDBItemList_SMSSearch;
class TVProgressStatus;

// How an export ended.
struct TVSMSExportResult {
    enum class Outcome { Written, Failed, Stopped };

    Outcome outcome = Outcome::Failed;
    QString fileName;
    int written = 0;  // data rows in the file
    int skipped = 0;  // rows that could not be exported
    // Why rows were skipped: the first few, "row n: reason".
    QStringList skippedReasons;
    QString errorText;  // why the export failed

    static constexpr int MaxReasons = 10;
};

// Export of the message search's rows to a spreadsheet file.
//
// The main window's command ("To MS Excel File (New File) ..."), on the GUI
// thread: CheckSearchResult on the search view; on anything but Ready show
// CheckCaption() / CheckText() (information icon for NothingFound, error
// icon for NoSearch) and stop. Otherwise ask for the file with the file
// dialog wrapper (FileFilter, DefaultSuffix), then run a TVSMSExportJob
// made by TVSMSExportJob::ForSearchView on a progress thread and, when it
// has finished, show ResultCaption() / ResultText() of its result.
class TVSMSExport {
public:
    enum class Check { Ready, NoSearch, NothingFound };

    static const QString FileFilter;     // "Excel Workbook (*.xlsx)"
    static const QString DefaultSuffix;  // "xlsx"

    static Check CheckSearchResult(const TVDBItemList_SMSSearch &view);
    static Check CheckSearchResult(bool searchOpen, int rowCount);
    // "Exporting SMS"
    static QString CheckCaption();
    // "Please perform SMS search first" or "The SMS could not be exported,
    // the SMS search return zero result."; empty for Ready.
    static QString CheckText(Check check);

    // Writes every row of source (the rows of a search, in order) to
    // fileName. Rows that cannot be exported
    // are counted and skipped; a failure of the source or of the file ends
    // the export and leaves an existing file untouched. With a status, the
    // export shows its progress there and stops when asked (then nothing is
    // written either).
    static TVSMSExportResult Run(TVRowSource &source, const QString &fileName,
                                 TVProgressStatus *status = nullptr);

    // "Export SMS"
    static QString ResultCaption();
    // What the user is told: how many rows went to which file and how many
    // were skipped and why, or why nothing was written.
    static QString ResultText(const TVSMSExportResult &result);
};
