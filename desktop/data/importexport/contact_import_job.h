#pragma once

#include "desktop/data/importexport/contact_import.h"
#include "desktop/data/progress/progress_job.h"

#include "store/db/db_connection_string.h"

#include <QString>

// Imports phonebook contacts as a progress job: reads the sheet of a
// workbook a batch of rows at a time (or takes a table already read) and
// stores the contacts through
// a connection of its own, so the window stays responsive and Stop ends the
// import between two contacts (what was stored stays).
class TVImportContactsJob final : public TVBaseProgress {
public:
    TVImportContactsJob();

    void SetConnection(const TVDBConnectionParams &params) { m_params = params; }
    // Read this sheet of this workbook on the job's thread.
    void SetSourceFile(const QString &fileName, int sheetIndex);
    // Or import these rows.
    void SetSourceTable(const TVSheetTable &table);
    void SetLinks(const TVContactFieldLinks &links) { m_links = links; }
    void SetOptions(const TVContactImportOptions &options) { m_options = options; }

    void Run() override;

    // Valid once the job finished.
    const TVContactImportResult &GetResult() const { return m_result; }
    // Why the import did not run or ended early (the file or the database
    // could not be opened, the sheet could not be read to its end); empty
    // when the import ran. GetResult says what was stored before.
    const QString &GetErrorText() const { return m_errorText; }

private:
    TVDBConnectionParams m_params;
    QString m_fileName;
    int m_sheetIndex = 0;
    TVSheetTable m_table;
    TVContactFieldLinks m_links;
    TVContactImportOptions m_options;
    TVContactImportResult m_result;
    QString m_errorText;
};
