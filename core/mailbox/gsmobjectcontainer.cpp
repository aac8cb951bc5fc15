/*
 * Implements the mailbox as two queues joined by one in-progress slot. Requests move from the
 * queue into the slot, then into the results or out to be freed. Results are taken whole or
 * filtered by kind. Every insertion goes through AppendOwned, which refuses null and
 * already-queued objects. Objects leaving to be freed are held by locals declared before the lock,
 * so they are destroyed after it is released.
 */
#include "core/mailbox/gsmobjectcontainer.h"

#include <algorithm>

namespace {

// Appends one object the caller hands over. An object that is already in the
// queue stays there once: the second owner is dropped without freeing.
bool AppendOwned(TVItemList_GSMObject &queue, std::unique_ptr<TVGSMObject> object)
{
    if (!object)
        return false;
    // The queue already owns this very pointer, so the duplicate handle is released, not freed;
    // freeing it would leave the queued entry dangling.
    if (queue.Contains(object.get())) {
        (void)object.release();
        return false;
    }
    return queue.Add(object.release());
}

// Moves every object of from, in order, to the end of to; from ends empty.
// Null entries are dropped: in a queue they would read as "nothing queued".
void MoveAll(TVItemList_GSMObject &from, TVItemList_GSMObject &to)
{
    // A null entry removed here is refused by AppendOwned and simply discarded.
    while (from.GetCount() > 0)
        AppendOwned(to, from.Remove(0));
}

bool IsOneOf(const TVGSMObject *object, std::initializer_list<int> kinds)
{
    // A null object matches no kind, not even gokNotTravelling.
    return object && std::find(kinds.begin(), kinds.end(), object->GetKind()) != kinds.end();
}

int CountOfKinds(const TVItemList_GSMObject &queue, std::initializer_list<int> kinds)
{
    int count = 0;
    for (int i = 0; i < queue.GetCount(); ++i)
        count += IsOneOf(queue.GetItem(i), kinds) ? 1 : 0;
    return count;
}

} // namespace

TVGSMObjectContainer::TVGSMObjectContainer() = default;

TVGSMObjectContainer::~TVGSMObjectContainer() = default;

bool TVGSMObjectContainer::AddRequest(std::unique_ptr<TVGSMObject> object)
{
    std::lock_guard lock(m_requestsLock);
    const bool added = AppendOwned(m_requests, std::move(object));
    // Only an object actually added rings the doorbell; a refused null or duplicate does not.
    if (added && m_requestWaker)
        m_requestWaker();
    return added;
}

void TVGSMObjectContainer::AddRequests(TVItemList_GSMObject &objects)
{
    std::lock_guard lock(m_requestsLock);
    // Read before MoveAll empties the list. It counts entries, so one non-empty batch rings once,
    // not once per request.
    const bool any = objects.GetCount() > 0;
    MoveAll(objects, m_requests);
    if (any && m_requestWaker)
        m_requestWaker();
}

void TVGSMObjectContainer::SetRequestWaker(const void *owner, std::function<void()> waker)
{
    std::lock_guard lock(m_requestsLock);
    m_wakerOwner = owner;
    m_requestWaker = std::move(waker);
}

void TVGSMObjectContainer::ClearRequestWaker(const void *owner)
{
    std::lock_guard lock(m_requestsLock);
    // Example: worker A sets the waker, worker B replaces it, then A clears; the owner differs, so
    // B's waker stays.
    if (m_wakerOwner != owner)
        return;
    m_wakerOwner = nullptr;
    m_requestWaker = nullptr;
}

int TVGSMObjectContainer::GetRequestCount() const
{
    std::lock_guard lock(m_requestsLock);
    return m_requests.GetCount();
}

TVGSMObject *TVGSMObjectContainer::TakeNextRequest()
{
    std::unique_ptr<TVGSMObject> replaced;
    // Both locks are held together, so IsIdle never sees the request gone from the queue yet
    // absent from the slot and takes the device for idle.
    std::scoped_lock lock(m_requestsLock, m_currentLock);
    replaced = std::move(m_current);
    m_current = m_requests.Remove(0);
    TVGSMObject *current = m_current.get();
    // replaced is declared before the lock, so it is freed after the unlock.
    return current;
}

TVGSMObject *TVGSMObjectContainer::GetCurrentRequest() const
{
    std::lock_guard lock(m_currentLock);
    return m_current.get();
}

void TVGSMObjectContainer::FinishCurrentRequest()
{
    // AppendResult needs m_resultsLock. Holding m_currentLock as well keeps the object in one
    // place throughout, and the result doorbell rings with both locks held.
    std::scoped_lock lock(m_currentLock, m_resultsLock);
    if (m_current)
        AppendResult(std::move(m_current));
}

