#include "tasks/event_queue_runner.h"

#include "core/messages/gsms_inbox.h"
#include "store/db/db_connection.h"
#include "store/db/db_transaction.h"
#include "store/inbox_adapter.h"
#include "tasks/composite_task.h"
#include "tasks/db/dbitemlist_compositetask.h"
#include "tasks/interval_task.h"

#include <exception>
#include <memory>

namespace {

// SQLite result codes (the primary code is the low byte of an extended one).
constexpr int kSQLiteBusy = 5;
constexpr int kSQLiteLocked = 6;
constexpr int kSQLiteNoMemory = 7;
constexpr int kSQLiteIOError = 10;
constexpr int kSQLiteFull = 13;
constexpr int kSQLiteCannotOpen = 14;
constexpr int kSQLiteProtocol = 15;

} // namespace

bool IsPassingFailure(const TVDBError &error, TVDBDriver driver)
{
    if (error.kind == TVDBErrorKind::NoConnection)
        return true;
    const QString &code = error.nativeCode;
    if (driver == TVDBDriver::PostgreSQL) {
        // SQLSTATE classes 08 connection, 40 transaction rollback
        // (serialisation, deadlock), 53 insufficient resources (disk full,
        // out of memory, too many connections), 57 operator intervention
        // (statement time-out, server shutting down), 58 system error; and
        // 55P03 lock not available, 55006 object in use.
        for (const char *prefix : {"08", "40", "53", "57", "58"}) {
            if (code.startsWith(QLatin1String(prefix)))
                return true;
        }
        return code == QLatin1String("55P03") || code == QLatin1String("55006");
    }
    bool number = false;
    const int primary = code.toInt(&number) & 0xFF;
    if (!number)
        return false;
    switch (primary) {
    case kSQLiteBusy:
    case kSQLiteLocked:
    case kSQLiteNoMemory:
    case kSQLiteIOError:
    case kSQLiteFull:
    case kSQLiteCannotOpen:
    case kSQLiteProtocol:
        return true;
    default:
        return false;
    }
}

TVEventTaskQueueRunner::TVEventTaskQueueRunner(const TVDBConnectionSettings &database, const Limits &limits)
    : m_limits{qMax(1, limits.batch), qMax(1, limits.attempts)}
{
    m_database.Assign(database);
}

TVEventTaskPass TVEventTaskQueueRunner::RunPass(TVDBConnection &connection)
{
    TVEventTaskPass pass;
    const QSqlDatabase db = connection.Database();
    TVDBError error;

    // The message that failed alone again and again: whether the message
    // after it goes through tells a message the tasks cannot take from a
    // database that takes nothing.
    if (m_suspect && m_suspect->attempts >= m_limits.attempts) {
        std::vector<TVEventTaskMark> next;
        if (!TVEventTaskQueue::Peek(db, 1, next, error, m_suspect->mark.number)) {
            Failed(pass, connection, error);
            return pass;
        }
        if (!next.empty()) {
            TryOrGiveUp(connection, next.front(), pass);
            return pass;
        }
        // Nothing after it yet: it is tried again.
    }

    std::vector<TVEventTaskMark> marks;
    if (!TVEventTaskQueue::Peek(db, m_limits.batch, marks, error)) {
        Failed(pass, connection, error);
        return pass;
    }
    if (marks.empty()) {
        m_singleThrough = 0;
        m_suspect.reset();
        return pass;
    }
    const bool full = int(marks.size()) == m_limits.batch;
    if (marks.front().number <= m_singleThrough && marks.size() > 1) {
        marks.resize(1);
        pass.moreWaiting = true;
    } else {
        pass.moreWaiting = full;
    }

    const Outcome outcome = RunBatch(db, marks);
    if (outcome.ok) {
        Done(pass, outcome, int(marks.size()));
        if (m_suspect && m_suspect->mark == marks.front())
            m_suspect.reset();
        return pass;
    }
    pass.moreWaiting = false;
    Failed(pass, connection, outcome.error);
    if (pass.connectionLost || !outcome.duringWork || IsPassingFailure(outcome.error, connection.GetDriver()))
        return pass;
    if (marks.size() > 1) {
        // One of them, or the database: one at a time tells which.
        m_singleThrough = marks.back().number;
        pass.moreWaiting = true;
        return pass;
    }
    if (m_suspect && m_suspect->mark == marks.front()) {
        ++m_suspect->attempts;
    } else {
        m_suspect = Suspect{marks.front(), 1, {}, false};
        m_singleThrough = qMax(m_singleThrough, marks.front().number);
    }
    m_suspect->reason = outcome.error.text;
    if (m_suspect->attempts >= m_limits.attempts && !m_suspect->announced) {
        m_suspect->announced = true;
        pass.holdingUp = Describe(db, *m_suspect);
    }
    return pass;
}

