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

#include "desktop/data/display_sms_inbox.h"
#include "desktop/data/sms_search_view.h"
#include "store/db/db_connection.h"
#include "store/db/scratch_database.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <memory>
#include <tuple>
#include <vector>

namespace {

constexpr int kInboxRows = 1000000;
constexpr FolderMask kInbox = TVFolderCodes::Bit(fcInbox);
constexpr FolderMask kInboxAndReports = TVFolderCodes::Bit(fcInbox) | TVFolderCodes::Bit(fcStatusReport);

struct ViewDb {
    QString name;
    bool postgres = false;
    QString server;
    QString schema;
    TVDBConnection connection;
    QSqlDatabase db;
};

void Exec(QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(sql.left(200)), qPrintable(q.lastError().text()));
        std::abort();
    }
}

// A row source "s(i)" counting from 0 to n - 1.
QString Series(const ViewDb &b, int n)
{
    if (b.postgres)
        return QStringLiteral("generate_series(0,%1) AS s(i)").arg(n - 1);
    return QStringLiteral("(WITH RECURSIVE c(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM c WHERE i<%1) SELECT i FROM c) s")
        .arg(n - 1);
}

void Fill(ViewDb &b)
{
    const QString stamp = b.postgres
                              ? QStringLiteral("TIMESTAMP '2026-01-01 00:00:00' + i * INTERVAL '1 second'")
                              : QStringLiteral("strftime('%Y-%m-%d %H:%M:%f','2026-01-01 00:00:00','+' || i || ' seconds')");
    Exec(b.db, QStringLiteral("INSERT INTO PHONEBOOK(CONTACTID,CONTACTNAME,MOBILENUMBER) "
                              "SELECT 'C' || i, 'Contact ' || i, '+4915' || (1000000 + i) FROM %1")
                   .arg(Series(b, 1000)));
    Exec(b.db, QStringLiteral("INSERT INTO INBOX(INBOXID,DEVICECODE,SMSSTATUS,SMSTYPE,PDU,ANUMBER,SMSMESSAGE,IMSI,"
                              "SMSCTIMESTAMP) "
                              "SELECT 'I' || (1000000 + i), 'GSM' || (i % 8), 1, CASE WHEN i % 50 = 0 THEN 7 ELSE 0 END, "
                              "'0791' || (10000000 + i), '+4915' || (1000000 + i % 5000), 'Hello ' || i, "
                              "'26201123456789', %2 FROM %1")
                   .arg(Series(b, kInboxRows), stamp));
    Exec(b.db, b.postgres ? QStringLiteral("VACUUM ANALYZE") : QStringLiteral("ANALYZE"));
}

std::vector<std::unique_ptr<ViewDb>> &Databases()
{
    static std::vector<std::unique_ptr<ViewDb>> dbs;
    return dbs;
}

QTemporaryDir &TempDir()
{
    static QTemporaryDir dir;
    return dir;
}

// The first page of the statement a view runs, with its query plan.
void PrintPlan(ViewDb &b, const QString &title, TVDBItemList_DisplaySMSInbox &view)
{
    const TVBoundSQL sql = view.GetViewModel()->GetStatement();
    QString text = sql.text + QStringLiteral(" LIMIT 1000 OFFSET 0");
    // EXPLAIN cannot be prepared on PostgreSQL: the values go into the text.
    for (const QVariant &value : sql.values) {
        const qsizetype at = text.indexOf(u'?');
        text.replace(at, 1, value.typeId() == QMetaType::QString ? u'\'' + value.toString() + u'\'' : value.toString());
    }
    QSqlQuery q(b.db);
    const QString explain = b.postgres ? QStringLiteral("EXPLAIN (ANALYZE, COSTS OFF) ") : QStringLiteral("EXPLAIN QUERY PLAN ");
    if (!q.exec(explain + text)) {
        std::fprintf(stderr, "explain %s: %s\n", qPrintable(title), qPrintable(q.lastError().text()));
        return;
    }
    std::fprintf(stderr, "---- %s plan: %s\n", qPrintable(b.name), qPrintable(title));
    while (q.next()) {
        QStringList cells;
        for (int c = 0; c < q.record().count(); ++c)
            cells << q.value(c).toString();
        std::fprintf(stderr, "  %s\n", qPrintable(cells.join(u' ')));
    }
}

void BM_InboxFolderFirstPage(benchmark::State &state, ViewDb *b)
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

void BM_SearchFirstPage(benchmark::State &state, ViewDb *b, FolderMask mask, QString text)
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
    auto b = std::make_unique<ViewDb>();
    b->name = name;
    b->postgres = postgres;
    QString error;
    QString connection;
    if (postgres) {
        b->server = server;
        b->schema = QStringLiteral("quelvo_view_bench");
        TVScratchDatabase::DropPostgreSQLSchema(server, b->schema, error);
        if (!TVScratchDatabase::CreatePostgreSQLSchema(server, b->schema,
                                                       QStringLiteral(QUELVO_SOURCE_DIR "/schema/postgresql.sql"), error)) {
            std::fprintf(stderr, "PostgreSQL not usable: %s\n", qPrintable(error));
            std::abort();
        }
        connection = server + QStringLiteral(";Schema=") + b->schema;
    } else {
        const QString file = TempDir().filePath(QStringLiteral("views.db"));
        if (!TVScratchDatabase::CreateSQLite(file, QStringLiteral(QUELVO_SOURCE_DIR "/schema/sqlite.sql"), error)) {
            std::fprintf(stderr, "SQLite: %s\n", qPrintable(error));
            std::abort();
        }
        connection = QStringLiteral("Driver=QSQLITE;Database=") + file;
    }
    if (!b->connection.Open(connection, QStringLiteral("bench"))) {
        std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(name), qPrintable(b->connection.GetLastError().text));
        std::abort();
    }
    b->db = b->connection.Database();
    std::fprintf(stderr, "filling %s ...\n", qPrintable(name));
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

    ViewDb *raw = b.get();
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
    Databases().push_back(std::move(b));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    AddDatabase(QStringLiteral("sqlite"), false, QString());
    const QString pg = qEnvironmentVariable("QUELVO_TEST_PG");
    if (!pg.isEmpty())
        AddDatabase(QStringLiteral("postgresql"), true, pg);
    else
        std::fprintf(stderr, "QUELVO_TEST_PG is not set: PostgreSQL skipped\n");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (auto &b : Databases()) {
        b->db = QSqlDatabase();
        b->connection.Close();
        QString error;
        if (b->postgres)
            TVScratchDatabase::DropPostgreSQLSchema(b->server, b->schema, error);
    }
    Databases().clear();
    return 0;
}
