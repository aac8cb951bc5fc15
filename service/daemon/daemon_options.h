#pragma once

#include <QString>
#include <QStringList>

// The daemon's command line:
//   quelvo25 [--config FILE]                run in the foreground
//   quelvo25 [--config FILE] --install      write and enable the systemd unit
//   quelvo25 --uninstall                    disable and remove it
//   quelvo25 --help | --version
// " /INSTALL" and " /UNINSTALL" are accepted for --install and --uninstall,
// in any case, as installers of the Windows build pass them.
struct TVDaemonOptions {
    enum class Action { Run, Help, Version, Install, Uninstall, Error };

    Action action = Action::Run;
    QString configFile;  // as given; empty when --config was not used
    QString errorText;   // for Action::Error

    // arguments without the program name.
    static TVDaemonOptions Parse(const QStringList &arguments);
    static QString UsageText(const QString &programName);
};