TVEventTaskQueueRunner::Outcome TVEventTaskQueueRunner::RunBatch(const QSqlDatabase &db,
                                                                 const std::vector<TVEventTaskMark> &marks)
{
    Outcome outcome;
    // What the pass needs is read before its transaction, which then holds
    // the database (on SQLite its write lock) only for the work; a read
    // that fails leaves no aborted transaction behind on PostgreSQL.
    // The tasks are read for every batch: a changed task acts on the next
    // message, and a task switched off meanwhile acts no more.
    TVItemList_CompositeTask tasks;
    TVDBItemList_CompositeEventTask taskTable;
    taskTable.SetConnection(db);
    if (!taskTable.LoadAll(tasks)) {
        if (taskTable.GetLastError().kind != TVDBErrorKind::NotFound) {
            outcome.error = taskTable.GetLastError();
            return outcome;
        }
        // No event task is enabled now: these messages are nobody's. Kept,
        // they would all be answered the moment a task is switched on,
        // however long ago they came.
        outcome.noTasks = true;
    }
    TVItemList_SMSInbox messages;
    if (!outcome.noTasks) {
        TVDBItemList_SMSInbox inbox;
        inbox.SetConnection(db);
        for (const TVEventTaskMark &mark : marks) {
            auto message = std::make_unique<TGSMSInbox>();
            message->SetID(mark.inboxId);
            if (inbox.Load(message.get())) {
                messages.Add(std::move(message));
            } else if (inbox.GetLastError().kind != TVDBErrorKind::NotFound) {
                outcome.error = inbox.GetLastError();
                return outcome;
            }
            // A row deleted since it was stored leaves nothing to act on.
        }
    }

    TVDBTransaction transaction(db);
    if (!transaction.IsActive()) {
        outcome.error = transaction.GetError();
        return outcome;
    }
    const auto fail = [&](const TVDBError &error) {
        transaction.Rollback();
        outcome.error = error;
        outcome.duringWork = true;
        return outcome;
    };
    if (!outcome.noTasks) {
        try {
            TVIntervalTask_CompositeTask runner;
            runner.SetClock(*m_clock);
            runner.SetDBConnectionSettings(m_database);
            runner.SetStoredAfter([db](const QString &part, const QString &message) {
                TVDBError ignored;
                return TVEventTaskQueue::MarkedAfter(db, part, message, ignored);
            });
            runner.GetMessages().MoveFrom(messages);
            const bool whole = runner.RunEventTasks(tasks, db);
            outcome.actionFailures = runner.TakeActionFailures();
            if (!whole)
                return fail(runner.GetLastError());
        } catch (const std::exception &e) {
            // Rolled back like any failed batch, and counted against its
            // messages.
            return fail(TVDBError::Make(TVDBErrorKind::Item, QStringLiteral("the event tasks broke off: %1")
                                                                 .arg(QString::fromLocal8Bit(e.what()))));
        }
    }
    TVDBError error;
    if (!TVEventTaskQueue::Clear(db, marks, error))
        return fail(error);
    if (!transaction.Commit())
        return fail(transaction.GetError());
    outcome.ok = true;
    return outcome;
}

void TVEventTaskQueueRunner::Failed(TVEventTaskPass &pass, TVDBConnection &connection, const TVDBError &error)
{
    pass.failed = true;
    pass.error = error;
    pass.connectionLost = error.kind == TVDBErrorKind::NoConnection || !connection.Ping();
}

