/*
 * After a serial port failed to open, InspectPortAfterFailedOpen looks at the device again and
 * records what it finds. DescribePortOpenFailure turns those facts into a reason, an error number
 * and a log text with advice. The inspection stops at its first finding: a path that stat cannot
 * reach, no read and write access, or a lock file naming a live process; only after these, for an
 * EBUSY open, does it look for the processes holding the device through /proc. Fields past the
 * stopping point keep their defaults, and the description tests the findings in the same order, so
 * the first one decides the reason.
 */
#include "engine/modem/portopenfailure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace {

// Where lock files of serial ports are kept: the folders Qt's serial port
// tries, in its order, and those of the UUCP convention other programs
// (minicom, lockdev) follow.
const char *const kLockFolders[] = {"/var/lock",       "/etc/locks", "/var/spool/locks", "/var/spool/uucp",
                                    "/tmp",            "/var/tmp",   "/var/lock/lockdev", "/run/lock"};

QString SystemText(int code) { return qt_error_string(code); }

QString CommandName(qint64 pid)
{
    // The kernel's short command name of the process. An unreadable file, as when the process is
    // gone, gives an empty name, which Describe leaves out.
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!comm.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(comm.readAll().trimmed());
}

// Signal 0 sends nothing and only tests the pid. EPERM means the process exists under another
// user, so it counts as running. Pids of 0 or below are refused because kill reads them as process
// groups.
bool IsRunning(qint64 pid) { return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM); }

// The first line of a lock file holds the process id: "1234" from Qt,
// "      1234" in the UUCP text form.
std::optional<qint64> PidInLockFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    bool ok = false;
    // readLine caps the read at 64 bytes and trimming removes the padding of the UUCP form, so "
    // 1234\n" gives 1234. Text that is no number, or a pid of 0 or below, gives none.
    const qint64 pid = file.readLine(64).trimmed().toLongLong(&ok);
    return ok && pid > 0 ? std::optional<qint64>(pid) : std::nullopt;
}

QString UserName(uid_t uid)
{
    std::vector<char> buffer(4096);
    passwd entry{};
    passwd *found = nullptr;
    // Any failed lookup, whether the uid is unknown or the buffer is too small for the entry,
    // falls back to the number itself.
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return QString::fromLocal8Bit(found->pw_name);
    return QString::number(uid);
}

QString GroupName(gid_t gid)
{
    std::vector<char> buffer(4096);
    group entry{};
    group *found = nullptr;
    if (::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return QString::fromLocal8Bit(found->gr_name);
    return QString::number(gid);
}

QList<TVPortHolder> ProcessesWithOpen(const QString &device)
{
    QList<TVPortHolder> holders;
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : pids) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        // Only the numeric entries of /proc are processes.
        if (!number)
            continue;
        // Another user's descriptors are hidden unless the gateway runs as
        // root; what cannot be read is passed over.
        const QString fdFolder = QStringLiteral("/proc/%1/fd").arg(pid);
        // QDir::System lets links to device files, which are not regular files, be listed.
        const QStringList fds = QDir(fdFolder).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot);
        for (const QString &fd : fds) {
            // device is a canonical path, as the link targets are. The break counts a process
            // once, however many descriptors it holds on the port.
            if (QFile::symLinkTarget(fdFolder + QLatin1Char('/') + fd) == device) {
                holders.append({pid, CommandName(pid)});
                break;
            }
        }
    }
    return holders;
}

QString Describe(const TVPortHolder &holder, qint64 ownPid)
{
    QString text = QStringLiteral("process %1").arg(holder.pid);
    if (!holder.name.isEmpty())
        text += QStringLiteral(" (%1)").arg(holder.name);
    if (holder.pid == ownPid)
        text += QStringLiteral(", this gateway itself");
    return text;
}

QString ErrorNumber(int code) { return QStringLiteral(" (error %1)").arg(code); }

} // namespace

