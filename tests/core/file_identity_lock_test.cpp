/*
 * Tests for TVFileIdentityLock, which locks a file by its identity rather than its path. The tests
 * show that a symbolic link, a hard link and the real name all count as one lock, inside this
 * process and for other processes. They also show that Take and Release leave the process's other
 * record locks on the file in place, that a holder note stored with the lock can be read under any
 * name and is removed on release, and that a missing file fails with its name in the error.
 */
#include "core/file_identity_lock.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QString MakeFile(const QTemporaryDir &dir, const QString &name)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    // Returns an empty path when the file cannot be written, which the tests turn into an ASSERT
    // failure.
    return file.open(QIODevice::WriteOnly) && file.write("database") == 8 ? path : QString();
}

// Whether another process finds a write lock on one byte of the file.
bool LockedForOthers(const QString &path, off_t offset)
{
    // POSIX record locks held by this process never conflict with its own F_GETLK queries, so the
    // probe must run in a forked child.
    const pid_t child = ::fork();
    if (child == 0) {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR);
        struct flock probe {};
        probe.l_type = F_WRLCK;
        probe.l_whence = SEEK_SET;
        probe.l_start = offset;
        probe.l_len = 1;
        // F_GETLK replaces l_type with F_UNLCK when no other process holds a conflicting lock, so
        // any other type means the byte is held.
        const bool locked = fd >= 0 && ::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
        ::_exit(locked ? 0 : 1);
    }
    int status = 0;
    // The child reports through its exit status: 0 means locked, and a fork or wait failure counts
    // as not locked.
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(FileIdentityLock, SameFileUnderAnyNameIsOneLockInThisProcessAndForOthers)
{
    QTemporaryDir dir;
    const QString file = MakeFile(dir, QStringLiteral("quelvo.db"));
    ASSERT_FALSE(file.isEmpty());
    const QString symbolic = dir.filePath(QStringLiteral("symbolic.db"));
    const QString hard = dir.filePath(QStringLiteral("hard.db"));
    ASSERT_TRUE(QFile::link(file, symbolic));
    ASSERT_EQ(::link(QFile::encodeName(file).constData(), QFile::encodeName(hard).constData()), 0);

    TVFileIdentityLock first;
    TVFileIdentityLock second;
    // Taking through the symbolic link must lock the real file, as the child's probe of the
    // original name shows.
    ASSERT_EQ(first.Take(symbolic), TVFileIdentityLock::Result::Taken);
    EXPECT_TRUE(LockedForOthers(file, TVFileIdentityLock::kLockOffset));
    // Both the original name and the hard link are refused while first holds the lock, so the
    // in-process check also goes by file identity.
    EXPECT_EQ(second.Take(file), TVFileIdentityLock::Result::HeldElsewhere);
    EXPECT_EQ(second.Take(hard), TVFileIdentityLock::Result::HeldElsewhere);
    EXPECT_FALSE(second.IsHeld());

    // After Release the byte is free for other processes, and the same file can be taken again
    // under another name.
    first.Release();
    EXPECT_FALSE(LockedForOthers(file, TVFileIdentityLock::kLockOffset));
    EXPECT_EQ(second.Take(hard), TVFileIdentityLock::Result::Taken);
}

// SQLite's locks belong to the process and go with the close of any
// descriptor of the file: the identity lock never closes one under them.
TEST(FileIdentityLock, TakingAndReleasingLeavesTheProcessOtherRecordLocksAlone)
{
    QTemporaryDir dir;
    const QString file = MakeFile(dir, QStringLiteral("quelvo.db"));
    ASSERT_FALSE(file.isEmpty());
    // As SQLite holds its shared lock on a connection's own descriptor.
    const int connection = ::open(QFile::encodeName(file).constData(), O_RDWR);
    ASSERT_GE(connection, 0);
    // The byte and lock type copy the record lock a connection holds; the value is used only as a
    // second, separate offset.
    constexpr off_t kSQLiteSharedByte = 0x40000002;
    struct flock shared {};
    shared.l_type = F_WRLCK;
    shared.l_whence = SEEK_SET;
    shared.l_start = kSQLiteSharedByte;
    shared.l_len = 1;
    ASSERT_EQ(::fcntl(connection, F_SETLK, &shared), 0);

    // Three rounds show the effect does not build up: each Take and Release must not drop the
    // connection's lock.
    for (int round = 0; round < 3; ++round) {
        TVFileIdentityLock lock;
        ASSERT_EQ(lock.Take(file), TVFileIdentityLock::Result::Taken);
        lock.Release();
    }
    // If taking or releasing had closed a descriptor of the file, the kernel would have dropped
    // this lock too.
    EXPECT_TRUE(LockedForOthers(file, kSQLiteSharedByte));
    ::close(connection);
}

TEST(FileIdentityLock, HolderNoteIsReadUnderEveryNameAndGoesWithTheLock)
{
    QTemporaryDir dir;
    const QString file = MakeFile(dir, QStringLiteral("quelvo.db"));
    ASSERT_FALSE(file.isEmpty());
    const QString hard = dir.filePath(QStringLiteral("hard.db"));
    ASSERT_EQ(::link(QFile::encodeName(file).constData(), QFile::encodeName(hard).constData()), 0);
    TVFileIdentityLock lock;
    ASSERT_EQ(lock.Take(file), TVFileIdentityLock::Result::Taken);
    // The note is kept in an extended attribute, so the test is skipped where the file system has
    // none.
    if (!lock.WriteNote("quelvo25 pid 42 on gw1"))
        GTEST_SKIP() << "this file system keeps no extended attributes";
    EXPECT_EQ(TVFileIdentityLock::ReadNote(hard), "quelvo25 pid 42 on gw1");
    lock.Release();
    // Release removes the note, so readers find no note once nobody holds the lock.
    EXPECT_EQ(TVFileIdentityLock::ReadNote(hard), QByteArray());
}

TEST(FileIdentityLock, MissingFileFailsWithItsName)
{
    QTemporaryDir dir;
    TVFileIdentityLock lock;
    QString error;
    // The error text is optional output; here it must name the missing file so the message is
    // useful in a log.
    EXPECT_EQ(lock.Take(dir.filePath(QStringLiteral("absent.db")), &error), TVFileIdentityLock::Result::Failed);
    EXPECT_TRUE(error.contains(QStringLiteral("absent.db"))) << error.toStdString();
    EXPECT_FALSE(lock.IsHeld());
}

} // namespace
