#pragma once

#include <QString>

// Plays a sound file for the new-message notification with the first
// player of the desktop found on the path (PipeWire's, PulseAudio's, ALSA's),
// started on its own so the window never waits for it. False when there is
// no file, no player, or it could not be started.
bool PlayNotificationSound(const QString &file);
