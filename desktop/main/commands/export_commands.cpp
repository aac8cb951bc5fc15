/*
 * Builds the search page's export drop-down and runs its two commands, both of which first pass
 * CheckSearchResult. The file export hands a job built from the search view to a TVProgressThread,
 * keeps a borrowed pointer to that job, disables the file action and starts a timer. On each tick
 * PollExport waits until the thread's status says finished, copies the job's result, drops the
 * thread, re-enables the action, shows the outcome and emits ExportFinished. The database export
 * runs the registered import and export dialog instead, handing it the search's query.
 */
#include "desktop/main/commands/export_commands.h"

#include "desktop/data/progress/progress_thread.h"
#include "desktop/data/views/sms_search_view.h"
#include "desktop/main/commands/named_action.h"
#include "desktop/main/dialog_registry.h"
#include "desktop/main/explorer/explorer.h"
#include "desktop/main/export/sms_export.h"
#include "desktop/main/export/sms_export_job.h"
#include "desktop/main/mainwindow.h"
#include "desktop/main/modal/file_dialog.h"
#include "desktop/main/modal/message_box.h"
#include "desktop/main/sms_export_target.h"
#include "desktop/main/views/search_page.h"
#include "desktop/main/views/window_views.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>

#include <chrono>

namespace {

// How often the window looks whether the export has ended.
constexpr std::chrono::milliseconds kPollPeriod{100};

} // namespace

TVExportCommands::TVExportCommands(TForm1 &window, TVExplorer &explorer, TVDialogGate &gate, QObject *parent)
    : QObject(parent), m_window(window), m_explorer(explorer), m_menu(new QMenu(&window))
{
    // The menu is parented to the window, so the window owns it, not this object.
    m_menu->setObjectName(QStringLiteral("PopupMenuExportSMS"));
    m_toFile = AddNamedAction(m_menu, QStringLiteral("actionExportSmsToFile"), tr("To MS Excel File (New File) ..."));
    m_toDatabase = AddNamedAction(m_menu, QStringLiteral("actionExportSmsToDatabase"), tr("To Database (append)..."));
    // Only the database action is gated; the file export writes without any registered dialog, so
    // it stays enabled.
    gate.Require(m_toDatabase, FormMode::ExportSmsToDatabase);
    connect(m_toFile, &QAction::triggered, this, &TVExportCommands::ExportToFile);
    connect(m_toDatabase, &QAction::triggered, this, &TVExportCommands::ExportToDatabase);
    // Setting the menu on the search page's export button makes it that button's drop-down.
    m_explorer.GetSearchPage().GetExportButton()->setMenu(m_menu);

    // The timer is only prepared here; ExportToFile starts it once a thread runs.
    m_poll.setInterval(kPollPeriod);
    connect(&m_poll, &QTimer::timeout, this, &TVExportCommands::PollExport);
}

// Closing the window while an export runs stops it (the thread waits for
// the job), and an existing file stays as it was.
TVExportCommands::~TVExportCommands() = default;

bool TVExportCommands::CheckSearchResult()
{
    const TVSMSExport::Check check = TVSMSExport::CheckSearchResult(m_explorer.GetViews().Search());
    // Ready lets the export go on; NothingFound is told as information; NoSearch breaks out of the
    // switch and is told as an error.
    switch (check) {
    case TVSMSExport::Check::Ready:
        return true;
    case TVSMSExport::Check::NothingFound:
        MessageBox::information(&m_window, TVSMSExport::CheckText(check), QMessageBox::Ok, QMessageBox::Ok,
                                TVSMSExport::CheckCaption());
        return false;
    case TVSMSExport::Check::NoSearch:
        break;
    }
    MessageBox::error(&m_window, TVSMSExport::CheckText(check), QMessageBox::Ok, QMessageBox::Ok,
                      TVSMSExport::CheckCaption());
    return false;
}

