/*
 * Renders a systemd service unit from a template compiled in as a Qt resource, and installs or
 * removes it. Install refuses to run from a CMake build tree or without systemd. It then makes
 * sure the service user exists, gives the settings file (and its folder, when that folder is named
 * after the user) to the user's group, writes the unit, and runs systemctl daemon-reload and
 * enable. Every change is recorded, so that on a failure it is taken back newest first and the
 * report lists both the error and what was undone. Uninstall disables and stops the unit, removes
 * its file and its wants link, and reloads systemd. Every external command runs synchronously
 * through RunCommand, with a timeout.
 */
#include "service/daemon/systemd_unit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// When set, this replaces the unit folder and also lets CheckSystemd pass without a running
// systemd.
const char *const kUnitDirVariable = "QUELVO_UNIT_DIR";
const QString kDefaultUnitFolder = QStringLiteral("/etc/systemd/system");
// Present while systemd is the init system (what sd_booted() checks).
const QString kSystemdRuntimeFolder = QStringLiteral("/run/systemd/system");
// The longest each command may run before it is killed.
constexpr int kCommandTimeoutMs = 60000;
// The folders the unit's sandbox hides from the service (ProtectHome=,
// PrivateTmp=): a settings file there cannot be read by it.
const QStringList kHiddenFolders = {QStringLiteral("/home/"), QStringLiteral("/root/"), QStringLiteral("/run/user/"),
                                    QStringLiteral("/tmp/"), QStringLiteral("/var/tmp/")};

bool writeFile(const QString &path, const QByteArray &bytes, QString &error)
{
    QSaveFile file(path);
    // The bytes go into a temporary file that commit renames into place; with the fallback off, a
    // failure leaves any earlier file as it was.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) < 0 || !file.commit()) {
        error = QStringLiteral("cannot write %1: %2 (run as root?)").arg(path, file.errorString());
        return false;
    }
    // Rights become read and write for the owner and read for group and others.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                    | QFileDevice::ReadOther);
    return true;
}

QString systemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

// What --install changed on the settings file or its folder, to take it back.
struct FileAccess {
    QString path;
    gid_t group = 0;
    mode_t mode = 0;
    bool changed = false;
    bool created = false;  // a folder made by this run
};

// Gives path to group with the given mode, noting what it had before.
bool giveToGroup(const QString &path, gid_t group, const QString &groupName, mode_t mode, const struct stat &info,
                 FileAccess &access, QString &error)
{
    // Already right: nothing is recorded, so takeBack has nothing to undo for this path.
    if (info.st_gid == group && (info.st_mode & 07777) == mode)
        return true;
    // The old group and mode are recorded before chown and chmod, and changed is set even if they
    // fail, so a half-done change is still taken back.
    access.path = path;
    access.group = info.st_gid;
    access.mode = mode_t(info.st_mode & 07777);
    access.changed = true;
    const QByteArray native = QFile::encodeName(path);
    // uid_t(-1) leaves the owner as it is.
    if (::chown(native.constData(), uid_t(-1), group) != 0 || ::chmod(native.constData(), mode) != 0) {
        error = QStringLiteral("cannot give %1 to group %2: %3").arg(path, groupName, systemError());
        return false;
    }
    return true;
}

// Takes back what giveToGroup (or the creation of a folder) did.
QString takeBack(const FileAccess &access)
{
    const QByteArray native = QFile::encodeName(access.path);
    // A folder this run made is removed instead of restored; rmdir succeeds only while it is
    // empty.
    if (access.created) {
        return ::rmdir(native.constData()) == 0 ? QStringLiteral("removed %1 again").arg(access.path)
                                                : QStringLiteral("could not remove %1 again").arg(access.path);
    }
    const bool restored = ::chown(native.constData(), uid_t(-1), access.group) == 0 && ::chmod(native.constData(), access.mode) == 0;
    return restored ? QStringLiteral("restored the access rights of %1").arg(access.path)
                    : QStringLiteral("could not restore the access rights of %1").arg(access.path);
}

// True when members of group may pass through folder (to open a file inside).
bool groupMayEnter(const QString &folder, gid_t group)
{
    struct stat info {};
    if (::stat(QFile::encodeName(folder).constData(), &info) != 0)
        return true;  // nothing to tell: whether it exists at start is systemd's business
    // Passable when others may search the folder, or when it belongs to the group and the group
    // may search it.
    return (info.st_mode & S_IXOTH) || (info.st_gid == group && (info.st_mode & S_IXGRP));
}

}  // namespace

