#include "desktop/main/export/sms_export_job.h"

#include "desktop/data/progress/progress_status.h"
#include "desktop/data/sms_search_view.h"

#include <QCoreApplication>

TVSMSExportJob::TVSMSExportJob(const QString &connectionString, const TVDBTimeouts &timeouts,
                               const TVBoundSQL &statement, int maxRows, const QString &fileName)
    : m_connectionString(connectionString), m_timeouts(timeouts), m_statement(statement), m_maxRows(maxRows),
      m_fileName(fileName)
{
    GetStatus().SetTitle(QCoreApplication::translate("TVSMSExportJob", "Export SMS"));
    m_result.fileName = fileName;
}

std::unique_ptr<TVSMSExportJob> TVSMSExportJob::ForSearchView(const TVDBItemList_SMSSearch &view,
                                                              const QString &connectionString,
                                                              const TVDBTimeouts &timeouts, const QString &fileName)
{
    const TVBoundSQL statement = view.GetViewModel() ? view.GetViewModel()->GetStatement() : TVBoundSQL{};
    return std::make_unique<TVSMSExportJob>(connectionString, timeouts, statement, view.GetMaxRecordCount(),
                                            fileName);
}

void TVSMSExportJob::Run()
{
    TVProgressStatus &status = GetStatus();
    TVSMSExportResult result;
    result.fileName = m_fileName;
    if (m_statement.IsEmpty()) {
        result.errorText = QCoreApplication::translate("TVSMSExportJob", "no search has been run");
    } else {
        TVDBConnection connection;
        if (!connection.Open(m_connectionString, QStringLiteral("export"), m_timeouts)) {
            result.errorText = connection.GetLastError().text;
        } else {
            TVSMSExportQuerySource source(connection.Database(), m_statement, m_maxRows);
            result = TVSMSExport::Run(source, m_fileName, &status);
        }
    }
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
