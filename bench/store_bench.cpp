// Send-queue load and inbox duplicate test at a million rows, on SQLite and,
// when QUELVO_TEST_PG names a server, on PostgreSQL.
//
// Data: 100,000 messages x 10 recipients = 1,000,000 OUTBOXRECIPIENT rows over
// 8 devices. One message in 20 is still in the Outbox (folder 1), the rest are
// archived with a finished OUTBOXLOG row per recipient, so each device has
// about 6,000 due recipients among a million (a third of them tried once
// already). INBOX holds 1,000,000 received PDUs. The query plans are printed
// to stderr before the runs.

#include "bench_database.h"
#include "store/inbox_adapter.h"
#include "store/queuesql.h"
#include "store/sendqueue_adapter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

// Each message gets kRecipientsPerMessage recipient rows, so the recipient series runs to
// kMessages * kRecipientsPerMessage = 1,000,000 rows. Since one message in 20 stays queued,
// exactly 5,000 messages are queued.
constexpr int kMessages = 100000;
constexpr int kRecipientsPerMessage = 10;
constexpr int kInboxRows = 1000000;
constexpr int kDevices = 8;
// Every stored INBOX PDU is this prefix followed by the decimal number 10000000 + i. Each row's
// PDU is therefore distinct, and the duplicate benchmarks can rebuild a stored PDU, or one that is
// not there, from a row number alone.
const char *const kPduPrefix = "07911326040000F0040B911346610089F60000208062917314080CC8329BFD06";

