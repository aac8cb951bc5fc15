#pragma once

#include "desktop/data/importexport/sms_import.h"
#include "desktop/data/progress/progress_job.h"

#include "store/db/db_connection_string.h"

// Imports outbox messages from a sheet of a workbook or a table of another
// database, which the job reads on its thread a record at a time (or from
// rows already read), as a
// progress job on a connection of its own, so the window stays responsive
// and Stop ends the import between two rows (what was stored stays).
class TVImportSmsJob final : public TVBaseProgress {
public:
    TVImportSmsJob();

    void SetConnection(const TVDBConnectionParams &params) { m_params = params; }
    // Read this sheet of this workbook on the job's thread; the fields are
    // indexes into the sheet's field names.
    void SetSourceFile(const QString &fileName, int sheetIndex, int mobileField, int messageField);
    // Or read this table of the database the connection string names, on a
    // connection the job opens on its thread.
    void SetSourceDatabase(const QString &connectionString, const QString &table, int mobileField,
                           int messageField);
    // Or import these rows.
    void SetSource(const TVSheetTable &table, int mobileField, int messageField);
    void SetOptions(const TVSmsImportOptions &options) { m_options = options; }

    void Run() override;

    const TVSmsImportResult &GetResult() const { return m_result; }
    // Why nothing, or not every row, was imported (the workbook or a
    // database could not be opened, the sheet or table could not be read to
    // its end).
    const QString &GetErrorText() const { return m_errorText; }

private:
    TVDBConnectionParams m_params;
    QString m_fileName;
    int m_sheetIndex = 0;
    QString m_sourceConnectionString;
    QString m_sourceTable;
    TVSheetTable m_table;
    int m_mobileField = -1;
    int m_messageField = -1;
    TVSmsImportOptions m_options;
    TVSmsImportResult m_result;
    QString m_errorText;
};
