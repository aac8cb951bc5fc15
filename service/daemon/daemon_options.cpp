/*
 * Turns the daemon's arguments into one action plus an optional settings file, and gives the usage
 * text. Parse walks the arguments once. Each action flag goes through setAction, which allows the
 * same action twice but turns a second, different one into Error. The first error ends the scan
 * and is returned with its text.
 */
#include "service/daemon/daemon_options.h"

namespace {

bool setAction(TVDaemonOptions &options, TVDaemonOptions::Action action, const QString &argument)
{
    // Run is the starting value, so the first action flag is always taken. For example "--install
    // --install" stays Install, while "--help --version" ends as Error naming "--version".
    if (options.action != TVDaemonOptions::Action::Run && options.action != action) {
        options.action = TVDaemonOptions::Action::Error;
        options.errorText = QStringLiteral("%1 cannot be combined with the other option given").arg(argument);
        return false;
    }
    options.action = action;
    return true;
}

}  // namespace

TVDaemonOptions TVDaemonOptions::Parse(const QStringList &arguments)
{
    TVDaemonOptions options;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        bool ok = true;
        if (argument == u"--help" || argument == u"-h") {
            ok = setAction(options, Action::Help, argument);
        } else if (argument == u"--version" || argument == u"-V") {
            ok = setAction(options, Action::Version, argument);
        } else if (argument == u"--install" || argument.compare(u"/INSTALL", Qt::CaseInsensitive) == 0) {
            ok = setAction(options, Action::Install, argument);
        } else if (argument == u"--uninstall" || argument.compare(u"/UNINSTALL", Qt::CaseInsensitive) == 0) {
            ok = setAction(options, Action::Uninstall, argument);
        } else if (argument == u"--config" || argument.startsWith(u"--config=")) {
            QString file;
            // Both "--config=FILE" and "--config FILE" are taken; the second form consumes the
            // next argument, so that argument is never parsed as an option.
            if (argument != u"--config")
                file = argument.mid(QStringLiteral("--config=").size());
            else if (i + 1 < arguments.size())
                file = arguments[++i];
            // A trailing "--config", or "--config=" with nothing after it, leaves file empty and
            // is refused.
            if (file.isEmpty()) {
                options.action = Action::Error;
                options.errorText = QStringLiteral("--config needs a file name");
                return options;
            }
            // A later --config replaces an earlier one; this only records the name as given.
            options.configFile = file;
        } else {
            options.action = Action::Error;
            options.errorText = QStringLiteral("unknown argument: %1").arg(argument);
            return options;
        }
        // ok is false only when setAction refused a conflicting action.
        if (!ok)
            return options;
    }
    return options;
}

QString TVDaemonOptions::UsageText(const QString &programName)
{
    return QStringLiteral(
               "Usage: %1 [--config FILE] [--install | --uninstall]\n"
               "       %1 --help | --version\n"
               "\n"
               "The Quelvo SMS gateway daemon. Runs in the foreground until SIGTERM or\n"
               "SIGINT; SIGHUP re-reads the settings file and restarts the engine. Log\n"
               "events go to the log file and to standard error.\n"
               "\n"
               "  --config FILE  settings file, which must exist (default: $QUELVO_CONFIG,\n"
               "                 else /etc/quelvo/quelvo.conf, which may be absent)\n"
               "  --install      create the user quelvo when missing, write the systemd\n"
               "                 unit for this (installed) binary, reload systemd and\n"
               "                 enable the unit (also: /INSTALL); with --config the unit\n"
               "                 passes it on, without it an earlier unit's --config stays\n"
               "  --uninstall    disable and stop the unit, remove it and reload systemd\n"
               "                 (also: /UNINSTALL)\n"
               "  --help         this text\n"
               "  --version      the version\n")
        .arg(programName);
}
