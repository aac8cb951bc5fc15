#pragma once

#include <QSqlDatabase>

#include <memory>

// Stops the statements of one connection from another thread: a search the
// user stops, a read nobody waits for any more. The connection's thread
// attaches it right after opening the connection and detaches it before
// closing it; Cancel may come from any thread at any moment, also before
// Attach, and never waits.
//
// SQLite: a progress handler ends the running statement, and every later
// one, with an "interrupted" error once Cancel was called. PostgreSQL: the
// server is asked to cancel the statement its session runs (libpq's cancel
// request); as the request opens a network connection of its own it is sent
// from a thread of its own, again every 100 ms until the connection's
// thread detaches, so that a statement started just after a request is
// cancelled too. Either way the statement fails, and its thread asks
// IsCancelled to tell a stop from a failure.
class TVStatementCancel {
public:
    TVStatementCancel();
    ~TVStatementCancel();
    TVStatementCancel(const TVStatementCancel &) = delete;
    TVStatementCancel &operator=(const TVStatementCancel &) = delete;

    // On db's thread, db open. False when db is of no kind this can stop;
    // IsCancelled still works then.
    bool Attach(const QSqlDatabase &db);
    // On db's thread, before db closes. Also done by the destructor.
    void Detach();

    void Cancel();
    bool IsCancelled() const;

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
};
