#pragma once

#include "core/file_identity_lock.h"
#include "core/file_lock.h"
#include "store/db/db_error.h"

#include <QSqlDatabase>
#include <QString>

// The engine's claim on its database: one engine per database, so timer
// tasks never run twice and no message is sent by two engines. Taken on the
// engine's own connection right after it opens, and given up with it:
//
// - SQLite: a lock file beside the database file ("quelvo.db.lock"), which
//   also says who holds it, and a lock on the database file itself
//   (TVFileIdentityLock), so a symbolic or a hard link to the file is the
//   same database. The kernel drops both when the process ends.
// - PostgreSQL: a session-level advisory lock keyed by the schema the
//   connection works in, so it goes when the session goes (a server restart,
//   a dropped network): a stale engine cannot keep it, and the engine takes
//   it again after its reconnection. The holder's description goes into the
//   session's application_name (which the server cuts at 63 bytes) and, whole,
//   into the schema's ENGINECLAIM row. Release() gives it back on the still
//   open connection: the server ends a closed session only a moment later,
//   and an engine restarted at once would be refused by its own old claim.
//
// A refused claim names the holder as far as the database tells.
class TVDBClaim {
public:
    // First key of the advisory lock; the second is the schema's hash.
    static constexpr int AdvisoryLockKey = 0x51564C4F;

    TVDBClaim() = default;
    TVDBClaim(const TVDBClaim &) = delete;
    TVDBClaim &operator=(const TVDBClaim &) = delete;

    // owner describes this engine for whoever is refused later
    // ("quelvo25 pid 42 on gw1, settings /etc/quelvo/quelvo.conf").
    // False with the reason (and the holder) in error.
    bool Take(const QSqlDatabase &db, const QString &owner, TVDBError &error);
    // Drops the lock file, or unlocks the advisory lock while the connection
    // it was taken on is still open; call it before closing that connection.
    // Otherwise a PostgreSQL claim ends with its session.
    void Release();
    bool IsHeld() const { return m_held; }

    // "quelvo25 pid 42 on gw1"
    static QString DescribeThisProcess();
    // Whether an error text is a refused claim: the database is another
    // engine's.
    static bool IsRefusal(const QString &errorText);
    // The lock file of an SQLite database file: beside the file itself, its
    // symbolic links followed.
    static QString LockFilePath(const QString &databaseFile);

private:
    bool TakeFile(const QString &databaseFile, const QString &owner, TVDBError &error);
    bool TakeAdvisory(const QSqlDatabase &db, const QString &owner, TVDBError &error);
    // Who holds a lock file, as it says itself or as the system tells.
    static QString LockFileHolder(const QString &lockFile);

    TVFileLock m_file;
    TVFileIdentityLock m_identity;
    // The connection (by name) and schema key of a held advisory lock.
    QString m_advisoryConnection;
    int m_advisoryKey = 0;
    bool m_held = false;
};
