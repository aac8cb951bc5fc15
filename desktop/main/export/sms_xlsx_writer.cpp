/*
 * Writes the export workbook with libxlsxwriter into a temporary file beside the target, and moves
 * it onto the target only in Finish. Calls go in the order Begin (checks, workbook, formats,
 * header row), then AddRow for each data row, then Finish. Abandon, which the destructor and Begin
 * also run, frees an unfinished workbook and deletes its temporary file. m_workbook, m_sheet and
 * m_temporaryPath tell the methods whether a workbook is in progress, and m_rows counts the data
 * rows written so far.
 */
#include "desktop/main/export/sms_xlsx_writer.h"

#include "core/open_database_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <xlsxwriter.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

QString tr(const char *text) { return QCoreApplication::translate("TVSMSXlsxWriter", text); }

struct Column {
    // For example, 5120 / 256 makes the DATE column 20 characters wide.
    double width;  // in characters: the template's widths are in 1/256 of one
    bool text;     // the built-in text format "@"
    bool date;
};

const Column kColumns[] = {
    {5120 / 256.0, false, true},   // DATE
    {6034 / 256.0, true, false},   // SUBJECT
    {11117 / 256.0, false, false}, // MESSAGE
    {4425 / 256.0, true, false},   // MOBILENUMBER
    {5156 / 256.0, false, false},  // CONTACTNAME
    {5558 / 256.0, false, false},  // GROUPNAME
    {3584 / 256.0, false, false},  // SMSTYPE
    {5376 / 256.0, false, false},  // DEVICECODE
    {3949 / 256.0, false, false},  // IMSI
};
// Nine columns, matching the nine header names that WriteHeader reads by column index.
constexpr lxw_col_t kColumnCount = sizeof kColumns / sizeof kColumns[0];
constexpr uint8_t kBuiltInTextFormat = 49;

QString lxwText(lxw_error code) { return QString::fromUtf8(lxw_strerror(code)); }

