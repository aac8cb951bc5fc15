/*
 * Parses the XML parts of an .xlsx workbook (workbook, relationships, shared strings, styles and
 * sheets) with QXmlStreamReader and turns cell values into QVariants. Elements and attributes are
 * matched by local name, so namespace prefixes do not matter. ParseStyles finds which cell-format
 * indices show dates. ParseSheetRows uses those indices, the shared strings and the workbook's
 * date1904 flag to type each cell, and hands rows to a sink one at a time. ParseSheet is such a
 * sink, gathering every row into one list. The remaining helpers name relationship parts, resolve
 * their targets, read cell references, decode _xHHHH_ escapes and turn date serials into
 * date-times.
 */
#include "desktop/data/spreadsheet/xlsx_parts.h"

#include "core/util.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>

namespace {

QString tr(const char *text) { return QCoreApplication::translate("TVXlsxParts", text); }

// True only when the reader has met an error; the error text then carries the XML line number.
bool failed(const QXmlStreamReader &xml, QString &error)
{
    if (!xml.hasError())
        return false;
    error = tr("line %1: %2").arg(xml.lineNumber()).arg(xml.errorString());
    return true;
}

// The attribute of that local name, whatever its namespace prefix.
QString attribute(const QXmlStreamReader &xml, QLatin1StringView name)
{
    const QXmlStreamAttributes attributes = xml.attributes();
    for (const QXmlStreamAttribute &a : attributes) {
        if (a.name() == name)
            return a.value().toString();
    }
    return {};
}

// "A", "B" ... "XFD"
QString columnName(int column)
{
    QString name;
    while (column > 0) {
        const int digit = (column - 1) % 26;
        name.prepend(QChar(u'A' + digit));
        column = (column - 1) / 26;
    }
    return name;
}

// Only "1" and "true" count as true; "TRUE" does not.
bool isTrue(QStringView value) { return value == u"1" || value == u"true"; }

std::optional<int> toInt(QStringView text)
{
    bool ok = false;
    // Surrounding whitespace is allowed; any other non-number gives nullopt.
    const int value = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// The text of a string item (<si> of the shared strings, <is> of a cell):
// plain <t>, or the <t> of each rich-text run; phonetic hints (<rPh>) are
// not part of the text. Leaves the reader on the item's end element.
QString readStringItem(QXmlStreamReader &xml)
{
    QString text;
    // Depth starts at 1 for the item element itself. <t> and <rPh> are consumed whole, so only
    // other children such as rich-text runs raise the depth, and their end elements lower it
    // again.
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (xml.name() == u"t") {
                text += xml.readElementText(QXmlStreamReader::IncludeChildElements);
            } else if (xml.name() == u"rPh") {
                xml.skipCurrentElement();
            } else {
                ++depth;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    // Escapes are decoded once, after the runs are joined.
    return TVXlsxParts::DecodeEscapes(text);
}

int hexValue(QChar c)
{
    // Gives -1 for any character that is no hex digit, which DecodeEscapes takes as "not an
    // escape".
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return -1;
}

// The value of a number cell: a date when its style shows one, a whole
// number as such, otherwise a double; text that is no number stays text.
QVariant numberValue(const QString &text, bool isDate, bool date1904)
{
    bool ok = false;
    const double number = text.trimmed().toDouble(&ok);
    // Text that is no finite number comes back unchanged, untrimmed.
    if (!ok || !std::isfinite(number))
        return text;
    if (isDate) {
        // A date style whose serial is out of range falls through and gives a number instead.
        if (const std::optional<QDateTime> moment = TVXlsxParts::SerialToDateTime(number, date1904))
            return *moment;
    }
    // Mobile numbers and ids are often stored as numbers: keep them whole.
    if (std::trunc(number) == number && std::fabs(number) < 9007199254740992.0)
        return static_cast<qlonglong>(number);
    return number;
}

// One <c> element as read: type from its t attribute, style from s, the <v> text and the <is>
// text. The has flags tell an absent child from an empty one.
struct PendingCell {
    int row = 0;
    int column = 0;
    QString type;
    int style = -1;
    QString value;
    bool hasValue = false;
    QString inlineText;
    bool hasInline = false;
};

}  // namespace

bool TVXlsxParts::ParseWorkbook(const QByteArray &bytes, TVXlsxWorkbook &workbook, QString &error)
{
    // Resets the result so nothing from an earlier call is left in it.
    workbook = {};
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"workbookPr") {
            workbook.date1904 = isTrue(attribute(xml, QLatin1StringView("date1904")));
        } else if (xml.name() == u"sheet") {
            // Sheets keep document order. The local name id also matches the prefixed relationship
            // id.
            workbook.sheets.append({attribute(xml, QLatin1StringView("name")), attribute(xml, QLatin1StringView("id"))});
        }
    }
    if (failed(xml, error))
        return false;
    // XML that parses but lists no sheet is still an error.
    if (workbook.sheets.isEmpty()) {
        error = tr("the workbook lists no sheet");
        return false;
    }
    return true;
}

