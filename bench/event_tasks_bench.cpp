// Received messages per second through the event tasks, on SQLite and, when
// QUELVO_TEST_PG names a server, on PostgreSQL: a burst of 3,000 stored
// messages (each marked for the event tasks, as the engine stores them)
// worked off by the event-task thread with its default periods and batch,
// through one SQL event task (the text and sender of each message into a
// table) and through one auto-reply task (a reply to each sender into the
// Outbox). The time runs from the thread's start to the moment the last
// message's work is committed; storing the burst is not timed.

#include "bench_database.h"
#include "core/messages/gsms_inbox.h"
#include "engine/tasks/eventtaskthread.h"
#include "store/inbox_adapter.h"
#include "tasks/composite_task.h"
#include "tasks/db/dbitemlist_compositetask.h"
#include "tasks/task_types.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QThread>

#include <cstdio>

namespace {

constexpr int kBurst = 3000;

enum class TaskKind { SQL, AutoReply };

// An SMS-DELIVER from +4917<7 digits of i> with a short 7-bit text: the
// hex of "burst" messages, each PDU its own (TS 23.040 9.2.2.1).
QByteArray Pdu(int i)
{
    const QByteArray number = QByteArray::number(1000000 + i); // 7 digits
    // +4917 and the 7 digits: 11 digits, swapped in pairs, F padded.
    QByteArray digits = "4917" + number;
    digits += 'F';
    QByteArray swapped;
    for (int k = 0; k < digits.size(); k += 2)
        swapped += digits.mid(k + 1, 1) + digits.mid(k, 1);
    // "hello" in GSM 7-bit, packed.
    return "07919471214365F7" "04" "0B91" + swapped + "0000" "52302141054080" "05" "E8329BFD06";
}

void Reset(BenchDatabase &b, TaskKind kind)
{
    for (const char *table : {"EVENTTASKQUEUE", "TASKLOG", "OUTBOXRECIPIENT", "OUTBOXMASTER", "INBOX", "TASK", "SEEN"})
        BenchExec(b.db, QStringLiteral("DELETE FROM ") + QLatin1String(table));
    TVCompositeTask task;
    task.SetTaskMode(tmEvent);
    task.SetTaskEnabled(true);
    task.SetKeywordFilterType(kfNone);
    if (kind == TaskKind::SQL) {
        task.SetTaskName(QStringLiteral("Opt-out list"));
        task.SetEnableDBTask(true);
        task.SetDBTaskSQLScript(
            QStringLiteral("INSERT INTO SEEN (TXT, NUMBER) VALUES (<#INBOXMESSAGE>, <#INBOXMOBILENUMBER>)"));
    } else {
        task.SetTaskName(QStringLiteral("Thanks"));
        task.SetEnableSMSTask(true);
        task.SetReplyToSender(true);
        task.SetSMSMessagePlainText(QStringLiteral("Thanks for <#INBOXMESSAGE>"));
    }
    TVDBItemList_CompositeTask tasks;
    tasks.SetConnection(b.db);
    if (!tasks.Insert(&task)) {
        std::fprintf(stderr, "cannot store the task: %s\n", qPrintable(tasks.GetLastError().text));
        std::abort();
    }
    // The burst, stored and marked as the engine stores it.
    TVDBItemList_SMSInbox inbox;
    inbox.SetConnection(b.db);
    inbox.SetMarkForEventTasks(true);
    TVItemList_SMSInbox input;
    for (int i = 0; i < kBurst; ++i) {
        auto message = std::make_unique<TGSMSInbox>();
        message->SetPDU(Pdu(i));
        message->SetDeviceCode(QStringLiteral("GSM1"));
        message->SetIMSI(QStringLiteral("262011234567890"));
        message->SetSMSType(0);
        message->SetReceivedDate(QDateTime::currentDateTime());
        input.Add(std::move(message));
    }
    TVItemList_SMSInbox stored, duplicates, undecodable;
    int count = 0;
    bool gotMessage = false, gotReport = false;
    inbox.StoreReceived(input, stored, duplicates, undecodable, count, gotMessage, gotReport);
    if (stored.GetCount() != kBurst) {
        std::fprintf(stderr, "stored %d of %d: %s\n", int(stored.GetCount()), kBurst,
                     qPrintable(inbox.GetLastError().text));
        std::abort();
    }
}

int CountRows(BenchDatabase &b, const QString &table)
{
    QSqlQuery q(b.db);
    if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM ") + table) || !q.next())
        BenchFail(QStringLiteral("count ") + table, q);
    return q.value(0).toInt();
}

void BM_Burst(benchmark::State &state, BenchDatabase *b, TaskKind kind)
{
    const QString done = kind == TaskKind::SQL ? QStringLiteral("SEEN") : QStringLiteral("OUTBOXMASTER");
    TVDBConnectionSettings settings;
    settings.SetConnectionString(b->connectionString);
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Reset(*b, kind);
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        {
            TVEventTaskThread thread(settings, [](int code, const QString &message) {
                std::fprintf(stderr, "KOR-%d %s\n", code, qPrintable(message));
            });
            while (CountRows(*b, QStringLiteral("EVENTTASKQUEUE")) > 0)
                QThread::msleep(5);
            seconds += timer.nsecsElapsed() / 1e9;
        }
        state.PauseTiming();
        if (CountRows(*b, done) != kBurst || CountRows(*b, QStringLiteral("TASKLOG")) != kBurst)
            state.SkipWithError("a message was not acted on once");
        state.ResumeTiming();
    }
    state.counters["messages_per_second"] = seconds > 0 ? state.iterations() * kBurst / seconds : 0;
}

void AddDatabase(const QString &name, bool postgres, const QString &server)
{
    auto b = std::make_unique<BenchDatabase>();
    BenchOpen(*b, name, postgres, server, QStringLiteral("quelvo_event_tasks_bench"));
    BenchExec(b->db, QStringLiteral("CREATE TABLE SEEN (TXT VARCHAR(40), NUMBER VARCHAR(40))"));
    BenchDatabase *raw = b.get();
    benchmark::RegisterBenchmark(qPrintable(name + QStringLiteral("/SQLTask/3000")), BM_Burst, raw, TaskKind::SQL)
        ->Iterations(3)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark(qPrintable(name + QStringLiteral("/AutoReplyTask/3000")), BM_Burst, raw,
                                 TaskKind::AutoReply)
        ->Iterations(3)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    BenchDatabases().push_back(std::move(b));
}

} // namespace

int main(int argc, char **argv)
{
    return BenchMain(argc, argv, &AddDatabase);
}
