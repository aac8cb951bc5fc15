// The backup file's JSON reader on wide and long texts: one object of
// 40,000 members (every new name is checked against those before it), and
// an array of 100,000 row objects as a backup table holds them.

#include "desktop/data/json/json_value.h"

#include <benchmark/benchmark.h>

#include <QString>

namespace {

QString WideObject(int members)
{
    QString text = QStringLiteral("{");
    for (int i = 0; i < members; ++i)
        text += QStringLiteral("\"member%1\":%1,").arg(i);
    text += QStringLiteral("\"last\":0}");
    return text;
}

QString Rows(int rows)
{
    QString text = QStringLiteral("[\r\n");
    for (int i = 0; i < rows; ++i)
        text += QStringLiteral("{\r\n\"INBOXID\":\"{I%1}\",\r\n\"SMSTYPE\":0,\r\n\"SMSMESSAGE\":\"Hello %1\",\r\n"
                               "\"SMSCTIMESTAMP\":\"46023.5\"\r\n},\r\n")
                    .arg(i);
    text += QStringLiteral("{}\r\n]");
    return text;
}

void BM_ReadText(benchmark::State &state, QString text)
{
    for (auto _ : state) {
        TVJSONValue value;
        if (!value.Parse(text)) {
            state.SkipWithError("the text was refused");
            break;
        }
        benchmark::DoNotOptimize(value.GetMemberCount() + value.GetItemCount());
    }
    state.counters["MiB"] = text.size() * 2 / 1048576.0;
}

} // namespace

BENCHMARK_CAPTURE(BM_ReadText, wide_object_40000_members, WideObject(40000))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadText, array_of_100000_rows, Rows(100000))->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