// Outside any namespace: the macro declares the resource's initialiser.
static void initTemplateResource() { Q_INIT_RESOURCE(quelvo_unit); }

// The unit name is the lower-cased service name plus ".service": "ABC12" gives "abc12.service".
TVSystemdUnit::TVSystemdUnit(const QString &serviceName, const QString &description)
    : m_unitName(serviceName.toLower() + QStringLiteral(".service")), m_description(description)
{
}

QString TVSystemdUnit::GetUnitFolder() const
{
    const QString folder = qEnvironmentVariable(kUnitDirVariable);
    return folder.isEmpty() ? kDefaultUnitFolder : folder;
}

QString TVSystemdUnit::GetUnitPath() const { return QDir(GetUnitFolder()).filePath(m_unitName); }

QString TVSystemdUnit::TemplateText()
{
    // Registers the compiled-in resource before the read; a resource that cannot be opened gives
    // an empty text, which Install reports as a missing template.
    initTemplateResource();
    QFile file(QStringLiteral(":/service/systemd/quelvo.service.in"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

QString TVSystemdUnit::QuoteArgument(const QString &argument)
{
    // An empty argument is never plain, so it becomes "" and still counts as one word.
    bool plain = !argument.isEmpty();
    for (const QChar c : argument) {
        // Whitespace, quotes, backslash, "$", "%" and ";" carry meaning on a systemd command line,
        // so any of them forces quoting.
        if (c.isSpace() || c == u'"' || c == u'\'' || c == u'\\' || c == u'$' || c == u'%' || c == u';')
            plain = false;
    }
    if (plain)
        return argument;
    QString quoted;
    // a b$c becomes "a b$$c"; a double quote or a backslash gets a backslash in front of it.
    for (const QChar c : argument) {
        if (c == u'"' || c == u'\\')
            quoted += u'\\';
        if (c == u'$')
            quoted += u'$';  // "$$" is a literal dollar
        if (c == u'%')
            quoted += u'%';  // "%%" is a literal percent
        quoted += c;
    }
    return u'"' + quoted + u'"';
}

// Undoes QuoteArgument: "a b$$c" --config x splits into the words a b$c, --config and x. The quote
// character itself never enters a word, and "" alone yields one empty word.
QStringList TVSystemdUnit::SplitCommandLine(const QString &line)
{
    QStringList words;
    QString word;
    bool inWord = false;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (!quoted && c.isSpace()) {
            if (inWord)
                words << word;
            word.clear();
            inWord = false;
            continue;
        }
        inWord = true;
        if (c == u'"') {
            quoted = !quoted;
        } else if (c == u'\\' && i + 1 < line.size()) {
            // A backslash takes the next character literally; a backslash at the very end is kept
            // as itself.
            word += line[++i];
        } else if ((c == u'$' || c == u'%') && i + 1 < line.size() && line[i + 1] == c) {
            word += c;
            ++i;
        } else {
            word += c;
        }
    }
    if (inWord)
        words << word;
    return words;
}

QString TVSystemdUnit::ConfigFileOf(const QString &unitText)
{
    // The first ExecStart= line that has --config followed by a value gives the answer; with none,
    // the result is empty.
    for (const QString &line : unitText.split(u'\n')) {
        if (!line.startsWith(QStringLiteral("ExecStart=")))
            continue;
        const QStringList words = SplitCommandLine(line.mid(QStringLiteral("ExecStart=").size()));
        const qsizetype at = words.indexOf(QStringLiteral("--config"));
        if (at >= 0 && at + 1 < words.size())
            return words[at + 1];
    }
    return QString();
}

QString TVSystemdUnit::BuildTreeOf(const QString &file)
{
    // Climbs from the program's folder towards the root; a CMakeCache.txt in any ancestor marks a
    // build tree, and cdUp fails at the root.
    for (QDir dir = QFileInfo(file).absoluteDir();; ) {
        if (QFileInfo::exists(dir.filePath(QStringLiteral("CMakeCache.txt"))))
            return dir.absolutePath();
        if (!dir.cdUp())
            return QString();
    }
}

QString TVSystemdUnit::Render(const QString &program, const QStringList &arguments) const
{
    // Program and arguments are quoted only where needed and joined with single spaces to fill
    // @EXEC_START@.
    QStringList command{QuoteArgument(program)};
    for (const QString &argument : arguments)
        command << QuoteArgument(argument);
    QString text = TemplateText();
    text.replace(QStringLiteral("@UNIT_NAME@"), m_unitName);
    text.replace(QStringLiteral("@DESCRIPTION@"), m_description);
    text.replace(QStringLiteral("@EXEC_START@"), command.join(u' '));
    text.replace(QStringLiteral("@USER@"), ServiceUser());
    return text;
}

bool TVSystemdUnit::CheckSystemd(QString &systemctl, QString &error) const
{
    systemctl = QStandardPaths::findExecutable(QStringLiteral("systemctl"));
    if (systemctl.isEmpty()) {
        error = QStringLiteral("systemd not found: there is no systemctl on PATH, so the service cannot be "
                               "installed. Start quelvo25 from the supervisor of this system instead.");
        return false;
    }
    if (qEnvironmentVariableIsEmpty(kUnitDirVariable) && !QFileInfo(kSystemdRuntimeFolder).isDir()) {
        error = QStringLiteral("systemd is not running on this system (%1 does not exist), so the service cannot "
                               "be installed. Start quelvo25 from the supervisor of this system instead.")
                    .arg(kSystemdRuntimeFolder);
        return false;
    }
    return true;
}

bool TVSystemdUnit::RunCommand(const QString &program, const QStringList &arguments, QString &error, QString *output)
{
    const QString name = QFileInfo(program).fileName();
    const QString command = name + u' ' + arguments.join(u' ');
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty()) {
        error = QStringLiteral("%1 did not run: %2 not found on PATH").arg(command, name);
        return false;
    }
    QProcess process;
    // Without output, standard error is merged into standard output, so a failure message carries
    // both; with output, the two stay apart.
    if (!output)
        process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(path, arguments);
    // A command that cannot start, or that outlives the timeout, is killed and waited for before
    // the error is reported.
    if (!process.waitForStarted() || !process.waitForFinished(kCommandTimeoutMs)) {
        process.kill();
        process.waitForFinished();
        error = QStringLiteral("%1 did not run: %2").arg(command, process.errorString());
        return false;
    }
    const QString text = QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
    if (output)
        *output = text;
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        // The text appended to the error is standard error when the caller took standard output,
        // and the merged text otherwise.
        const QString said = output ? QString::fromLocal8Bit(process.readAllStandardError()).trimmed() : text;
        error = QStringLiteral("%1 failed (exit code %2)").arg(command).arg(process.exitCode());
        if (!said.isEmpty())
            error += QStringLiteral(": ") + said;
        return false;
    }
    return true;
}

