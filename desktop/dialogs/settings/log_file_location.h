#pragma once

#include <QString>

// Where the log file named in the settings is: an absolute name as it
// stands; a bare or relative one first where the installed service keeps
// its log (/var/log/quelvo), else beside the program's working folder, where
// an engine run by the desktop program writes it.
class TVLogFileLocation {
public:
    static QString ServiceLogFolder() { return QStringLiteral("/var/log/quelvo"); }
    static QString Resolve(const QString &configured, const QString &serviceFolder = ServiceLogFolder());
};
