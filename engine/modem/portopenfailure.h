#pragma once

#include <QList>
#include <QString>

#include <optional>

// Why a serial port would not open, told the way an operator can act on it:
// the system's own words, and what to do. Qt's serial port reports a port
// locked by another program as a "permission error" and leaves errno at
// whatever its lock file left behind, so the port is looked at again after
// the failure instead.

// A process that holds a port.
struct TVPortHolder {
    qint64 pid = 0;
    QString name;  // its command name; empty when it cannot be read
};

// What a look at the port found after a failed open.
struct TVPortOpenFacts {
    QString port;                 // the port's path (a bare name is one below /dev)
    int openError = 0;            // errno of the failed open, 0 when unknown
    QString openErrorText;        // the port's own text for the failure
    int pathError = 0;            // errno when the name leads to no file (ENOENT, ENOTDIR ...)
    bool accessible = true;       // this user may read and write the file
    QString user;                 // the user the gateway runs as
    QString group;                // the group that owns the device file
    QString owner;                // the user that owns the device file
    std::optional<int> mode;      // the device file's permission bits
    QString deviceName;           // the device's own name below /dev (a link's target)
    std::optional<TVPortHolder> lockHolder;  // a running process named by the port's lock file
    QString lockFile;
    QList<TVPortHolder> openedBy;  // processes that have the device open
    qint64 ownPid = 0;            // this process
};

enum class TVPortOpenReason { Missing, PermissionDenied, Locked, Busy, Other };

struct TVPortOpenFailure {
    TVPortOpenReason reason = TVPortOpenReason::Other;
    // The system's error number that tells the reason (ENOENT, EACCES,
    // EBUSY ...), 0 when there is none.
    int code = 0;
    // For the log: what happened, then what to do.
    QString message;
};

// Looks at the port after a failed open: whether its name leads to a device,
// whether this user may use it, whether a lock file or another process holds
// it. Reads the file system and /proc only.
TVPortOpenFacts InspectPortAfterFailedOpen(const QString &port, int openError, const QString &openErrorText);

// The reason and the log text for what was found.
TVPortOpenFailure DescribePortOpenFailure(const TVPortOpenFacts &facts);

// The name of the lock file a serial port gets in a lock folder ("LCK.."
// and the name below /dev/, with "/" as "_"), as Qt and the UUCP
// convention make it.
QString PortLockFileName(const QString &port);
