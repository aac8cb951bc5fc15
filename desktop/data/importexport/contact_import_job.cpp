/*
 * Runs a contact import on the job's own thread and reports progress through its status. The job
 * either opens a workbook and streams one sheet through TVContactImport::ImportSheet, or imports a
 * table it was given through Import. Each way uses a database connection opened for the run. The
 * setters must be called before Run; GetResult and GetErrorText are read after it.
 */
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
    // An empty file name makes Run import the held table instead of a file.
    m_fileName.clear();
    m_table = table;
}

void TVImportContactsJob::Run()
{
    TVProgressStatus &status = GetStatus();
    status.SetOverallMax(1);
    status.SetStepText(tr("Import contacts"));
    std::unique_ptr<TVSpreadsheetReader> reader;
    if (!m_fileName.isEmpty()) {
        // ForFile sets m_errorText itself when it returns no reader.
        reader = TVSpreadsheetReader::ForFile(m_fileName, m_errorText);
        if (!reader) {
            status.SetFinished();
            return;
        }
        if (!reader->Open(m_fileName)) {
            m_errorText = reader->GetErrorText();
            status.SetFinished();
            return;
        }
    }
    // A stop asked for while the file was being opened ends the job before any database work.
    if (status.GetStopRequested()) {
        m_result.stopped = true;
        status.SetFinished();
        return;
    }
    TVDBConnection connection;
    if (!connection.Open(m_params, QStringLiteral("import"))) {
        m_errorText = tr("Cannot connect to the database: ") + connection.GetLastError().text;
        status.SetFinished();
        return;
    }
    if (reader) {
        // The sheet is read and stored a batch at a time, never held whole.
        QString error;
        if (!TVContactImport::ImportSheet(*reader, m_sheetIndex, m_links, m_options, connection.Database(), m_result,
                                          error, &status))
            m_errorText = m_result.lastRow > 0
                ? tr("The sheet could not be read past row %1: %2").arg(m_result.lastRow).arg(error)
                : error;
    } else {
        TVContactImport::Import(m_table, m_links, m_options, connection.Database(), m_result, &status);
        // The rows are no longer needed; give their memory back before the
        // window reads the result.
        m_table = {};
    }
    status.NextOverallStep();
    // The job succeeds only when it was not stopped, the database did not fail, and no error text
    // was set.
    if (!m_result.stopped && !m_result.failed && m_errorText.isEmpty())
        status.SetSucceeded();
    status.SetFinished();
}
