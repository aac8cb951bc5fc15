#pragma once

#include "desktop/data/spreadsheet/sheet_row.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

// The XML parts of an .xlsx workbook, each read by a pure function: bytes
// in, values or a clear error out. Element names are matched without their
// namespace prefix, as writers differ in the prefixes they use.

struct TVXlsxSheetEntry {
    QString name;
    QString relationId;
};

// xl/workbook.xml: the sheets in workbook order and the date system.
struct TVXlsxWorkbook {
    QList<TVXlsxSheetEntry> sheets;
    bool date1904 = false;
};

struct TVXlsxRelation {
    QString id;
    QString type;    // ends with "/worksheet", "/sharedStrings", "/styles", "/officeDocument"
    QString target;  // as written, relative to the part's folder
};

// xl/styles.xml, as far as reading values needs it: which cell formats
// (the "s" attribute of a cell) show a date or time.
struct TVXlsxStyles {
    QSet<int> dateStyles;
    bool IsDate(int style) const { return dateStyles.contains(style); }
};

// Rows of one sheet, from row 1: row r holds the cells A.. up to its last
// cell; a missing cell is an invalid QVariant. Text is a QString, a whole
// number a qlonglong, any other number a double, a date a QDateTime (local
// time), a boolean a bool; an error cell (#N/A ...) is invalid.
using TVXlsxRows = QList<QVariantList>;

class TVXlsxParts {
public:
    // Largest sheet the format allows.
    static constexpr int MaxRows = 1048576;
    static constexpr int MaxColumns = 16384;
    // Cells held for one sheet, counting the holes up to each row's last
    // cell: some 128 MiB of values at most (400000 rows of 10 columns).
    static constexpr qint64 MaxCellSlots = 4 * 1000 * 1000;

    static bool ParseWorkbook(const QByteArray &xml, TVXlsxWorkbook &workbook, QString &error);
    static bool ParseRelations(const QByteArray &xml, QList<TVXlsxRelation> &relations, QString &error);
    static bool ParseSharedStrings(const QByteArray &xml, QStringList &strings, QString &error);
    static bool ParseStyles(const QByteArray &xml, TVXlsxStyles &styles, QString &error);
    // Hands each row to sink as soon as it is read, so a sheet of any length
    // is read without holding its values. Rows come in file order (rows
    // without cells are not handed on); a row whose cells are out of order
    // may come in more than one piece.
    static bool ParseSheetRows(const QByteArray &xml, const QStringList &sharedStrings, const TVXlsxStyles &styles,
                               bool date1904, const TVSheetRowSink &sink, QString &error);
    static bool ParseSheet(const QByteArray &xml, const QStringList &sharedStrings, const TVXlsxStyles &styles,
                           bool date1904, TVXlsxRows &rows, QString &error);

    // The part a relation's target names, from the part that holds the
    // relation ("xl/workbook.xml" + "worksheets/sheet1.xml" gives
    // "xl/worksheets/sheet1.xml"; a target starting with "/" is from the
    // package root). Empty when it climbs out of the package.
    static QString ResolveTarget(const QString &sourcePart, const QString &target);
    // Where the relations of a part are kept: "xl/_rels/workbook.xml.rels".
    static QString RelationsPartOf(const QString &part);

    // "A1" -> row 1, column 1. False for anything else or beyond the sheet.
    static bool ParseCellReference(QStringView reference, int &row, int &column);
    // Characters XML cannot hold are written as "_xHHHH_"; "_x005F_" escapes
    // the underscore itself.
    static QString DecodeEscapes(const QString &text);
    // A date serial number in the workbook's date system; nullopt outside
    // the years 1900 (1904) to 9999.
    static std::optional<QDateTime> SerialToDateTime(double serial, bool date1904);
    // Whether a number format shows a date or time: a built-in format id
    // for dates and times, or a format code with day, month, year, hour or
    // second fields outside quoted text, escapes and brackets.
    static bool IsDateFormat(int formatId, const QString &formatCode);
    static bool IsBuiltInDateFormat(int formatId);
    static bool IsDateFormatCode(const QString &formatCode);
};
