/*
 * Buffers log events under a lock and writes them to the log file outside it. A failed write puts
 * the unwritten events back ahead of newer ones, and the front is trimmed to MaxPending.
 */
#include "core/mailbox/logeventqueue.h"

#include "core/mailbox/gsmobjectcontainer.h"

void TVLogEventQueue::AddLogObjects(TVItemList_GSMObject &events)
{
    std::lock_guard lock(m_lock);
    m_pending.MoveFrom(events);
    DropOldestBeyondLimit();
}

void TVLogEventQueue::AddLogObject(std::unique_ptr<TVGSMObject> event)
{
    if (!event)
        return;
    TVItemList_GSMObject one;
    one.Add(std::move(event));
    AddLogObjects(one);
}

int TVLogEventQueue::GetCount() const
{
    std::lock_guard lock(m_lock);
    return m_pending.GetCount();
}

bool TVLogEventQueue::WriteTo(const QString &fileName, QString *error)
{
    TVItemList_GSMObject batch;
    {
        std::lock_guard lock(m_lock);
        if (m_pending.GetCount() == 0)
            return true;
        batch.MoveFrom(m_pending);
    }
    // The write runs without the lock, so threads adding events meanwhile do not wait on the file.
    if (TVGSMObjectContainer::WriteLogFile(batch, gokLogEvent, fileName, error))
        return true;
    std::lock_guard lock(m_lock);
    batch.MoveFrom(m_pending); // keep the unwritten ones ahead of the newer
    m_pending.MoveFrom(batch);
    DropOldestBeyondLimit();
    return false;
}

void TVLogEventQueue::DropOldestBeyondLimit()
{
    // Index 0 holds the oldest event, so the oldest are dropped first.
    while (m_pending.GetCount() > MaxPending)
        m_pending.Delete(0);
}
