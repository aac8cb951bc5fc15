// quelvo25: the Quelvo SMS gateway as a daemon. Runs the engine and the
// service link in the foreground until SIGTERM or SIGINT, re-reads its
// settings on SIGHUP; installs and removes itself as a systemd service. See
// --help.

#include "core/settings/settingsfile.h"
#include "service/daemon/daemon_options.h"
#include "service/daemon/service1.h"
#include "service/daemon/signal_watcher.h"
#include "service/daemon/systemd_unit.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <csignal>
#include <cstdio>

namespace {

// Writes the text plus a newline in the local 8-bit encoding and flushes at once, so the output is
// out before main returns early and stays in order between stdout and stderr.
void printLine(std::FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toLocal8Bit() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    std::fflush(stream);
}

// Any number other than SIGINT is named SIGTERM.
QString signalName(int signalNumber) { return signalNumber == SIGINT ? QStringLiteral("SIGINT") : QStringLiteral("SIGTERM"); }

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quelvo25"));
    const QString program = QStringLiteral("quelvo25");

    // The program's own name is cut off before parsing.
    const TVDaemonOptions options = TVDaemonOptions::Parse(app.arguments().mid(1));
    if (options.action == TVDaemonOptions::Action::Error) {
        printLine(stderr, program + QStringLiteral(": ") + options.errorText);
        printLine(stderr, TVDaemonOptions::UsageText(program));
        // Exit code 2 marks a usage error, apart from 1 for failures while running.
        return 2;
    }
    if (options.action == TVDaemonOptions::Action::Help) {
        printLine(stdout, TVDaemonOptions::UsageText(program));
        return 0;
    }

    // The engine and everything else read the file named here.
    QString configFile;
    // The absolute path is put into the environment before the service object is made, so
    // everything made after it reads the same file even if the working directory changes.
    if (!options.configFile.isEmpty()) {
        configFile = QFileInfo(options.configFile).absoluteFilePath();
        qputenv(TVSettingsLocation::EnvironmentVariable(), configFile.toLocal8Bit());
    }

    TService1 service;
    if (options.action == TVDaemonOptions::Action::Version) {
        // The service is built even for the version output, since the display name comes from it.
        printLine(stdout, QStringLiteral("%1 (%2)").arg(program, service.GetDisplayName()));
        return 0;
    }
    if (options.action == TVDaemonOptions::Action::Install || options.action == TVDaemonOptions::Action::Uninstall) {
        const TVSystemdUnit unit(service.GetServiceName(), service.GetDisplayName());
        QString report;
        bool ok = false;
        if (options.action == TVDaemonOptions::Action::Install) {
            // The unit gets the absolute config path, which is empty when none was given, so that
            // it starts the daemon on the same file.
            ok = unit.Install(QCoreApplication::applicationFilePath(), configFile, report);
        } else {
            ok = unit.Uninstall(report);
        }
        // A success prints the report alone to stdout; a failure goes to stderr, prefixed with the
        // program name.
        printLine(ok ? stdout : stderr, ok ? report : program + QStringLiteral(": ") + report);
        return ok ? 0 : 1;
    }

    TVSignalWatcher signals_;
    // Without the watcher the daemon could not be stopped or reloaded by signal, so it refuses to
    // run.
    if (!signals_.IsWatching()) {
        printLine(stderr, program + QStringLiteral(": cannot watch for SIGTERM, SIGINT and SIGHUP"));
        return 1;
    }
    // From here on a driver's warning is a log line like any other.
    service.GetLog().CaptureQtMessages();
    QString stopReason;
    int exitCode = 0;
    // Only the first reason is kept, so a second signal during shutdown does not overwrite it.
    QObject::connect(&signals_, &TVSignalWatcher::StopRequested, &app, [&](int signalNumber) {
        if (stopReason.isEmpty())
            stopReason = signalName(signalNumber) + QStringLiteral(" received");
        QCoreApplication::quit();
    });
    QObject::connect(&signals_, &TVSignalWatcher::ReloadRequested, &app, [&] {
        QString error;
        service.ServiceReload(error);  // a refusal is logged; the daemon runs on
    });
    // A fatal report ends the event loop with its code; because exitCode is then non-zero, the
    // reason is also printed to stderr after ServiceStop.
    service.SetFatalHandler([&](int code, const QString &reason) {
        if (stopReason.isEmpty())
            stopReason = QStringLiteral("not starting a second engine: ") + reason;
        exitCode = code;
        QCoreApplication::exit(code);
    });

    QString error;
    if (!service.ServiceStart(error)) {
        printLine(stderr, program + QStringLiteral(": ") + error);
        return 1;
    }
    // Returns once quit() or exit() has been called from one of the handlers above.
    app.exec();
    // The stop runs after the loop in every case, with whichever reason was recorded first, which
    // may be empty.
    service.ServiceStop(stopReason);
    if (exitCode != 0)
        printLine(stderr, program + QStringLiteral(": ") + stopReason);
    return exitCode;
}
