#pragma once

#include "desktop/data/importexport/sms_database_export.h"
#include "desktop/data/progress/progress_job.h"
#include "desktop/data/views/view_row_reader.h"

#include "store/db/db_connection_string.h"

// Exports the rows a message search found into a table of another
// database, as a progress job: on its worker thread it opens a connection
// to the gateway's database, reads every found row there a page at a time
// (not only the rows the search grid has read), and writes them through a
// connection of its own to the other database. Stop ends it between two
// rows; what was written stays.
class TVSmsDatabaseExportJob final : public TVBaseProgress {
public:
    TVSmsDatabaseExportJob();

    // The found rows: the search's query on the gateway's database.
    void SetRows(const TVDBConnectionParams &database, const TVViewQuery &rows);
    // Where they go: the other database, its table and the field links.
    void SetTarget(const QString &connectionString, const QString &table, const TVSmsExportLinks &links);

    void Run() override;

    const TVSmsDatabaseExportResult &GetResult() const { return m_result; }
    // Why the export failed or broke off; empty when it ran to its end.
    const QString &GetErrorText() const { return m_errorText; }

private:
    TVDBConnectionParams m_database;
    TVViewQuery m_rows;
    QString m_target;
    QString m_table;
    TVSmsExportLinks m_links;
    TVSmsDatabaseExportResult m_result;
    QString m_errorText;
};
