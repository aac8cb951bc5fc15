#include "engine/tasks/eventtaskthread.h"

#include "core/messages/gsms_inbox.h"
#include "store/db/db_connection.h"
#include "tasks/composite_task.h"
#include "tasks/db/dbitemlist_compositetask.h"
#include "tasks/interval_task.h"

#include <exception>
#include <memory>

namespace {

// Takes every message waiting in the mailbox, in arrival order.
void TakeBatch(TVGSMObjectContainer &mailbox, TVItemList_SMSInbox &batch)
{
    while (mailbox.TakeNextRequest()) {
        std::unique_ptr<TVGSMObject> request = mailbox.ReleaseCurrentRequest();
        if (auto *message = dynamic_cast<TGSMSInbox *>(request.get())) {
            (void)request.release();
            batch.Add(std::unique_ptr<TGSMSInbox>(message));
        }
    }
}

}  // namespace

TVEventTaskThread::TVEventTaskThread(TVGSMObjectContainer &eventMailbox, const TVDBConnectionSettings &database,
                                     const Options &options)
    : m_options(options), m_eventMailbox(eventMailbox)
{
    m_database.Assign(database);
    Start();
}

TVEventTaskThread::~TVEventTaskThread()
{
    Terminate();
    WaitFor();
}

void TVEventTaskThread::Execute()
{
    TVDBConnection connection;
    TVTimeStamp lastAttempt;
    while (!IsTerminated()) {
        try {
            if (!connection.IsOpen()) {
                if (lastAttempt.IsNever() || lastAttempt.ElapsedUntilNow(*m_options.clock) > m_options.reconnectPeriod) {
                    lastAttempt = TVTimeStamp::Now(*m_options.clock);
                    connection.Open(m_database, QStringLiteral("event-tasks"));
                }
            } else if (m_eventMailbox.GetRequestCount() > 0) {
                TVItemList_CompositeTask tasks;
                TVDBItemList_CompositeEventTask adapter;
                adapter.SetConnection(connection.Database());
                const bool loaded = adapter.LoadAll(tasks);
                if (!loaded && adapter.GetLastError().kind == TVDBErrorKind::NotFound) {
                    // No event task is enabled: these messages are nobody's.
                    // Kept, they would all be answered the moment a task is
                    // switched on, however long ago they came.
                    TVItemList_SMSInbox unwanted;
                    TakeBatch(m_eventMailbox, unwanted);
                } else if (!loaded && tasks.GetCount() == 0 && !connection.Ping()) {
                    // Only a broken connection makes a fresh one; the
                    // messages wait for it.
                    connection.Close();
                }
                if (tasks.GetCount() > 0) {
                    TVIntervalTask_CompositeTask runner;
                    runner.SetDBConnectionSettings(m_database);
                    TVItemList_SMSInbox batch;
                    TakeBatch(m_eventMailbox, batch);
                    runner.GetMessages().MoveFrom(batch);
                    // One task at a time, so that a task that throws leaves
                    // the batch to the tasks after it.
                    while (tasks.GetCount() > 0) {
                        TVItemList_CompositeTask one;
                        one.Add(tasks.Remove(0));
                        try {
                            runner.RunEventTasks(one);
                        } catch (const std::exception &) {
                        }
                    }
                }
            }
        } catch (const std::exception &) {
            // The messages of a batch that broke off are not offered again.
        }
        Sleep(m_options.passPeriod);
    }
}
