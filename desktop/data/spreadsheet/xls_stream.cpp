/*
 * Writes and reads the line format that carries sheet names and rows from the .xls helper back to
 * the program. The encoders put their lines between Mark and End, except EncodeError, which writes
 * Mark and one E line with no End. Both decoders first hand the bytes to Body, which checks the
 * frame and returns the lines in between as views into those bytes. They then parse each line by
 * its leading letter and clear their output on any failure.
 */
#include "desktop/data/spreadsheet/xls_stream.h"

#include <QCoreApplication>
#include <QDateTime>

#include <cmath>

namespace {

// Mark must be the first line of every stream; End closes a complete one, so output without it
// counts as cut short.
const QByteArray Mark = QByteArrayLiteral("QVXLS 1");
const QByteArray End = QByteArrayLiteral(".");

QString tr(const char *text) { return QCoreApplication::translate("TVXlsStream", text); }

QByteArray Encoded(const QString &text) { return text.toUtf8().toPercentEncoding(); }
QString Decoded(QByteArrayView field) { return QString::fromUtf8(QByteArray::fromPercentEncoding(field.toByteArray())); }

QByteArray CellLine(int column, const QVariant &value)
{
    QByteArray kind;
    QByteArray text;
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
        kind = "i";
        text = QByteArray::number(value.toLongLong());
        break;
    case QMetaType::Double:
        kind = "d";
        text = QByteArray::number(value.toDouble(), 'g', 17);
        break;
    case QMetaType::QDateTime:
        kind = "D";
        text = value.toDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1();
        break;
    case QMetaType::Bool:
        kind = "b";
        text = value.toBool() ? "1" : "0";
        break;
    default:
        kind = "t";
        text = Encoded(value.toString());
        break;
    }
    return "C " + QByteArray::number(column) + ' ' + kind + ' ' + text + '\n';
}

// The lines between the mark and the end; nullopt-like false with error
// when the frame is broken. An error stream gives its own text.
bool Body(const QByteArray &bytes, QList<QByteArrayView> &lines, QString &error)
{
    lines.clear();
    const QByteArrayView all(bytes);
    qsizetype start = 0;
    bool first = true;
    bool ended = false;
    // Every line must end in a newline; bytes left over after the last newline make the output
    // count as cut short.
    while (start < all.size()) {
        qsizetype stop = all.indexOf('\n', start);
        if (stop < 0) {
            error = tr("the reader's output is cut short");
            return false;
        }
        const QByteArrayView line = all.sliced(start, stop - start);
        start = stop + 1;
        // Any line after End, even an empty one, is refused.
        if (ended) {
            error = tr("the reader's output goes on after its end");
            return false;
        }
        if (first) {
            if (line != Mark) {
                error = tr("the reader's output is not understood");
                return false;
            }
            first = false;
            continue;
        }
        // An E line ends decoding at once, before End is reached; an empty error text is replaced
        // by a general one.
        if (line.startsWith("E ")) {
            error = Decoded(line.sliced(2));
            if (error.isEmpty())
                error = tr("the workbook cannot be read");
            return false;
        }
        if (line == End) {
            ended = true;
            continue;
        }
        lines.append(line);
    }
    // Empty bytes mean the helper printed nothing; a Mark with no End means its output stopped
    // early.
    if (first || !ended) {
        error = first ? tr("the reader gave no output") : tr("the reader's output is cut short");
        return false;
    }
    return true;
}

