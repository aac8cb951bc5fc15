#pragma once

#include "desktop/data/spreadsheet/xlsx_parts.h"
#include "desktop/data/spreadsheet/zip_package.h"

#include <QString>
#include <QStringList>

// One worksheet as rows of values (see TVXlsxRows for the value kinds).
struct TVSpreadsheetSheet {
    QString name;
    TVXlsxRows rows;
};

// Reads Office Open XML workbooks (.xlsx): the sheet names in workbook
// order, and any sheet's cells as values. Built for files users pick for an
// import and for checking our own exports; formulas give their stored
// results, formatting is ignored except to tell dates from numbers.
//
// A file that is no workbook, is damaged or is made to harm gives false and
// an error text saying what is wrong; it never crashes the program.
class TVXlsxReader {
public:
    bool Open(const QString &fileName);
    bool OpenData(const QByteArray &bytes);
    void Close();

    QStringList GetSheetNames() const;
    // The first sheet is index 0.
    bool ReadSheet(int index, TVSpreadsheetSheet &sheet);
    // The rows of a sheet one at a time (see TVXlsxParts::ParseSheetRows).
    bool ReadSheetRows(int index, const TVSheetRowSink &sink);
    // By name: an exact match first, then one that differs only in case.
    bool ReadSheet(const QString &name, TVSpreadsheetSheet &sheet);

    const QString &GetErrorText() const { return m_errorText; }

private:
    bool Load();
    bool Fail(const QString &text);
    // The unpacked XML of a sheet; nullopt (error recorded) when it cannot be read.
    std::optional<QByteArray> SheetXml(int index);

    TVZipPackage m_package;
    TVXlsxWorkbook m_workbook;
    QStringList m_sheetParts;  // resolved part of each sheet, in workbook order
    QStringList m_sharedStrings;
    TVXlsxStyles m_styles;
    QString m_errorText;
};
