/*
 * Chooses where the daemon's log file lives: systemd's log folder first, then a fixed system
 * folder for root, then the user's data folder.
 */
#include "service/daemon/daemon_paths.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <unistd.h>

QString TVDaemonPaths::LogFolder()
{
    // systemd passes a colon-separated list when a unit names several.
    const QString fromSystemd = qEnvironmentVariable("LOGS_DIRECTORY").section(u':', 0, 0);
    if (!fromSystemd.isEmpty())
        return fromSystemd;
    if (::geteuid() == 0)
        return QStringLiteral("/var/log/quelvo");
    QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty())
        data = QDir::homePath() + QStringLiteral("/.local/share");
    return data + QStringLiteral("/quelvo");
}

QString TVDaemonPaths::ResolveLogFile(const QString &configured, const QString &defaultName)
{
    // Spaces around the configured name are ignored and a blank one means defaultName; cleanPath
    // turns "a/../x.log" into "x.log" under the folder.
    const QString name = configured.trimmed().isEmpty() ? defaultName : configured.trimmed();
    if (QFileInfo(name).isAbsolute())
        return QDir::cleanPath(name);
    return QDir::cleanPath(LogFolder() + u'/' + name);
}
