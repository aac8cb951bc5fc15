// Importing a large phonebook from an .xlsx workbook: the progress job reads
// the sheet and stores every contact on a thread of its own, as the import
// dialog runs it. Reports the wall time and the job's peak memory
// (the process' peak resident size, reset just before the job starts).
#include "desktop/data/importexport/contact_import_job.h"
#include "desktop/data/progress/progress_status.h"
#include "desktop/data/progress/progress_thread.h"

#include "store/db/db_connection_string.h"
#include "store/db/scratch_database.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

#include <chrono>
#include <thread>

namespace {

void WriteWorkbook(const QString &fileName, int contacts)
{
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    const QByteArray path = QFile::encodeName(fileName);
    lxw_workbook *book = workbook_new_opt(path.constData(), &options);
    lxw_worksheet *sheet = workbook_add_worksheet(book, "Contacts");
    const char *header[] = {"Name", "Mobile", "City", "Email", "Organization"};
    for (int c = 0; c < 5; ++c)
        worksheet_write_string(sheet, 0, lxw_col_t(c), header[c], nullptr);
    for (int r = 1; r <= contacts; ++r) {
        const QByteArray name = QStringLiteral("Contact %1").arg(r).toUtf8();
        const QByteArray city = QStringLiteral("City %1").arg(r % 500).toUtf8();
        const QByteArray email = QStringLiteral("contact%1@example.org").arg(r).toUtf8();
        worksheet_write_string(sheet, lxw_row_t(r), 0, name.constData(), nullptr);
        worksheet_write_number(sheet, lxw_row_t(r), 1, 6281200000000.0 + r, nullptr);
        worksheet_write_string(sheet, lxw_row_t(r), 2, city.constData(), nullptr);
        worksheet_write_string(sheet, lxw_row_t(r), 3, email.constData(), nullptr);
        worksheet_write_string(sheet, lxw_row_t(r), 4, "Quelvo Demo Ltd", nullptr);
    }
    workbook_close(book);
}

// A size line of /proc/self/status ("VmHWM:", "VmRSS:") in kiB.
long StatusKiB(const QByteArray &key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// Peak resident size in kiB since the last reset.
long PeakKiB() { return StatusKiB("VmHWM:"); }

void ResetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

void BM_ImportContactsFromXlsx(benchmark::State &state)
{
    const int contacts = int(state.range(0));
    QTemporaryDir dir;
    const QString workbook = dir.filePath(QStringLiteral("contacts.xlsx"));
    WriteWorkbook(workbook, contacts);
    double peakMiB = 0;
    double startMiB = 0;
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString database = dir.filePath(QStringLiteral("quelvo%1.db").arg(run++));
        QString error;
        if (!TVScratchDatabase::CreateSQLite(database, QStringLiteral(QUELVO_SOURCE_DIR "/schema/sqlite.sql"), error)) {
            state.SkipWithError(error.toStdString().c_str());
            break;
        }
        auto job = std::make_unique<TVImportContactsJob>();
        job->SetConnection(*ParseDBConnectionString(QStringLiteral("Driver=QSQLITE;Database=") + database).params);
        job->SetSourceFile(workbook, 0);
        TVContactFieldLinks links;
        links[TVContactField::ContactName] = 0;
        links[TVContactField::MobileNumber] = 1;
        links[TVContactField::City] = 2;
        links[TVContactField::Email] = 3;
        links[TVContactField::Organization] = 4;
        job->SetLinks(links);
        ResetPeak();
        startMiB = double(StatusKiB("VmRSS:")) / 1024.0;
        state.ResumeTiming();

        TVProgressThread thread(std::move(job));
        // The window polls the status as the progress window does.
        while (!thread.GetStatus().GetFinished())
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        thread.wait();

        state.PauseTiming();
        peakMiB = double(PeakKiB()) / 1024.0;
        const auto &done = static_cast<const TVImportContactsJob &>(thread.GetJob());
        if (!done.GetErrorText().isEmpty() || done.GetResult().added != contacts) {
            state.SkipWithError(
                QStringLiteral("import failed: %1 (%2 added)").arg(done.GetErrorText()).arg(done.GetResult().added)
                    .toStdString()
                    .c_str());
        }
        state.ResumeTiming();
    }
    state.counters["peak_MiB"] = peakMiB;
    // What the process held before the job began (the program, Qt, the
    // database driver), within the peak.
    state.counters["start_MiB"] = startMiB;
    state.SetItemsProcessed(state.iterations() * contacts);
}
BENCHMARK(BM_ImportContactsFromXlsx)->Arg(100000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
