/*
 * Wraps TVSMSExport::Run as a progress job. The constructor keeps copies of the connection
 * settings, the search query and the file name. Run executes on the worker thread, and GetResult
 * hands the result to the GUI thread under a mutex. Run stores its result before marking the
 * status finished, so a reader that waits for finished sees the final result.
 */
#include "desktop/main/export/sms_export_job.h"

#include "desktop/data/progress/progress_status.h"
#include "desktop/data/views/sms_search_view.h"

#include <QCoreApplication>

TVSMSExportJob::TVSMSExportJob(const QString &connectionString, const TVDBTimeouts &timeouts, const TVViewQuery &rows,
                               const QString &fileName)
    : m_connectionString(connectionString), m_timeouts(timeouts), m_rows(rows), m_fileName(fileName)
{
    GetStatus().SetTitle(QCoreApplication::translate("TVSMSExportJob", "Export SMS"));
    // Before Run ends, GetResult already reports the file name, with a Failed outcome.
    m_result.fileName = fileName;
}

std::unique_ptr<TVSMSExportJob> TVSMSExportJob::ForSearchView(const TVDBItemList_SMSSearch &view,
                                                              const QString &connectionString,
                                                              const TVDBTimeouts &timeouts, const QString &fileName)
{
    // Without a model the query is empty, and Run then fails with "no search has been run" without
    // opening a connection.
    const TVViewQuery rows = view.GetViewModel() ? view.GetViewModel()->GetQuery() : TVViewQuery{};
    return std::make_unique<TVSMSExportJob>(connectionString, timeouts, rows, fileName);
}

void TVSMSExportJob::Run()
{
    TVProgressStatus &status = GetStatus();
    TVSMSExportResult result;
    result.fileName = m_fileName;
    if (m_rows.IsEmpty()) {
        result.errorText = QCoreApplication::translate("TVSMSExportJob", "no search has been run");
    } else {
        TVDBConnection connection;
        // The job opens a connection of its own, named "export", on the worker thread instead of
        // using the window's.
        if (!connection.Open(m_connectionString, QStringLiteral("export"), m_timeouts)) {
            result.errorText = connection.GetLastError().text;
        } else {
            TVViewRowReader rows(connection.Database(), m_rows);
            result = TVSMSExport::Run(rows, m_fileName, &status);
        }
    }
    // Stopped and failed exports leave the status unsucceeded.
    if (result.outcome == TVSMSExportResult::Outcome::Written)
        status.SetSucceeded();
    SetResult(result);
    status.SetFinished();
}

TVSMSExportResult TVSMSExportJob::GetResult() const
{
    QMutexLocker lock(&m_resultLock);
    return m_result;
}

void TVSMSExportJob::SetResult(const TVSMSExportResult &result)
{
    QMutexLocker lock(&m_resultLock);
    m_result = result;
}
