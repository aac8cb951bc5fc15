#include "core/mailbox/gsmobjectcontainer.h"
#include "core/mailbox/serverlog.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

// One request's round trip as a device sees it: posted by the engine, taken,
// finished into the results and collected by the engine.
static void BM_MailboxRoundTrip(benchmark::State &state)
{
    TVGSMObjectContainer box;
    TVItemList_GSMObject taken;
    for (auto _ : state) {
        box.AddRequest(std::make_unique<TVGSMServerLogEvent>());
        benchmark::DoNotOptimize(box.TakeNextRequest());
        box.FinishCurrentRequest();
        box.TakeAllResults(taken);
        taken.Clear();
    }
}
BENCHMARK(BM_MailboxRoundTrip);

// One log-writer pass of 100 events onto a file that already holds
// state.range(0) MiB: appending must not grow with the file.
static void BM_LogFilePass(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("bench_LOG.txt");
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            state.SkipWithError("cannot create the log file");
            return;
        }
        const QByteArray line(126, 'x');
        for (qint64 i = 0; i < state.range(0) * 8192; ++i)
            file.write(line + "\r\n");
    }
    TVItemList_GSMObject records;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < 100; ++i) {
            auto event = std::make_unique<TVGSMServerLogEvent>();
            event->SetEvent(QStringLiteral("GSM1"), 404, QStringLiteral("AT+CMGL=1"), QStringLiteral("/dev/ttyUSB0"));
            records.Add(std::move(event));
        }
        state.ResumeTiming();
        if (!TVGSMObjectContainer::WriteLogFile(records, gokLogEvent, path))
            state.SkipWithError("write failed");
    }
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_LogFilePass)->Arg(0)->Arg(64)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