bool TVSystemdUnit::Install(const QString &program, const QString &configFile, QString &report) const
{
    // A program at /x/build/bin/prog with /x/build/CMakeCache.txt present is refused, naming
    // /x/build.
    const QString buildTree = BuildTreeOf(program);
    if (!buildTree.isEmpty()) {
        report = QStringLiteral("%1 lies in the build tree %2; a service must not run from there. Install it "
                                "first (sudo cmake --install %2) and run the installed quelvo25 --install "
                                "(by default /usr/local/bin/quelvo25).")
                     .arg(program, buildTree);
        return false;
    }
    QString systemctl;
    if (!CheckSystemd(systemctl, report))
        return false;
    if (TemplateText().isEmpty()) {
        report = QStringLiteral("the unit template is missing from this program");
        return false;
    }
    const QString path = GetUnitPath();
    QFile previousFile(path);
    const bool hadUnit = previousFile.exists();
    // The earlier unit's bytes are kept, so a failed install can write them back.
    const QByteArray previous = hadUnit && previousFile.open(QIODevice::ReadOnly) ? previousFile.readAll() : QByteArray();
    // Without --config, the file the earlier unit named is kept; if that is empty too, the default
    // settings file is used.
    const QString config = configFile.isEmpty() ? ConfigFileOf(QString::fromUtf8(previous)) : configFile;
    const QString settingsFile = config.isEmpty() ? DefaultConfigFile() : config;
    // Told, not refused: a drop-in may open the folder (systemctl edit).
    QString warnings;
    for (const QString &hidden : kHiddenFolders) {
        // A plain prefix test: /home/a/s.conf matches /home/. This gives a warning only.
        if (settingsFile.startsWith(hidden))
            warnings = QStringLiteral("\nWarning: the service's sandbox hides %1 (ProtectHome=, PrivateTmp=), so it "
                                      "cannot read %2 unless a drop-in allows it; keep the settings file under "
                                      "/etc/quelvo.")
                           .arg(hidden, settingsFile);
    }

    QStringList done;
    QString error;
    // 1. The service user.
    const QString user = ServiceUser();
    QString ignored;
    bool createdUser = false;
    // getent passwd succeeds only for an existing user; its output is not needed.
    if (!RunCommand(QStringLiteral("getent"), {QStringLiteral("passwd"), user}, error, &ignored)) {
        // Creates a system user with its own group, no home folder created, no login shell, and
        // membership in dialout.
        if (!RunCommand(QStringLiteral("useradd"),
                        {QStringLiteral("--system"), QStringLiteral("--user-group"), QStringLiteral("--no-create-home"),
                         QStringLiteral("--home-dir"), QStringLiteral("/var/lib/quelvo"), QStringLiteral("--shell"),
                         QStringLiteral("/usr/sbin/nologin"), QStringLiteral("--groups"), QStringLiteral("dialout"),
                         QStringLiteral("--comment"), QStringLiteral("Quelvo SMS gateway"), user},
                        error)) {
            report = QStringLiteral("cannot create the service user %1: %2").arg(user, error);
            return false;
        }
        createdUser = true;
        done << QStringLiteral("created the system user %1 (in group dialout)").arg(user);
    }

    // 2. The settings file readable by the service's group, and by nobody
    // else; so is the program's own settings folder (named quelvo, like
    // /etc/quelvo), which the service must pass through. It is made here
    // when missing, so systemd never makes it for root alone.
    FileAccess access;
    FileAccess folderAccess;
    bool ok = true;
    const QString folder = QFileInfo(settingsFile).absolutePath();
    // True when the settings folder's last name equals the service user's name.
    const bool ownFolder = QFileInfo(folder).fileName() == user;
    struct stat info {};
    const bool fileExists = ::stat(QFile::encodeName(settingsFile).constData(), &info) == 0;
    gid_t group = 0;
    // The group id is needed only when something is going to be given to the group.
    if (fileExists || ownFolder) {
        QString groupLine;
        ok = RunCommand(QStringLiteral("getent"), {QStringLiteral("group"), user}, error, &groupLine);
        bool isNumber = false;
        // The group id is the third field of name:x:gid:members, so svc:x:990: gives 990.
        group = gid_t(groupLine.section(u':', 2, 2).toUInt(&isNumber));
        if (ok && !isNumber) {
            error = QStringLiteral("getent group %1 gave no group id").arg(user);
            ok = false;
        }
    }
    if (ok && ownFolder) {
        const QByteArray native = QFile::encodeName(folder);
        struct stat folderInfo {};
        if (::stat(native.constData(), &folderInfo) != 0) {
            // A new folder is made as 0700 and opened to the group below; stat runs again so
            // folderInfo holds the new folder's mode.
            if (::mkdir(native.constData(), 0700) != 0 || ::stat(native.constData(), &folderInfo) != 0) {
                error = QStringLiteral("cannot create the settings folder %1: %2").arg(folder, systemError());
                ok = false;
            } else {
                folderAccess.path = folder;
                folderAccess.created = true;
            }
        }
        // Keeps the owner and special bits, drops every right of others and the group's write
        // right, and adds group read and search: 0755 becomes 0750, and 0700 becomes 0750.
        const mode_t mode = (folderInfo.st_mode & 07777 & ~mode_t(S_IRWXO) & ~mode_t(S_IWGRP)) | S_IRGRP | S_IXGRP;
        ok = ok && giveToGroup(folder, group, user, mode, folderInfo, folderAccess, error);
        if (ok && (folderAccess.changed || folderAccess.created))
            done << QStringLiteral("made the folder %1 open to group %2 only").arg(folder, user);
    } else if (fileExists && !groupMayEnter(folder, group)) {
        warnings += QStringLiteral("\nWarning: the service's group %1 may not enter %2, so the service cannot read "
                                   "%3; allow it (chgrp %1 %2; chmod g+x %2) or keep the settings file under "
                                   "/etc/quelvo.")
                        .arg(user, folder, settingsFile);
    }
    if (ok && fileExists) {
        // The same rule without search: 0644 becomes 0640, and 0600 becomes 0640.
        const mode_t mode = (info.st_mode & 07777 & ~mode_t(S_IRWXO) & ~mode_t(S_IWGRP)) | S_IRGRP;
        ok = giveToGroup(settingsFile, group, user, mode, info, access, error);
        if (ok && access.changed)
            done << QStringLiteral("made %1 readable by group %2 only").arg(settingsFile, user);
    }

    // 3. The unit, then systemd.
    QStringList arguments;
    if (!config.isEmpty())
        arguments << QStringLiteral("--config") << config;
    bool wroteUnit = false;
    // mkpath also succeeds when the folder already exists.
    if (ok && !QDir().mkpath(GetUnitFolder())) {
        error = QStringLiteral("cannot create the unit folder %1 (run as root?)").arg(GetUnitFolder());
        ok = false;
    }
    if (ok) {
        // wroteUnit is true only after a committed write; a failed write leaves the earlier unit
        // in place.
        ok = wroteUnit = writeFile(path, Render(program, arguments).toUtf8(), error);
    }
    // The systemctl steps run only if everything before them succeeded.
    ok = ok && RunCommand(systemctl, {QStringLiteral("daemon-reload")}, error)
        && RunCommand(systemctl, {QStringLiteral("enable"), m_unitName}, error);
    if (ok) {
        done << QStringLiteral("wrote %1 (%2) running %3").arg(path, m_description, program)
             << QStringLiteral("enabled it");
        report = QStringLiteral("Installed %1: %2.\nStart it with: systemctl start %1\n"
                                "Reload its settings with: systemctl reload %1\n"
                                "Follow its log with: journalctl -u %1 -f")
                     .arg(m_unitName, done.join(QStringLiteral("; ")))
            + warnings;
        return true;
    }

    // Take back what this run did, newest first.
    QStringList undone;
    if (wroteUnit) {
        QString restoreError;
        // The earlier unit is written back, or the new one is removed; daemon-reload then makes
        // systemd drop the new text, and a failure of that reload is not reported.
        if (hadUnit ? writeFile(path, previous, restoreError) : QFile::remove(path)) {
            undone << (hadUnit ? QStringLiteral("restored the earlier %1").arg(path) : QStringLiteral("removed %1").arg(path));
            RunCommand(systemctl, {QStringLiteral("daemon-reload")}, restoreError);
        } else {
            undone << QStringLiteral("could not take back %1").arg(path);
        }
    }
    // The settings file is taken back before its folder, newest change first.
    for (const FileAccess *changed : {&access, &folderAccess}) {
        if (changed->changed || changed->created)
            undone << takeBack(*changed);
    }
    // The user is removed last, since it was the first change made.
    if (createdUser) {
        QString userError;
        undone << (RunCommand(QStringLiteral("userdel"), {user}, userError)
                       ? QStringLiteral("removed the user %1 again").arg(user)
                       : QStringLiteral("could not remove the user %1 again: %2").arg(user, userError));
    }
    // The report starts with the first error, then lists what was taken back.
    report = error;
    if (!undone.isEmpty())
        report += QStringLiteral("; ") + undone.join(QStringLiteral("; "));
    return false;
}