// A name in the folder of fileName that no file has yet.
QString temporaryNameBeside(const QString &fileName)
{
    const QFileInfo info(fileName);
    for (;;) {
        // The name starts with a dot and ends in eight zero-padded hex digits of a random number,
        // for example ".out.xlsx.0000abcd.tmp". Keeping it in the target's folder means the final
        // rename stays within one folder. The loop repeats until a free name turns up.
        const QString candidate = info.dir().filePath(
            QStringLiteral(".%1.%2.tmp").arg(info.fileName()).arg(QRandomGenerator::global()->generate(), 8, 16,
                                                                   QLatin1Char('0')));
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

}  // namespace

TVSMSXlsxWriter::TVSMSXlsxWriter() = default;

TVSMSXlsxWriter::~TVSMSXlsxWriter() { Abandon(); }

bool TVSMSXlsxWriter::Begin(const QString &fileName, QString &error)
{
    // Dropping any unfinished workbook first lets a writer be begun again without leaving an old
    // temporary file behind.
    Abandon();
    const QFileInfo target(fileName);
    // A blank name or a folder is refused before anything is created.
    if (fileName.trimmed().isEmpty() || target.isDir()) {
        error = tr("\"%1\" is no file name").arg(fileName);
        return false;
    }
    if (!target.dir().exists()) {
        error = tr("the folder %1 does not exist").arg(QDir::toNativeSeparators(target.absolutePath()));
        return false;
    }
    // The workbook replaces the named file when it is finished.
    if (const QString refusal = TVOpenDatabaseFiles::Refusal(fileName); !refusal.isEmpty()) {
        error = refusal;
        return false;
    }
    m_fileName = target.absoluteFilePath();
    m_temporaryPath = temporaryNameBeside(m_fileName);
    lxw_workbook_options options{};
    // Rows go to disk as they come, so a search of 100000 rows does not
    // sit in memory twice.
    options.constant_memory = LXW_TRUE;
    // In constant memory mode libxlsxwriter takes rows only in ascending order. The header row
    // followed by AddRow's increasing rows keeps that order.
    m_workbook = workbook_new_opt(QFile::encodeName(m_temporaryPath).constData(), &options);
    if (!m_workbook) {
        error = tr("cannot start a workbook for %1").arg(QDir::toNativeSeparators(m_fileName));
        return false;
    }
    m_sheet = workbook_add_worksheet(m_workbook, "SMS");
    m_dateFormat = workbook_add_format(m_workbook);
    m_textFormat = workbook_add_format(m_workbook);
    // If any part is missing, Abandon frees the workbook and its temporary file before returning.
    if (!m_sheet || !m_dateFormat || !m_textFormat) {
        error = tr("cannot start a workbook for %1").arg(QDir::toNativeSeparators(m_fileName));
        Abandon();
        return false;
    }
    format_set_num_format(m_dateFormat, "m/d/yy\\ h:mm;@");
    format_set_num_format_index(m_textFormat, kBuiltInTextFormat);
    return WriteHeader(error);
}

bool TVSMSXlsxWriter::WriteHeader(QString &error)
{
    const QStringList &header = TVSMSExportRows::Header();
    for (lxw_col_t column = 0; column < kColumnCount; ++column) {
        const Column &c = kColumns[column];
        // DATE gets the date format, SUBJECT and MOBILENUMBER the text format, and the other
        // columns none. Each column's format is set before its header cell is written.
        lxw_format *format = c.date ? m_dateFormat : (c.text ? m_textFormat : nullptr);
        lxw_error result = worksheet_set_column(m_sheet, column, column, c.width, format);
        if (result == LXW_NO_ERROR)
            result = worksheet_write_string(m_sheet, 0, column, header[column].toUtf8().constData(), nullptr);
        if (result != LXW_NO_ERROR) {
            error = lxwText(result);
            Abandon();
            return false;
        }
    }
    return true;
}

bool TVSMSXlsxWriter::AddRow(const TVSMSExportRow &row, QString &error)
{
    if (!m_sheet) {
        error = tr("no workbook is being written");
        return false;
    }
    // Row 0 holds the header, so the first data row (m_rows 0) goes to row 1 and the tenth to row
    // 10.
    const lxw_row_t sheetRow = static_cast<lxw_row_t>(m_rows) + 1;
    lxw_error result = LXW_NO_ERROR;
    if (row.date.isValid()) {
        const QDateTime local = row.date.toLocalTime();
        // The date is written in local time, with milliseconds folded into the seconds:
        // 12:30:45.250 gives 45.25.
        lxw_datetime moment{local.date().year(), local.date().month(), local.date().day(), local.time().hour(),
                            local.time().minute(), local.time().second() + local.time().msec() / 1000.0};
        result = worksheet_write_datetime(m_sheet, sheetRow, 0, &moment, m_dateFormat);
    }
    const QString *texts[] = {&row.subject, &row.message,  &row.mobileNumber, &row.contactName,
                              &row.groupName, &row.folder, &row.deviceCode, &row.imsi};
    for (lxw_col_t column = 1; column < kColumnCount && result == LXW_NO_ERROR; ++column) {
        const QString &text = *texts[column - 1];
        // Empty texts are not written, so the cell stays blank.
        if (text.isEmpty())
            continue;
        lxw_format *format = kColumns[column].text ? m_textFormat : nullptr;
        result = worksheet_write_string(m_sheet, sheetRow, column, TVSMSExportRows::CellText(text).toUtf8().constData(),
                                        format);
    }
    // A failed row is not counted and the workbook is kept; the caller decides whether to Abandon.
    if (result != LXW_NO_ERROR) {
        error = lxwText(result);
        return false;
    }
    ++m_rows;
    return true;
}

bool TVSMSXlsxWriter::Finish(QString &error)
{
    if (!m_workbook) {
        error = tr("no workbook is being written");
        return false;
    }
    // workbook_close also frees the workbook, so both pointers are cleared at once and Abandon
    // will not free it again.
    const lxw_error closed = workbook_close(m_workbook);
    m_workbook = nullptr;
    m_sheet = nullptr;
    if (closed != LXW_NO_ERROR) {
        error = tr("cannot write %1: %2").arg(QDir::toNativeSeparators(m_fileName), lxwText(closed));
        // Here Abandon only deletes the temporary file, since the workbook is already gone.
        Abandon();
        return false;
    }
    // rename() replaces an existing file in one step: readers see the old
    // workbook or the new one, never a mix.
    if (std::rename(QFile::encodeName(m_temporaryPath).constData(), QFile::encodeName(m_fileName).constData()) != 0) {
        error = tr("cannot replace %1: %2").arg(QDir::toNativeSeparators(m_fileName),
                                                 QString::fromLocal8Bit(std::strerror(errno)));
        Abandon();
        return false;
    }
    // After the rename the temporary name no longer exists; clearing it leaves the destructor's
    // Abandon nothing to remove. m_rows is left as it is.
    m_temporaryPath.clear();
    return true;
}

void TVSMSXlsxWriter::Abandon()
{
    if (m_workbook) {
        // The workbook is freed without being written out, and the temporary file is removed next.
        lxw_workbook_free(m_workbook);
        m_workbook = nullptr;
        m_sheet = nullptr;
    }
    if (!m_temporaryPath.isEmpty()) {
        QFile::remove(m_temporaryPath);
        m_temporaryPath.clear();
    }
    // Calling Abandon again, or on a writer never begun, changes nothing further.
    m_rows = 0;
}
