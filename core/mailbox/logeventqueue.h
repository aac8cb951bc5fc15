#pragma once

#include "core/mailbox/gsmobject.h"

#include <QString>

#include <memory>
#include <mutex>

// Log events waiting for the log file. The engine adds events from its own
// thread while the log writer drains the queue from another; the queue has
// its own lock. Writing happens outside the lock, so adding never waits for
// the disk. Events the file did not take go back to the front, ahead of those
// added meanwhile, and are written by the next pass.
class TVLogEventQueue {
public:
    // Beyond this many waiting events (a log file unwritable for a long time)
    // the oldest are dropped, so memory stays bounded.
    static constexpr int MaxPending = 100000;

    // Moves every object of events, in order, to the end of the queue; the
    // caller's list ends empty.
    void AddLogObjects(TVItemList_GSMObject &events);
    void AddLogObject(std::unique_ptr<TVGSMObject> event);
    int GetCount() const;

    // Appends every waiting event to fileName (TVGSMObjectContainer::WriteLogFile).
    // False when some stayed queued because the file could not take them;
    // error then says why.
    bool WriteTo(const QString &fileName, QString *error = nullptr);

private:
    void DropOldestBeyondLimit();

    mutable std::mutex m_lock;
    TVItemList_GSMObject m_pending;
};
