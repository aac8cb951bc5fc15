#pragma once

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
