// Cost of the message window's counter, which runs on the GUI thread at every
// keystroke: the coding of the text as typed and the parts it will be sent
// in, for a short text, a long message of ten parts and the longest message
// a concatenation header can number (255 parts).

#include "desktop/dialogs/messages/sms_counter.h"

#include <benchmark/benchmark.h>

namespace {

void CountOnce(benchmark::State &state, const QString &text, int checkedCoding)
{
    TVSmsCount count;
    for (auto _ : state) {
        TVSmsCounterInput input;
        input.text = text;
        input.coding = CounterCoding(checkedCoding, false, text);
        count = CountSms(input);
        benchmark::DoNotOptimize(count);
    }
    state.counters["chars"] = count.characters;
    state.counters["parts"] = count.parts;
}

const QString kLatin = QStringLiteral("The quick brown fox jumps over the lazy dog. ");
const QString kGreek = QStringLiteral("\u03B1\u03B2\u03B3\u03B4 ");

void BM_CounterAuto160(benchmark::State &state) { CountOnce(state, kLatin.repeated(4).left(160), 3); }
BENCHMARK(BM_CounterAuto160);

void BM_CounterAutoTenParts(benchmark::State &state) { CountOnce(state, kLatin.repeated(34), 3); }
BENCHMARK(BM_CounterAutoTenParts);

void BM_CounterAutoLongest7Bit(benchmark::State &state) { CountOnce(state, QString(255 * 153, u'a'), 3); }
BENCHMARK(BM_CounterAutoLongest7Bit);

void BM_CounterAutoLongestUcs2(benchmark::State &state) { CountOnce(state, kGreek.repeated(255 * 67 / 5), 3); }
BENCHMARK(BM_CounterAutoLongestUcs2);

void BM_CounterExtensionCharacters7Bit(benchmark::State &state)
{
    CountOnce(state, QStringLiteral("{x}[y]~\u20AC|^\\").repeated(500), 0);
}
BENCHMARK(BM_CounterExtensionCharacters7Bit);

} // namespace

BENCHMARK_MAIN();