bool TVXlsxParts::ParseRelations(const QByteArray &bytes, QList<TVXlsxRelation> &relations, QString &error)
{
    relations.clear();
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != u"Relationship")
            continue;
        // External targets name nothing inside the package, so they are dropped.
        if (attribute(xml, QLatin1StringView("TargetMode")) == u"External")
            continue;
        relations.append({attribute(xml, QLatin1StringView("Id")), attribute(xml, QLatin1StringView("Type")),
                          attribute(xml, QLatin1StringView("Target"))});
    }
    return !failed(xml, error);
}

bool TVXlsxParts::ParseSharedStrings(const QByteArray &bytes, QStringList &strings, QString &error)
{
    strings.clear();
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
        // Items are appended in order, so a cell with type s finds its text at the same index.
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"si")
            strings.append(readStringItem(xml));
    }
    return !failed(xml, error);
}

bool TVXlsxParts::ParseStyles(const QByteArray &bytes, TVXlsxStyles &styles, QString &error)
{
    styles = {};
    // Custom format codes by id; built-in ids have no entry here.
    QHash<int, QString> formatCodes;
    QList<int> cellFormats;  // number format id of each cell format, in order
    bool inCellXfs = false;
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        // <xf> elements also appear outside <cellXfs>; only those inside it count, because a
        // cell's s attribute indexes this list.
        if (token == QXmlStreamReader::EndElement && xml.name() == u"cellXfs") {
            inCellXfs = false;
        } else if (token == QXmlStreamReader::StartElement) {
            if (xml.name() == u"numFmt") {
                if (const std::optional<int> id = toInt(attribute(xml, QLatin1StringView("numFmtId"))))
                    formatCodes.insert(*id, attribute(xml, QLatin1StringView("formatCode")));
            } else if (xml.name() == u"cellXfs") {
                inCellXfs = true;
            } else if (inCellXfs && xml.name() == u"xf") {
                // An xf without a usable numFmtId gets 0, which the built-in table does not treat
                // as a date.
                cellFormats.append(toInt(attribute(xml, QLatin1StringView("numFmtId"))).value_or(0));
                xml.skipCurrentElement();
            }
        }
    }
    if (failed(xml, error))
        return false;
    for (int style = 0; style < cellFormats.size(); ++style) {
        const int id = cellFormats[style];
        // A custom code for the id decides when there is one; otherwise value() gives an empty
        // code and the built-in table decides.
        if (IsDateFormat(id, formatCodes.value(id)))
            styles.dateStyles.insert(style);
    }
    return true;
}