// The statements run in dependency order. The OUTBOXLOG insert reads recipients joined to masters,
// so it must follow both, and statistics are gathered last so the plans AddDatabase prints see
// full tables. QString::arg fills the lowest-numbered %N first, while a % followed by a space, as
// in i % 20, stays literal. Recipient i belongs to message i / 10: i = 1009 goes to M100 as
// contact C9, and i = 1008 goes to M100 as group G0, because 100 % 100 = 0.
void Fill(BenchDatabase &b)
{
    QSqlDatabase &db = b.db;
    // There are one thousand contacts, 'C' || i. The recipient at position i % 10 = 9 of each
    // message names one of them through 'C' || (i % 1000).
    BenchExec(db, QStringLiteral("INSERT INTO PHONEBOOK(CONTACTID,CONTACTNAME,MOBILENUMBER) "
                                 "SELECT 'C' || i, 'Contact ' || i, '+4917' || (1000000 + i) FROM %1")
                      .arg(BenchSeries(b, 1000)));
    BenchExec(db, QStringLiteral("INSERT INTO CONTACTGROUP(CONTACTGROUPID,CONTACTNAME) SELECT 'G' || i, 'Group ' || i FROM %1")
                      .arg(BenchSeries(b, 10)));
    // Fifty memberships are spread by i % 10 over the ten groups, so each group gets five
    // contacts.
    BenchExec(db, QStringLiteral("INSERT INTO CONTACTGROUPMEMBER(CONTACTGROUPID,CONTACTID) "
                                 "SELECT 'G' || (i % 10), 'C' || i FROM %1")
                      .arg(BenchSeries(b, 50)));
    // SMSTYPE is 1 (Outbox) for one message in 20 and 2 (archived) otherwise. The device comes
    // from i / 20, so each run of 20 messages shares one device and its single queued message
    // lands there: i = 60 gives 60 / 20 % 8 = 3, which is GSM3. The 5,000 queued messages thus
    // split into 625 per device, which is 6,250 recipient rows each.
    BenchExec(db, QStringLiteral("INSERT INTO OUTBOXMASTER(OUTBOXID,SMSMESSAGE,SMSTYPE,DEVICECODE,PRIORITY,SCHEDULEDSENT,"
                                 "CREATEDDATE) "
                                 "SELECT 'M' || i, 'Message number ' || i, CASE WHEN i % 20 = 0 THEN 1 ELSE 2 END, "
                                 "'GSM' || ((i / 20) % %2), i % 3, 0, %3 FROM %1")
                      .arg(BenchSeries(b, kMessages))
                      .arg(kDevices)
                      .arg(BenchSecondsFromNewYear(b)));
    // Recipient j of message i: numbers, one contact; every hundredth message
    // also addresses a group instead of its last number.
    BenchExec(db, QStringLiteral("INSERT INTO OUTBOXRECIPIENT(OUTBOXRECIPIENTID,OUTBOXID,COPY,RECIPIENT,RECIPIENTTYPE) "
                                 "SELECT 'R' || i, 'M' || (i / %2), 1, "
                                 "CASE WHEN i % %2 = 9 THEN 'C' || (i % 1000) "
                                 "     WHEN i % %2 = 8 AND (i / %2) % 100 = 0 THEN 'G' || ((i / %2) % 10) "
                                 "     ELSE '+4916' || (1000000 + i) END, "
                                 "CASE WHEN i % %2 = 9 THEN 1 WHEN i % %2 = 8 AND (i / %2) % 100 = 0 THEN 2 ELSE 0 END "
                                 "FROM %1")
                      .arg(BenchSeries(b, kMessages * kRecipientsPerMessage))
                      .arg(kRecipientsPerMessage));
    // Archived messages: every recipient finished. Queued ones: the first
    // three recipients tried once without success.
    BenchExec(db, QStringLiteral("INSERT INTO OUTBOXLOG(OUTBOXRECIPIENTID,CONTACTID,SENT,RETRY,BNUMBER,DELIVERYREPORT) "
                                 "SELECT R.OUTBOXRECIPIENTID, R.RECIPIENT, CASE WHEN M.SMSTYPE = 2 THEN 1 ELSE 0 END, 1, "
                                 "R.RECIPIENT, -1 FROM OUTBOXRECIPIENT R INNER JOIN OUTBOXMASTER M ON R.OUTBOXID = M.OUTBOXID "
                                 "WHERE R.RECIPIENTTYPE <> 2 AND (M.SMSTYPE = 2 OR R.OUTBOXRECIPIENTID IN "
                                 "(SELECT OUTBOXRECIPIENTID FROM OUTBOXRECIPIENT WHERE RECIPIENT LIKE '+4916%' AND RECIPIENTTYPE = 0 "
                                 " AND OUTBOXID = M.OUTBOXID ORDER BY OUTBOXRECIPIENTID LIMIT 3))"));
    // These are one million received rows with distinct PDUs. SMSTYPE is 7 for one row in 50 and 0
    // otherwise; kDuplicateSQL accepts both values, so every row can match. ANUMBER cycles through
    // 5,000 senders and DEVICECODE through the eight devices.
    BenchExec(db, QStringLiteral("INSERT INTO INBOX(INBOXID,DEVICECODE,SMSSTATUS,SMSTYPE,PDU,ANUMBER,SMSMESSAGE) "
                                 "SELECT 'I' || i, 'GSM' || (i % %2), 1, CASE WHEN i % 50 = 0 THEN 7 ELSE 0 END, "
                                 "'%3' || (10000000 + i), '+4915' || (1000000 + i % 5000), 'Hello ' || i FROM %1")
                      .arg(BenchSeries(b, kInboxRows))
                      .arg(kDevices)
                      .arg(QString::fromLatin1(kPduPrefix)));
    // Statistics are gathered only after all inserts, so each planner sees the million-row tables
    // before the plans are printed. PostgreSQL gets VACUUM ANALYZE and SQLite plain ANALYZE.
    BenchExec(db, b.postgres ? QStringLiteral("VACUUM ANALYZE") : QStringLiteral("ANALYZE"));
}

// Builds the queue statement for device GSM3 with a limit of 128. The current time is read on each
// call, so every build carries fresh bound values. BM_DeviceQueueKept relies on the text staying
// the same from build to build while only these values change.
TVBoundSQL DeviceQueue(SQLDialect dialect)
{
    return TVQueueSQL::Build(QueueDevice, QString(), 128, dialect, QStringLiteral("GSM3"), 0,
                             QDateTime::currentDateTime());
}

// BM_InboxDuplicate and the plan printout both use this text, so the statement that is timed is
// the same one that is explained.
const QString kDuplicateSQL =
    QStringLiteral("SELECT INBOXID FROM INBOX WHERE PDU=? AND (SMSTYPE=0 OR SMSTYPE=7)");

