/*
 * Controls the service's systemd unit by running systemctl and the daemon program through one
 * TVCommandRunner, with each step reporting to a callback instead of blocking. For derives the
 * options from program settings: a lowercased unit name, the daemon's path, a config file taken
 * from the environment, and whether to go through pkexec when not running as root. Install runs
 * the daemon with --install, polls until the unit shows as installed, then starts it. Uninstall
 * stops the unit, polls until it is stopped or not found, then runs the daemon with --uninstall.
 */
#include "desktop/dialogs/settings/service_controller.h"

#include "core/settings/programsettings.h"
#include "desktop/dialogs/common/command_runner.h"
#include "desktop/dialogs/settings/service_state.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>

#include <unistd.h>

QString TVServiceControlOptions::UnitName(const QString &serviceName)
{
    // For example, "SmsSvc" becomes "smssvc.service".
    return serviceName.toLower() + QStringLiteral(".service");
}

// For example, "Engine.exe" gives "engine". A configured install folder wins without any check
// that the file is there. Otherwise the name is used beside this program if executable there, then
// looked up on PATH, and finally returned bare.
QString TVServiceControlOptions::DaemonProgram(const TVProgramSettings_Vantrel20 &settings)
{
    QString name = settings.GetServiceExeName().toLower();
    if (name.endsWith(QStringLiteral(".exe")))
        name.chop(4);
    const QString installDir = settings.GetInstallDir();
    if (!installDir.isEmpty())
        return QDir(installDir).filePath(name);
    const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(name);
    if (QFileInfo(beside).isExecutable())
        return beside;
    const QString onPath = QStandardPaths::findExecutable(name);
    return onPath.isEmpty() ? name : onPath;
}

TVServiceControlOptions TVServiceControlOptions::For(const TVProgramSettings_Vantrel20 &settings)
{
    TVServiceControlOptions options;
    options.unitName = UnitName(settings.GetServiceName());
    options.daemonProgram = DaemonProgram(settings);
    options.daemonConfigFile = qEnvironmentVariable(TVSettingsLocation::EnvironmentVariable());
    // Any effective user other than root runs daemon steps through pkexec.
    options.elevate = ::geteuid() != 0;
    return options;
}

TVServiceController::TVServiceController(const TVServiceControlOptions &options, QObject *parent)
    : QObject(parent), m_options(options), m_runner(new TVCommandRunner(this))
{
}

void TVServiceController::QueryState(StateDone done)
{
    m_runner->Run(m_options.systemctl,
        {QStringLiteral("show"), QStringLiteral("--property=LoadState,ActiveState"), m_options.unitName},
        m_options.queryTimeout, [done](bool ok, const QString &output, const QString &error) {
            // When the show command fails, the state reported is ServiceNotFound, together with
            // the error text.
            done(ok ? TVServiceStateText::FromShowOutput(output) : int(ServiceNotFound), error);
        });
}

void TVServiceController::RunSystemctl(const QString &verb, std::chrono::milliseconds timeout, Done done)
{
    m_runner->Run(m_options.systemctl, {verb, m_options.unitName}, timeout,
        [done](bool ok, const QString &, const QString &error) { done(ok, error); });
}

void TVServiceController::Start(Done done) { RunSystemctl(QStringLiteral("start"), m_options.controlTimeout, done); }

void TVServiceController::Stop(Done done) { RunSystemctl(QStringLiteral("stop"), m_options.controlTimeout, done); }

void TVServiceController::Reload(Done done) { RunSystemctl(QStringLiteral("reload"), m_options.controlTimeout, done); }

void TVServiceController::RunDaemon(const QString &action, Done done)
{
    QStringList arguments{action};
    if (!m_options.daemonConfigFile.isEmpty())
        arguments << QStringLiteral("--config") << m_options.daemonConfigFile;
    QString program = m_options.daemonProgram;
    if (m_options.elevate) {
        // pkexec runs only programs named by their full path.
        arguments.prepend(QFileInfo(program).absoluteFilePath());
        program = m_options.pkexec;
    }
    m_runner->Run(program, arguments, m_options.installTimeout,
        [done](bool ok, const QString &, const QString &error) { done(ok, error); });
}

void TVServiceController::Poll(std::function<bool(int)> reached, int left, StateDone done)
{
    QueryState([this, reached, left, done](int state, const QString &error) {
        // left counts the queries still allowed, so a pollLimit of 3 queries at most three times,
        // pollInterval apart. When the limit runs out, done gets the last state even if it was not
        // reached.
        if (reached(state) || left <= 1) {
            done(state, error);
            return;
        }
        // The timer is tied to this controller, so a poll does not fire after the controller has
        // been destroyed.
        QTimer::singleShot(m_options.pollInterval, this, [this, reached, left, done] { Poll(reached, left - 1, done); });
    });
}

void TVServiceController::WaitForState(std::function<bool(int)> reached, StateDone done)
{
    Poll(std::move(reached), m_options.pollLimit, std::move(done));
}

void TVServiceController::Install(Done done)
{
    RunDaemon(QStringLiteral("--install"), [this, done](bool ok, const QString &error) {
        if (!ok) {
            done(false, error);
            return;
        }
        // Start runs once the wait ends, whether the installed state was reached or the poll limit
        // ran out.
        WaitForState(&TVServiceStateText::IsInstalled, [this, done](int, const QString &) { Start(done); });
    });
}

void TVServiceController::Uninstall(Done done)
{
    // A failed stop ends the uninstall there; the daemon's --uninstall is never run.
    Stop([this, done](bool ok, const QString &error) {
        if (!ok) {
            done(false, error);
            return;
        }
        WaitForState([](int state) { return state == ServiceStopped || state == ServiceNotFound; },
                     [this, done](int, const QString &) { RunDaemon(QStringLiteral("--uninstall"), done); });
    });
}

int TVServiceController::Running() const { return m_runner->Running(); }