bool TVXlsxParts::ParseSheetRows(const QByteArray &bytes, const QStringList &sharedStrings,
                                 const TVXlsxStyles &styles, bool date1904, const TVSheetRowSink &sink, QString &error)
{
    // Cells gather in pending until a cell of another row arrives; then the
    // row is handed on and its memory reused.
    TVSheetRow pending;
    // Set once the sink returns false; after that the sink is not called again and the main loop
    // ends.
    bool stopped = false;
    const auto flush = [&] {
        // Row number 0 means no cell is pending.
        if (pending.number == 0)
            return;
        if (!stopped && !sink(pending))
            stopped = true;
        pending.number = 0;
        pending.cells.clear();
    };
    const qsizetype length = bytes.size();
    int rowNumber = 0;   // of the row being read
    int lastColumn = 0;  // of the last cell in that row
    bool inSheetData = false;

    // Turns a cell into a value by its type and places it in the pending row. It returns false,
    // with error set, only for a shared string index that is no number or lies out of range. Cells
    // without a value are skipped and return true.
    const auto store = [&](const PendingCell &cell) -> bool {
        QVariant value;
        if (cell.type == u"s") {
            const std::optional<int> index = toInt(cell.value);
            if (!cell.hasValue)
                return true;
            // Example: s with value 7 and 5 shared strings gives "cell B3 names shared string 7,
            // but there are 5".
            if (!index || *index < 0 || *index >= sharedStrings.size()) {
                error = tr("cell %1 names shared string %2, but there are %3")
                            .arg(columnName(cell.column) + QString::number(cell.row), cell.value.left(20))
                            .arg(sharedStrings.size());
                return false;
            }
            value = sharedStrings[*index];
        } else if (cell.type == u"inlineStr") {
            if (!cell.hasInline && !cell.hasValue)
                return true;
            // The <is> text is preferred; a bare <v> still gives the text, with escapes decoded.
            value = cell.hasInline ? cell.inlineText : DecodeEscapes(cell.value);
        } else if (cell.type == u"str") {
            value = DecodeEscapes(cell.value);
        } else if (cell.type == u"b") {
            if (!cell.hasValue)
                return true;
            value = isTrue(cell.value.trimmed());
        } else if (cell.type == u"e") {
            return true;  // #N/A, #DIV/0! ...: no value
        } else if (cell.type == u"d") {
            // Tries an ISO date-time first, then a date at midnight; text that is neither is kept
            // as text.
            QDateTime moment = QDateTime::fromString(cell.value.trimmed(), Qt::ISODateWithMs);
            if (!moment.isValid())
                moment = QDateTime(QDate::fromString(cell.value.trimmed(), Qt::ISODate), QTime(0, 0));
            value = moment.isValid() ? QVariant(moment) : QVariant(cell.value);
        } else {
            if (!cell.hasValue)
                return true;  // a formatted but empty cell
            // Type n, or no type at all: a number, or a date when the style shows one.
            value = numberValue(cell.value, styles.IsDate(cell.style), date1904);
        }
        // A cell of another row hands on the pending one first. Out-of-order cells can bring a row
        // number back later; ParseSheet merges such pieces.
        if (pending.number != cell.row)
            flush();
        pending.number = cell.row;
        // Columns count from 1, so the list grows to column entries and the cell goes at column -
        // 1. A repeated column overwrites the earlier value.
        if (pending.cells.size() < cell.column)
            pending.cells.resize(cell.column);
        pending.cells[cell.column - 1] = value;
        return true;
    };

    // Read through a device, the reader decodes the text a piece at a
    // time; given the bytes it would decode all of them at once.
    QBuffer device;
    device.setData(bytes);
    device.open(QIODevice::ReadOnly);
    QXmlStreamReader xml(&device);
    while (!xml.atEnd() && !stopped) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::EndElement && xml.name() == u"sheetData") {
            inSheetData = false;
            continue;
        }
        if (token == QXmlStreamReader::EndElement && xml.name() == u"row") {
            // Handing the row on here, not at the first cell of the next row, lets the sink see a
            // finished row as early as possible.
            flush(); // complete: hand it on before reading further
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"sheetData") {
            inSheetData = true;
            continue;
        }
        if (!inSheetData)
            continue;
        if (xml.name() == u"row") {
            const QString r = attribute(xml, QLatin1StringView("r"));
            // A row without r follows the previous row's number.
            if (r.isEmpty()) {
                ++rowNumber;
            } else {
                const std::optional<int> number = toInt(r);
                if (!number || *number < 1 || *number > MaxRows) {
                    error = tr("line %1: row number %2 is outside the sheet").arg(xml.lineNumber()).arg(r.left(20));
                    return false;
                }
                rowNumber = *number;
            }
            // Also catches rows without r counting past MaxRows.
            if (rowNumber > MaxRows) {
                error = tr("line %1: the sheet has more than %2 rows").arg(xml.lineNumber()).arg(MaxRows);
                return false;
            }
            // Cells without r in this row then start at column 1.
            lastColumn = 0;
            continue;
        }
        if (xml.name() != u"c")
            continue;
        PendingCell cell;
        const QString r = attribute(xml, QLatin1StringView("r"));
        if (r.isEmpty()) {
            // A cell with no reference takes the current row, or row 1 before any row, and the
            // column after the previous cell.
            cell.row = rowNumber == 0 ? 1 : rowNumber;
            cell.column = lastColumn + 1;
        } else if (!ParseCellReference(r, cell.row, cell.column)) {
            error = tr("line %1: %2 is no cell of a sheet").arg(xml.lineNumber()).arg(r.left(20));
            return false;
        }
        if (cell.column > MaxColumns) {
            error = tr("line %1: the sheet has more than %2 columns").arg(xml.lineNumber()).arg(MaxColumns);
            return false;
        }
        // A cell that comes before any row element sets the row number, so later cells without a
        // reference follow it.
        if (rowNumber == 0)
            rowNumber = cell.row;
        lastColumn = cell.column;
        cell.type = attribute(xml, QLatin1StringView("t"));
        // A cell without s gets style 0.
        cell.style = toInt(attribute(xml, QLatin1StringView("s"))).value_or(0);
        // The cell's children: <v> (value), <is> (inline text), <f> (formula).
        int depth = 1;
        while (depth > 0 && !xml.atEnd()) {
            const QXmlStreamReader::TokenType inner = xml.readNext();
            if (inner == QXmlStreamReader::StartElement) {
                if (xml.name() == u"v") {
                    cell.value = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                    cell.hasValue = true;
                } else if (xml.name() == u"is") {
                    cell.inlineText = readStringItem(xml);
                    cell.hasInline = true;
                } else {
                    // <f> and anything else are skipped: only the stored result counts, not the
                    // formula.
                    xml.skipCurrentElement();
                }
            } else if (inner == QXmlStreamReader::EndElement) {
                --depth;
            }
        }
        if (failed(xml, error))
            return false;
        if (!store(cell))
            return false;
        // Share of the XML read so far, capped at 100; for example an offset of 500 in 2000 bytes
        // gives 25.
        pending.percentRead = length > 0 ? int(std::min<qint64>(100, xml.characterOffset() * 100 / length)) : 100;
    }
    // When the sink has stopped, the pending row is dropped and later XML is not checked.
    if (stopped)
        return true;
    if (failed(xml, error))
        return false;
    // Hands on the last row when its end element never came.
    flush();
    return true;
}