// Executes the bound statement through RunSQL on a new QSqlQuery and reads at most maxRows rows.
// Each first column goes to DoNotOptimize so the fetch is not dropped. It returns the number of
// rows read; a failed run goes to BenchFail.
int RunQuery(QSqlDatabase &db, const TVBoundSQL &sql, int maxRows)
{
    QSqlQuery q(db);
    TVDBError error;
    if (!RunSQL(q, sql, error))
        BenchFail(QStringLiteral("queue"), q);
    int rows = 0;
    while (rows < maxRows && q.next()) {
        benchmark::DoNotOptimize(q.value(0));
        ++rows;
    }
    return rows;
}

// A fresh statement and a fresh QSqlQuery are made on every iteration, so each timing includes
// preparing. The rows counter shows the count from the last iteration only.
void BM_DeviceQueue(benchmark::State &state, BenchDatabase *b, SQLDialect dialect)
{
    int rows = 0;
    for (auto _ : state)
        rows = RunQuery(b->db, DeviceQueue(dialect), 128);
    state.counters["rows"] = rows;
}

// The queue statement prepared once and executed again with fresh values,
// as the engine's device thread does on its connection. PostgreSQL plans a
// statement prepared anew on every execution; a kept one soon runs a cached
// generic plan, so this is the figure the engine sees.
void BM_DeviceQueueKept(benchmark::State &state, BenchDatabase *b)
{
    // Only this build's text is prepared. Each iteration's later build supplies values that are
    // bound by position against it.
    const TVBoundSQL first = DeviceQueue(SQLDialect::Limit);
    QSqlQuery q(b->db);
    // Forward-only lets the driver hand rows over without keeping them for scrolling back; the
    // 128-row read needs just one pass.
    q.setForwardOnly(true);
    if (!q.prepare(first.text))
        BenchFail(QStringLiteral("prepare queue"), q);
    int rows = 0;
    for (auto _ : state) {
        const TVBoundSQL sql = DeviceQueue(SQLDialect::Limit);
        for (int i = 0; i < sql.values.size(); ++i) {
            const QVariant &v = sql.values.at(i);
            // QDateTime values go through TVDBDateTime::ToDb for this connection's driver before
            // binding. Every other value is bound as built.
            q.bindValue(i, v.metaType().id() == QMetaType::QDateTime
                               ? TVDBDateTime::ToDb(DBDriverOf(b->db), v.toDateTime())
                               : v);
        }
        if (!q.exec())
            BenchFail(QStringLiteral("queue"), q);
        rows = 0;
        while (rows < 128 && q.next()) {
            benchmark::DoNotOptimize(q.value(0));
            ++rows;
        }
        // Releases the active result, discarding any rows not read, while the prepared statement
        // stays ready for the next exec.
        q.finish();
    }
    state.counters["rows"] = rows;
}

// The engine's path: the queue text, the message of every row, the commands.
void BM_LoadSendCommands(benchmark::State &state, BenchDatabase *b)
{
    TVDBItemList_SMSOutboxRecipient queue;
    queue.SetConnection(b->db);
    int commands = 0;
    for (auto _ : state) {
        TVItemList list;
        // A failed load marks the run as errored and leaves the loop, since Google Benchmark
        // expects the loop to be left after SkipWithError.
        if (!queue.LoadSendCommands(list, 128, QStringLiteral("GSM3"), true, QStringLiteral(" -- sig"))) {
            state.SkipWithError(qPrintable(queue.GetLastError().text));
            break;
        }
        // This is the command count from the last iteration only.
        commands = list.GetCount();
    }
    state.counters["commands"] = commands;
}

// Walks the same alternating PDU sequence as BM_InboxDuplicate but goes through the inbox adapter,
// so the two timings together show what the adapter adds.
void BM_IsDuplicatePDU(benchmark::State &state, BenchDatabase *b)
{
    TVDBItemList_SMSInbox inbox;
    inbox.SetConnection(b->db);
    int i = 0;
    int found = 0;
    for (auto _ : state) {
        // i++ yields the old value for n and leaves the new one for the parity test. The first
        // iteration probes n = 0 with i = 1 (odd), giving suffix 10000000. The second probes n =
        // 7919 with i = 2 (even), giving 11007919, beyond every suffix a million-row fill writes.
        const int n = (i++ * 7919) % kInboxRows;
        const QByteArray pdu = QByteArray(kPduPrefix) + QByteArray::number(10000000 + (i % 2 ? n : kInboxRows + n));
        const auto result = inbox.IsDuplicatePDU(pdu);
        if (result == TVDBItemList_SMSInbox::DuplicateTest::Failed) {
            state.SkipWithError(qPrintable(inbox.GetLastError().text));
            break;
        }
        // Only Duplicate results are counted, so found ends near half the iterations when the odd
        // probes hit stored rows.
        found += result == TVDBItemList_SMSInbox::DuplicateTest::Duplicate ? 1 : 0;
    }
    state.counters["found"] = found;
}

