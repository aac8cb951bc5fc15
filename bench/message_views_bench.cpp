// The desktop's message views over a million received messages, on SQLite
// and, when QUELVO_TEST_PG names a server, on PostgreSQL: opening the inbox
// folder view and running message searches up to their first page of rows
// (what the grid shows), a page deep down the inbox, the refresh of a view
// scrolled far down, the count of a folder and of a search (also as the
// search page has it made, on a connection of its own), and a backup and
// a restore of the whole database with their peak resident memory.
//
// Targets: every page and refresh under 50 ms, a search's first page under
// 50 ms (several folders and rare terms included), every count under
// 200 ms, the peak memory of the backup and of the restore under 200 MiB.
//
// Data: 1,000,000 INBOX rows, one a second from New Year on, one in fifty a
// status report; senders from 5,000 numbers, 1,000 of them in the
// phonebook; 200,000 sent messages in the Archive over the same weeks and
// 500 still in the Outbox, each to a number, every tenth also to a contact,
// every archived recipient with its send-log row. One message in twelve,
// received or sent, speaks of a "meeting" (about 100,000 in Inbox and
// Archive), about 70 of a "zeppelin". The query plans go to stderr before
// the runs.
//
// The backup and the restore run in a child process of this program, so
// that its peak resident memory is theirs alone.

#include "bench_database.h"
#include "desktop/data/backup/appbackupandrestore.h"
#include "desktop/data/views/display_sms_inbox.h"
#include "desktop/data/views/folder_sql.h"
#include "desktop/data/views/sms_search_view.h"
#include "desktop/data/views/view_counter.h"
#include "desktop/data/views/view_read.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <tuple>
#include <vector>

