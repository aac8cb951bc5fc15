#pragma once

#include <QString>

// The SQLite database files this process has open, so that nothing else in
// the process opens one of them.
//
// SQLite locks its files with POSIX record locks, and those belong to the
// process, not to a descriptor: when any code of this process opens one of
// the files and closes it again (a file dialog working out a file's type, an
// import reading what the user picked), every lock SQLite holds on that file
// is gone without SQLite knowing. The next program that closes the database
// then finds nobody else using it, checkpoints and deletes the write-ahead
// log, and every later write of this process goes into the deleted log: lost.
//
// So every path the user picks or types is checked here before the program
// opens it outside SQLite. A database counts with its companions: the
// write-ahead log "-wal", the shared-memory index "-shm", the rollback
// journal "-journal" and the engine's claim "<file>.lock". Existing files are
// compared by device and inode, so other spellings, symbolic and hard links
// are caught; a name that does not exist yet is compared within its folder.
// Thread-safe: the engine's and the workers' connections open on their
// threads.
class TVOpenDatabaseFiles {
public:
    // Counted: a file that two connections opened stays until both closed
    // it. An empty name and ":memory:" are no files.
    static void Add(const QString &databaseFile);
    static void Remove(const QString &databaseFile);

    // The open database that path is or belongs to; empty when none.
    static QString DatabaseOf(const QString &path);
    // Empty when path may be opened outside SQLite; otherwise the text that
    // tells the user why not.
    static QString Refusal(const QString &path);
};
