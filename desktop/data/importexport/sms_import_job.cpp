#include "desktop/data/importexport/sms_import_job.h"

#include "desktop/data/progress/progress_status.h"
#include "store/db/db_connection.h"

#include <QCoreApplication>

TVImportSmsJob::TVImportSmsJob()
{
    GetStatus().SetTitle(QCoreApplication::translate("TVImportSmsJob", "Import SMS Outbox"));
}

void TVImportSmsJob::SetSource(const TVSheetTable &table, int mobileField, int messageField)
{
    m_table = table;
    m_mobileField = mobileField;
    m_messageField = messageField;
}

void TVImportSmsJob::Run()
{
    TVProgressStatus &status = GetStatus();
    TVDBConnection connection;
    if (!connection.Open(m_params, QStringLiteral("import"))) {
        m_errorText = QCoreApplication::translate("TVImportSmsJob", "Cannot connect to the database: ") +
                      connection.GetLastError().text;
        status.SetFinished();
        return;
    }
    TVSmsImport::ImportRows(m_table, m_mobileField, m_messageField, m_options, connection.Database(), m_result,
                            &status);
    if (!m_result.stopped)
        status.SetSucceeded();
    status.SetFinished();
}