namespace {

constexpr int kInboxRows = 1000000;
constexpr int kOutboxMessages = 500;
constexpr int kArchiveMessages = 200000;
constexpr int kDeepRow = 900000;
constexpr int kScrolledRows = 20000;
constexpr FolderMask kInbox = TVFolderCodes::Bit(fcInbox);
constexpr FolderMask kInboxAndReports = TVFolderCodes::Bit(fcInbox) | TVFolderCodes::Bit(fcStatusReport);
constexpr FolderMask kInboxAndArchive = TVFolderCodes::Bit(fcInbox) | TVFolderCodes::Bit(fcArchive);
constexpr FolderMask kEveryFolder = TVFolderCodes::kUsedBits;

const char kChildSwitch[] = "--backup-child";

void Fill(BenchDatabase &b)
{
    BenchExec(b.db, QStringLiteral("INSERT INTO PHONEBOOK(CONTACTID,CONTACTNAME,MOBILENUMBER) "
                                   "SELECT 'C' || i, 'Contact ' || i, '+4915' || (1000000 + i) FROM %1")
                        .arg(BenchSeries(b, 1000)));
    // A common and a rare word among the texts: "meeting" in one message in
    // twelve, "zeppelin" in one in 16,000 received and one in 25,000 sent.
    const auto text = [](const QString &start, int commonEvery, int rareEvery) {
        return QStringLiteral("%1 || CASE WHEN i % %2 = 5 THEN ' meeting at noon' "
                              "WHEN i % %3 = 7 THEN ' zeppelin over the bay' ELSE '' END")
            .arg(start)
            .arg(commonEvery)
            .arg(rareEvery);
    };
    BenchExec(b.db, QStringLiteral("INSERT INTO INBOX(INBOXID,DEVICECODE,SMSSTATUS,SMSTYPE,PDU,ANUMBER,SMSMESSAGE,IMSI,"
                                   "SMSCTIMESTAMP) "
                                   "SELECT 'I' || (1000000 + i), 'GSM' || (i % 8), 1, "
                                   "CASE WHEN i % 50 = 0 THEN 7 ELSE 0 END, '0791' || (10000000 + i), "
                                   "'+4915' || (1000000 + i % 5000), %3, '26201123456789', %2 FROM %1")
                        .arg(BenchSeries(b, kInboxRows), BenchSecondsFromNewYear(b),
                             text(QStringLiteral("'Hello ' || i"), 12, 16000)));
    // Sent messages spread over the same weeks as the received ones: the
    // Archive one every 5 seconds, the Outbox one every 2,000 seconds.
    BenchExec(b.db, QStringLiteral("INSERT INTO OUTBOXMASTER(OUTBOXID,SMSMESSAGE,SUBJECT,SMSTYPE,SMSSTATUS,DEVICECODE,"
                                   "CREATEDDATE,LASTSENTDATE) "
                                   "SELECT 'A' || (1000000 + i), %3, 'Subject ' || i, 2, 1, 'GSM' || (i % 8), %2, %2 FROM %1")
                        .arg(BenchSeries(b, kArchiveMessages), BenchSecondsFromNewYear(b, 5),
                             text(QStringLiteral("'Hello archive ' || i"), 12, 25000)));
    BenchExec(b.db, QStringLiteral("INSERT INTO OUTBOXMASTER(OUTBOXID,SMSMESSAGE,SUBJECT,SMSTYPE,DEVICECODE,CREATEDDATE) "
                                   "SELECT 'O' || (10000 + i), 'Hello outbox ' || i, 'Subject ' || i, 1, 'GSM' || (i % 8), "
                                   "%2 FROM %1")
                        .arg(BenchSeries(b, kOutboxMessages), BenchSecondsFromNewYear(b, 2000)));
    for (const auto &[prefix, messages] : {std::pair{"A", kArchiveMessages}, std::pair{"O", kOutboxMessages}}) {
        const QString id = QStringLiteral("'%1' || (%2 + i)")
                               .arg(QLatin1String(prefix))
                               .arg(QLatin1String(prefix) == QLatin1String("A") ? 1000000 : 10000);
        BenchExec(b.db, QStringLiteral("INSERT INTO OUTBOXRECIPIENT(OUTBOXRECIPIENTID,OUTBOXID,RECIPIENT,RECIPIENTTYPE) "
                                       "SELECT 'R' || %2, %2, '+4916' || (1000000 + i), 0 FROM %1")
                            .arg(BenchSeries(b, messages), id));
        BenchExec(b.db, QStringLiteral("INSERT INTO OUTBOXRECIPIENT(OUTBOXRECIPIENTID,OUTBOXID,RECIPIENT,RECIPIENTTYPE) "
                                       "SELECT 'S' || %2, %2, 'C' || (i % 1000), 1 FROM %1 WHERE i % 10 = 0")
                            .arg(BenchSeries(b, messages), id));
    }
    // Every archived recipient was sent: its send-log row.
    BenchExec(b.db, QStringLiteral("INSERT INTO OUTBOXLOG(OUTBOXRECIPIENTID,CONTACTID,SENT,RETRY,BNUMBER,SMSMESSAGE,"
                                   "CREATEDDATE,MODIFIEDDATE,DELIVERYREPORT,MESSAGEREF) "
                                   "SELECT R.OUTBOXRECIPIENTID, R.RECIPIENT, 1, 1, "
                                   "CASE WHEN R.RECIPIENTTYPE = 0 THEN R.RECIPIENT ELSE P.MOBILENUMBER END, M.SMSMESSAGE, "
                                   "M.CREATEDDATE, M.LASTSENTDATE, 0, CAST(R.OUTBOXRECIPIENTID AS TEXT) "
                                   "FROM OUTBOXRECIPIENT R INNER JOIN OUTBOXMASTER M ON M.OUTBOXID = R.OUTBOXID "
                                   "LEFT JOIN PHONEBOOK P ON R.RECIPIENTTYPE = 1 AND P.CONTACTID = R.RECIPIENT "
                                   "WHERE M.SMSTYPE = 2"));
    BenchExec(b.db, b.postgres ? QStringLiteral("VACUUM ANALYZE") : QStringLiteral("ANALYZE"));
    // A database-wide VACUUM ANALYZE leaves the new rows' pages unmarked as
    // all-visible (autovacuum would mark them later): mark them now, so that
    // counts read the index alone as on a settled database.
    if (b.postgres) {
        for (const char *table : {"INBOX", "OUTBOXMASTER", "OUTBOXRECIPIENT", "OUTBOXLOG"})
            BenchExec(b.db, QStringLiteral("VACUUM ") + QLatin1String(table));
    }
}

// The plan of a view's first page.
void PrintPlan(BenchDatabase &b, const QString &title, TVDBItemList_DisplaySMSInbox &view)
{
    BenchPrintPlan(b, title, view.GetViewModel()->GetStatement());
}

void OpenInbox(TVDBItemList_DisplaySMSInbox &view, BenchDatabase *b)
{
    view.SetConnection(b->db);
    view.DetectSQLDialect();
    view.OpenFolders(kInbox, view.GetSQLDialect());
}

void BM_InboxFolderFirstPage(benchmark::State &state, BenchDatabase *b)
{
    TVDBItemList_DisplaySMSInbox view;
    OpenInbox(view, b);
    int rows = 0;
    for (auto _ : state) {
        view.CloseDataSet();
        view.OpenFolders(kInbox, view.GetSQLDialect());
        if (!view.OpenBrowse()) {
            state.SkipWithError(qPrintable(view.GetLastError().text));
            break;
        }
        rows = view.GetViewModel()->rowCount();
    }
    state.counters["rows"] = rows;
}

// The page of the inbox after row 900,000: what the grid reads when the
// user has scrolled that far. The view reads it as the rows after the last
// one shown; that row's position is looked up once.
void BM_InboxFolderDeepPage(benchmark::State &state, BenchDatabase *b)
{
    TVFolderSQL::SourceOptions options;
    options.driver = b->postgres ? TVDBDriver::PostgreSQL : TVDBDriver::SQLite;
    const TVViewSource source = TVFolderSQL::Source(kInbox, options);
    TVDBError error;
    QSqlQuery at(b->db);
    const QString date = b->postgres ? QStringLiteral("CAST(SMSCTIMESTAMP AS TEXT)") : QStringLiteral("SMSCTIMESTAMP");
    if (!RunSQL(at, {QStringLiteral("SELECT %1, INBOXID, ANUMBER FROM INBOX WHERE SMSTYPE=0 "
                                    "ORDER BY SMSCTIMESTAMP DESC, INBOXID LIMIT 1 OFFSET ?").arg(date),
                     {kDeepRow - 1}},
                error) ||
        !at.next()) {
        state.SkipWithError(qPrintable(QStringLiteral("no row ") + QString::number(kDeepRow) + error.text));
        return;
    }
    const TVViewCursor cursor{at.value(0), at.value(1), fcInbox, at.value(2), QString()};
    at.finish();
    const TVBoundSQL sql = TVViewSQL::Rows(source, {cursor, std::nullopt}, TVDBItemList_DisplaySMSInbox::kDefaultCacheSize);
    BenchPrintPlan(*b, QStringLiteral("inbox folder, page at row 900000"), sql);
    int rows = 0;
    for (auto _ : state) {
        QSqlQuery query(b->db);
        if (!RunSQL(query, sql, error)) {
            state.SkipWithError(qPrintable(error.text));
            break;
        }
        rows = 0;
        const int columns = query.record().count();
        while (query.next()) {
            for (int c = 0; c < columns; ++c)
                benchmark::DoNotOptimize(query.value(c));
            ++rows;
        }
    }
    state.counters["rows"] = rows;
}

// The positions of the inbox's rows 1,000, 2,000, ... up to 20,000: the ends
// of the stretches a refresh of the view scrolled that far compares.
QList<TVViewCursor> InboxPageEnds(BenchDatabase &b)
{
    QList<TVViewCursor> ends;
    const QString date = b.postgres ? QStringLiteral("CAST(SMSCTIMESTAMP AS TEXT)") : QStringLiteral("SMSCTIMESTAMP");
    for (int row = TVDBItemList_DisplaySMSInbox::kDefaultCacheSize; row <= kScrolledRows;
         row += TVDBItemList_DisplaySMSInbox::kDefaultCacheSize) {
        QSqlQuery at(b.db);
        TVDBError error;
        if (!RunSQL(at, {QStringLiteral("SELECT %1, INBOXID, ANUMBER FROM INBOX WHERE SMSTYPE=0 "
                                        "ORDER BY SMSCTIMESTAMP DESC, INBOXID LIMIT 1 OFFSET ?").arg(date),
                         {row - 1}},
                    error) ||
            !at.next())
            return {};
        ends << TVViewCursor{at.value(0), at.value(1), fcInbox, at.value(2), QString()};
    }
    return ends;
}

// A refresh of the inbox scrolled down to row 20,000.
void BM_InboxFolderRefreshScrolled(benchmark::State &state, BenchDatabase *b)
{
    TVDBItemList_DisplaySMSInbox view;
    OpenInbox(view, b);
    if (!view.OpenBrowse()) {
        state.SkipWithError(qPrintable(view.GetLastError().text));
        return;
    }
    TVMessageViewModel &model = *view.GetViewModel();
    while (model.rowCount() < kScrolledRows && model.canFetchMore({}))
        model.fetchMore({});
    for (auto _ : state) {
        view.Requery();
        if (view.GetLastError().IsError()) {
            state.SkipWithError(qPrintable(view.GetLastError().text));
            break;
        }
    }
    state.counters["rows"] = model.rowCount();
}

// Counts the view's rows over and over; the count a counter.
void RunCounts(benchmark::State &state, TVMessageViewModel &model)
{
    int count = 0;
    for (auto _ : state) {
        const std::optional<int> counted = model.CountAll();
        if (!counted) {
            state.SkipWithError(qPrintable(model.GetLastError().text));
            break;
        }
        count = *counted;
    }
    state.counters["count"] = count;
}

void BM_InboxFolderCount(benchmark::State &state, BenchDatabase *b)
{
    TVDBItemList_DisplaySMSInbox view;
    OpenInbox(view, b);
    if (!view.OpenBrowse()) {
        state.SkipWithError(qPrintable(view.GetLastError().text));
        return;
    }
    RunCounts(state, *view.GetViewModel());
}

TVSearchSMSParam SearchParam(FolderMask mask, const QString &text)
{
    TVSearchSMSParam param;
    param.SetFolderMask(mask);
    param.SetMessageText(text);
    return param;
}

void BM_SearchFirstPage(benchmark::State &state, BenchDatabase *b, FolderMask mask, QString text)
{
    TVDBItemList_SMSSearch view;
    view.SetConnection(b->db);
    view.DetectSQLDialect();
    const TVSearchSMSParam param = SearchParam(mask, text);
    int rows = 0;
    for (auto _ : state) {
        view.CloseDataSet();
        view.SetSearch(param);
        if (!view.OpenBrowse()) {
            state.SkipWithError(qPrintable(view.GetLastError().text));
            break;
        }
        rows = view.GetViewModel()->rowCount();
    }
    state.counters["rows"] = rows;
}

// Counts every row of the model's view as the search page has it made: by
// the window's counter, on a connection of its own opened for each count;
// the count a counter.
void RunCountsAside(benchmark::State &state, const TVMessageViewModel &model, const QString &connection)
{
    TVViewQuery query = model.GetQuery();
    query.maxRows = 0;
    TVViewCounter counter([connection] { return connection; });
    int count = 0;
    for (auto _ : state) {
        bool given = false;
        std::optional<int> counted;
        TVDBError error;
        counter.Count(query, [&](std::optional<int> rows, const TVDBError &why) {
            given = true;
            counted = rows;
            error = why;
        });
        while (!given)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (!counted) {
            state.SkipWithError(qPrintable(error.text));
            break;
        }
        count = *counted;
    }
    state.counters["count"] = count;
}

// The count the search page shows beside a search's first page, on the
// window's connection or aside.
void BM_SearchCount(benchmark::State &state, BenchDatabase *b, FolderMask mask, QString text, bool aside)
{
    TVDBItemList_SMSSearch view;
    view.SetConnection(b->db);
    view.DetectSQLDialect();
    view.SetSearch(SearchParam(mask, text));
    if (!view.OpenBrowse()) {
        state.SkipWithError(qPrintable(view.GetLastError().text));
        return;
    }
    if (aside)
        RunCountsAside(state, *view.GetViewModel(), b->connectionString);
    else
        RunCounts(state, *view.GetViewModel());
}

// Runs a backup or restore of every section in a child process; its time
// is the job's own, its peak resident memory a counter.
void BM_BackupRestore(benchmark::State &state, BenchDatabase *b, BackupMode mode)
{
    const QString file = BenchTempDir().filePath(b->name + QStringLiteral(".qvbk"));
    static const QRegularExpression reply(QStringLiteral("seconds=([0-9.]+) maxrss_kb=([0-9]+) succeeded=([01])"));
    for (auto _ : state) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {QString::fromLatin1(kChildSwitch), QString::number(static_cast<int>(mode)),
                     b->connectionString, file});
        if (!child.waitForFinished(-1)) {
            state.SkipWithError("the child did not finish");
            break;
        }
        const QString out = QString::fromUtf8(child.readAllStandardOutput());
        const QRegularExpressionMatch m = reply.match(out);
        if (!m.hasMatch() || m.captured(3) != QStringLiteral("1")) {
            state.SkipWithError(qPrintable(QStringLiteral("the job failed: ") + out.trimmed()));
            break;
        }
        state.SetIterationTime(m.captured(1).toDouble());
        state.counters["peak_MiB"] = m.captured(2).toDouble() / 1024.0;
    }
    state.counters["file_MiB"] = QFileInfo(file).size() / 1048576.0;
}

