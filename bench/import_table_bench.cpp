// The import dialog over a table of another database of N (1,000,000) rows,
// on SQLite and, when QUELVO_TEST_PG names a server, on PostgreSQL:
//
//   import_table_bench [--rows N]
//
// Through the real dialog (offscreen unless a display is named), each step
// from its start until the dialog shows its outcome: connecting and listing
// the tables, showing the table (its first rows in the grid), counting it
// (the group box's title). For each: the longest time the window's thread
// was away from its event loop (a 10 ms timer on it) and how long the step
// took. Target: every stall under 100 ms.

#include "loop_watch.h"

#include "core/mailbox/gsmobjectcontainer.h"
#include "core/settings/programsettings.h"
#include "desktop/dialogs/importexport/formimportphonebook.h"
#include "desktop/main/coreprop.h"
#include "store/db/db_connection.h"
#include "store/db/scratch_database.h"

#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QGroupBox>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Prints to stderr and ends the process with status 1, so nothing after a failure runs, including
// the final DROP TABLE.
[[noreturn]] void Fail(const QString &what)
{
    std::fprintf(stderr, "import_table_bench: %s\n", qPrintable(what));
    std::exit(1);
}

void Exec(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery query(db);
    if (!query.exec(sql))
        Fail(sql + QStringLiteral(": ") + query.lastError().text());
}

// Lets the window's events run until done holds (at most limit); false when
// it did not.
bool WaitUntil(const std::function<bool()> &done, std::chrono::seconds limit)
{
    // Checks done before each wait, so a step already finished returns at once; each pass runs a
    // nested event loop for 5 ms so the dialog's queued work and the watch's timer get their turn.
    // The deadline is checked only between passes.
    const Clock::time_point end = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > end)
            return false;
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

void Step(LoopWatch &watch, const char *name, const std::function<void()> &start, const std::function<bool()> &done)
{
    // Restarting here makes Worst cover only this step; the clock starts before start() so any
    // work it does synchronously counts toward both columns.
    watch.Restart();
    const Clock::time_point begin = Clock::now();
    start();
    const bool finished = WaitUntil(done, std::chrono::seconds(600));
    const double seconds = Ms(Clock::now() - begin) / 1000.0;
    // Prints the step's worst stall in ms and its total time in seconds, and still prints a row,
    // marked NOT FINISHED, when the 600 s limit ran out.
    std::printf("  %-36s %10.1f %10.2f  %s\n", name, watch.Worst(), seconds, finished ? "" : "NOT FINISHED");
    std::fflush(stdout);
}

