#pragma once

#include <QString>

// The text of a backup file (*.qvbk).

// Reads the whole file. A byte-order mark chooses its encoding; without one
// the text is UTF-8, or Latin-1 when it is no valid UTF-8 (files written
// by older Windows installations in their ANSI code page).
bool ReadBackupFile(const QString &path, QString &text, QString &error);

// Writes text followed by CR LF, as UTF-8 with a byte-order mark so that
// every character of the tables survives and Windows installations read
// it as UTF-8. An existing file is replaced only once everything was
// written.
bool WriteBackupFile(const QString &path, const QString &text, QString &error);
