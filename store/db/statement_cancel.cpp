#include "store/db/statement_cancel.h"

#include <QLibrary>
#include <QMutex>
#include <QSqlDriver>
#include <QVariant>

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// SQLite virtual machine steps between two looks at the flag: a few
// microseconds of work.
constexpr int kSQLiteSteps = 1000;
// How often a PostgreSQL cancel request is sent again while the
// connection's thread has not detached.
constexpr std::chrono::milliseconds kResendPeriod{100};

// The driver's handle of db when it is of type typeName ("sqlite3*",
// "pg_conn*", the struct behind libpq's PGconn); null otherwise.
template <typename Handle>
Handle *HandleOf(const QSqlDatabase &db, const char *typeName)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), typeName) != 0)
        return nullptr;
    return *static_cast<Handle *const *>(handle.data());
}

// libpq's cancel request. The functions are taken from the libpq that Qt's
// PostgreSQL driver has loaded (a PGconn handle means it is loaded), so the
// gateway needs no libpq of its own to build.
struct PGconn;
struct PGcancel;

struct LibPQ {
    PGcancel *(*getCancel)(PGconn *) = nullptr;
    int (*cancel)(PGcancel *, char *, int) = nullptr;
    void (*freeCancel)(PGcancel *) = nullptr;

    bool IsLoaded() const { return getCancel && cancel && freeCancel; }

    static const LibPQ &Get()
    {
        static const LibPQ functions = [] {
            LibPQ f;
            QLibrary library(QStringLiteral("pq"), 5);
            f.getCancel = reinterpret_cast<decltype(f.getCancel)>(library.resolve("PQgetCancel"));
            f.cancel = reinterpret_cast<decltype(f.cancel)>(library.resolve("PQcancel"));
            f.freeCancel = reinterpret_cast<decltype(f.freeCancel)>(library.resolve("PQfreeCancel"));
            return f;
        }();
        return functions;
    }
};

} // namespace

struct TVStatementCancel::Shared {
    std::atomic<bool> cancelled{false};
    std::atomic<bool> detached{false};
    // The connection the SQLite handler was put on; used on its thread only.
    QString sqliteConnection;
    sqlite3 *sqlite = nullptr;

    QMutex lock;      // guards pg and sending; never held for long
    PGcancel *pg = nullptr;
    bool sending = false;

    ~Shared()
    {
        if (pg)
            LibPQ::Get().freeCancel(pg);
    }

    static int Progress(void *self) { return static_cast<Shared *>(self)->cancelled.load() ? 1 : 0; }

    // Starts the thread that sends the cancel requests; lock held.
    static void StartSending(const std::shared_ptr<Shared> &shared)
    {
        if (!shared->pg || shared->sending)
            return;
        shared->sending = true;
        // The request opens a network connection; the thread keeps the
        // request alive while it uses it, and ends soon after Detach.
        std::thread([shared] {
            while (!shared->detached.load()) {
                char why[256];
                LibPQ::Get().cancel(shared->pg, why, int(sizeof why));
                std::this_thread::sleep_for(kResendPeriod);
            }
        }).detach();
    }
};

TVStatementCancel::TVStatementCancel() : m_shared(std::make_shared<Shared>()) {}

TVStatementCancel::~TVStatementCancel()
{
    Detach();
}

bool TVStatementCancel::Attach(const QSqlDatabase &db)
{
    if (!db.isOpen())
        return false;
    if (sqlite3 *handle = HandleOf<sqlite3>(db, "sqlite3*")) {
        m_shared->sqliteConnection = db.connectionName();
        m_shared->sqlite = handle;
        sqlite3_progress_handler(handle, kSQLiteSteps, &Shared::Progress, m_shared.get());
        return true;
    }
    if (PGconn *handle = HandleOf<PGconn>(db, "pg_conn*")) {
        const LibPQ &libpq = LibPQ::Get();
        PGcancel *request = libpq.IsLoaded() ? libpq.getCancel(handle) : nullptr;
        if (!request)
            return false;
        const QMutexLocker locked(&m_shared->lock);
        if (m_shared->pg)
            libpq.freeCancel(m_shared->pg);
        m_shared->pg = request;
        if (m_shared->cancelled.load())
            Shared::StartSending(m_shared);
        return true;
    }
    return false;
}

void TVStatementCancel::Detach()
{
    m_shared->detached = true;
    if (!m_shared->sqlite)
        return;
    // Only a connection still open has the handler; a closed one took it
    // along.
    const QSqlDatabase db = QSqlDatabase::database(m_shared->sqliteConnection, false);
    if (db.isOpen() && HandleOf<sqlite3>(db, "sqlite3*") == m_shared->sqlite)
        sqlite3_progress_handler(m_shared->sqlite, 0, nullptr, nullptr);
    m_shared->sqlite = nullptr;
}

void TVStatementCancel::Cancel()
{
    m_shared->cancelled = true;
    const QMutexLocker locked(&m_shared->lock);
    if (!m_shared->detached.load())
        Shared::StartSending(m_shared);
}

bool TVStatementCancel::IsCancelled() const
{
    return m_shared->cancelled.load();
}
