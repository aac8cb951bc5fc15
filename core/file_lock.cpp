#include "core/file_lock.h"

#include <QFile>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

QString systemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

int openRetrying(const QByteArray &path, int flags, mode_t mode)
{
    int fd = -1;
    do {
        fd = ::open(path.constData(), flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

} // namespace

TVFileLock::~TVFileLock() { Release(); }

TVFileLock::Result TVFileLock::Take(const QString &path, bool create, QString *error)
{
    Release();
    const QByteArray native = QFile::encodeName(path);
    // Made here, or there before: only a file made here is removed again.
    bool made = false;
    int fd = -1;
    if (create) {
        fd = openRetrying(native, O_RDWR | O_CLOEXEC | O_CREAT | O_EXCL, S_IRUSR | S_IWUSR);
        made = fd >= 0;
        if (fd < 0 && errno == EEXIST)
            fd = openRetrying(native, O_RDWR | O_CLOEXEC, 0);
    }
    const bool writable = fd >= 0;
    // flock works on a descriptor opened for reading as well: a lock file
    // this user may not write, or a file that is only locked, never written.
    if (fd < 0 && (!create || errno == EACCES || errno == EROFS))
        fd = openRetrying(native, O_RDONLY | O_CLOEXEC, 0);
    if (fd < 0) {
        if (error)
            *error = QStringLiteral("cannot open %1: %2").arg(path, systemError(errno));
        return Result::Failed;
    }
    int locked = -1;
    do {
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (locked < 0 && errno == EINTR);
    if (locked < 0) {
        const int saved = errno;
        // A file made a moment ago that someone else locked is theirs now.
        if (made && saved != EWOULDBLOCK)
            ::unlink(native.constData());
        ::close(fd);
        if (saved == EWOULDBLOCK)
            return Result::HeldElsewhere;
        if (error)
            *error = QStringLiteral("cannot lock %1: %2").arg(path, systemError(saved));
        return Result::Failed;
    }
    m_fd = fd;
    m_writable = writable;
    m_made = made;
    m_path = path;
    return Result::Taken;
}

void TVFileLock::Release()
{
    if (m_fd >= 0)
        ::close(m_fd);  // closing the only descriptor drops the lock
    m_fd = -1;
    m_writable = false;
    m_made = false;
    m_path.clear();
}

void TVFileLock::Abandon()
{
    // Still the file this object made and locks: another object that locks
    // a file of that name after it is gone locks a new one.
    if (m_fd >= 0 && m_made && IsSameFileAs(m_path))
        ::unlink(QFile::encodeName(m_path).constData());
    Release();
}

bool TVFileLock::IsSameFileAs(const QString &path) const
{
    if (m_fd < 0)
        return false;
    struct stat mine {};
    struct stat other {};
    if (::fstat(m_fd, &mine) != 0 || ::stat(QFile::encodeName(path).constData(), &other) != 0)
        return false;
    return mine.st_dev == other.st_dev && mine.st_ino == other.st_ino;
}

bool TVFileLock::WriteContent(const QByteArray &text)
{
    if (m_fd < 0 || !m_writable)
        return false;
    if (::ftruncate(m_fd, 0) != 0)
        return false;
    qsizetype done = 0;
    while (done < text.size()) {
        const ssize_t n = ::pwrite(m_fd, text.constData() + done, size_t(text.size() - done), off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

void TVFileLock::TakeOwnerOf(const QString &otherPath)
{
    if (m_fd < 0 || ::geteuid() != 0)
        return;
    struct stat other {};
    if (::stat(QFile::encodeName(otherPath).constData(), &other) != 0)
        return;
    // Best effort: a lock file root cannot hand over still locks.
    [[maybe_unused]] const int ignored = ::fchown(m_fd, other.st_uid, other.st_gid);
}

QList<qint64> TVFileLock::HolderPids(const QString &path)
{
    QList<qint64> pids;
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return pids;
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly | QIODevice::Text))
        return pids;
    // "1: FLOCK  ADVISORY  WRITE 1234 08:01:131090 0 EOF": the holder's pid,
    // then major:minor (hexadecimal) and the inode of the file.
    static const QRegularExpression line(QStringLiteral(R"(^\d+:\s+(?:->\s+)?FLOCK\s+\S+\s+\S+\s+(\d+)\s+([0-9a-f]+):([0-9a-f]+):(\d+)\s)"));
    const QString text = QString::fromLatin1(locks.readAll());
    for (const QString &entry : text.split(u'\n')) {
        const QRegularExpressionMatch match = line.match(entry);
        if (!match.hasMatch())
            continue;
        const unsigned major = match.captured(2).toUInt(nullptr, 16);
        const unsigned minor = match.captured(3).toUInt(nullptr, 16);
        if (::makedev(major, minor) != info.st_dev || match.captured(4).toULongLong() != info.st_ino)
            continue;
        const qint64 pid = match.captured(1).toLongLong();
        if (pid > 0 && !pids.contains(pid))
            pids.append(pid);
    }
    return pids;
}

QString TVFileLock::DescribeProcess(qint64 pid)
{
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
    QString command;
    if (cmdline.open(QIODevice::ReadOnly)) {
        QByteArray bytes = cmdline.read(4096);
        while (bytes.endsWith('\0'))
            bytes.chop(1);
        bytes.replace('\0', ' ');
        command = QString::fromLocal8Bit(bytes).trimmed();
    }
    return command.isEmpty() ? QStringLiteral("pid %1").arg(pid) : QStringLiteral("pid %1 (%2)").arg(pid).arg(command);
}