void TVEventTaskQueueRunner::Done(TVEventTaskPass &pass, const Outcome &outcome, int marks)
{
    pass.done += marks;
    pass.noTasks = pass.noTasks || outcome.noTasks;
    for (const QString &text : outcome.actionFailures) {
        if (!pass.actionFailures.contains(text))
            pass.actionFailures << text;
    }
}

TVEventTaskTrouble TVEventTaskQueueRunner::Describe(const QSqlDatabase &db, const Suspect &suspect) const
{
    TVEventTaskTrouble trouble{suspect.mark.inboxId, {}, suspect.attempts, suspect.reason};
    TGSMSInbox message;
    message.SetID(suspect.mark.inboxId);
    TVDBItemList_SMSInbox inbox;
    inbox.SetConnection(db);
    if (inbox.Load(&message))
        trouble.number = message.GetMobileNumber();
    return trouble;
}

void TVEventTaskQueueRunner::TryOrGiveUp(TVDBConnection &connection, const TVEventTaskMark &next,
                                         TVEventTaskPass &pass)
{
    // One transaction, the suspect's work and the next message's each in a
    // savepoint of it: the suspect first, so the order holds when it goes
    // through now; given up only when it fails while the next one goes
    // through, its mark cleared with the next one's work.
    const QSqlDatabase db = connection.Database();
    const TVDBDriver driver = connection.GetDriver();
    const TVEventTaskTrouble trouble = Describe(db, *m_suspect);
    TVDBTransaction transaction(db);
    if (!transaction.IsActive()) {
        Failed(pass, connection, transaction.GetError());
        return;
    }
    const std::vector<TVEventTaskMark> suspect{m_suspect->mark};
    const Outcome again = RunBatch(db, suspect);
    if (again.ok) {
        if (!transaction.Commit()) {
            Failed(pass, connection, transaction.GetError());
            return;
        }
        Done(pass, again, 1);
        pass.moreWaiting = true;
        m_suspect.reset();
        return;
    }
    const auto systemic = [&](const TVDBError &error) {
        transaction.Rollback();
        Failed(pass, connection, error);
        // Not that message alone: it stays first, its count starts again.
        m_suspect->attempts = 0;
    };
    if (!again.duringWork || IsPassingFailure(again.error, driver)) {
        systemic(again.error);
        return;
    }
    const Outcome probe = RunBatch(db, {next});
    if (!probe.ok) {
        systemic(probe.error);
        return;
    }
    // The next one went through. The suspect is tried once more after it:
    // a cause that cleared between the two (a trigger dropped, a lock let
    // go on another session) gives nothing up, and both wait for the next
    // pass, in their order. A suspect that again goes through only after
    // the next one is kept so: both are done, in that order.
    const Outcome last = RunBatch(db, suspect);
    if (!last.ok && (!last.duringWork || IsPassingFailure(last.error, driver))) {
        systemic(last.error);
        return;
    }
    if (last.ok && !m_suspect->passedAfterNext) {
        transaction.Rollback();
        m_suspect->attempts = 0;
        m_suspect->passedAfterNext = true;
        pass.moreWaiting = true;
        return;
    }
    // Failing again while the next one goes through: given up, its mark
    // cleared with the next one's work.
    TVDBError error;
    if (!last.ok && !TVEventTaskQueue::Clear(db, suspect, error)) {
        systemic(error);
        return;
    }
    if (!transaction.Commit()) {
        Failed(pass, connection, transaction.GetError());
        m_suspect->attempts = 0;
        return;
    }
    Done(pass, probe, 1);
    if (last.ok) {
        Done(pass, last, 1);
    } else {
        ++pass.done;
        TVEventTaskTrouble givenUp = trouble;
        givenUp.attempts = m_suspect->attempts + 1;
        givenUp.reason = again.error.text;
        pass.givenUp.push_back(givenUp);
    }
    pass.moreWaiting = true;
    m_suspect.reset();
}