bool TVXlsxParts::ParseSheet(const QByteArray &bytes, const QStringList &sharedStrings, const TVXlsxStyles &styles,
                             bool date1904, TVXlsxRows &rows, QString &error)
{
    rows.clear();
    // The sink reports a refusal through error, and ParseSheetRows still returns true when its
    // sink stops it, so a non-empty error is what shows the refusal.
    error.clear();
    qint64 cellSlots = 0;
    const bool parsed = ParseSheetRows(bytes, sharedStrings, styles, date1904, [&](TVSheetRow &row) {
        // Pads with empty rows so that rows[n - 1] holds row n and missing rows stay empty.
        while (rows.size() < row.number)
            rows.append(QVariantList());
        // A row may come in more than one piece when its cells are not in
        // order; the later cells join the earlier ones.
        QVariantList &cells = rows[row.number - 1];
        if (cells.size() < row.cells.size()) {
            // Only growth counts: a row first seen with 2 cells that comes back with 5 adds 3
            // slots.
            cellSlots += row.cells.size() - cells.size();
            if (cellSlots > MaxCellSlots) {
                error = tr("the sheet holds more than %1 cells").arg(MaxCellSlots);
                return false;
            }
            cells.resize(row.cells.size());
        }
        for (qsizetype c = 0; c < row.cells.size(); ++c) {
            // Empty cells of a later piece leave the earlier piece's values in place.
            if (row.cells[c].isValid())
                cells[c] = row.cells[c];
        }
        return true;
    }, error);
    if (!parsed || !error.isEmpty()) {
        rows.clear();
        return false;
    }
    return true;
}



