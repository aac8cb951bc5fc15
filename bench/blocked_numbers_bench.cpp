// Blocking and unblocking numbers as the desktop does it, each batch in one
// transaction of a few set statements, on SQLite and, when QUELVO_TEST_PG
// names a server, on PostgreSQL. Each run blocks a batch of numbers (their
// inbox messages move to folder 17) and unblocks them again (the messages
// move back), so every run starts from the same rows. The figure to read is
// the time per number: an unblock of a whole "Select All" list of blocked
// numbers costs about that times the list's length.
//
// Data: 500,000 INBOX rows from 10,000 senders, 50 messages each, one in ten
// of them in the trash (which blocking leaves where it is).

#include "bench_database.h"
#include "store/blocked_numbers.h"

#include <benchmark/benchmark.h>

#include <QSqlQuery>

#include <cstdio>
#include <memory>

namespace {

constexpr int kInboxRows = 500000;
constexpr int kSenders = 10000;

QString Sender(int i)
{
    return QStringLiteral("+4915%1").arg(1000000 + i);
}

void Fill(BenchDatabase &b)
{
    BenchExec(b.db, QStringLiteral("INSERT INTO INBOX(INBOXID,DEVICECODE,SMSSTATUS,SMSTYPE,PDU,ANUMBER,SMSMESSAGE,IMSI,"
                                   "SMSCTIMESTAMP) "
                                   "SELECT 'I' || (1000000 + i), 'GSM' || (i % 8), 1, "
                                   "CASE WHEN i % 10 = 0 THEN 4 ELSE 0 END, '0791' || (10000000 + i), "
                                   "'+4915' || (1000000 + i % %3), 'Hello ' || i, '26201123456789', %2 FROM %1")
                        .arg(BenchSeries(b, kInboxRows), BenchSecondsFromNewYear(b))
                        .arg(kSenders));
    BenchExec(b.db, b.postgres ? QStringLiteral("VACUUM ANALYZE") : QStringLiteral("ANALYZE"));
}

int CountFolder(QSqlDatabase &db, int folder)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT COUNT(*) FROM INBOX WHERE SMSTYPE=?"));
    q.addBindValue(folder);
    if (!q.exec() || !q.next())
        BenchFail(QStringLiteral("count folder"), q);
    return q.value(0).toInt();
}

// range(0): numbers blocked and unblocked per run.
void BM_BlockThenUnblock(benchmark::State &state, BenchDatabase *b)
{
    const int count = static_cast<int>(state.range(0));
    QStringList numbers;
    for (int i = 0; i < count; ++i)
        numbers << Sender(i);
    TVBlockedNumbers blocking(b->db);
    int moved = 0;
    for (auto _ : state) {
        const TVBlockedNumbers::Outcome blocked = blocking.BlockAll(numbers);
        if (blocked.done.size() != count) {
            state.SkipWithError("a number was not blocked");
            break;
        }
        moved = blocked.messagesMoved;

        QList<TVBlockedNumbers::Entry> entries;
        QSqlQuery q(b->db);
        if (!q.exec(QStringLiteral("SELECT SMSBLOCKEDID, MOBILENUMBER FROM SMSBLOCKED")))
            BenchFail(QStringLiteral("read SMSBLOCKED"), q);
        while (q.next())
            entries.append({q.value(0).toString(), q.value(1).toString()});
        const TVBlockedNumbers::Outcome unblocked = blocking.UnblockAll(entries);
        if (unblocked.done.size() != count || unblocked.messagesMoved != moved) {
            state.SkipWithError("a number was not unblocked");
            break;
        }
    }
    // Each number is blocked and unblocked once a run.
    state.SetItemsProcessed(state.iterations() * count * 2);
    state.counters["moved_per_block"] = count ? moved / count : 0;
    // Seconds per number blocked or unblocked (shown with its prefix, e.g.
    // 15u = 15 us).
    state.counters["per_number"] = benchmark::Counter(static_cast<double>(state.iterations()) * count * 2,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void AddDatabase(const QString &name, bool postgres, const QString &server)
{
    auto b = std::make_unique<BenchDatabase>();
    BenchOpen(*b, name, postgres, server, QStringLiteral("quelvo_blocked_bench"));
    Fill(*b);
    std::fprintf(stderr, "%s: %d inbox, %d trash rows\n", qPrintable(name), CountFolder(b->db, 0),
                 CountFolder(b->db, 4));

    BenchDatabase *raw = b.get();
    benchmark::RegisterBenchmark(qPrintable(name + QStringLiteral("/BlockThenUnblock")), BM_BlockThenUnblock, raw)
        ->Arg(100)
        ->Arg(1000)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    BenchDatabases().push_back(std::move(b));
}

} // namespace

int main(int argc, char **argv)
{
    return BenchMain(argc, argv, &AddDatabase);
}
