#include "core/open_database_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>

#include <sys/stat.h>

namespace {

struct Registry {
    QMutex mutex;
    QHash<QString, int> files; // absolute name -> connections open on it
};

Registry &Files()
{
    static Registry registry;
    return registry;
}

// The files SQLite keeps beside a database: its write-ahead log and
// shared-memory index (WAL mode), its rollback journal, and the lock file by
// which an engine claims the database.
const char *const kCompanions[] = {"", "-wal", "-shm", "-journal", ".lock"};

bool IsFile(const QString &name) { return !name.isEmpty() && name != u":memory:"; }

QString Absolute(const QString &name) { return QFileInfo(name).absoluteFilePath(); }

bool Identity(const QString &path, struct stat &info)
{
    // stat() only asks the file system: it opens nothing.
    return ::stat(QFile::encodeName(path).constData(), &info) == 0;
}

// A name in its folder with the folder's links resolved; empty when the
// folder does not exist.
QString ResolvedName(const QString &path)
{
    const QFileInfo info(path);
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? QString() : QDir(folder).filePath(info.fileName());
}

} // namespace

void TVOpenDatabaseFiles::Add(const QString &databaseFile)
{
    if (!IsFile(databaseFile))
        return;
    Registry &registry = Files();
    QMutexLocker locker(&registry.mutex);
    ++registry.files[Absolute(databaseFile)];
}

void TVOpenDatabaseFiles::Remove(const QString &databaseFile)
{
    if (!IsFile(databaseFile))
        return;
    Registry &registry = Files();
    QMutexLocker locker(&registry.mutex);
    const auto found = registry.files.find(Absolute(databaseFile));
    if (found != registry.files.end() && --found.value() <= 0)
        registry.files.erase(found);
}

QString TVOpenDatabaseFiles::DatabaseOf(const QString &path)
{
    if (path.isEmpty())
        return {};
    QStringList databases;
    {
        Registry &registry = Files();
        QMutexLocker locker(&registry.mutex);
        databases = registry.files.keys();
    }
    struct stat target {};
    const bool exists = Identity(path, target);
    const QString resolved = exists ? QString() : ResolvedName(path);
    for (const QString &database : std::as_const(databases)) {
        for (const char *suffix : kCompanions) {
            const QString member = database + QLatin1String(suffix);
            if (exists) {
                struct stat info {};
                if (Identity(member, info) && info.st_dev == target.st_dev && info.st_ino == target.st_ino)
                    return database;
            } else if (!resolved.isEmpty() && resolved == ResolvedName(member)) {
                // Not there yet, but SQLite would take it for its own.
                return database;
            }
        }
    }
    return {};
}

QString TVOpenDatabaseFiles::Refusal(const QString &path)
{
    const QString database = DatabaseOf(path);
    if (database.isEmpty())
        return {};
    return QCoreApplication::translate("TVOpenDatabaseFiles",
                                       "%1 belongs to the database %2, which this program has open; "
                                       "choose another file.")
        .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(database));
}