bool TVSystemdUnit::Uninstall(QString &report) const
{
    const QString path = GetUnitPath();
    // With no unit file there is nothing to remove, and the call returns false.
    if (!QFileInfo::exists(path)) {
        report = QStringLiteral("%1 is not installed (no %2)").arg(m_unitName, path);
        return false;
    }
    QStringList failed;
    QString error;
    const QString systemctl = QStandardPaths::findExecutable(QStringLiteral("systemctl"));
    // A missing systemctl or a failed disable does not stop the removal; the failures are only
    // collected.
    if (systemctl.isEmpty())
        failed << QStringLiteral("stop and disable it: there is no systemctl on PATH");
    else if (!RunCommand(systemctl, {QStringLiteral("disable"), QStringLiteral("--now"), m_unitName}, error))
        failed << QStringLiteral("stop and disable it: ") + error;
    if (!QFile::remove(path)) {
        report = QStringLiteral("cannot remove %1 (run as root?)").arg(path);
        if (!failed.isEmpty())
            report += QStringLiteral("; could not ") + failed.join(QStringLiteral("; could not "));
        return false;
    }
    // What "systemctl disable" would have removed, had it run.
    const QString wanted = QDir(GetUnitFolder()).filePath(QStringLiteral("multi-user.target.wants/") + m_unitName);
    if (QFileInfo(wanted).isSymLink())
        QFile::remove(wanted);
    if (!systemctl.isEmpty() && !RunCommand(systemctl, {QStringLiteral("daemon-reload")}, error))
        failed << QStringLiteral("reload systemd: ") + error;
    // This text stands when some step failed; true is returned only when every step worked.
    report = QStringLiteral("Removed %1 (%2).").arg(m_unitName, path);
    if (failed.isEmpty()) {
        report = QStringLiteral("Stopped, disabled and removed %1 (%2).").arg(m_unitName, path);
        return true;
    }
    report += QStringLiteral(" Could not ") + failed.join(QStringLiteral("; could not "))
        + QStringLiteral(". A service still running stops at the next boot at the latest.");
    return false;
}
