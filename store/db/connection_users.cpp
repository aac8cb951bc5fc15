/*
 * Keeps one process-wide registry, guarded by a single mutex, of which holders watch each
 * connection name. Watch moves a holder from one name to another, and the destructor leaves
 * through Watch with an empty name. ReleaseAll takes the holders out one at a time and runs each
 * release step with the lock dropped.
 */
#include "store/db/connection_users.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QMutexLocker>

namespace {

// A name without holders has no entry, because Leave and ReleaseAll erase a list once it is empty.
struct Registry {
    QMutex lock;
    QHash<QString, QList<TVConnectionUser *>> watching;
};

Registry &TheRegistry()
{
    static Registry registry;
    return registry;
}

void Leave(Registry &registry, const QString &name, TVConnectionUser *user)
{
    auto it = registry.watching.find(name);
    if (it == registry.watching.end())
        return;
    it->removeOne(user);
    if (it->isEmpty())
        registry.watching.erase(it);
}

} // namespace

TVConnectionUser::TVConnectionUser(std::function<void()> release) : m_release(std::move(release)) {}

TVConnectionUser::~TVConnectionUser() { Watch(QString()); }

void TVConnectionUser::Watch(const QString &connectionName)
{
    // Watching the same name again returns here, so a holder is never listed twice under one name.
    if (connectionName == m_name)
        return;
    Registry &registry = TheRegistry();
    const QMutexLocker locker(&registry.lock);
    if (!m_name.isEmpty())
        Leave(registry, m_name, this);
    m_name = connectionName;
    if (!m_name.isEmpty())
        registry.watching[m_name].append(this);
}

void TVConnectionUser::ReleaseAll(const QString &connectionName)
{
    if (connectionName.isEmpty())
        return;
    Registry &registry = TheRegistry();
    // One holder at a time, taken out of the registry before its step runs:
    // a step may end other holders of the same connection (their
    // destructors leave the registry), so no list copied beforehand is
    // walked.
    for (;;) {
        TVConnectionUser *user = nullptr;
        {
            const QMutexLocker locker(&registry.lock);
            auto it = registry.watching.find(connectionName);
            if (it == registry.watching.end())
                return;
            user = it->takeFirst();
            if (it->isEmpty())
                registry.watching.erase(it);
            // Cleared under the lock so that the holder's later Watch or destructor finds nothing
            // to leave.
            user->m_name.clear();
        }
        // Runs unlocked: the step may destroy holders or call Watch, which takes the non-recursive
        // mutex.
        if (user->m_release)
            user->m_release();
    }
}

int TVConnectionUser::CountWatching(const QString &connectionName)
{
    Registry &registry = TheRegistry();
    const QMutexLocker locker(&registry.lock);
    const auto it = registry.watching.constFind(connectionName);
    return it == registry.watching.cend() ? 0 : int(it->size());
}