QString PortLockFileName(const QString &port)
{
    // Only a leading /dev/ is dropped: "/dev/ttyUSB0" gives "LCK..ttyUSB0", "/dev/serial/by-id/x"
    // gives "LCK..serial_by-id_x" and "/tmp/p" gives "LCK.._tmp_p".
    QString name = port.startsWith(QStringLiteral("/dev/")) ? port.mid(5) : port;
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    return QStringLiteral("LCK..") + name;
}

TVPortOpenFacts InspectPortAfterFailedOpen(const QString &port, int openError, const QString &openErrorText)
{
    TVPortOpenFacts facts;
    // A bare name ("ttyUSB0") is one below /dev, as the serial port takes it.
    facts.port = port.startsWith(QLatin1Char('/')) ? port : QStringLiteral("/dev/") + port;
    facts.openError = openError;
    facts.openErrorText = openErrorText;
    // Kept so that a lock or open found on this very process can be told apart from another
    // program's.
    facts.ownPid = ::getpid();
    facts.user = UserName(::geteuid());

    const QByteArray path = QFile::encodeName(facts.port);
    struct stat info {};
    if (::stat(path.constData(), &info) != 0) {
        // Nothing else is filled, so the description reports the port as missing with this errno.
        facts.pathError = errno;
        return facts;
    }
    facts.group = GroupName(info.st_gid);
    facts.owner = UserName(info.st_uid);
    // Keeps the permission, setuid, setgid and sticky bits and drops the file type.
    facts.mode = int(info.st_mode & 07777);
    facts.deviceName = QFileInfo(QFileInfo(facts.port).canonicalFilePath()).fileName();
    // Only EACCES counts as a permission problem; other failures of access go on to the lock
    // checks.
    if (::access(path.constData(), R_OK | W_OK) != 0 && errno == EACCES) {
        facts.accessible = false;
        return facts;
    }

    const QString device = QFileInfo(facts.port).canonicalFilePath();
    // A lock file is named after the name its writer opened, so both the given path and the device
    // a link resolves to are tried.
    QStringList names{facts.port};
    if (!device.isEmpty() && device != port)
        names.append(device);
    for (const QString &name : names) {
        for (const char *folder : kLockFolders) {
            const QString lockFile = QString::fromLatin1(folder) + QLatin1Char('/') + PortLockFileName(name);
            const std::optional<qint64> pid = PidInLockFile(lockFile);
            // Unreadable lock files and those naming a dead process are passed over; the first
            // folder that names a live one wins.
            if (!pid || !IsRunning(*pid))
                continue;
            facts.lockHolder = TVPortHolder{*pid, CommandName(*pid)};
            facts.lockFile = lockFile;
            return facts;
        }
    }
    // Held without a lock file (another program opened it exclusively):
    // worth the walk through /proc only when the system said busy.
    if (openError == EBUSY && !device.isEmpty())
        facts.openedBy = ProcessesWithOpen(device);
    return facts;
}

