/*
 * Tests for TVFileLock, a lock on a lock file or a settings file. One holder at a time is allowed
 * even within one process. With the second argument true a missing file is created, private to its
 * owner; with false an existing file, even read-only, is locked but never written. HolderPids
 * reports the holders, WriteContent replaces the file's text and IsSameFileAs compares identities.
 */
#include "core/file_lock.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(FileLock, OneHolderAtATimeEvenInOneProcess)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("quelvo.db.lock"));
    TVFileLock first;
    TVFileLock second;
    // With true the lock file is created when missing.
    ASSERT_EQ(first.Take(path, true), TVFileLock::Result::Taken);
    EXPECT_TRUE(QFile::exists(path));
    // The created lock file must not be readable by group or others.
    EXPECT_EQ(QFile::permissions(path) & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());
    EXPECT_EQ(second.Take(path, true), TVFileLock::Result::HeldElsewhere);
    EXPECT_FALSE(second.IsHeld());
    // The holder list shows this process's own pid while it holds the lock.
    EXPECT_EQ(TVFileLock::HolderPids(path), QList<qint64>{QCoreApplication::applicationPid()});

    ASSERT_TRUE(first.WriteContent("quelvo25 pid 1 on here\n"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "quelvo25 pid 1 on here\n");

    first.Release();
    // Once released, the lock can be taken by another object in the same process.
    EXPECT_EQ(second.Take(path, true), TVFileLock::Result::Taken);
    EXPECT_TRUE(second.IsSameFileAs(path));
}

TEST(FileLock, ReadOnlyFileStillLocksAndMissingOneFails)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("quelvo.conf"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QFile::setPermissions(path, QFileDevice::ReadOwner);
    TVFileLock lock;
    // With false the file is opened without write access, so even a read-only settings file can be
    // locked.
    EXPECT_EQ(lock.Take(path, false), TVFileLock::Result::Taken);
    // Writing fails when the file was locked with false.
    EXPECT_FALSE(lock.WriteContent("x")) << "a settings file is never written by its lock";

    TVFileLock missing;
    QString error;
    EXPECT_EQ(missing.Take(dir.filePath(QStringLiteral("absent.conf")), false, &error), TVFileLock::Result::Failed);
    EXPECT_TRUE(error.contains(QStringLiteral("absent.conf"))) << error.toStdString();
}

} // namespace
