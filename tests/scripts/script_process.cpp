/*
 * Helpers the script tests share for starting processes and reading back what they leave behind.
 * EnsureCoreApplication creates the one QCoreApplication that QProcess and the other Qt classes
 * need, and RunToEnd calls it itself before it starts anything. TreeUnderTest and ScriptPath pick
 * programs and scripts from the two trees fixed at build time. CleanEnvironment strips the
 * variables the scripts read, so each test sets them itself. RunToEnd turns a failed start, a
 * timeout and a crash into separate negative exit codes, and FilesBelow, ModeOf and ReadFile
 * inspect the files a script made.
 */
#include "script_process.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QProcess>

#include <sys/stat.h>

#if !defined(QUELVO_BUILD_DIR) || !defined(QUELVO_SOURCE_DIR)
#error "QUELVO_BUILD_DIR and QUELVO_SOURCE_DIR name the trees the scripts run on"
#endif

namespace scripttest {

void EnsureCoreApplication()
{
    if (QCoreApplication::instance())
        return;
    // The arguments are static because QCoreApplication keeps references to argc and argv for its
    // whole lifetime; the object is made once and never deleted.
    static int argc = 1;
    static char name[] = "scripts_tests";
    static char *argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
}

QString TreeUnderTest()
{
    // An unset and an empty QUELVO_RELEASE_BUILD both fall back to the tree compiled in.
    const QString release = qEnvironmentVariable("QUELVO_RELEASE_BUILD");
    return release.isEmpty() ? QStringLiteral(QUELVO_BUILD_DIR) : release;
}

QString ScriptPath(const QString &name) { return QStringLiteral(QUELVO_SOURCE_DIR "/scripts/") + name; }

QProcessEnvironment CleanEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"QUELVO_CONFIG", "QUELVO_VAR", "QUELVO_PORT", "QUELVO_DB", "BUILD_DIR", "QUELVO_BUILD_DIR",
                             "DEMO_DIR", "DEMO_PORT", "DESTDIR"})
        environment.remove(QLatin1String(name));
    // The build step on a built tree has nothing to do; two jobs spare the
    // machine the tests share if it has.
    environment.insert(QStringLiteral("JOBS"), QStringLiteral("2"));
    return environment;
}

ScriptResult RunToEnd(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment,
                      std::chrono::milliseconds limit)
{
    EnsureCoreApplication();
    ScriptResult result;
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    // When the process never starts, the output stays empty: nothing was read from it.
    if (!process.waitForStarted(10000)) {
        result.exitCode = -1000;
        return result;
    }
    if (!process.waitForFinished(static_cast<int>(limit.count()))) {
        // On a timeout the process is killed and reaped before the read, so the output up to the
        // kill is kept together with -1001.
        process.kill();
        process.waitForFinished(10000);
        result.output = process.readAll();
        result.exitCode = -1001;
        return result;
    }
    result.output = process.readAll();
    // -1002 marks a crash or a death by signal, where exitCode() does not hold the program's own
    // status.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1002;
    return result;
}

QStringList FilesBelow(const QString &folder)
{
    QStringList files;
    // Hidden and System also take in dotfiles, sockets and other entries that are not plain files,
    // so a leftover lock or journal shows up.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next().mid(folder.size() + 1);
    files.sort();
    return files;
}

int ModeOf(const QString &path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    // 07777 keeps the permission bits with setuid, setgid and sticky and drops the file type, so a
    // folder made 0700 gives 0700, not 040700.
    return int(info.st_mode & 07777);
}

QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    // A missing or unreadable file reads as empty, so a contains() check on it fails.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace scripttest