bool ParseCell(QByteArrayView line, int &column, QVariant &value)
{
    // "C <column> <kind> <value>"; the value may be empty (an empty text).
    if (!line.startsWith("C "))
        return false;
    const QByteArrayView rest = line.sliced(2);
    const qsizetype space1 = rest.indexOf(' ');
    // space1 <= 0 rejects a missing or empty column, and the space required at space1 + 2 makes
    // the kind exactly one character. Example: "C 12 t " gives rest "12 t ", space1 2 and a space
    // at 4, so the text is empty.
    if (space1 <= 0 || space1 + 2 >= rest.size() || rest[space1 + 2] != ' ')
        return false;
    bool ok = false;
    const qlonglong parsedColumn = rest.first(space1).toLongLong(&ok);
    // Columns must lie in 0 to 65535; anything else fails the line.
    if (!ok || parsedColumn < 0 || parsedColumn >= 65536)
        return false;
    column = int(parsedColumn);
    const char kind = rest[space1 + 1];
    const QByteArrayView text = rest.sliced(space1 + 3);
    switch (kind) {
    case 'i': {
        const qlonglong number = text.toLongLong(&ok);
        // The value is set even when parsing fails, but the false result makes DecodeRows discard
        // the whole stream.
        value = number;
        return ok;
    }
    case 'd': {
        const double number = text.toDouble(&ok);
        value = number;
        return ok && std::isfinite(number);
    }
    case 'D': {
        const QDateTime dt = QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
        value = dt;
        return dt.isValid();
    }
    case 'b':
        // Only "1" and "0" are accepted; any other text fails the line.
        value = text == "1";
        return text == "1" || text == "0";
    case 't':
        value = Decoded(text);
        return true;
    default:
        return false;
    }
}

} // namespace

namespace TVXlsStream {

QByteArray EncodeSheetNames(const QStringList &names)
{
    QByteArray out = Mark + '\n';
    for (const QString &name : names)
        out += "S " + Encoded(name) + '\n';
    return out + End + '\n';
}

QByteArray EncodeRows(const TVSheetRows &rows)
{
    QByteArray out = Mark + '\n';
    for (const QVariantList &row : rows) {
        out += "R\n";
        for (int c = 0; c < row.size(); ++c) {
            // Empty (invalid) cells get no line; the column numbers of the later cells leave the
            // gap, which DecodeRows fills again with empty cells.
            if (row[c].isValid())
                out += CellLine(c, row[c]);
        }
    }
    return out + End + '\n';
}

QByteArray EncodeError(const QString &text) { return Mark + '\n' + "E " + Encoded(text) + '\n'; }

bool DecodeSheetNames(const QByteArray &bytes, QStringList &names, QString &error)
{
    names.clear();
    QList<QByteArrayView> lines;
    if (!Body(bytes, lines, error))
        return false;
    for (const QByteArrayView line : lines) {
        // Any line other than an S line, C and R lines included, makes the stream unreadable as a
        // sheet listing.
        if (!line.startsWith("S ")) {
            names.clear();
            error = tr("the reader's output is not understood");
            return false;
        }
        names.append(Decoded(line.sliced(2)));
    }
    return true;
}

bool DecodeRows(const QByteArray &bytes, TVSheetRows &rows, QString &error, qint64 maxCellSlots)
{
    rows.clear();
    QList<QByteArrayView> lines;
    if (!Body(bytes, lines, error))
        return false;
    qint64 cellSlots = 0;
    const auto fail = [&](const QString &text) {
        rows.clear();
        error = text;
        return false;
    };
    for (const QByteArrayView line : lines) {
        // An R line starts a new row even when no cells follow, so empty rows are kept.
        if (line == "R") {
            rows.append(QVariantList());
            continue;
        }
        int column = 0;
        QVariant value;
        // A C line before any R line has no row to belong to and is refused.
        if (rows.isEmpty() || !ParseCell(line, column, value))
            return fail(tr("the reader's output is not understood"));
        QVariantList &row = rows.last();
        // Columns must rise within a row, so a repeated or lower column is refused.
        if (column < row.size())
            return fail(tr("the reader's output is not understood"));
        // Counts the holes before the cell as well as the cell itself: a row holding 2 cells that
        // gets column 5 adds 5 - 2 + 1 = 4 slots. The total runs over all rows.
        cellSlots += column - row.size() + 1;
        if (cellSlots > maxCellSlots)
            return fail(tr("the sheet has more cells than an import takes (%1)").arg(maxCellSlots));
        while (row.size() < column)
            row.append(QVariant());
        row.append(value);
    }
    return true;
}

} // namespace TVXlsStream
