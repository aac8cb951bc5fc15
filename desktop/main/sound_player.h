#pragma once

#include <QString>
#include <QStringList>

// Plays a sound file with a player of the desktop found on PATH (paplay of
// PulseAudio/PipeWire, else aplay of ALSA), started on its own: the program
// never waits for the sound.
class TVSoundPlayer {
public:
    // The players tried, in order.
    static QStringList Players() { return {QStringLiteral("paplay"), QStringLiteral("aplay")}; }
    // The first player found on PATH; empty when there is none.
    static QString FindPlayer();
    // False with the reason when the file is missing or no player can be
    // started.
    static bool Play(const QString &file, QString &error);
};
