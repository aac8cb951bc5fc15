// The desktop's message views over a million received messages, on SQLite
// and, when QUELVO_TEST_PG names a server, on PostgreSQL: opening the inbox
// folder view and running a message search, each up to its first page of
// rows (what the grid shows). Target: under 200 ms.
//
// Data: 1,000,000 INBOX rows, one a second from New Year on, one in fifty a
// status report; senders from 5,000 numbers, 1,000 of them in the
// phonebook. The query plans are printed to stderr before the runs.
//
// A search whose terms most messages meet walks a date index newest first
// and stops at the first page; one whose terms few messages meet has to
// look at every row (LIKE '%...%' has no index), which is the figure to
// watch as the inbox grows.

#include "bench_database.h"
#include "desktop/data/display_sms_inbox.h"
#include "desktop/data/sms_search_view.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <tuple>
#include <vector>

namespace {

constexpr int kInboxRows = 1000000;
constexpr FolderMask kInbox = TVFolderCodes::Bit(fcInbox);
constexpr FolderMask kInboxAndReports = TVFolderCodes::Bit(fcInbox) | TVFolderCodes::Bit(fcStatusReport);

void Fill(BenchDatabase &b)
{
    BenchExec(b.db, QStringLiteral("INSERT INTO PHONEBOOK(CONTACTID,CONTACTNAME,MOBILENUMBER) "
                                   "SELECT 'C' || i, 'Contact ' || i, '+4915' || (1000000 + i) FROM %1")
                        .arg(BenchSeries(b, 1000)));
    BenchExec(b.db, QStringLiteral("INSERT INTO INBOX(INBOXID,DEVICECODE,SMSSTATUS,SMSTYPE,PDU,ANUMBER,SMSMESSAGE,IMSI,"
                                   "SMSCTIMESTAMP) "
                                   "SELECT 'I' || (1000000 + i), 'GSM' || (i % 8), 1, "
                                   "CASE WHEN i % 50 = 0 THEN 7 ELSE 0 END, '0791' || (10000000 + i), "
                                   "'+4915' || (1000000 + i % 5000), 'Hello ' || i, '26201123456789', %2 FROM %1")
                        .arg(BenchSeries(b, kInboxRows), BenchSecondsFromNewYear(b)));
    BenchExec(b.db, b.postgres ? QStringLiteral("VACUUM ANALYZE") : QStringLiteral("ANALYZE"));
}

// The plan of a view's first page.
void PrintPlan(BenchDatabase &b, const QString &title, TVDBItemList_DisplaySMSInbox &view)
{
    TVBoundSQL sql = view.GetViewModel()->GetStatement();
    sql.text += QStringLiteral(" LIMIT ? OFFSET ?");
    sql.values << view.GetCacheSize() << 0;
    BenchPrintPlan(b, title, sql);
}

void BM_InboxFolderFirstPage(benchmark::State &state, BenchDatabase *b)
{
    TVDBItemList_DisplaySMSInbox view;
    view.SetConnection(b->db);
    view.DetectSQLDialect();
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

void BM_SearchFirstPage(benchmark::State &state, BenchDatabase *b, FolderMask mask, QString text)
{
    TVDBItemList_SMSSearch view;
    view.SetConnection(b->db);
    view.DetectSQLDialect();
    TVSearchSMSParam param;
    param.SetFolderMask(mask);
    param.SetMessageText(text);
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

void AddDatabase(const QString &name, bool postgres, const QString &server)
{
    auto b = std::make_unique<BenchDatabase>();
    BenchOpen(*b, name, postgres, server, QStringLiteral("quelvo_view_bench"));
    Fill(*b);

    {
        TVDBItemList_DisplaySMSInbox view;
        view.SetConnection(b->db);
        view.DetectSQLDialect();
        view.OpenFolders(kInbox, view.GetSQLDialect());
        view.OpenBrowse();
        PrintPlan(*b, QStringLiteral("inbox folder"), view);
        for (const auto &[title, mask, text] : {std::tuple{"search inbox, common term", kInbox, "Hello"},
                                                std::tuple{"search inbox and reports, common term", kInboxAndReports,
                                                           "Hello"}}) {
            TVDBItemList_SMSSearch search;
            search.SetConnection(b->db);
            search.DetectSQLDialect();
            TVSearchSMSParam param;
            param.SetFolderMask(mask);
            param.SetMessageText(QString::fromLatin1(text));
            search.SetSearch(param);
            search.OpenBrowse();
            PrintPlan(*b, QString::fromLatin1(title), search);
        }
    }

    BenchDatabase *raw = b.get();
    benchmark::RegisterBenchmark(qPrintable(name + QStringLiteral("/InboxFolder/first_page")), BM_InboxFolderFirstPage,
                                 raw)
        ->Unit(benchmark::kMillisecond);
    // Most messages match: the first page is found at once, walking the
    // folder index newest first.
    benchmark::RegisterBenchmark(qPrintable(name + QStringLiteral("/Search/inbox_common_term_first_page")),
                                 BM_SearchFirstPage, raw, kInbox, QStringLiteral("Hello"))
        ->Unit(benchmark::kMillisecond);
    // About 400 messages match: every row is looked at.
    benchmark::RegisterBenchmark(qPrintable(name + QStringLiteral("/Search/inbox_rare_terms_first_page")),
                                 BM_SearchFirstPage, raw, kInbox, QStringLiteral("Hello 4242"))
        ->Unit(benchmark::kMillisecond);
    // Two folders: no one index gives the order, so every match is sorted.
    benchmark::RegisterBenchmark(qPrintable(name + QStringLiteral("/Search/two_folders_common_term_first_page")),
                                 BM_SearchFirstPage, raw, kInboxAndReports, QStringLiteral("Hello"))
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(qPrintable(name + QStringLiteral("/Search/two_folders_rare_terms_first_page")),
                                 BM_SearchFirstPage, raw, kInboxAndReports, QStringLiteral("Hello 4242"))
        ->Unit(benchmark::kMillisecond);
    BenchDatabases().push_back(std::move(b));
}

} // namespace

int main(int argc, char **argv)
{
    return BenchMain(argc, argv, AddDatabase);
}
