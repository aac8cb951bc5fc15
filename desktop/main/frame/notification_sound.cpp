/*
 * Plays the file with the first command-line sound player found on the path, without waiting.
 */
#include "desktop/main/frame/notification_sound.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

bool PlayNotificationSound(const QString &file)
{
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return false;
    // Once a player is found, a failed start gives false and later players are not tried.
    for (const char *player : {"pw-play", "paplay", "aplay"}) {
        const QString program = QStandardPaths::findExecutable(QString::fromLatin1(player));
        if (!program.isEmpty())
            return QProcess::startDetached(program, {file});
    }
    return false;
}
