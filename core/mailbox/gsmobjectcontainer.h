#pragma once

#include "core/base.h"
#include "core/mailbox/gsmobject.h"

#include <QString>

#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>

// The mailbox between two threads. The posting side adds requests and takes
// results; the working side takes one request at a time, works on it as the
// request in progress, and finishes it into the results or frees it.
//
// Ownership: an object handed in (as a std::unique_ptr or inside a list)
// belongs to the mailbox until a party takes it out, then to that party. The
// request in progress still belongs to the mailbox: the worker gets a plain
// pointer that stays valid until it finishes, frees or releases that request
// or takes the next one. Whatever the mailbox still holds when it is
// destroyed, cleared or replaced is freed.
//
// The request queue, the request in progress and the result queue each have
// their own lock, so a device posting results never waits for the engine
// posting requests. An operation that spans two of them holds both for its
// whole length, so no party ever sees an object in two places or in none.
// Objects are freed after the locks are released.
class TVGSMObjectContainer : public TVBase {
public:
    TVGSMObjectContainer();
    TVGSMObjectContainer(const TVGSMObjectContainer &) = delete;
    TVGSMObjectContainer &operator=(const TVGSMObjectContainer &) = delete;
    ~TVGSMObjectContainer() override;

    // Appends to the request queue. False for a null object, and when that
    // very object is already queued (the queue keeps it; nothing is freed).
    bool AddRequest(std::unique_ptr<TVGSMObject> object);
    // Moves every object of the caller's list, in order, to the end of the
    // request queue; the caller's list ends empty.
    void AddRequests(TVItemList_GSMObject &objects);
    int GetRequestCount() const;
    // The working side's doorbell: called (on the posting thread, under the
    // request lock, so it must neither block nor touch this mailbox) after
    // every request added, so a worker that waits for work need not keep
    // looking. Cleared by the same owner only, so a worker going away never
    // takes a successor's doorbell with it.
    void SetRequestWaker(const void *owner, std::function<void()> waker);
    void ClearRequestWaker(const void *owner);

    // Makes the first queued request the request in progress and returns it,
    // or returns null (and clears the slot) when the queue is empty. A request
    // still in progress from before is freed: it was neither finished nor
    // handed out, so nobody else refers to it.
    TVGSMObject *TakeNextRequest();
    TVGSMObject *GetCurrentRequest() const;
    // Appends the request in progress to the results; nothing when there is none.
    void FinishCurrentRequest();
    // Frees the request in progress; nothing when there is none.
    void FreeCurrentRequest();
    // Hands the request in progress to the caller, who keeps it; the slot is
    // cleared. For a worker that collects requests into a list of its own.
    std::unique_ptr<TVGSMObject> ReleaseCurrentRequest();

    // True when nothing is queued and nothing is in progress, both read in
    // one step; the engine gives a device new work only then.
    bool IsIdle() const;

    // Frees every queued request (not the one in progress).
    void ClearRequests();
    // False when the request queue is empty; otherwise moves every queued
    // request, in order, to the end of the caller's list (the caller owns them).
    bool TakeAllRequests(TVItemList_GSMObject &objects);

    bool AddResult(std::unique_ptr<TVGSMObject> object);
    void AddResults(TVItemList_GSMObject &objects);
    // The posting side's doorbell: called with the kind of every result
    // added (also of a request finished into the results), on the adding
    // thread under the result lock, so it must neither block nor touch this
    // mailbox. The owner rule is that of the request waker.
    void SetResultWaker(const void *owner, std::function<void(int kind)> waker);
    void ClearResultWaker(const void *owner);
    bool TakeAllResults(TVItemList_GSMObject &objects);
    // Moves only the results of that kind (of those kinds), in order, to
    // the end of the caller's list; the others keep their places. False when
    // there was none. Lets the engine record finished sends while the
    // device still works.
    bool TakeResultsOfKind(int kind, TVItemList_GSMObject &objects);
    bool TakeResultsOfKinds(std::initializer_list<int> kinds, TVItemList_GSMObject &objects);
    int GetResultCount() const;
    // Counts queued results of that kind; the request in progress is not one.
    int CountResultsOfKind(int kind) const;
    void ClearResults();

    // Appends the lines of the log events in records (when kind is
    // gokLogEvent) to the text log file; see core/mailbox/logfile.h. Records whose
    // line was written are freed and so is every record of another kind;
    // log events that could not be written stay in records, in order, for
    // the next call. False when something stayed; error then says why.
    static bool WriteLogFile(TVItemList_GSMObject &records, int kind, const QString &fileName,
                             QString *error = nullptr);

private:
    // Lock order where two are needed: requests, current, results
    // (std::scoped_lock also avoids a deadlock whatever the order).
    mutable std::mutex m_requestsLock;
    TVItemList_GSMObject m_requests;
    const void *m_wakerOwner = nullptr;    // under m_requestsLock
    std::function<void()> m_requestWaker;  // under m_requestsLock
    mutable std::mutex m_currentLock;
    std::unique_ptr<TVGSMObject> m_current;
    mutable std::mutex m_resultsLock;
    TVItemList_GSMObject m_results;
    const void *m_resultWakerOwner = nullptr;        // under m_resultsLock
    std::function<void(int)> m_resultWaker;          // under m_resultsLock

    // Caller holds m_resultsLock.
    bool AppendResult(std::unique_ptr<TVGSMObject> object);
};
