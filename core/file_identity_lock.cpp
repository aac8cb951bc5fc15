#include "core/file_identity_lock.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

constexpr char kNoteName[] = "user.quelvo.engine";

QString systemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

using Identity = std::pair<unsigned long long, unsigned long long>;

Identity IdentityOf(const struct stat &info)
{
    return {static_cast<unsigned long long>(info.st_dev), static_cast<unsigned long long>(info.st_ino)};
}

// One descriptor per file this process ever locked, and whether a lock of
// this process holds it now.
struct OpenFile {
    int fd = -1;
    bool held = false;
};

struct OpenFiles {
    std::mutex lock;
    std::map<Identity, OpenFile> files;
    // Descriptors of a file that was replaced between the look-up and the
    // open: kept like the others, never used again.
    std::vector<int> spare;
};

OpenFiles &Table()
{
    static OpenFiles *table = new OpenFiles;  // outlives every static destructor
    return *table;
}

// Whether a descriptor of this process other than `own` refers to the file.
bool OpenElsewhereHere(int own, const Identity &identity)
{
    DIR *dir = ::opendir("/proc/self/fd");
    if (!dir)
        return true;  // cannot tell: keep it
    bool found = false;
    const int listing = ::dirfd(dir);
    while (const dirent *entry = ::readdir(dir)) {
        char *end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || fd == own || fd == listing)
            continue;
        struct stat info {};
        if (::fstat(static_cast<int>(fd), &info) == 0 && IdentityOf(info) == identity) {
            found = true;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

// Closes the descriptors of files that nothing can reach any more (deleted,
// and open nowhere else in this process): no connection of ours has locks on
// them that the close could drop. Caller holds the table's lock.
void CloseUnreachable(OpenFiles &table)
{
    for (auto it = table.files.begin(); it != table.files.end();) {
        struct stat info {};
        const bool gone = !it->second.held && ::fstat(it->second.fd, &info) == 0 && info.st_nlink == 0 &&
                          !OpenElsewhereHere(it->second.fd, it->first);
        if (!gone) {
            ++it;
            continue;
        }
        ::close(it->second.fd);
        it = table.files.erase(it);
    }
}

int SetLock(int fd, short type)
{
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = static_cast<off_t>(TVFileIdentityLock::kLockOffset);
    range.l_len = 1;
    int result = -1;
    do {
        result = ::fcntl(fd, F_OFD_SETLK, &range);
    } while (result < 0 && errno == EINTR);
    return result;
}

} // namespace

TVFileIdentityLock::~TVFileIdentityLock() { Release(); }

TVFileIdentityLock::Result TVFileIdentityLock::Take(const QString &path, QString *error)
{
    Release();
    const auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return Result::Failed;
    };
    OpenFiles &table = Table();
    std::lock_guard guard(table.lock);
    CloseUnreachable(table);

    const QByteArray native = QFile::encodeName(path);
    struct stat named {};
    if (::stat(native.constData(), &named) != 0)
        return fail(QStringLiteral("cannot open %1: %2").arg(path, systemError(errno)));
    auto known = table.files.find(IdentityOf(named));
    if (known == table.files.end()) {
        int fd = -1;
        do {
            fd = ::open(native.constData(), O_RDWR | O_CLOEXEC);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0)
            return fail(QStringLiteral("cannot open %1: %2").arg(path, systemError(errno)));
        struct stat opened {};
        if (::fstat(fd, &opened) != 0) {
            table.spare.push_back(fd);
            return fail(QStringLiteral("cannot look at %1: %2").arg(path, systemError(errno)));
        }
        const auto [entry, added] = table.files.emplace(IdentityOf(opened), OpenFile{fd, false});
        if (!added)
            table.spare.push_back(fd);
        known = entry;
    }
    OpenFile &file = known->second;
    if (file.held)
        return Result::HeldElsewhere;
    if (SetLock(file.fd, F_WRLCK) != 0) {
        const int saved = errno;
        if (saved == EAGAIN || saved == EACCES)
            return Result::HeldElsewhere;
        return fail(QStringLiteral("cannot lock %1: %2").arg(path, systemError(saved)));
    }
    file.held = true;
    m_fd = file.fd;
    m_device = known->first.first;
    m_inode = known->first.second;
    return Result::Taken;
}

void TVFileIdentityLock::Release()
{
    if (m_fd < 0)
        return;
    OpenFiles &table = Table();
    std::lock_guard guard(table.lock);
    ::fremovexattr(m_fd, kNoteName);
    SetLock(m_fd, F_UNLCK);
    const auto known = table.files.find({m_device, m_inode});
    if (known != table.files.end())
        known->second.held = false;
    m_fd = -1;
}

bool TVFileIdentityLock::WriteNote(const QByteArray &text)
{
    return m_fd >= 0 && ::fsetxattr(m_fd, kNoteName, text.constData(), size_t(text.size()), 0) == 0;
}

QByteArray TVFileIdentityLock::ReadNote(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    // The note may change between asking its size and reading it.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const ssize_t size = ::getxattr(native.constData(), kNoteName, nullptr, 0);
        if (size <= 0)
            return {};
        QByteArray note(size, '\0');
        const ssize_t read = ::getxattr(native.constData(), kNoteName, note.data(), size_t(note.size()));
        if (read >= 0) {
            note.truncate(read);
            return note;
        }
        if (errno != ERANGE)
            return {};
    }
    return {};
}
