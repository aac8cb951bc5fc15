#pragma once

#include <QString>

// The text of a backup file (*.qvbk); TVBackupWriter writes one.

// Reads the whole file. A byte-order mark chooses its encoding; without one
// the text is UTF-8, or Latin-1 when it is no valid UTF-8 (files written
// by older Windows installations in their ANSI code page). Decoded a piece
// at a time, so that the file's bytes and its text are not both held whole.
bool ReadBackupFile(const QString &path, QString &text, QString &error);
