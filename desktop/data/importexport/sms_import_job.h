#pragma once

#include "desktop/data/importexport/sms_import.h"
#include "desktop/data/progress/progress_job.h"

#include "store/db/db_connection_string.h"

// Imports outbox messages from rows already read, as a progress job on a
// connection of its own, so the window stays responsive and Stop ends the
// import between two rows (what was stored stays).
class TVImportSmsJob final : public TVBaseProgress {
public:
    TVImportSmsJob();

    void SetConnection(const TVDBConnectionParams &params) { m_params = params; }
    void SetSource(const TVSheetTable &table, int mobileField, int messageField);
    void SetOptions(const TVSmsImportOptions &options) { m_options = options; }

    void Run() override;

    const TVSmsImportResult &GetResult() const { return m_result; }
    // Why nothing was imported (the database could not be opened).
    const QString &GetErrorText() const { return m_errorText; }

private:
    TVDBConnectionParams m_params;
    TVSheetTable m_table;
    int m_mobileField = -1;
    int m_messageField = -1;
    TVSmsImportOptions m_options;
    TVSmsImportResult m_result;
    QString m_errorText;
};