void BM_InboxDuplicate(benchmark::State &state, BenchDatabase *b)
{
    QSqlQuery q(b->db);
    q.setForwardOnly(true);
    if (!q.prepare(kDuplicateSQL))
        BenchFail(QStringLiteral("prepare duplicate"), q);
    int i = 0;
    int found = 0;
    for (auto _ : state) {
        // Alternate a stored PDU and one that is not there.
        const int n = (i++ * 7919) % kInboxRows;
        // Builds the same text as the QByteArray in BM_IsDuplicatePDU, so both benchmarks look up
        // the same values.
        const QString pdu = QString::fromLatin1(kPduPrefix) + QString::number(10000000 + (i % 2 ? n : kInboxRows + n));
        // This is a positional bind to the statement's single placeholder.
        q.addBindValue(pdu);
        if (!q.exec())
            BenchFail(QStringLiteral("duplicate"), q);
        // A first row means the PDU is stored; no further rows are read.
        found += q.next() ? 1 : 0;
        q.finish();
    }
    state.counters["found"] = found;
}

void AddDatabase(const QString &name, bool postgres, const QString &server)
{
    auto b = std::make_unique<BenchDatabase>();
    BenchOpen(*b, name, postgres, server, QStringLiteral("quelvo_bench"));
    Fill(*b);
    // The plans are printed once, before any run. The sample suffix 10004242 is the one the fill
    // gives row 4242, so the printout explains a lookup that finds a row.
    BenchPrintPlan(*b, QStringLiteral("device queue, LIMIT"), DeviceQueue(SQLDialect::Limit));
    BenchPrintPlan(*b, QStringLiteral("inbox duplicate"),
                   TVBoundSQL{kDuplicateSQL, {QString::fromLatin1(kPduPrefix) + QStringLiteral("10004242")}});
    // The registered benchmarks keep only this raw pointer. Ownership therefore moves into
    // BenchDatabases() at the end, instead of the database being destroyed when b leaves scope.
    BenchDatabase *raw = b.get();
    benchmark::RegisterBenchmark(qPrintable(name + QStringLiteral("/DeviceQueue128/dialect_limit")), BM_DeviceQueue, raw,
                                 SQLDialect::Limit)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(qPrintable(name + QStringLiteral("/DeviceQueue128/kept_prepared")), BM_DeviceQueueKept,
                                 raw)
        ->Unit(benchmark::kMillisecond);
    // RunQuery applies the same 128-row read cap as in the LIMIT run, so the two timings differ
    // only in the statement the dialect builds.
    benchmark::RegisterBenchmark(qPrintable(name + QStringLiteral("/DeviceQueue128/no_dialect")), BM_DeviceQueue, raw,
                                 SQLDialect::None)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(qPrintable(name + QStringLiteral("/LoadSendCommands128")), BM_LoadSendCommands, raw)
        ->Unit(benchmark::kMillisecond);
    // Duplicate lookups each search for a single PDU and are reported in microseconds; the queue
    // reads are reported in milliseconds.
    benchmark::RegisterBenchmark(qPrintable(name + QStringLiteral("/InboxDuplicate/prepared_once")), BM_InboxDuplicate,
                                 raw)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(qPrintable(name + QStringLiteral("/IsDuplicatePDU")), BM_IsDuplicatePDU, raw)
        ->Unit(benchmark::kMicrosecond);
    BenchDatabases().push_back(std::move(b));
}

} // namespace

int main(int argc, char **argv)
{
    // AddDatabase is handed to BenchMain as the per-database setup step.
    return BenchMain(argc, argv, AddDatabase);
}