bool TVExportCommands::ExportToFile()
{
    // A live thread means an export is under way, so a second click returns false before any file
    // is asked for; this keeps one file export at a time.
    if (m_thread || !CheckSearchResult())
        return false;
    const QString fileName = FileDialog::getSaveFileName(&m_window, TVSMSExport::FileFilter,
                                                         TVSMSExport::DefaultSuffix);
    // An empty name starts nothing.
    if (fileName.isEmpty())
        return false;
    // The rows are read again on the worker's own connection to the
    // window's database; the window's connection stays on this thread.
    const QString connectionString = m_window.GetConnection().GetConnectionString();
    // No worker could connect without a connection string, so this is reported through the same
    // result text as a failed export, naming the chosen file.
    if (connectionString.isEmpty()) {
        TVSMSExportResult result;
        result.fileName = fileName;
        result.errorText = tr("The database is not connected.");
        MessageBox::error(&m_window, TVSMSExport::ResultText(result), QMessageBox::Ok, QMessageBox::Ok,
                          TVSMSExport::ResultCaption());
        return false;
    }
    std::unique_ptr<TVSMSExportJob> job =
        TVSMSExportJob::ForSearchView(m_explorer.GetViews().Search(), connectionString, TVDBTimeouts{}, fileName);
    // m_job is only borrowed: the job moves into the thread on the next line, and the pointer is
    // valid until m_thread is reset in PollExport.
    m_job = job.get();
    m_thread = std::make_unique<TVProgressThread>(std::move(job));
    // Disabling the action and starting the poll mark the export as running; PollExport undoes
    // both.
    m_toFile->setEnabled(false);
    m_poll.start();
    return true;
}

void TVExportCommands::PollExport()
{
    // Ticks before the thread reports finished do nothing, and the timer keeps running.
    if (!m_thread || !m_thread->GetStatus().GetFinished())
        return;
    m_poll.stop();
    // The result is copied out before the thread is reset, because the reset destroys the job
    // m_job points to; m_job is cleared so it never dangles.
    const TVSMSExportResult result = m_job->GetResult();
    m_job = nullptr;
    m_thread.reset();
    m_toFile->setEnabled(true);
    const QString text = TVSMSExport::ResultText(result);
    // Only a Failed outcome gets an error box; every other outcome is told as information.
    if (result.outcome == TVSMSExportResult::Outcome::Failed)
        MessageBox::error(&m_window, text, QMessageBox::Ok, QMessageBox::Ok, TVSMSExport::ResultCaption());
    else
        MessageBox::information(&m_window, text, QMessageBox::Ok, QMessageBox::Ok, TVSMSExport::ResultCaption());
    // Emitted last, once m_thread is null, so IsExporting already returns false for receivers.
    emit ExportFinished();
}

void TVExportCommands::ExportToDatabase()
{
    // Unlike the file export, this does not look at m_thread, so it can run while a file export is
    // under way.
    if (!CheckSearchResult())
        return;
    std::unique_ptr<TForm0> dialog = m_window.GetDialogRegistry().CreateForm(
        FormMode::ExportSmsToDatabase, &m_window, QStringList(), QString(), &m_window.GetCoreProp());
    // No registered dialog for the mode, or one that is not ready, ends the command without a
    // message.
    if (!dialog || !dialog->IsReady())
        return;
    // Only a dialog that is a TVSmsExportTarget receives the search's rows; any other registered
    // dialog runs without them.
    if (auto *target = dynamic_cast<TVSmsExportTarget *>(dialog.get())) {
        // The dialog writes every row the search found, not only the pages
        // the grid has read so far; its job reads them again itself.
        const TVMessageViewModel *rows = m_explorer.GetViews().Search().GetViewModel();
        // A search with no view model hands over an empty TVViewQuery.
        target->SetExportDataSet(rows ? rows->GetQuery() : TVViewQuery{});
    }
    // The dialog is a local unique_ptr, so it is destroyed when this method returns.
    ExecWhenReady(*dialog);
}
