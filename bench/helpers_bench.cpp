// Cost of the helpers on the modem path: taking a "+CMGL" listing apart,
// reading parenthesised capability lists, sorting and decoding PDUs.
#include "core/pdu/pdu_type.h"
#include "core/string_op.h"
#include "core/util.h"

#include <benchmark/benchmark.h>

namespace {

const QByteArray kDeliver = "07919471214365F7040C9194711032547600005230214105408002C834";

// Builds a reply of the given number of entries: each is a "+CMGL: i,1,,23" header line followed
// by the same PDU line, between a leading blank line and a trailing OK, so only the entry count
// changes between arguments.
QByteArray Listing(int entries)
{
    QByteArray reply = "\r\n";
    for (int i = 1; i <= entries; ++i)
        reply += "+CMGL: " + QByteArray::number(i) + ",1,,23\r\n" + kDeliver + "\r\n";
    return reply + "\r\nOK\r\n";
}

void BM_CutCmglListing(benchmark::State &state)
{
    const QByteArray listing = Listing(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // Each iteration extracts from its own copy of the listing, so whatever the extraction
        // does to the buffer, every pass starts with all the entries.
        QByteArray buffer = listing;
        QByteArray entry;
        int count = 0;
        while (TVStringOp::ExtractBetweenSecondEnd(buffer, entry, "+CMGL:", true, "\r\n"))
            ++count;
        benchmark::DoNotOptimize(count);
    }
    // Items are listing entries, so the reported rate is entries cut per second (with 255 entries,
    // 255 times the iteration count).
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CutCmglListing)->Arg(1)->Arg(30)->Arg(255);

void BM_QuotedCpmsList(benchmark::State &state)
{
    const QString line = QStringLiteral("(\"SM\",\"ME\",\"MT\"),(\"SM\",\"ME\",\"MT\"),(\"SM\",\"ME\",\"MT\")");
    for (auto _ : state) {
        QStringList groups;
        TVStringOp::SplitQuoted(line, QStringLiteral(","), QStringLiteral("("), QStringLiteral(")"), groups);
        benchmark::DoNotOptimize(groups);
    }
}
BENCHMARK(BM_QuotedCpmsList);

void BM_PduType(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(TVSMSTools::GetPDUType(kDeliver));
}
BENCHMARK(BM_PduType);

void BM_Decode7BitFullSms(benchmark::State &state)
{
    // 160 septets of "hellohello..." packed into 140 octets.
    QByteArray hex;
    for (int i = 0; i < 16; ++i)
        hex += "E8329BFD4697D9EC37";
    // Sixteen repeats give 288 hex digits; keeping the first 280 leaves exactly the 140 octets.
    hex = hex.left(280);
    for (auto _ : state)
        benchmark::DoNotOptimize(TVUtil::DecodeGSM7Bit(hex));
}
BENCHMARK(BM_Decode7BitFullSms);

} // namespace

BENCHMARK_MAIN();
