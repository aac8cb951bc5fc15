/*
 * Runs one SMS import as a progress job on the job's own thread. One of the three Set calls
 * chooses the source, and each clears the others' markers so that Run's branches pick it. A file
 * name leads to a sheet, a connection string to a table, and neither to the stored rows. Run opens
 * the workbook, then the source database, then the target connection from SetConnection, and ends
 * with an error text at the first that fails. It then passes control to TVSmsImport and keeps the
 * result. The status is marked succeeded only when there was no stop and no error, and it is
 * always marked finished.
 */
#include "desktop/data/importexport/sms_import_job.h"

#include "desktop/data/progress/progress_status.h"
#include "store/db/db_connection.h"

#include <QCoreApplication>

TVImportSmsJob::TVImportSmsJob()
{
    // The title is set once here, so every run of this job shows the same progress caption.
    GetStatus().SetTitle(QCoreApplication::translate("TVImportSmsJob", "Import SMS Outbox"));
}

// The connection string and the held rows are cleared so that Run takes the sheet branch.
void TVImportSmsJob::SetSourceFile(const QString &fileName, int sheetIndex, int mobileField, int messageField)
{
    m_fileName = fileName;
    m_sourceConnectionString.clear();
    m_sheetIndex = sheetIndex;
    m_table = {};
    m_mobileField = mobileField;
    m_messageField = messageField;
}

// The file name and the held rows are cleared so that Run takes the table branch.
void TVImportSmsJob::SetSourceDatabase(const QString &connectionString, const QString &table, int mobileField,
                                       int messageField)
{
    m_fileName.clear();
    m_sourceConnectionString = connectionString;
    m_sourceTable = table;
    m_table = {};
    m_mobileField = mobileField;
    m_messageField = messageField;
}

// Both the file name and the connection string are cleared, so Run falls through to the rows
// branch.
void TVImportSmsJob::SetSource(const TVSheetTable &table, int mobileField, int messageField)
{
    m_fileName.clear();
    m_sourceConnectionString.clear();
    m_table = table;
    m_mobileField = mobileField;
    m_messageField = messageField;
}

void TVImportSmsJob::Run()
{
    TVProgressStatus &status = GetStatus();
    std::unique_ptr<TVSpreadsheetReader> reader;
    if (!m_fileName.isEmpty()) {
        // ForFile can set m_errorText itself, so the check below catches both a file that has no
        // reader and one whose reader cannot open it.
        reader = TVSpreadsheetReader::ForFile(m_fileName, m_errorText);
        if (reader && !reader->Open(m_fileName))
            m_errorText = reader->GetErrorText();
        if (!m_errorText.isEmpty()) {
            status.SetFinished();
            return;
        }
    }
    TVDBConnection source;
    // The source connection has a name of its own, separate from the "import" target, so the two
    // can be open at the same time.
    if (!m_sourceConnectionString.isEmpty() && !source.Open(m_sourceConnectionString, QStringLiteral("import-source"))) {
        m_errorText = QCoreApplication::translate("TVImportSmsJob", "Could not connect to Database") +
                      QStringLiteral("\n\n") + source.GetLastError().text;
        status.SetFinished();
        return;
    }
    TVDBConnection connection;
    if (!connection.Open(m_params, QStringLiteral("import"))) {
        m_errorText = QCoreApplication::translate("TVImportSmsJob", "Cannot connect to the database: ") +
                      connection.GetLastError().text;
        status.SetFinished();
        return;
    }
    // A sheet or a table is read and stored a record at a time, never held
    // whole, however many rows it has.
    QString error;
    // Each source picks its own message about the row it stopped at; the rows branch never fails
    // to read and leaves read true.
    QString pastRow;
    bool read = true;
    if (reader) {
        read = TVSmsImport::ImportSheet(*reader, m_sheetIndex, m_mobileField, m_messageField, m_options,
                                        connection.Database(), m_result, error, &status);
        pastRow = QCoreApplication::translate("TVImportSmsJob", "The sheet could not be read past row %1: %2");
    } else if (source.IsOpen()) {
        read = TVSmsImport::ImportTable(source.Database(), m_sourceTable, m_mobileField, m_messageField, m_options,
                                        connection.Database(), m_result, error, &status);
        pastRow = QCoreApplication::translate("TVImportSmsJob", "The table could not be read past row %1: %2");
    } else {
        TVSmsImport::ImportRows(m_table, m_mobileField, m_messageField, m_options, connection.Database(), m_result,
                                &status);
    }
    if (!read)
        m_errorText = m_result.lastRow > 0 ? pastRow.arg(m_result.lastRow).arg(error) : error;
    // A stop or an error leaves the status unsucceeded, but SetFinished still runs on every path.
    if (!m_result.stopped && m_errorText.isEmpty())
        status.SetSucceeded();
    status.SetFinished();
}
