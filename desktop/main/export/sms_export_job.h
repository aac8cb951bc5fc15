#pragma once

#include "desktop/data/progress/progress_job.h"
#include "desktop/data/views/view_row_reader.h"
#include "desktop/main/export/sms_export.h"
#include "store/db/db_connection.h"

#include <QMutex>
#include <QString>

#include <memory>

class TVDBItemList_SMSSearch;

// The export of a message search as a progress job: on its worker thread it
// opens a connection of its own and reads every row the search found (the
// same rows in the same order, at most as many as the search view shows),
// a page at a time, while TVSMSExport::Run writes them. The GUI thread
// stays free however many rows were found, and only one page is in memory.
//
// Starter, on the GUI thread: the file name is asked for before (the job
// never shows a dialog); run the job on a TVProgressThread; once the status
// says finished, read GetResult().
class TVSMSExportJob : public TVBaseProgress {
public:
    TVSMSExportJob(const QString &connectionString, const TVDBTimeouts &timeouts, const TVViewQuery &rows,
                   const QString &fileName);

    // The job for every row the search view found, not only those its grid
    // has read: its query, on the database of connectionString (the
    // window's).
    static std::unique_ptr<TVSMSExportJob> ForSearchView(const TVDBItemList_SMSSearch &view,
                                                         const QString &connectionString,
                                                         const TVDBTimeouts &timeouts, const QString &fileName);

    void Run() override;

    TVSMSExportResult GetResult() const;

private:
    void SetResult(const TVSMSExportResult &result);

    const QString m_connectionString;
    const TVDBTimeouts m_timeouts;
    const TVViewQuery m_rows;
    const QString m_fileName;
    mutable QMutex m_resultLock;
    TVSMSExportResult m_result;
};
