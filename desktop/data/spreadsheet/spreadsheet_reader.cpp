/*
 * Picks a reader by file extension and turns a sheet's rows into field names and padded records,
 * as one table or one record at a time. ReadTable and the default ReadSheetRowsStreamed both read
 * the whole sheet through the subclass's ReadSheetRows. ReadRecords reads through
 * ReadSheetRowsStreamed, so a reader that overrides it yields records without holding the sheet.
 * FieldNamesOf is shared by TableFromRows and ReadRecords, so both paths name fields alike.
 */
#include "desktop/data/spreadsheet/spreadsheet_reader.h"

#include "desktop/data/spreadsheet/xls_reader.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <cmath>

TVSpreadsheetReader::~TVSpreadsheetReader() = default;

bool TVSpreadsheetReader::ReadTable(int index, TVSheetTable &table)
{
    // Cleared first, so a failed read leaves an empty table rather than an earlier one.
    table = {};
    TVSheetRows rows;
    if (!ReadSheetRows(index, rows))
        return false;
    TableFromRows(std::move(rows), table);
    return true;
}

TVSpreadsheetReader::Format TVSpreadsheetReader::FormatOfFile(const QString &fileName)
{
    const QString suffix = QFileInfo(fileName).suffix();
    if (suffix.compare(QStringLiteral("xls"), Qt::CaseInsensitive) == 0)
        return Format::Xls;
    if (suffix.compare(QStringLiteral("xlsx"), Qt::CaseInsensitive) == 0)
        return Format::Xlsx;
    return Format::Unknown;
}

std::unique_ptr<TVSpreadsheetReader> TVSpreadsheetReader::ForFile(const QString &fileName, QString &error)
{
    error.clear();
    switch (FormatOfFile(fileName)) {
    case Format::Xls:
        return std::make_unique<TVXlsReader>();
    case Format::Xlsx:
        return NewXlsxReader();
    case Format::Unknown:
        break;
    }
    const QString suffix = QFileInfo(fileName).suffix();
    error = suffix.isEmpty()
        ? QCoreApplication::translate("TVSpreadsheetReader", "The file has no extension; only .xls and .xlsx "
                                                             "workbooks can be imported.")
        : QCoreApplication::translate("TVSpreadsheetReader", "Files of type .%1 cannot be imported; only .xls and "
                                                             ".xlsx workbooks can.")
              .arg(suffix);
    return nullptr;
}

namespace {

// A record has one value per field: longer rows are cut, shorter padded.
void FitToFields(QVariantList &row, qsizetype width)
{
    if (row.size() > width)
        row.resize(width);
    while (row.size() < width)
        row.append(QVariant());
}

} // namespace

bool TVSpreadsheetReader::ReadSheetRowsStreamed(int index, const TVSheetRowSink &sink)
{
    TVSheetRows rows;
    if (!ReadSheetRows(index, rows))
        return false;
    const qsizetype count = rows.size();
    for (qsizetype i = 0; i < count; ++i) {
        // The list holds every row from the sheet's first, so a row's position gives its number;
        // with 4 rows the percent goes 25, 50, 75, 100, and the loop never runs when count is 0.
        TVSheetRow row{int(i + 1), std::move(rows[i]), int((i + 1) * 100 / count)};
        if (!sink(row))
            break;
    }
    // A stop asked for by the sink still counts as success.
    return true;
}

bool TVSpreadsheetReader::ReadRecords(int index, const TVSheetRecordSink &sink)
{
    bool haveHeader = false;
    qsizetype width = 0;
    int nextRow = 1; // the sheet row the next record comes from
    const auto giveHeader = [&](const QVariantList &cells) {
        const QStringList names = FieldNamesOf(cells);
        width = names.size();
        haveHeader = true;
        if (sink.header)
            sink.header(names);
    };
    const bool read = ReadSheetRowsStreamed(index, [&](TVSheetRow &row) {
        // The first row delivered settles the fields: if it is not row 1, the sheet has an empty
        // header, no fields, and that row is then handled as a record.
        if (!haveHeader) {
            // A sheet whose first row is empty has no fields.
            giveHeader(row.number == 1 ? row.cells : QVariantList());
            nextRow = 2;
            if (row.number == 1)
                return true;
        }
        if (row.number < 2)
            return true; // more cells of the header row: its names are given
        // Fills gaps a streamed reader leaves: if row 5 arrives after row 2, rows 3 and 4 are
        // given as empty records (indexes 1 and 2) before row 5 becomes index 3.
        for (; nextRow < row.number; ++nextRow) {
            QVariantList empty;
            FitToFields(empty, width);
            if (!sink.record(nextRow - 2, empty, row.percentRead))
                return false;
        }
        // The max keeps a row numbered at or below one already given from moving nextRow back,
        // which would repeat empty records.
        nextRow = std::max(nextRow, row.number + 1);
        FitToFields(row.cells, width);
        return sink.record(row.number - 2, row.cells, row.percentRead);
    });
    // A sheet with no rows at all still gets its header call, with no fields.
    if (read && !haveHeader)
        giveHeader({});
    return read;
}

QStringList TVSpreadsheetReader::FieldNamesOf(const QVariantList &header)
{
    QStringList names;
    QSet<QString> seen;
    // Names are compared case-folded: a header of "Name", blank, "name" gives "Name", "F2",
    // "name3".
    for (int c = 0; c < header.size(); ++c) {
        QString name = TextOf(header[c]).trimmed();
        if (name.isEmpty())
            name = QStringLiteral("F%1").arg(c + 1);
        if (seen.contains(name.toCaseFolded()))
            name += QString::number(c + 1);
        seen.insert(name.toCaseFolded());
        names.append(name);
    }
    return names;
}

void TVSpreadsheetReader::TableFromRows(TVSheetRows rows, TVSheetTable &table)
{
    table = {};
    if (rows.isEmpty())
        return;
    table.fieldNames = FieldNamesOf(rows.takeFirst());
    for (QVariantList &row : rows)
        FitToFields(row, table.fieldNames.size());
    table.rows = std::move(rows);
}

QString TVSpreadsheetReader::TextOf(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        return QString();
    case QMetaType::Double: {
        const double d = value.toDouble();
        // Below 2^53 a double holds every whole number exactly, so 447911123456.0 prints as
        // "447911123456" with no exponent; 0.1 prints as "0.1".
        constexpr double wholeLimit = 9007199254740992.0; // 2^53
        if (std::isfinite(d) && std::trunc(d) == d && std::fabs(d) < wholeLimit)
            return QString::number(qlonglong(d));
        return QString::number(d, 'g', 15);
    }
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        // A time of exactly midnight is taken as a date alone.
        return dt.time() == QTime(0, 0) ? dt.toString(QStringLiteral("yyyy-MM-dd"))
                                        : dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    default:
        return value.toString();
    }
}