QString TVXlsxParts::RelationsPartOf(const QString &part)
{
    // Example: "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels", and "x.xml" gives
    // "_rels/x.xml.rels".
    const qsizetype slash = part.lastIndexOf(u'/');
    const QString folder = slash < 0 ? QString() : part.left(slash + 1);
    const QString name = slash < 0 ? part : part.mid(slash + 1);
    return folder + QStringLiteral("_rels/") + name + QStringLiteral(".rels");
}

QString TVXlsxParts::ResolveTarget(const QString &sourcePart, const QString &target)
{
    QString path;
    // A leading slash starts at the package root; any other target is taken relative to the source
    // part's folder.
    if (target.startsWith(u'/')) {
        path = target.mid(1);
    } else {
        const qsizetype slash = sourcePart.lastIndexOf(u'/');
        path = (slash < 0 ? QString() : sourcePart.left(slash + 1)) + target;
    }
    QStringList segments;
    // Example: "worksheets/sheet1.xml" from "xl/workbook.xml" gives "xl/worksheets/sheet1.xml".
    // Empty and "." segments drop out, and a ".." above the root gives an empty path.
    for (const QString &segment : path.split(u'/')) {
        if (segment.isEmpty() || segment == u".")
            continue;
        if (segment == u"..") {
            if (segments.isEmpty())
                return QString();
            segments.removeLast();
            continue;
        }
        segments.append(segment);
    }
    return segments.join(u'/');
}

bool TVXlsxParts::ParseCellReference(QStringView reference, int &row, int &column)
{
    qsizetype i = 0;
    qint64 col = 0;
    // Only ASCII letters count, in either case: "AB" gives 1 * 26 + 2 = 28. Checking after each
    // letter keeps the value within MaxColumns and stops overflow.
    while (i < reference.size() && reference[i].isLetter() && reference[i].unicode() < 128) {
        col = col * 26 + (reference[i].toUpper().unicode() - u'A' + 1);
        if (col > MaxColumns)
            return false;
        ++i;
    }
    // At least one letter and at least one character after the letters are needed.
    if (i == 0 || i == reference.size())
        return false;
    qint64 number = 0;
    for (qsizetype j = i; j < reference.size(); ++j) {
        // A letter after the digits, as in "A1B", fails the reference.
        if (reference[j] < u'0' || reference[j] > u'9')
            return false;
        number = number * 10 + (reference[j].unicode() - u'0');
        if (number > MaxRows)
            return false;
    }
    // Row 0, as in "A0", is refused.
    if (number < 1)
        return false;
    row = static_cast<int>(number);
    column = static_cast<int>(col);
    return true;
}

QString TVXlsxParts::DecodeEscapes(const QString &text)
{
    // Text without "_x" comes back as it is, with no copy.
    if (!text.contains(QStringLiteral("_x")))
        return text;
    QString decoded;
    decoded.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // An escape is exactly seven characters, _xHHHH_, and the test on i + 6 keeps that last
        // index inside the text. Example: "_x000D_" becomes a carriage return.
        if (text[i] == u'_' && i + 6 < text.size() && text[i + 1] == u'x' && text[i + 6] == u'_') {
            int value = 0;
            bool hex = true;
            for (int k = 2; k < 6; ++k) {
                const int digit = hexValue(text[i + k]);
                if (digit < 0) {
                    hex = false;
                    break;
                }
                value = value * 16 + digit;
            }
            // With a non-hex digit, the underscore is copied and the scan goes on at the next
            // character.
            if (hex) {
                decoded.append(QChar(static_cast<char16_t>(value)));
                i += 6;
                continue;
            }
        }
        decoded.append(text[i]);
    }
    return decoded;
}

