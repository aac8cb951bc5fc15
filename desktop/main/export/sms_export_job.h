#pragma once

#include "desktop/data/progress/progress_job.h"
#include "desktop/main/export/sms_export.h"
#include "store/db/db_connection.h"
#include "store/db/db_statement.h"

#include <QMutex>
#include <QString>

#include <memory>

class TVDBItemList_SMSSearch;

// The export of a message search as a progress job: on its worker thread it
// opens a connection of its own, runs the search's statement again (the
// same rows in the same order, at most as many as the search view shows)
// and writes them with TVSMSExport::Run. The GUI thread stays free however
// many rows were found.
//
// Starter, on the GUI thread: the file name is asked for before (the job
// never shows a dialog); run the job on a TVProgressThread; once the status
// says finished, read GetResult().
class TVSMSExportJob : public TVBaseProgress {
public:
    TVSMSExportJob(const QString &connectionString, const TVDBTimeouts &timeouts, const TVBoundSQL &statement,
                   int maxRows, const QString &fileName);

    // The job for the rows the search view shows: its statement and row
    // limit, on the database of connectionString (the window's).
    static std::unique_ptr<TVSMSExportJob> ForSearchView(const TVDBItemList_SMSSearch &view,
                                                         const QString &connectionString,
                                                         const TVDBTimeouts &timeouts, const QString &fileName);

    void Run() override;

    TVSMSExportResult GetResult() const;

private:
    void SetResult(const TVSMSExportResult &result);

    const QString m_connectionString;
    const TVDBTimeouts m_timeouts;
    const TVBoundSQL m_statement;
    const int m_maxRows;
    const QString m_fileName;
    mutable QMutex m_resultLock;
    TVSMSExportResult m_result;
};
