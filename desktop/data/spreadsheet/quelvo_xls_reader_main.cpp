// The helper that reads .xls workbooks for the desktop program, in a
// process of its own: libfreexl is not safe on hostile files, and a crash
// here ends only this process, which the program reports as a damaged
// workbook.
//
//   quelvo_xls_reader FILE          lists the sheets
//   quelvo_xls_reader FILE INDEX    writes the rows of one sheet (from 0)
//
// Output: see xls_stream.h. Exit code 0 after a complete answer, 1 after
// an error answer, 2 for a wrong command line.
#include "desktop/data/spreadsheet/xls_freexl.h"
#include "desktop/data/spreadsheet/xls_stream.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

namespace {

int Answer(const QByteArray &bytes, int code)
{
    QFile out;
    if (!out.open(stdout, QIODevice::WriteOnly))
        return 2;
    out.write(bytes);
    out.flush();
    return code;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2 || args.size() > 3) {
        std::fputs("usage: quelvo_xls_reader FILE [SHEET-INDEX]\n", stderr);
        return 2;
    }
    TVFreeXlWorkbook workbook;
    if (!workbook.Open(args[1]))
        return Answer(TVXlsStream::EncodeError(workbook.GetErrorText()), 1);
    if (args.size() == 2)
        return Answer(TVXlsStream::EncodeSheetNames(workbook.GetSheetNames()), 0);
    bool ok = false;
    const int index = args[2].toInt(&ok);
    if (!ok) {
        std::fputs("quelvo_xls_reader: the sheet index is not a number\n", stderr);
        return 2;
    }
    TVSheetRows rows;
    if (!workbook.ReadSheetRows(index, rows))
        return Answer(TVXlsStream::EncodeError(workbook.GetErrorText()), 1);
    return Answer(TVXlsStream::EncodeRows(rows), 0);
}