// One source database: a table of rows phone, body filled on the server.
void RunOn(const QString &source, bool postgres, int rows, TVCoreProp &context)
{
    // A name with 12 random hex digits, so repeated runs against the same source database do not
    // collide on one table.
    const QString table = QStringLiteral("bench_source_") + QUuid::createUuid().toString(QUuid::Id128).left(12);
    TVDBConnection arrange;
    if (!arrange.Open(source, QStringLiteral("arrange")))
        Fail(arrange.GetLastError().text);
    Exec(arrange.Database(), QStringLiteral("CREATE TABLE %1 (phone VARCHAR(20), body VARCHAR(40))").arg(table));
    const Clock::time_point filling = Clock::now();
    // Filled by the database itself in one statement, not row by row: for i = 1 the row is
    // ('08121000001', 'Message 1'). The fill time goes to stderr and is not one of the measured
    // steps.
    Exec(arrange.Database(),
         postgres ? QStringLiteral("INSERT INTO %1 SELECT '0812' || (1000000 + i), 'Message ' || i "
                                   "FROM generate_series(1, %2) AS i")
                        .arg(table)
                        .arg(rows)
                  : QStringLiteral("INSERT INTO %1 WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                   "WHERE i < %2) SELECT '0812' || (1000000 + i), 'Message ' || i FROM n")
                        .arg(table)
                        .arg(rows));
    std::fprintf(stderr, "  %d rows filled in %.1f s\n", rows, Ms(Clock::now() - filling) / 1000.0);

    std::printf("import dialog over a table of %d rows on %s (target: every stall under 100 ms)\n", rows,
                postgres ? "PostgreSQL" : "SQLite");
    std::printf("  %-36s %10s %10s\n", "step", "stall ms", "took s");
    LoopWatch watch;
    std::unique_ptr<TFormImportPhonebook> dialog;
    Step(watch, "connect and list the tables",
         [&] {
             // Creating the dialog may return before it is connected; the step's done check waits
             // for IsReady.
             dialog = TForm0::Create<TFormImportPhonebook>(nullptr, {}, source, FormMode::ImportSmsFromDatabase,
                                                           &context);
         },
         [&] { return dialog && dialog->IsReady(); });
    if (!dialog || !dialog->IsReady())
        Fail(QStringLiteral("the dialog did not connect"));
    dialog->show();
    auto *tables = dialog->findChild<QComboBox *>(QStringLiteral("ComboBoxTableNames"));
    auto *dataSet = dialog->findChild<QGroupBox *>(QStringLiteral("GroupBoxDataSet"));
    bool counted = false;
    // Connected before the next step because the counting step starts nothing itself: the count is
    // begun earlier, and a signal sent before this connection would be lost.
    QObject::connect(dialog.get(), &TFormImportPhonebook::SourceCounted, [&] { counted = true; });
    Step(watch, "show the table's first rows",
         [&] {
             const int index = tables->findText(table);
             tables->setCurrentIndex(index);
             // setCurrentIndex alone does not emit activated, which Qt sends only for user
             // choices, so it is emitted here to run the same path as a click.
             emit tables->activated(index);
         },
         [&] { return !dialog->GetSourceTable().rows.isEmpty(); });
    // Its timer starts after the first rows appeared, so it shows only the counting time left
    // over, not the whole count.
    Step(watch, "count the table", [] {}, [&] { return counted; });
    std::printf("  (grid %lld rows; \"%s\")\n", static_cast<long long>(dialog->GetSourceTable().rows.size()),
                qPrintable(dataSet->title()));
    // The dialog is destroyed before the table is dropped.
    dialog.reset();
    Exec(arrange.Database(), QStringLiteral("DROP TABLE ") + table);
}

} // namespace

int main(int argc, char **argv)
{
    // Without any display named, the offscreen platform lets the real dialog run headless.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int rows = 1000000;
    // Options come in pairs; a lone trailing argument is ignored, and a non-numeric row count
    // becomes 0 through atoi.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--rows"))
            rows = std::atoi(argv[i + 1]);
        else
            Fail(QStringLiteral("unknown option %1").arg(QString::fromLocal8Bit(argv[i])));
    }
    QApplication app(argc, argv);
    QTemporaryDir dir;
    QString error;
    // The gateway database is a fresh SQLite file built from the schema, inside a temporary
    // directory removed when the program ends.
    if (!dir.isValid() || !TVScratchDatabase::CreateSQLite(dir.filePath(QStringLiteral("quelvo.db")),
                                                          QStringLiteral(QUELVO_SOURCE_DIR "/schema/sqlite.sql"), error))
        Fail(QStringLiteral("no gateway database: ") + error);
    TVDBConnection gateway;
    if (!gateway.Open(QStringLiteral("Driver=QSQLITE;Database=") + dir.filePath(QStringLiteral("quelvo.db")),
                      QStringLiteral("desktop")))
        Fail(gateway.GetLastError().text);
    // The dialog gets its connection, container and settings through this context.
    TVGSMObjectContainer container;
    TVProgramSettings_Vantrel20 settings;
    TVCoreProp context;
    context.SetConnection(&gateway);
    context.SetContainer(&container);
    context.SetSettings(&settings);

    const QString sqliteSource = dir.filePath(QStringLiteral("source.db"));
    {
        // Opening a SQLite connection creates the empty source file; the inner scope ends the
        // QSqlDatabase before removeDatabase, as Qt requires.
        QSqlDatabase create = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("create"));
        create.setDatabaseName(sqliteSource);
        if (!create.open())
            Fail(create.lastError().text());
    }
    QSqlDatabase::removeDatabase(QStringLiteral("create"));
    RunOn(QStringLiteral("Driver=QSQLITE;Database=") + sqliteSource, false, rows, context);
    // PostgreSQL runs only when QUELVO_TEST_PG holds a connection string.
    const QString server = qEnvironmentVariable("QUELVO_TEST_PG");
    if (server.isEmpty())
        std::fprintf(stderr, "QUELVO_TEST_PG is not set: PostgreSQL skipped\n");
    else
        RunOn(server, true, rows, context);
    return 0;
}
