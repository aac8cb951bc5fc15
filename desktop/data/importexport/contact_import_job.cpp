#include "desktop/data/importexport/contact_import_job.h"

#include "desktop/data/progress/progress_status.h"
#include "store/db/db_connection.h"

#include <QCoreApplication>

namespace {

QString tr(const char *text) { return QCoreApplication::translate("TVImportContactsJob", text); }

} // namespace

TVImportContactsJob::TVImportContactsJob() { GetStatus().SetTitle(tr("Import Phonebook Contact")); }

void TVImportContactsJob::SetSourceFile(const QString &fileName, int sheetIndex)
{
    m_fileName = fileName;
    m_sheetIndex = sheetIndex;
}

void TVImportContactsJob::SetSourceTable(const TVSheetTable &table)
{
    m_fileName.clear();
    m_table = table;
}

void TVImportContactsJob::Run()
{
    TVProgressStatus &status = GetStatus();
    status.SetOverallMax(2);
    status.SetStepText(tr("Read contacts"));
    if (!m_fileName.isEmpty()) {
        const std::unique_ptr<TVSpreadsheetReader> reader = TVSpreadsheetReader::ForFile(m_fileName, m_errorText);
        if (!reader) {
            status.SetFinished();
            return;
        }
        if (!reader->Open(m_fileName) || !reader->ReadTable(m_sheetIndex, m_table)) {
            m_errorText = reader->GetErrorText();
            status.SetFinished();
            return;
        }
    }
    if (status.GetStopRequested()) {
        m_result.stopped = true;
        status.SetFinished();
        return;
    }
    status.NextOverallStep();
    status.SetStepText(tr("Store contacts"));
    TVDBConnection connection;
    if (!connection.Open(m_params, QStringLiteral("import"))) {
        m_errorText = tr("Cannot connect to the database: ") + connection.GetLastError().text;
        status.SetFinished();
        return;
    }
    TVContactImport::Import(m_table, m_links, m_options, connection.Database(), m_result, &status);
    // The rows are no longer needed; give their memory back before the
    // window reads the result.
    m_table = {};
    status.NextOverallStep();
    if (!m_result.stopped)
        status.SetSucceeded();
    status.SetFinished();
}
