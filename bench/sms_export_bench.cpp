// Cost of exporting a large message search to .xlsx and of reading such a
// workbook back (the import dialog reads user files the same way). The
// search view shows at most 100000 rows, so that is the largest export.
#include "desktop/data/spreadsheet/xlsx_reader.h"
#include "desktop/main/export/sms_export.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Makes rows on demand without a database: the index starts at -1, so the first Next moves to row
// 0 and exactly count calls return true. Values follow the index: minute index % 60, type 0 on
// every third row and 12 otherwise, and the number pads the index to seven digits, so row 42 gives
// +491700000042. Unknown columns get an empty QVariant.
class GeneratedRows : public TVRowSource {
public:
    explicit GeneratedRows(int count) : m_count(count) {}
    bool Next() override { return ++m_index < m_count; }
    QVariant Value(const QString &column) const override
    {
        if (column == QLatin1String("SMSDATE"))
            return QStringLiteral("2026-02-01 10:%1:00.000").arg(m_index % 60, 2, 10, QLatin1Char('0'));
        if (column == QLatin1String("SMSTYPE"))
            return m_index % 3 == 0 ? 0 : 12;
        if (column == QLatin1String("SMSMESSAGE"))
            return QStringLiteral("Your parcel %1 has arrived and waits at the counter until Friday.").arg(m_index);
        if (column == QLatin1String("MOBILENUMBER"))
            return QStringLiteral("+49170%1").arg(m_index, 7, 10, QLatin1Char('0'));
        if (column == QLatin1String("DEVICECODE"))
            return QStringLiteral("GSM1");
        return QVariant();
    }
    TVDBDriver GetDriver() const override { return TVDBDriver::SQLite; }
    QString GetErrorText() const override { return QString(); }

private:
    int m_count;
    int m_index = -1;
};

void BM_ExportRows(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("export.xlsx"));
    for (auto _ : state) {
        // A fresh source each iteration, as a used one has passed its last row; the same file is
        // overwritten every time.
        GeneratedRows rows(static_cast<int>(state.range(0)));
        const TVSMSExportResult result = TVSMSExport::Run(rows, file);
        if (result.outcome != TVSMSExportResult::Outcome::Written)
            state.SkipWithError(result.errorText.toStdString().c_str());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ExportRows)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ReadExportedWorkbook(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("export.xlsx"));
    GeneratedRows rows(static_cast<int>(state.range(0)));
    // The workbook is written once before timing, so only the read is measured.
    TVSMSExport::Run(rows, file);
    for (auto _ : state) {
        TVXlsxReader reader;
        TVSpreadsheetSheet sheet;
        if (!reader.Open(file) || !reader.ReadSheet(0, sheet))
            state.SkipWithError(reader.GetErrorText().toStdString().c_str());
        benchmark::DoNotOptimize(sheet.rows.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReadExportedWorkbook)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
