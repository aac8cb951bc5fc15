#include "desktop/data/spreadsheet/spreadsheet_reader.h"

#include "desktop/data/spreadsheet/xls_reader.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QSet>

#include <cmath>

TVSpreadsheetReader::~TVSpreadsheetReader() = default;

bool TVSpreadsheetReader::ReadTable(int index, TVSheetTable &table)
{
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

void TVSpreadsheetReader::TableFromRows(TVSheetRows rows, TVSheetTable &table)
{
    table = {};
    if (rows.isEmpty())
        return;
    const QVariantList header = rows.takeFirst();
    QSet<QString> seen;
    for (int c = 0; c < header.size(); ++c) {
        QString name = TextOf(header[c]).trimmed();
        if (name.isEmpty())
            name = QStringLiteral("F%1").arg(c + 1);
        if (seen.contains(name.toCaseFolded()))
            name += QString::number(c + 1);
        seen.insert(name.toCaseFolded());
        table.fieldNames.append(name);
    }
    const qsizetype width = table.fieldNames.size();
    for (QVariantList &row : rows) {
        if (row.size() > width)
            row.resize(width);
        while (row.size() < width)
            row.append(QVariant());
    }
    table.rows = std::move(rows);
}

QString TVSpreadsheetReader::TextOf(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        return QString();
    case QMetaType::Double: {
        const double d = value.toDouble();
        constexpr double wholeLimit = 9007199254740992.0; // 2^53
        if (std::isfinite(d) && std::trunc(d) == d && std::fabs(d) < wholeLimit)
            return QString::number(qlonglong(d));
        return QString::number(d, 'g', 15);
    }
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        return dt.time() == QTime(0, 0) ? dt.toString(QStringLiteral("yyyy-MM-dd"))
                                        : dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    default:
        return value.toString();
    }
}
