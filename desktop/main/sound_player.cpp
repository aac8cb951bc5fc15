/*
 * Plays a sound file by starting the first player from Players() that PATH holds, detached so the
 * program never waits for it. Play checks the file first and the player second, and puts each
 * failure into error as a translated reason.
 */
#include "desktop/main/sound_player.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

QString TVSoundPlayer::FindPlayer()
{
    for (const QString &player : Players()) {
        const QString path = QStandardPaths::findExecutable(player);
        if (!path.isEmpty())
            return path;
    }
    return QString();
}

bool TVSoundPlayer::Play(const QString &file, QString &error)
{
    if (file.isEmpty() || !QFileInfo(file).isFile()) {
        error = QCoreApplication::translate("TVSoundPlayer", "The sound file \"%1\" does not exist.").arg(file);
        return false;
    }
    const QString player = FindPlayer();
    if (player.isEmpty()) {
        error = QCoreApplication::translate("TVSoundPlayer", "No sound player found: install paplay "
                                                             "(pulseaudio-utils) or aplay (alsa-utils).");
        return false;
    }
    // startDetached reports only whether the process began, so a player that starts and then fails
    // to play still counts as a success.
    if (!QProcess::startDetached(player, {file})) {
        error = QCoreApplication::translate("TVSoundPlayer", "%1 could not be started.").arg(player);
        return false;
    }
    return true;
}
