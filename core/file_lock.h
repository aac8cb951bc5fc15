#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// An exclusive advisory lock (flock) on a file, taken without waiting. The
// kernel drops it when the process ends however it ends, so a crash leaves
// no stale lock behind. The lock belongs to this object's own open file: a
// second object in the same process that locks the same file is refused too.
class TVFileLock {
public:
    enum class Result {
        Taken,
        HeldElsewhere,  // another process (or another object here) holds it
        Failed,         // the file could not be opened or locked
    };

    TVFileLock() = default;
    TVFileLock(const TVFileLock &) = delete;
    TVFileLock &operator=(const TVFileLock &) = delete;
    ~TVFileLock();

    // Opens path and locks it. create: a lock file, made with mode 0600 when
    // absent and opened for writing when this user may; otherwise the file
    // must exist and is opened read-only (a settings file).
    // error: the reason for Failed.
    Result Take(const QString &path, bool create, QString *error = nullptr);
    void Release();
    // Releases the lock, and removes the file when this object made it (a
    // lock file of a claim that was refused): nothing is left behind that
    // was not there before. The file goes while the lock is still held, so
    // nobody is holding it then.
    void Abandon();
    // Whether the held file was made by this object's Take.
    bool MadeTheFile() const { return m_made; }
    bool IsHeld() const { return m_fd >= 0; }
    const QString &GetPath() const { return m_path; }
    // Identity of the locked file (device and inode): a file replaced under
    // the same name is another file.
    bool IsSameFileAs(const QString &path) const;

    // Replaces the file's content (a lock file tells who holds it). False
    // when it was opened read-only or the write failed.
    bool WriteContent(const QByteArray &text);
    // Gives the file to the owner of another file (a lock file made by root
    // beside a database that belongs to the service user). Only for root.
    void TakeOwnerOf(const QString &otherPath);

    // Processes holding a lock on path, from /proc/locks; empty when that is
    // not readable (a sandboxed service) or nobody holds one.
    static QList<qint64> HolderPids(const QString &path);
    // "pid 42 (quelvo25 --config /etc/quelvo/quelvo.conf)"; the command line
    // is left out when it cannot be read.
    static QString DescribeProcess(qint64 pid);

private:
    int m_fd = -1;
    bool m_writable = false;
    bool m_made = false;
    QString m_path;
};
