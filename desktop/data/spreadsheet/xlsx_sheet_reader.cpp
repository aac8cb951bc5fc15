/*
 * Adapts TVXlsxReader to the import's TVSpreadsheetReader interface, and NewXlsxReader returns a
 * new, unopened adapter to each caller.
 */
#include "desktop/data/spreadsheet/spreadsheet_reader.h"
#include "desktop/data/spreadsheet/xlsx_reader.h"

namespace {

// The .xlsx reader behind the import's interface: the cells come as they
// are, rows from the first.
class TVXlsxSheetReader final : public TVSpreadsheetReader {
public:
    bool Open(const QString &fileName) override { return m_reader.Open(fileName); }
    void Close() override { m_reader.Close(); }
    QStringList GetSheetNames() const override { return m_reader.GetSheetNames(); }
    // Reads the whole sheet, then moves its rows out; rows is cleared first so a failure leaves it
    // empty.
    bool ReadSheetRows(int index, TVSheetRows &rows) override
    {
        rows.clear();
        TVSpreadsheetSheet sheet;
        if (!m_reader.ReadSheet(index, sheet))
            return false;
        rows = std::move(sheet.rows);
        return true;
    }
    bool ReadSheetRowsStreamed(int index, const TVSheetRowSink &sink) override
    {
        // Streams through the sink without holding the sheet's values.
        return m_reader.ReadSheetRows(index, sink);
    }
    QString GetErrorText() const override { return m_reader.GetErrorText(); }

private:
    TVXlsxReader m_reader;
};

} // namespace

std::unique_ptr<TVSpreadsheetReader> NewXlsxReader() { return std::make_unique<TVXlsxSheetReader>(); }