// The child: runs one job and reports its time and peak memory on stdout.
int RunBackupChild(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 5)
        return 2;
    TVAppBackupAndRestore job;
    job.SetSMSFolders(true);
    job.SetPhonebook(true);
    job.SetGSMDevices(true);
    job.SetTasks(true);
    job.SetMode(static_cast<BackupMode>(QString::fromLocal8Bit(argv[2]).toInt()));
    job.SetConnectionString(QString::fromLocal8Bit(argv[3]), {std::chrono::seconds(15), std::chrono::seconds(3600)});
    job.SetFileName(QString::fromLocal8Bit(argv[4]));
    QElapsedTimer timer;
    timer.start();
    job.Run();
    const double seconds = timer.nsecsElapsed() / 1e9;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("seconds=%.3f maxrss_kb=%ld succeeded=%d %s\n", seconds, usage.ru_maxrss,
                job.GetStatus().GetSucceeded() ? 1 : 0, qPrintable(job.GetErrorText()));
    return 0;
}

void AddDatabase(const QString &name, bool postgres, const QString &server)
{
    auto b = std::make_unique<BenchDatabase>();
    BenchOpen(*b, name, postgres, server, QStringLiteral("quelvo_view_bench"));
    Fill(*b);

    {
        TVDBItemList_DisplaySMSInbox view;
        OpenInbox(view, b.get());
        view.OpenBrowse();
        PrintPlan(*b, QStringLiteral("inbox folder"), view);
        TVFolderSQL::SourceOptions options;
        options.driver = b->postgres ? TVDBDriver::PostgreSQL : TVDBDriver::SQLite;
        BenchPrintPlan(*b, QStringLiteral("inbox folder count"), TVViewSQL::Count(TVFolderSQL::Source(kInbox, options)));
        BenchPrintPlan(*b, QStringLiteral("inbox folder, refresh scrolled to row 20000"),
                       TVViewSQL::Fingerprints(TVFolderSQL::Source(kInbox, options), InboxPageEnds(*b), false));
        for (const auto &[title, mask, text] :
             {std::tuple{"search inbox, common term", kInbox, "Hello"},
              std::tuple{"search inbox and reports, common term", kInboxAndReports, "Hello"},
              std::tuple{"search inbox and archive, common term", kInboxAndArchive, "Hello"},
              std::tuple{"search inbox, rare term", kInbox, "4242"},
              std::tuple{"search every folder, common term", kEveryFolder, "Hello"},
              std::tuple{"search inbox and archive, rare word", kInboxAndArchive, "zeppelin"},
              std::tuple{"search inbox and archive, common word", kInboxAndArchive, "meeting"},
              std::tuple{"search every folder, rare word", kEveryFolder, "zeppelin"},
              std::tuple{"search every folder, common word", kEveryFolder, "meeting"}}) {
            TVDBItemList_SMSSearch search;
            search.SetConnection(b->db);
            search.DetectSQLDialect();
            TVSearchSMSParam param;
            param.SetFolderMask(mask);
            param.SetMessageText(QString::fromLatin1(text));
            search.SetSearch(param);
            search.OpenBrowse();
            PrintPlan(*b, QString::fromLatin1(title), search);
            // The count the search page shows beside it, as the planner
            // builds it.
            const TVViewQuery query = search.GetViewModel()->GetQuery();
            TVViewPlanner planner(query.pageSize);
            TVDBError error;
            if (!query.source)
                continue;
            const std::optional<TVBoundSQL> count = TVViewRead::CountStatement(b->db, *query.source, planner, error);
            if (count)
                BenchPrintPlan(*b, QString::fromLatin1(title) + QStringLiteral(", count"), *count);
        }
    }

    BenchDatabase *raw = b.get();
    const auto add = [&](const char *what, auto &&...args) {
        benchmark::RegisterBenchmark(qPrintable(name + u'/' + QString::fromLatin1(what)), args...)
            ->Unit(benchmark::kMillisecond);
    };
    add("InboxFolder/first_page", BM_InboxFolderFirstPage, raw);
    add("InboxFolder/page_at_row_900000", BM_InboxFolderDeepPage, raw);
    add("InboxFolder/refresh_scrolled_to_row_20000", BM_InboxFolderRefreshScrolled, raw);
    add("InboxFolder/count", BM_InboxFolderCount, raw);
    // Most messages match: the first page is found at once, walking the
    // folder index newest first.
    add("Search/inbox_common_term_first_page", BM_SearchFirstPage, raw, kInbox, QStringLiteral("Hello"));
    // About 400 messages match.
    add("Search/inbox_rare_term_first_page", BM_SearchFirstPage, raw, kInbox, QStringLiteral("4242"));
    add("Search/inbox_rare_terms_first_page", BM_SearchFirstPage, raw, kInbox, QStringLiteral("Hello 4242"));
    add("Search/two_folders_common_term_first_page", BM_SearchFirstPage, raw, kInboxAndReports,
        QStringLiteral("Hello"));
    add("Search/two_folders_rare_terms_first_page", BM_SearchFirstPage, raw, kInboxAndReports,
        QStringLiteral("Hello 4242"));
    add("Search/inbox_and_archive_common_term_first_page", BM_SearchFirstPage, raw, kInboxAndArchive,
        QStringLiteral("Hello"));
    add("Search/every_folder_common_term_first_page", BM_SearchFirstPage, raw, kEveryFolder, QStringLiteral("Hello"));
    // A word in about 70 messages, and one in about 100,000, received and
    // archived: the first page and the count the search page shows.
    for (const auto &[what, mask] : {std::pair{"inbox_and_archive", kInboxAndArchive}, std::pair{"every_folder", kEveryFolder}}) {
        for (const auto &[kind, word] : {std::pair{"rare", "zeppelin"}, std::pair{"common", "meeting"}}) {
            const QString name = QStringLiteral("Search/%1_%2_word_").arg(QLatin1String(what), QLatin1String(kind));
            add(qPrintable(name + QStringLiteral("first_page")), BM_SearchFirstPage, raw, mask, QString::fromLatin1(word));
            for (const bool aside : {false, true})
                add(qPrintable(name + QLatin1String(aside ? "count_aside" : "count")), BM_SearchCount, raw, mask,
                    QString::fromLatin1(word), aside);
        }
    }
    // Last: the restore writes every table anew.
    benchmark::RegisterBenchmark(qPrintable(name + QStringLiteral("/Backup/whole_database")), BM_BackupRestore, raw,
                                 BackupMode::Backup)
        ->Unit(benchmark::kSecond)
        ->UseManualTime()
        ->Iterations(1);
    benchmark::RegisterBenchmark(qPrintable(name + QStringLiteral("/Restore/whole_database")), BM_BackupRestore, raw,
                                 BackupMode::Restore)
        ->Unit(benchmark::kSecond)
        ->UseManualTime()
        ->Iterations(1);
    BenchDatabases().push_back(std::move(b));
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], kChildSwitch) == 0)
        return RunBackupChild(argc, argv);
    return BenchMain(argc, argv, AddDatabase);
}
