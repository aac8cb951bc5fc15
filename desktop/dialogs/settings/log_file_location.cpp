/*
 * Resolves a configured log file name: an absolute name is returned as it stands, and a relative
 * one prefers an existing file in the service folder, else resolves against the working folder.
 */
#include "desktop/dialogs/settings/log_file_location.h"

#include <QDir>
#include <QFileInfo>

QString TVLogFileLocation::Resolve(const QString &configured, const QString &serviceFolder)
{
    const QFileInfo info(configured);
    if (info.isAbsolute())
        return configured;
    const QString inService = QDir(serviceFolder).filePath(configured);
    if (QFileInfo(inService).isFile())
        return inService;
    return info.absoluteFilePath();
}