void TVGSMObjectContainer::FreeCurrentRequest()
{
    // freed is destroyed at the end of this function, after ReleaseCurrentRequest has unlocked.
    std::unique_ptr<TVGSMObject> freed = ReleaseCurrentRequest();
}

std::unique_ptr<TVGSMObject> TVGSMObjectContainer::ReleaseCurrentRequest()
{
    std::lock_guard lock(m_currentLock);
    return std::move(m_current);
}

bool TVGSMObjectContainer::IsIdle() const
{
    std::scoped_lock lock(m_requestsLock, m_currentLock);
    return m_requests.GetCount() == 0 && !m_current;
}

void TVGSMObjectContainer::ClearRequests()
{
    // Declared before the lock, so the freed requests are destroyed after the lock_guard releases.
    TVItemList_GSMObject freed;
    std::lock_guard lock(m_requestsLock);
    MoveAll(m_requests, freed);
}

bool TVGSMObjectContainer::TakeAllRequests(TVItemList_GSMObject &objects)
{
    std::lock_guard lock(m_requestsLock);
    if (m_requests.GetCount() == 0)
        return false;
    MoveAll(m_requests, objects);
    return true;
}

bool TVGSMObjectContainer::AppendResult(std::unique_ptr<TVGSMObject> object)
{
    // The kind is read before the move, because object is empty afterwards.
    const int kind = object ? object->GetKind() : gokNotTravelling;
    const bool added = AppendOwned(m_results, std::move(object));
    if (added && m_resultWaker)
        m_resultWaker(kind);
    return added;
}

bool TVGSMObjectContainer::AddResult(std::unique_ptr<TVGSMObject> object)
{
    std::lock_guard lock(m_resultsLock);
    return AppendResult(std::move(object));
}

void TVGSMObjectContainer::AddResults(TVItemList_GSMObject &objects)
{
    std::lock_guard lock(m_resultsLock);
    // Each object goes through AppendResult, so the doorbell rings once per added result with its
    // own kind.
    while (objects.GetCount() > 0)
        AppendResult(objects.Remove(0));
}

void TVGSMObjectContainer::SetResultWaker(const void *owner, std::function<void(int kind)> waker)
{
    std::lock_guard lock(m_resultsLock);
    m_resultWakerOwner = owner;
    m_resultWaker = std::move(waker);
}

void TVGSMObjectContainer::ClearResultWaker(const void *owner)
{
    std::lock_guard lock(m_resultsLock);
    if (m_resultWakerOwner != owner)
        return;
    m_resultWakerOwner = nullptr;
    m_resultWaker = nullptr;
}

bool TVGSMObjectContainer::TakeAllResults(TVItemList_GSMObject &objects)
{
    std::lock_guard lock(m_resultsLock);
    if (m_results.GetCount() == 0)
        return false;
    MoveAll(m_results, objects);
    return true;
}

bool TVGSMObjectContainer::TakeResultsOfKind(int kind, TVItemList_GSMObject &objects)
{
    return TakeResultsOfKinds({kind}, objects);
}

bool TVGSMObjectContainer::TakeResultsOfKinds(std::initializer_list<int> kinds, TVItemList_GSMObject &objects)
{
    std::lock_guard lock(m_resultsLock);
    // Asked every engine pass of every device; mostly there is none.
    if (CountOfKinds(m_results, kinds) == 0)
        return false;
    // The loop empties m_results, sorting each object into the caller's list or into others, which
    // then goes back in order. Example: [send, log, send] with kinds {send} leaves [log] and
    // appends both sends.
    TVItemList_GSMObject others;
    bool took = false;
    while (m_results.GetCount() > 0) {
        std::unique_ptr<TVGSMObject> object = m_results.Remove(0);
        if (IsOneOf(object.get(), kinds)) {
            // The call must stay to the left of ||. Otherwise, once took is true, later matches
            // would skip AppendOwned and be freed with their unique_ptr.
            took = AppendOwned(objects, std::move(object)) || took;
            continue;
        }
        AppendOwned(others, std::move(object));
    }
    MoveAll(others, m_results);
    return took;
}

int TVGSMObjectContainer::GetResultCount() const
{
    std::lock_guard lock(m_resultsLock);
    return m_results.GetCount();
}

int TVGSMObjectContainer::CountResultsOfKind(int kind) const
{
    std::lock_guard lock(m_resultsLock);
    return CountOfKinds(m_results, {kind});
}

void TVGSMObjectContainer::ClearResults()
{
    TVItemList_GSMObject freed;
    std::lock_guard lock(m_resultsLock);
    MoveAll(m_results, freed);
}
