#pragma once

#include "store/db/db_error.h"

#include <QSqlDatabase>
#include <QString>

// A unit of work on one connection that commits or rolls back as a whole.
//
// Scopes nest: the outermost one is a real transaction, inner ones are
// savepoints. So an adapter can make its multi-statement change atomic even
// when its caller already holds a transaction (the compose dialog stores a
// message and its recipients in one), and a failing statement inside an
// inner scope rolls back only that scope: on PostgreSQL the caller's
// transaction stays usable instead of being aborted. Destroying an active
// scope without Commit rolls it back.
//
// Every code path that opens a transaction on a gateway connection should go
// through this class, which keeps the nesting depth per connection name (a
// connection lives on one thread, so the count is thread-local). A
// transaction begun some other way (QSqlDatabase::transaction, a script's
// BEGIN) is noticed and nested into, never committed or rolled back here.
class TVDBTransaction {
public:
    explicit TVDBTransaction(const QSqlDatabase &db);
    TVDBTransaction(const TVDBTransaction &) = delete;
    TVDBTransaction &operator=(const TVDBTransaction &) = delete;
    ~TVDBTransaction();

    // False when the transaction or savepoint could not be started.
    bool IsActive() const { return m_active; }
    bool Commit();
    void Rollback();
    const TVDBError &GetError() const { return m_error; }

    // Open scopes on that connection, on this thread.
    static int Depth(const QSqlDatabase &db);

private:
    bool Exec(const QString &sql);
    bool BeginOutermost();
    bool InsideForeignTransaction();

    QSqlDatabase m_db;
    QString m_savepoint; // empty for the outermost scope
    bool m_active = false;
    TVDBError m_error;
};

// In a transaction just begun: on PostgreSQL makes it one read-only
// snapshot for every statement that follows (repeatable read); nothing on
// SQLite, whose transactions read one snapshot anyway. False, with error,
// when the server refuses.
bool MakeReadOnlySnapshot(const QSqlDatabase &db, TVDBError &error);
