/*
 * Runs the event-task queue in a loop on a connection the thread opens itself, once the engine's
 * claim allows it and the reconnect period has passed since the last attempt. Each pass hands the
 * connection to the queue runner and turns what the runner reports into log lines. Four cause logs
 * keep an unreachable database, failed passes, failed actions and caught errors apart, so one
 * cause clearing does not hide another. After a whole batch with more waiting, the short pause
 * follows.
 */
#include "engine/tasks/eventtaskthread.h"

#include "core/cause_log.h"
#include "core/event_codes.h"
#include "store/db/db_connection.h"

#include <exception>
#include <utility>

namespace {

QString Sender(const TVEventTaskTrouble &trouble)
{
    // An empty number adds nothing; "+4412" gives " from +4412".
    return trouble.number.isEmpty() ? QString() : QStringLiteral(" from ") + trouble.number;
}

}  // namespace

TVEventTaskThread::TVEventTaskThread(const TVDBConnectionSettings &database, TVEngineLog log, const Options &options)
    : m_options(options), m_log(std::move(log))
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
    TVEventTaskQueueRunner queue(m_database, m_options.limits);
    queue.SetClock(*m_options.clock);
    TVCauseLog unreachable(m_log);
    TVCauseLog passes(m_log);
    TVCauseLog actions(m_log);
    TVCauseLog caught(m_log);
    const auto log = [this](const QString &text) {
        if (m_log)
            m_log(kEventTasksBehind, text);
    };

    while (!IsTerminated()) {
        bool batchDone = false;
        try {
            // With reconnectPeriod 5000, an attempt at t is followed by the next one no sooner
            // than t + 5 s.
            if (!connection.IsOpen() && (m_claimed.load() || !m_options.waitForClaim) &&
                (lastAttempt.IsNever() || lastAttempt.ElapsedUntilNow(*m_options.clock) > m_options.reconnectPeriod)) {
                // The time is taken before Open, so a failed attempt is spaced out too.
                lastAttempt = TVTimeStamp::Now(*m_options.clock);
                if (connection.Open(m_database, QStringLiteral("event-tasks")))
                    unreachable.Clear(QStringLiteral("Event tasks reach the database again"));
                else
                    unreachable.Fail(kEventTasksBehind,
                                     QStringLiteral("Event tasks cannot reach the database; received messages wait "
                                                    "for them: ") +
                                         connection.GetLastError().text);
            }
            if (connection.IsOpen()) {
                const TVEventTaskPass pass = queue.RunPass(connection);
                if (pass.failed)
                    passes.Fail(kEventTasksBehind,
                                QStringLiteral("Event tasks cannot act on the received messages waiting for them; "
                                               "they wait and are tried again: ") +
                                    pass.error.text);
                else
                    passes.Clear(QStringLiteral("Event tasks act on the received messages again"));
                for (const TVEventTaskTrouble &given : pass.givenUp)
                    log(QStringLiteral("Event tasks gave up received message %1%2 after %3 failed attempts; no task "
                                       "acted on it: %4")
                            .arg(given.inboxId, Sender(given))
                            .arg(given.attempts)
                            .arg(given.reason));
                // The two-argument arg fills %1 and %2, then the next ones fill the lowest
                // remaining markers, %3 and %4.
                if (pass.holdingUp)
                    log(QStringLiteral("Event tasks failed %3 times on received message %1%2; it waits, and is given "
                                       "up if it still fails once a message after it went through: %4")
                            .arg(pass.holdingUp->inboxId, Sender(*pass.holdingUp))
                            .arg(pass.holdingUp->attempts)
                            .arg(pass.holdingUp->reason));
                for (const QString &text : pass.actionFailures)
                    actions.Fail(kEventTasksBehind, text);
                // Cleared only when a pass acted on something without an action failing, so an
                // idle pass does not announce a recovery.
                if (pass.done > 0 && pass.actionFailures.isEmpty())
                    actions.Clear(QStringLiteral("Event task actions go through again"));
                // The reopening follows the reconnect rule above, counted from the last open
                // attempt.
                if (pass.connectionLost)
                    connection.Close();
                batchDone = pass.moreWaiting && !pass.failed;
            }
            // Any pass that finishes without throwing clears the caught error, including one where
            // the connection could not be opened.
            caught.Clear(QStringLiteral("Event tasks run again after the error"));
        } catch (const std::exception &e) {
            // The batch's transaction went back with the stack; its messages
            // wait.
            caught.Fail(kEventTaskThreadFailed,
                        QStringLiteral("Event tasks broke off a pass: ") + QString::fromLocal8Bit(e.what()));
        }
        // batchDone needs a whole batch with more waiting and no failure, so failing passes keep
        // the longer pause.
        Sleep(batchDone ? m_options.batchPause : m_options.passPeriod);
    }
}
