#pragma once

#include "desktop/data/spreadsheet/spreadsheet_reader.h"

// Reads binary Excel 97-2003 workbooks (.xls) in this process through
// libfreexl. Formulas give their stored results; formatting is ignored
// except that libfreexl tells dates and times from numbers.
//
// libfreexl 1.0.6 is not safe on hostile files (a crafted workbook overruns
// a stack buffer inside freexl_open), so only the helper program
// quelvo_xls_reader uses this class; the program itself reads .xls files
// through TVXlsReader, which runs that helper.
class TVFreeXlWorkbook final : public TVSpreadsheetReader {
public:
    TVFreeXlWorkbook() = default;
    TVFreeXlWorkbook(const TVFreeXlWorkbook &) = delete;
    TVFreeXlWorkbook &operator=(const TVFreeXlWorkbook &) = delete;
    ~TVFreeXlWorkbook() override;

    bool Open(const QString &fileName) override;
    void Close() override;
    QStringList GetSheetNames() const override { return m_sheetNames; }
    bool ReadSheetRows(int index, TVSheetRows &rows) override;
    QString GetErrorText() const override { return m_errorText; }

    // libfreexl's error code as a sentence.
    static QString ErrorText(int code);

private:
    bool Fail(const QString &text);

    const void *m_handle = nullptr;
    QStringList m_sheetNames;
    QString m_errorText;
};
