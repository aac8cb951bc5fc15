#pragma once

// A gateway database for the benchmark programs: SQLite in a temporary
// directory, or a schema of its own on the PostgreSQL server named by
// QUELVO_TEST_PG. Filled by each program with set-based INSERTs over a
// counting row source, then analysed; the query plans go to stderr.

#include "store/db/db_connection.h"
#include "store/db/db_datetime.h"
#include "store/db/db_statement.h"
#include "store/db/scratch_database.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

struct BenchDatabase {
    QString name;
    bool postgres = false;
    QString server;
    QString schema;
    // What a connection of its own (another thread, a child process) opens.
    QString connectionString;
    TVDBConnection connection;
    QSqlDatabase db;
};

[[noreturn]] inline void BenchFail(const QString &what, const QSqlQuery &q)
{
    std::fprintf(stderr, "%s: %s\n", qPrintable(what), qPrintable(q.lastError().text()));
    std::abort();
}

inline void BenchExec(QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        BenchFail(sql.left(200), q);
}

// A row source "s(i)" counting from 0 to n - 1.
inline QString BenchSeries(const BenchDatabase &b, int n)
{
    if (b.postgres)
        return QStringLiteral("generate_series(0,%1) AS s(i)").arg(n - 1);
    return QStringLiteral("(WITH RECURSIVE c(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM c WHERE i<%1) SELECT i FROM c) s")
        .arg(n - 1);
}

// The time stamp i x step seconds after New Year 2026, as an SQL expression.
inline QString BenchSecondsFromNewYear(const BenchDatabase &b, int step = 1)
{
    if (b.postgres)
        return QStringLiteral("TIMESTAMP '2026-01-01 00:00:00' + i * INTERVAL '%1 second'").arg(step);
    return QStringLiteral("strftime('%Y-%m-%d %H:%M:%f','2026-01-01 00:00:00','+' || (i * %1) || ' seconds')")
        .arg(step);
}

inline QTemporaryDir &BenchTempDir()
{
    static QTemporaryDir dir;
    return dir;
}

// A fresh database with the gateway schema, or the program ends. The
// PostgreSQL schema is named schema; QUELVO_BENCH_KEEP keeps the SQLite file.
inline void BenchOpen(BenchDatabase &b, const QString &name, bool postgres, const QString &server, const QString &schema)
{
    b.name = name;
    b.postgres = postgres;
    QString error;
    QString connection;
    if (postgres) {
        b.server = server;
        b.schema = schema;
        TVScratchDatabase::DropPostgreSQLSchema(server, schema, error);
        if (!TVScratchDatabase::CreatePostgreSQLSchema(server, schema,
                                                       QStringLiteral(QUELVO_SOURCE_DIR "/schema/postgresql.sql"), error)) {
            std::fprintf(stderr, "PostgreSQL not usable: %s\n", qPrintable(error));
            std::abort();
        }
        connection = server + QStringLiteral(";Schema=") + schema;
    } else {
        const QString file = BenchTempDir().filePath(schema + QStringLiteral(".db"));
        if (!qEnvironmentVariableIsEmpty("QUELVO_BENCH_KEEP")) {
            BenchTempDir().setAutoRemove(false);
            std::fprintf(stderr, "SQLite database kept at %s\n", qPrintable(file));
        }
        if (!TVScratchDatabase::CreateSQLite(file, QStringLiteral(QUELVO_SOURCE_DIR "/schema/sqlite.sql"), error)) {
            std::fprintf(stderr, "SQLite: %s\n", qPrintable(error));
            std::abort();
        }
        connection = QStringLiteral("Driver=QSQLITE;Database=") + file;
    }
    b.connectionString = connection;
    // Filling a million rows (and their trigram index) on a busy machine
    // takes longer than a command may take in the gateway.
    if (!b.connection.Open(connection, QStringLiteral("bench"), {std::chrono::seconds(15), std::chrono::hours(1)})) {
        std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(name), qPrintable(b.connection.GetLastError().text));
        std::abort();
    }
    b.db = b.connection.Database();
    std::fprintf(stderr, "filling %s ...\n", qPrintable(name));
}

// Closes the connection; the PostgreSQL schema goes unless QUELVO_BENCH_KEEP
// asks to keep it for a look with psql.
inline void BenchClose(BenchDatabase &b)
{
    b.db = QSqlDatabase();
    b.connection.Close();
    QString error;
    if (b.postgres && qEnvironmentVariableIsEmpty("QUELVO_BENCH_KEEP"))
        TVScratchDatabase::DropPostgreSQLSchema(b.server, b.schema, error);
}

// EXPLAIN cannot be prepared on PostgreSQL, so for the plan the values are
// written into the text by the driver's own literal formatting.
inline QString BenchInlined(QSqlDatabase &db, const TVBoundSQL &sql)
{
    QString out;
    int value = 0;
    for (const QChar ch : sql.text) {
        if (ch != QLatin1Char('?')) {
            out += ch;
            continue;
        }
        QVariant v = sql.values.at(value++);
        // As the statements bind it: local wall-clock text, not a zoned value.
        if (v.metaType().id() == QMetaType::QDateTime)
            v = TVDBDateTime::ToDb(DBDriverOf(db), v.toDateTime());
        QSqlField field(QString(), v.metaType());
        field.setValue(v);
        out += db.driver()->formatValue(field);
    }
    return out;
}

// Prints the plan of a statement to stderr; with QUELVO_BENCH_SQL set, the
// statement too, its values written in, for a look with psql or sqlite3.
inline void BenchPrintPlan(BenchDatabase &b, const QString &title, const TVBoundSQL &sql)
{
    QSqlQuery q(b.db);
    const QString explain = b.postgres ? QStringLiteral("EXPLAIN (ANALYZE, COSTS OFF) ") : QStringLiteral("EXPLAIN QUERY PLAN ");
    if (!q.exec(explain + BenchInlined(b.db, sql)))
        BenchFail(QStringLiteral("explain ") + title, q);
    std::fprintf(stderr, "---- %s plan: %s\n", qPrintable(b.name), qPrintable(title));
    if (!qEnvironmentVariableIsEmpty("QUELVO_BENCH_SQL"))
        std::fprintf(stderr, "%s\n", qPrintable(BenchInlined(b.db, sql)));
    while (q.next()) {
        QStringList cells;
        for (int c = 0; c < q.record().count(); ++c)
            cells << q.value(c).toString();
        std::fprintf(stderr, "  %s\n", qPrintable(cells.join(QLatin1Char(' '))));
    }
}

// The databases a program has opened; each is closed when the runs are done.
inline std::vector<std::unique_ptr<BenchDatabase>> &BenchDatabases()
{
    static std::vector<std::unique_ptr<BenchDatabase>> dbs;
    return dbs;
}

// The main of a benchmark program: addDatabase fills one database, adds it
// to BenchDatabases() and registers its runs; it is called for SQLite, then
// for PostgreSQL when QUELVO_TEST_PG names a server.
inline int BenchMain(int argc, char **argv, void (*addDatabase)(const QString &name, bool postgres, const QString &server))
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    addDatabase(QStringLiteral("sqlite"), false, QString());
    const QString pg = qEnvironmentVariable("QUELVO_TEST_PG");
    if (!pg.isEmpty())
        addDatabase(QStringLiteral("postgresql"), true, pg);
    else
        std::fprintf(stderr, "QUELVO_TEST_PG is not set: PostgreSQL skipped\n");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (auto &b : BenchDatabases())
        BenchClose(*b);
    BenchDatabases().clear();
    return 0;
}
