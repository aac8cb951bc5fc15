#pragma once

// Small .xlsx packages made by hand for the reader's tests: a zip of the
// given parts, and a workbook whose parts a test replaces one at a time.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <zip.h>

#include <cstdio>
#include <list>

// A zip holding the parts, in order; empty when libzip failed.
inline QByteArray MakeZip(const QList<QPair<QString, QByteArray>> &parts)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *target = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!target)
        return {};
    zip_source_keep(target);
    zip_t *archive = zip_open_from_source(target, ZIP_TRUNCATE, &error);
    if (!archive) {
        zip_source_free(target);
        return {};
    }
    std::list<QByteArray> keep;  // libzip reads the contents when closing
    for (const auto &part : parts) {
        keep.push_back(part.second);
        zip_source_t *content = zip_source_buffer(archive, keep.back().constData(), keep.back().size(), 0);
        zip_file_add(archive, part.first.toUtf8().constData(), content, ZIP_FL_ENC_UTF_8);
    }
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        zip_source_free(target);
        return {};
    }
    QByteArray bytes;
    if (zip_source_open(target) == 0) {
        zip_source_seek(target, 0, SEEK_END);
        const zip_int64_t size = zip_source_tell(target);
        zip_source_seek(target, 0, SEEK_SET);
        bytes.resize(size);
        zip_source_read(target, bytes.data(), size);
        zip_source_close(target);
    }
    zip_source_free(target);
    return bytes;
}

inline const char kSpreadsheetNs[] = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
inline const char kRelNs[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// The parts of a workbook with one sheet "Data"; a test changes what it
// needs and calls Zip().
struct TestWorkbook {
    QByteArray rootRels =
        "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
        "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>";
    QByteArray workbook =
        QByteArray("<?xml version=\"1.0\"?><workbook xmlns=\"") + kSpreadsheetNs + "\" xmlns:r=\"" + kRelNs +
        "\"><sheets><sheet name=\"Data\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
    QByteArray workbookRels =
        "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
        "worksheet\" Target=\"worksheets/sheet1.xml\"/>"
        "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
        "sharedStrings\" Target=\"sharedStrings.xml\"/>"
        "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
        "styles\" Target=\"styles.xml\"/></Relationships>";
    QByteArray sharedStrings = QByteArray("<?xml version=\"1.0\"?><sst xmlns=\"") + kSpreadsheetNs +
                               "\"><si><t>NAME</t></si><si><t>MOBILE</t></si></sst>";
    // Style 0 general, 1 the built-in date 14, 2 a custom date-time, 3 a
    // custom number that only looks like text.
    QByteArray styles = QByteArray("<?xml version=\"1.0\"?><styleSheet xmlns=\"") + kSpreadsheetNs +
                        "\"><numFmts><numFmt numFmtId=\"164\" formatCode=\"m/d/yy\\ h:mm;@\"/>"
                        "<numFmt numFmtId=\"165\" formatCode=\"&quot;Day &quot;0.00\"/></numFmts>"
                        "<cellStyleXfs><xf numFmtId=\"14\"/></cellStyleXfs>"
                        "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"164\"/>"
                        "<xf numFmtId=\"165\"/></cellXfs></styleSheet>";
    QByteArray sheetData = "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c></row>";
    QByteArray extraSheet;  // a whole sheet part replacing sheetData when set

    QByteArray Sheet() const
    {
        if (!extraSheet.isEmpty())
            return extraSheet;
        return QByteArray("<?xml version=\"1.0\"?><worksheet xmlns=\"") + kSpreadsheetNs + "\"><sheetData>" +
               sheetData + "</sheetData></worksheet>";
    }

    QByteArray Zip() const
    {
        return MakeZip({{"_rels/.rels", rootRels},
                        {"xl/workbook.xml", workbook},
                        {"xl/_rels/workbook.xml.rels", workbookRels},
                        {"xl/sharedStrings.xml", sharedStrings},
                        {"xl/styles.xml", styles},
                        {"xl/worksheets/sheet1.xml", Sheet()}});
    }
};
