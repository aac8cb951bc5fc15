#pragma once

#include "core/file_lock.h"

#include <QByteArray>
#include <QString>

// An exclusive lock on a file itself, whatever name it is reached by: a
// symbolic link, a hard link in another folder and the path as written all
// meet on the same device and inode, and so on the same lock. Made for a
// file that other code of this process uses with record locks of its own (an
// SQLite database):
//
// - the lock is an open-file-description lock (F_OFD_SETLK) on one byte that
//   SQLite never locks, so it neither disturbs nor is disturbed by SQLite's
//   locks, and a second holder in this same process is refused too;
// - the descriptor it is held through is opened once per file and kept until
//   the process ends: closing a descriptor of a file drops every POSIX record
//   lock this process holds on it, SQLite's included, which would let another
//   process write under a transaction of ours. Only a file that no name leads
//   to any more and that nothing else in this process has open is closed
//   (the next Take looks for such files).
//
// The holder may leave a note on the file (an extended attribute) that names
// it to whoever is refused; where the file system keeps none, the refused
// side learns only that the file is held.
class TVFileIdentityLock {
public:
    using Result = TVFileLock::Result;

    TVFileIdentityLock() = default;
    TVFileIdentityLock(const TVFileIdentityLock &) = delete;
    TVFileIdentityLock &operator=(const TVFileIdentityLock &) = delete;
    ~TVFileIdentityLock();

    // The file must exist and be writable by this user (the lock is a write
    // lock). error: the reason for Failed.
    Result Take(const QString &path, QString *error = nullptr);
    // Drops the lock and the note; the descriptor stays open (see above).
    void Release();
    bool IsHeld() const { return m_fd >= 0; }

    // Best effort: false where the file system keeps no extended attributes.
    bool WriteNote(const QByteArray &text);
    // The holder's note on the file at path, or an empty text.
    static QByteArray ReadNote(const QString &path);

    // Past the bytes SQLite locks (0x40000000 to 0x40000201), inside the page
    // it never stores data in.
    static constexpr long long kLockOffset = 0x40000000LL + 0x300;

private:
    // Borrowed from the process-wide table of open files, with the file's
    // identity that table knows it by.
    int m_fd = -1;
    unsigned long long m_device = 0;
    unsigned long long m_inode = 0;
};
