#include "desktop/dialogs/blocked/blocked_numbers_job.h"

#include "desktop/data/progress/progress_status.h"
#include "desktop/dialogs/progress/formprogress.h"
#include "store/db/db_connection.h"

#include <QCoreApplication>
#include <QPointer>

#include <utility>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("TVBlockedNumbersJob", text);
}

} // namespace

TVBlockedNumbersJob::TVBlockedNumbersJob(const QString &connectionString, bool block)
    : m_connectionString(connectionString), m_block(block)
{
    GetStatus().SetTitle(block ? tr("Blocking Numbers") : tr("Unblocking Numbers"));
    GetStatus().SetStepText(block ? tr("Block mobile numbers") : tr("Unblock mobile numbers"));
}

std::unique_ptr<TVBlockedNumbersJob> TVBlockedNumbersJob::Block(const QString &connectionString,
                                                                const QStringList &numbers)
{
    std::unique_ptr<TVBlockedNumbersJob> job(new TVBlockedNumbersJob(connectionString, true));
    job->m_numbers = numbers;
    return job;
}

std::unique_ptr<TVBlockedNumbersJob> TVBlockedNumbersJob::Unblock(const QString &connectionString,
                                                                  const QList<TVBlockedNumbers::Entry> &entries)
{
    std::unique_ptr<TVBlockedNumbersJob> job(new TVBlockedNumbersJob(connectionString, false));
    job->m_entries = entries;
    return job;
}

void TVBlockedNumbersJob::Run()
{
    TVProgressStatus &status = GetStatus();
    status.SetOverallMax(1);
    TVDBConnection connection;
    // Without a database every number fails, with the reason it gives.
    if (!m_connectionString.isEmpty())
        connection.Open(m_connectionString, QStringLiteral("blocking"));
    TVBlockedNumbers blocking(connection.IsOpen() ? connection.Database() : QSqlDatabase());
    blocking.SetProgress([&status](int, int total) {
        status.SetSubMax(total);
        status.NextSubStep();
        return !status.GetStopRequested();
    });
    *m_outcome = m_block ? blocking.BlockAll(m_numbers) : blocking.UnblockAll(m_entries);
    if (connection.GetLastError().IsError()) {
        for (TVBlockedNumbers::Failure &failure : m_outcome->failed)
            failure.error = connection.GetLastError();
    }
    if (status.GetStopRequested())
        TakeStop(*m_outcome);
    status.NextOverallStep();
    if (!m_outcome->stopped && !m_outcome->HasFailures())
        status.SetSucceeded();
    status.SetFinished();
}

void TVBlockedNumbersJob::TakeStop(TVBlockedNumbers::Outcome &outcome)
{
    // A batch that failed wrote nothing, which is all a stop asks for: what
    // it met on its way out (the statement Stop cut short, a connection that
    // went meanwhile) is no failure of the user's.
    if (!outcome.HasFailures())
        return;
    outcome.failed.clear();
    outcome.stopped = true;
}

void TVBlockedNumbersJob::Start(QWidget *owner, std::unique_ptr<TVBlockedNumbersJob> job, QObject *context,
                                std::function<void(const TVBlockedNumbers::Outcome &)> done)
{
    const std::shared_ptr<const TVBlockedNumbers::Outcome> outcome = job->GetOutcome();
    auto *window = new TFormProgress(owner, std::move(job));
    // The outcome is read once the job's thread has ended, also after Stop
    // (which closes the window while the job finishes its statement). The
    // thread may end before the connection is made: then it is asked, and
    // whichever comes first delivers.
    // Stop may also come after the job's last statement, before its outcome
    // is shown: the window is still there then (it goes once the thread has
    // ended, after this is delivered).
    auto delivered = std::make_shared<bool>(false);
    const QPointer<TFormProgress> progress(window);
    const auto deliver = [outcome, delivered, progress, done = std::move(done)] {
        if (std::exchange(*delivered, true))
            return;
        TVBlockedNumbers::Outcome shown = *outcome;
        if (progress && progress->GetStatus().GetStopRequested())
            TakeStop(shown);
        done(shown);
    };
    QObject::connect(&window->GetThread(), &QThread::finished, context, deliver, Qt::QueuedConnection);
    if (window->IsJobDone())
        QMetaObject::invokeMethod(context, deliver, Qt::QueuedConnection);
    QObject::connect(window, &QDialog::finished, window, &TFormProgress::ReleaseWhenDone);
    window->open();
}