std::optional<QDateTime> TVXlsxParts::SerialToDateTime(double serial, bool date1904)
{
    // Day 0 is 1900-01-00; the 1900 system counts a 29 February 1900 that
    // never was (serial 60), so from serial 61 on the count starts a day
    // earlier. The 1904 system has no such day.
    if (!std::isfinite(serial) || serial < 0 || serial >= 2958466.0)
        return std::nullopt;
    double whole = std::floor(serial);
    // The fraction of a day becomes rounded milliseconds. Rounding up to a full day moves to the
    // next day at midnight, so serial 1.9999999999 gives day 2 at 00:00.
    qint64 ms = std::llround((serial - whole) * 86400000.0);
    if (ms >= 86400000) {
        ms -= 86400000;
        whole += 1;
    }
    QDate date;
    // Examples: in the 1900 system serial 59 gives 1899-12-31 plus 59 days, 1900-02-28, and serial
    // 61 gives 1899-12-30 plus 61 days, 1900-03-01. In the 1904 system serial 0 gives 1904-01-01.
    if (date1904)
        date = QDate(1904, 1, 1).addDays(static_cast<qint64>(whole));
    else if (whole >= 61)
        date = QDate(1899, 12, 30).addDays(static_cast<qint64>(whole));
    else
        date = QDate(1899, 12, 31).addDays(static_cast<qint64>(whole));
    // Years past 9999 are refused.
    if (!date.isValid() || date.year() > 9999)
        return std::nullopt;
    return TVUtil::LocalDateTime(date, QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)));
}

bool TVXlsxParts::IsBuiltInDateFormat(int formatId)
{
    // 14-22: dates and times; 45-47: minutes and seconds; 27-36 and 50-58:
    // the East Asian date formats.
    return (formatId >= 14 && formatId <= 22) || (formatId >= 27 && formatId <= 36) ||
           (formatId >= 45 && formatId <= 47) || (formatId >= 50 && formatId <= 58);
}

bool TVXlsxParts::IsDateFormatCode(const QString &formatCode)
{
    // Only the first section counts (positive numbers); quoted text,
    // escaped and padding characters and [colour]/[condition]/[$-locale]
    // brackets say nothing about dates.
    for (qsizetype i = 0; i < formatCode.size(); ++i) {
        const QChar c = formatCode[i];
        // The first section has ended with no date letter in it, for example "0.00;[Red]dd".
        if (c == u';')
            return false;
        if (c == u'"') {
            const qsizetype close = formatCode.indexOf(u'"', i + 1);
            if (close < 0)
                return false;
            // Skips the quoted text, so "\"Day \"0" is no date; a quote that is never closed ends
            // the check as no date.
            i = close;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            // The next character is escaped or padding, so "\d" does not count as a day.
            ++i;
        } else if (c == u'[') {
            const qsizetype close = formatCode.indexOf(u']', i + 1);
            if (close < 0)
                return false;
            // Skips the bracket, so "[$-409]d-mmm" is a date because of its d, and "[h]:mm" is a
            // date because of its m.
            i = close;
        } else {
            switch (c.toLower().unicode()) {
            case u'd': case u'm': case u'y': case u'h': case u's':
                // Any d, m, y, h or s outside quotes and brackets means a date or time; "General"
                // holds none of these.
                return true;
            default:
                break;
            }
        }
    }
    return false;
}

bool TVXlsxParts::IsDateFormat(int formatId, const QString &formatCode)
{
    // A custom code, when there is one, decides alone; the built-in table is not asked.
    if (!formatCode.isEmpty())
        return IsDateFormatCode(formatCode);
    return IsBuiltInDateFormat(formatId);
}
