#pragma once

#include "desktop/data/spreadsheet/spreadsheet_reader.h"

#include <QByteArray>
#include <QStringList>

#include <chrono>
#include <optional>

// Reads binary Excel 97-2003 workbooks (.xls) through the helper program
// quelvo_xls_reader (libfreexl in a process of its own, see xls_freexl.h):
// whatever a hostile file does to libfreexl ends the helper, not the
// program, and comes back as "the workbook is damaged". Blocks the calling
// thread while the helper runs (at most Timeout), so long reads belong on
// a worker thread.
//
// The helper is looked for in this order: the file the environment
// variable QUELVO_XLS_READER names, the program's own folder, the folder
// programs are installed to.
class TVXlsReader final : public TVSpreadsheetReader {
public:
    static constexpr std::chrono::seconds Timeout{120};

    bool Open(const QString &fileName) override;
    void Close() override;
    QStringList GetSheetNames() const override { return m_sheetNames; }
    bool ReadSheetRows(int index, TVSheetRows &rows) override;
    QString GetErrorText() const override { return m_errorText; }

    // The helper's path; empty when it is nowhere to be found.
    static QString HelperPath();

private:
    // The helper's standard output; nullopt (error recorded) when it could
    // not run to its end.
    std::optional<QByteArray> RunHelper(const QStringList &arguments);
    bool Fail(const QString &text);

    QString m_fileName;
    QStringList m_sheetNames;
    QString m_errorText;
};
