// Cost of classifying a long "+CMGL:" listing as it arrives: the driver
// hands the whole receive buffer to the command set after every chunk, so a
// full SIM (30 entries) and a full phone memory (255) are the cases to watch.

#include "engine/modem/atcommandset.h"
#include "engine/modem/atunsolicited.h"

#include <benchmark/benchmark.h>

namespace {

const QByteArray kPdu = "07911326040000F0040B911346610089F60000208062917314080CC8F71D14969741F977FD07";

QByteArray Listing(int entries)
{
    QByteArray text = "AT+CMGL=1\r\r\n";
    for (int i = 1; i <= entries; ++i)
        text += "+CMGL: " + QByteArray::number(i) + ",1,,29\r\n" + kPdu + "\r\n";
    return text + "\r\nOK\r\n";
}

void BM_ClassifyListingChunkByChunk(benchmark::State &state)
{
    const QByteArray listing = Listing(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        TVATCommandSet set;
        set.Reset();
        set.SelectCommand(cmdListRead);
        for (qsizetype n = 64; n < listing.size() + 64; n += 64)
            set.AppendReply(listing.left(n));
        benchmark::DoNotOptimize(set.GetReplyStatus());
    }
    state.SetBytesProcessed(state.iterations() * listing.size());
}
BENCHMARK(BM_ClassifyListingChunkByChunk)->Arg(30)->Arg(255);

void BM_ParseMessageList(benchmark::State &state)
{
    const QByteArray listing = Listing(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(AtUnsolicited::ParseMessageList(listing, "OK\r"));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ParseMessageList)->Arg(30)->Arg(255);

void BM_UnsolicitedScanOfAChunk(benchmark::State &state)
{
    // What every received chunk costs: four scans of the buffer.
    const QByteArray buffer = Listing(30).left(1500) + "\r\nRING\r\n";
    for (auto _ : state) {
        QByteArray copy = buffer;
        AtUnsolicited::RemoveRing(copy);
        AtUnsolicited::RemoveNewMessageIndications(copy);
        benchmark::DoNotOptimize(AtUnsolicited::TakeStatusReports(copy));
        AtUnsolicited::RemoveUssd(copy);
    }
}
BENCHMARK(BM_UnsolicitedScanOfAChunk);

}  // namespace

BENCHMARK_MAIN();
