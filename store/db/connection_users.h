#pragma once

#include <QString>

#include <functional>

// Whoever keeps a model or a query on a named connection beyond one call
// (a grid's browse data set, a record store's view) holds one of these: it
// registers a release step under the connection's name, and the owner of
// the connection runs every step, on its own thread, while the connection
// is still open and before QtSql removes it (TVDBConnection::Close).
//
// QtSql deletes a removed connection's driver while queries on it still
// exist; the next clear() of such a query calls into the deleted driver.
// So nothing may hold a query past its connection, and the owner cannot
// know every holder: the holders tell it.
//
// All holders of one connection live on the thread that owns it (every
// connection is used by one thread), so a release step never races with
// its holder. The registry itself is shared by all threads.
class TVConnectionUser {
public:
    // release empties what the holder keeps on the connection (models
    // cleared, queries finished and dropped); it must not open, close or
    // remove connections.
    explicit TVConnectionUser(std::function<void()> release);
    ~TVConnectionUser();
    TVConnectionUser(const TVConnectionUser &) = delete;
    TVConnectionUser &operator=(const TVConnectionUser &) = delete;

    // Registers under the connection's name, leaving the one before; an
    // empty name leaves every connection.
    void Watch(const QString &connectionName);
    const QString &GetWatched() const { return m_name; }

    // Runs the release step of everyone watching the connection, in the
    // order they registered; each then watches nothing.
    static void ReleaseAll(const QString &connectionName);
    // How many holders watch the connection.
    static int CountWatching(const QString &connectionName);

private:
    std::function<void()> m_release;
    QString m_name;
};
