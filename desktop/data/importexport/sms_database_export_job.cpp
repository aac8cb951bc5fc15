/*
 * Runs the SMS export on the job's thread. It opens one connection to the gateway's database with
 * the stored search and another to the target with the stored connection string. It then counts
 * the found rows for the progress bar and hands a row reader to TVSmsDatabaseExport::Export.
 * SetRows and SetTarget must be called before Run. A failure leaves m_errorText set and the status
 * finished but not succeeded.
 */
#include "desktop/data/importexport/sms_database_export_job.h"

#include "desktop/data/progress/progress_status.h"
#include "store/db/db_connection.h"

#include <QCoreApplication>

namespace {

QString tr(const char *text) { return QCoreApplication::translate("TVSmsDatabaseExportJob", text); }

} // namespace

TVSmsDatabaseExportJob::TVSmsDatabaseExportJob() { GetStatus().SetTitle(tr("Export SMS to Database")); }

void TVSmsDatabaseExportJob::SetRows(const TVDBConnectionParams &database, const TVViewQuery &rows)
{
    m_database = database;
    m_rows = rows;
}

void TVSmsDatabaseExportJob::SetTarget(const QString &connectionString, const QString &table,
                                       const TVSmsExportLinks &links)
{
    m_target = connectionString;
    m_table = table;
    m_links = links;
}

void TVSmsDatabaseExportJob::Run()
{
    TVProgressStatus &status = GetStatus();
    // Without a search there is nothing to export, and no connection is opened.
    if (m_rows.IsEmpty()) {
        m_errorText = tr("Please perform SMS search first");
        status.SetFinished();
        return;
    }
    TVDBConnection source;
    if (!source.Open(m_database, QStringLiteral("export-rows"))) {
        m_errorText = tr("Cannot connect to the database: ") + source.GetLastError().text;
        status.SetFinished();
        return;
    }
    TVDBConnection target;
    if (!target.Open(m_target, QStringLiteral("export-target"))) {
        m_errorText = tr("Could not connect to Database") + QStringLiteral("\n\n") + target.GetLastError().text;
        status.SetFinished();
        return;
    }
    // How many rows there are, for the progress bar only.
    TVDBError counting;
    // A failed count is passed over: a total of 0 only turns the percent off, and the error in
    // counting is never reported.
    const int total = TVViewRowReader::Count(source.Database(), m_rows, counting).value_or(0);
    TVViewRowReader rows(source.Database(), m_rows);
    // The status is set to succeeded only when the export ran to its end. A stop finishes without
    // it, and so does a failure, which also sets m_errorText.
    if (TVSmsDatabaseExport::Export(rows, m_links, target.Database(), m_table, m_result, m_errorText, &status,
                                    total) &&
        !m_result.stopped)
        status.SetSucceeded();
    status.SetFinished();
}
