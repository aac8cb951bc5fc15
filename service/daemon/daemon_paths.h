#pragma once

#include <QString>

// Where the daemon keeps its log file when the settings name none or only a
// bare file name: never the folder it happened to be started from.
class TVDaemonPaths {
public:
    // The folder systemd made for the service ($LOGS_DIRECTORY, from
    // LogsDirectory= in the unit: /var/log/quelvo); else /var/log/quelvo when
    // running as root; else the user's data folder (~/.local/share/quelvo).
    static QString LogFolder();
    // configured as an absolute path stays; a relative one (or none: then
    // defaultName) is put into LogFolder().
    static QString ResolveLogFile(const QString &configured, const QString &defaultName);
};
