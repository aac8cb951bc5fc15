/*
 * Starts each program as a QProcess owned by the runner, with a single-shot timer owned by the
 * process, and reports through one shared finish step. Three paths can end a run: the process
 * finishing, the process failing to start, or the timer expiring. A shared flag lets only the
 * first of them count down m_running, schedule the process for deletion and call done; the others
 * become no-ops.
 */
#include "desktop/dialogs/common/command_runner.h"

#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#include <memory>

QString TVCommandRunner::CommandText(const QString &program, const QStringList &arguments)
{
    return (QStringList{QFileInfo(program).fileName()} + arguments).join(u' ');
}

void TVCommandRunner::Run(const QString &program, const QStringList &arguments, std::chrono::milliseconds timeout,
                          Finished done)
{
    auto *process = new QProcess(this);
    auto *timer = new QTimer(process);
    timer->setSingleShot(true);
    // Shared by all three handlers, so a later signal is ignored, such as finished arriving after
    // the time-out kill.
    auto ended = std::make_shared<bool>(false);
    const QString command = CommandText(program, arguments);
    ++m_running;
    const auto finish = [this, process, timer, ended, done](bool ok, const QString &output, const QString &error) {
        if (*ended)
            return;
        *ended = true;
        --m_running;
        timer->stop();
        // deleteLater rather than delete, because finish runs inside the process's own signal
        // handlers; the timer goes with it as its child.
        process->deleteLater();
        done(ok, output, error);
    };
    connect(process, &QProcess::finished, this, [process, command, finish](int exitCode, QProcess::ExitStatus status) {
        const QString output = QString::fromLocal8Bit(process->readAllStandardOutput());
        const QString errors = QString::fromLocal8Bit(process->readAllStandardError()).trimmed();
        if (status != QProcess::NormalExit)
            finish(false, output, tr("%1 ended abnormally.").arg(command));
        else if (exitCode != 0)
            finish(false, output,
                   errors.isEmpty() ? tr("%1 failed (exit code %2).").arg(command).arg(exitCode)
                                    : tr("%1 failed (exit code %2):\n%3").arg(command).arg(exitCode).arg(errors));
        else
            finish(true, output, QString());
    });
    connect(process, &QProcess::errorOccurred, this, [process, command, finish](QProcess::ProcessError error) {
        // Other errors, such as a crash, also emit finished, which reports them; only a failed
        // start never emits finished.
        if (error == QProcess::FailedToStart)
            finish(false, QString(), tr("%1 could not be run: %2").arg(command, process->errorString()));
    });
    connect(timer, &QTimer::timeout, this, [process, command, timeout, finish] {
        process->kill();
        finish(false, QString(),
               tr("%1 did not finish within %2 s.")
                   .arg(command)
                   .arg(std::chrono::duration_cast<std::chrono::seconds>(timeout).count()));
    });
    timer->start(timeout);
    process->start(program, arguments);
}
