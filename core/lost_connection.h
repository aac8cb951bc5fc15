#pragma once

#include <QString>

// While one of these lives on a thread, that thread lets go of what it kept
// on a database connection whose server is gone. What the database drivers
// warn meanwhile (PostgreSQL's driver cannot free a prepared statement on a
// session the server ended, one warning per statement) is no news: whoever
// found the connection gone logs that itself. A handler of Qt's messages
// asks IsActive on the thread that warns. Scopes nest.
class TVLostConnectionCleanup {
public:
    TVLostConnectionCleanup();
    ~TVLostConnectionCleanup();
    TVLostConnectionCleanup(const TVLostConnectionCleanup &) = delete;
    TVLostConnectionCleanup &operator=(const TVLostConnectionCleanup &) = delete;

    // Whether the calling thread is inside such a scope.
    static bool IsActive();
};

// Whether a database driver's warning is about freeing a statement on a
// session the server already ended (PostgreSQL's driver warns "Unable to
// free statement" with libpq's reason, once per statement it had kept).
// Such a warning is no news wherever it comes from: the work that used the
// session meets the loss itself and logs it, once.
bool IsStatementFreedOnALostSession(const QString &warning);
