#pragma once

// What the kernel says about the SQLite locks of this process, and another
// program's view of the database file: the checks of the journeys that make
// sure nothing in the window takes SQLite's locks away.

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace processlocks {

// POSIX record locks (the kind SQLite takes) this process holds on the
// file, from /proc/locks. Matched by inode: the device column is the
// kernel's, which a stacked file system may number apart from stat().
inline int PosixLocksOn(const QString &path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly | QIODevice::Text)) {
        ADD_FAILURE() << "/proc/locks cannot be read";
        return 0;
    }
    // "2: POSIX  ADVISORY  READ 29123 fe:00:10953242 1073741826 1073742335"
    static const QRegularExpression line(QStringLiteral(R"(^\d+:\s+POSIX\s+\S+\s+\S+\s+(\d+)\s+[0-9a-f]+:[0-9a-f]+:(\d+)\s)"));
    const qint64 pid = QCoreApplication::applicationPid();
    int held = 0;
    for (const QString &entry : QString::fromLatin1(locks.readAll()).split(u'\n')) {
        const QRegularExpressionMatch match = line.match(entry);
        if (match.hasMatch() && match.captured(1).toLongLong() == pid &&
            match.captured(2).toULongLong() == static_cast<qulonglong>(info.st_ino))
            ++held;
    }
    return held;
}

// Runs the sqlite3 tool on the database in a process of its own: it opens
// the file, runs sql and closes it, checkpointing and deleting the
// write-ahead log when it finds nobody else holding the database. The
// tool's output; a failure of the tool fails the test.
inline QString RunSqliteTool(const QString &databaseFile, const QString &sql)
{
    QProcess tool;
    tool.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), databaseFile, sql});
    if (!tool.waitForStarted(10000)) {
        ADD_FAILURE() << "the sqlite3 tool does not start: " << tool.errorString().toStdString();
        return {};
    }
    if (!tool.waitForFinished(30000)) {
        tool.kill();
        tool.waitForFinished();
        ADD_FAILURE() << "the sqlite3 tool did not end";
        return {};
    }
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

} // namespace processlocks