TVPortOpenFailure DescribePortOpenFailure(const TVPortOpenFacts &facts)
{
    TVPortOpenFailure failure;
    const QString &port = facts.port;
    if (facts.pathError != 0) {
        failure.reason = TVPortOpenReason::Missing;
        failure.code = facts.pathError;
        failure.message = QStringLiteral("%1: %2%3. The device is not there: check that the modem is plugged in "
                                         "and switched on, and that the device's PORTNAME names it "
                                         "(ls /dev/ttyUSB* /dev/ttyACM* /dev/serial/by-id)")
                              .arg(port, SystemText(facts.pathError), ErrorNumber(facts.pathError));
        return failure;
    }
    if (!facts.accessible) {
        failure.reason = TVPortOpenReason::PermissionDenied;
        failure.code = EACCES;
        // Joining the port's group helps only when the group may read and
        // write it, and never when that group is root's.
        const bool groupMayUse = !facts.group.isEmpty() && facts.group != QStringLiteral("root")
            && (!facts.mode || (*facts.mode & 060) == 060);
        if (groupMayUse) {
            failure.message = QStringLiteral("%1: %2%3. The user %4 may not use the port: add it to the group %5 "
                                             "(sudo usermod -aG %5 %4), then log in again or restart the service")
                                  .arg(port, SystemText(EACCES), ErrorNumber(EACCES), facts.user, facts.group);
            return failure;
        }
        const QString owner = facts.owner.isEmpty() ? QStringLiteral("?") : facts.owner;
        const QString group = facts.group.isEmpty() ? QStringLiteral("?") : facts.group;
        // Printed as four octal digits, as in ", mode 0600", and left out when the mode is
        // unknown.
        const QString mode = facts.mode ? QStringLiteral(", mode %1").arg(*facts.mode, 4, 8, QLatin1Char('0')) : QString();
        // The name a udev KERNEL match needs, falling back to the last part of the port's path.
        const QString kernelName = facts.deviceName.isEmpty() ? QFileInfo(port).fileName() : facts.deviceName;
        failure.message =
            QStringLiteral("%1: %2%3. The port belongs to %4:%5%6, which leaves no group that may use it, so joining a "
                           "group cannot help the user %7. Give the port a group with a udev rule (a file "
                           "/etc/udev/rules.d/99-quelvo.rules holding KERNEL==\"%8\", GROUP=\"dialout\", "
                           "MODE=\"0660\"; then sudo udevadm trigger) and add the user to that group (sudo usermod "
                           "-aG dialout %7); or, until the device is plugged in again, sudo chgrp dialout %1 and sudo "
                           "chmod g+rw %1; or run the gateway as %4")
                .arg(port, SystemText(EACCES), ErrorNumber(EACCES), owner, group, mode, facts.user, kernelName);
        return failure;
    }
    if (facts.lockHolder) {
        failure.reason = TVPortOpenReason::Locked;
        failure.code = EBUSY;
        // The gateway's own pid in the lock file means another of its devices opened the port
        // first.
        const bool ours = facts.lockHolder->pid == facts.ownPid;
        failure.message = QStringLiteral("%1: locked by %2 (lock file %3). %4")
                              .arg(port, Describe(*facts.lockHolder, facts.ownPid), facts.lockFile,
                                   ours ? QStringLiteral("Another device of this gateway uses the same port: give "
                                                         "each device a port of its own")
                                        : QStringLiteral("Close that program, or give this device another port"));
        return failure;
    }
    if (facts.openError == EBUSY) {
        failure.reason = TVPortOpenReason::Busy;
        failure.code = EBUSY;
        QStringList holders;
        // Empty when /proc showed no holder, and then the ", held by" part is left out.
        for (const TVPortHolder &holder : facts.openedBy)
            holders.append(Describe(holder, facts.ownPid));
        failure.message = QStringLiteral("%1: %2%3%4. Another program has the port to itself: close it (a modem "
                                         "manager may need to be told to leave the port alone), or give this "
                                         "device another port")
                              .arg(port, SystemText(EBUSY), ErrorNumber(EBUSY),
                                   holders.isEmpty() ? QString()
                                                     : QStringLiteral(", held by ") + holders.join(QStringLiteral(", ")));
        return failure;
    }
    failure.reason = TVPortOpenReason::Other;
    failure.code = facts.openError;
    // The port's own text wins, and the system's text for the errno fills in only when that text
    // is empty. With neither, the message reads "the port cannot be opened". An errno of 0 adds no
    // number, as in "/dev/ttyUSB0: the port cannot be opened".
    const QString text = facts.openErrorText.isEmpty() && facts.openError != 0 ? SystemText(facts.openError)
                                                                                : facts.openErrorText;
    failure.message = QStringLiteral("%1: %2%3")
                          .arg(port, text.isEmpty() ? QStringLiteral("the port cannot be opened") : text,
                               facts.openError != 0 ? ErrorNumber(facts.openError) : QString());
    return failure;
}
