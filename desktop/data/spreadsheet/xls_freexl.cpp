#include "desktop/data/spreadsheet/xls_freexl.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>

#include <freexl.h>

#include <cmath>
#include <limits>

namespace {

QString tr(const char *text) { return QCoreApplication::translate("TVFreeXlWorkbook", text); }

QString Utf8(const char *text) { return text ? QString::fromUtf8(text) : QString(); }

// libfreexl gives dates and times as fixed-form texts.
QVariant DateValue(unsigned char type, const char *text)
{
    const QString value = Utf8(text);
    QDateTime result;
    switch (type) {
    case FREEXL_CELL_DATE:
        result = QDateTime(QDate::fromString(value, QStringLiteral("yyyy-MM-dd")), QTime(0, 0));
        break;
    case FREEXL_CELL_DATETIME:
        result = QDateTime::fromString(value, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        break;
    case FREEXL_CELL_TIME:
        // A time alone is a time on the day the date system counts from.
        result = QDateTime(QDate(1899, 12, 30), QTime::fromString(value, QStringLiteral("HH:mm:ss")));
        break;
    default:
        break;
    }
    // A text libfreexl could not make a date of stays the text it was.
    return result.isValid() ? QVariant(result) : QVariant(value);
}

QVariant CellValue(const FreeXL_CellValue &cell)
{
    switch (cell.type) {
    case FREEXL_CELL_INT:
        return QVariant(qlonglong(cell.value.int_value));
    case FREEXL_CELL_DOUBLE: {
        // Whole numbers come as doubles more often than not (phone numbers
        // typed into number cells): keep them whole, as the .xlsx reader does.
        const double d = cell.value.double_value;
        constexpr double wholeLimit = 9007199254740992.0; // 2^53
        if (std::isfinite(d) && std::trunc(d) == d && std::fabs(d) < wholeLimit)
            return QVariant(qlonglong(d));
        return std::isfinite(d) ? QVariant(d) : QVariant();
    }
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT: {
        const QString text = Utf8(cell.value.text_value);
        return text.isEmpty() ? QVariant() : QVariant(text);
    }
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
    case FREEXL_CELL_TIME:
        return DateValue(cell.type, cell.value.text_value);
    default:
        return QVariant();
    }
}

} // namespace

TVFreeXlWorkbook::~TVFreeXlWorkbook() { Close(); }

QString TVFreeXlWorkbook::ErrorText(int code)
{
    switch (code) {
    case FREEXL_FILE_NOT_FOUND:
        return tr("the file does not exist or cannot be read");
    case FREEXL_INSUFFICIENT_MEMORY:
        return tr("not enough memory to read the workbook");
    case FREEXL_INVALID_CFBF_HEADER:
    case FREEXL_CFBF_INVALID_SIGNATURE:
        return tr("not an Excel 97-2003 workbook (.xls)");
    case FREEXL_BIFF_PASSWORD:
        return tr("the workbook is protected by a password");
    case FREEXL_UNSUPPORTED_CHARSET:
        return tr("the workbook's character set is not supported");
    case FREEXL_CRAFTED_FILE:
        return tr("the workbook is damaged beyond reading");
    default:
        return tr("the workbook is damaged (error %1)").arg(code);
    }
}

bool TVFreeXlWorkbook::Fail(const QString &text)
{
    m_errorText = text;
    return false;
}

void TVFreeXlWorkbook::Close()
{
    if (m_handle)
        freexl_close(m_handle);
    m_handle = nullptr;
    m_sheetNames.clear();
    m_errorText.clear();
}

bool TVFreeXlWorkbook::Open(const QString &fileName)
{
    Close();
    if (!QFile::exists(fileName))
        return Fail(ErrorText(FREEXL_FILE_NOT_FOUND));
    {
        // libfreexl reports a file that is too short as a read error: look at
        // the compound document's signature first, to say what is wrong.
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly))
            return Fail(ErrorText(FREEXL_FILE_NOT_FOUND));
        static const QByteArray signature("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
        if (file.read(signature.size()) != signature)
            return Fail(ErrorText(FREEXL_INVALID_CFBF_HEADER));
    }
    const QByteArray path = QFile::encodeName(fileName);
    const void *handle = nullptr;
    const int opened = freexl_open(path.constData(), &handle);
    if (opened != FREEXL_OK) {
        // libfreexl hands back a half-made handle on some failures.
        if (handle)
            freexl_close(handle);
        return Fail(ErrorText(opened));
    }
    m_handle = handle;

    unsigned int info = 0;
    if (freexl_get_info(m_handle, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED) {
        Close();
        return Fail(ErrorText(FREEXL_BIFF_PASSWORD));
    }
    unsigned int sheets = 0;
    const int counted = freexl_get_info(m_handle, FREEXL_BIFF_SHEET_COUNT, &sheets);
    if (counted != FREEXL_OK) {
        Close();
        return Fail(ErrorText(counted));
    }
    for (unsigned int i = 0; i < sheets && i <= std::numeric_limits<unsigned short>::max(); ++i) {
        const char *name = nullptr;
        const int named = freexl_get_worksheet_name(m_handle, static_cast<unsigned short>(i), &name);
        if (named != FREEXL_OK) {
            Close();
            return Fail(ErrorText(named));
        }
        m_sheetNames.append(Utf8(name));
    }
    return true;
}

bool TVFreeXlWorkbook::ReadSheetRows(int index, TVSheetRows &rows)
{
    rows.clear();
    if (!m_handle)
        return Fail(tr("no workbook is open"));
    if (index < 0 || index >= m_sheetNames.size())
        return Fail(tr("the workbook has no sheet %1").arg(index + 1));
    const QString &name = m_sheetNames[index];
    int result = freexl_select_active_worksheet(m_handle, static_cast<unsigned short>(index));
    unsigned int rowCount = 0;
    unsigned short columnCount = 0;
    if (result == FREEXL_OK)
        result = freexl_worksheet_dimensions(m_handle, &rowCount, &columnCount);
    if (result != FREEXL_OK)
        return Fail(tr("sheet \"%1\": %2").arg(name, ErrorText(result)));

    qint64 cellSlots = 0;
    for (unsigned int r = 0; r < rowCount; ++r) {
        QVariantList row;
        int last = -1;
        for (unsigned short c = 0; c < columnCount; ++c) {
            FreeXL_CellValue cell{};
            result = freexl_get_cell_value(m_handle, r, c, &cell);
            if (result != FREEXL_OK) {
                rows.clear();
                return Fail(tr("sheet \"%1\", row %2: %3").arg(name).arg(r + 1).arg(ErrorText(result)));
            }
            const QVariant value = CellValue(cell);
            if (!value.isValid())
                continue;
            cellSlots += c - last;
            if (cellSlots > MaxCellSlots) {
                rows.clear();
                return Fail(tr("sheet \"%1\" has more cells than an import takes (%2)").arg(name).arg(MaxCellSlots));
            }
            while (row.size() < c)
                row.append(QVariant());
            row.append(value);
            last = c;
        }
        rows.append(row);
    }
    // Rows that libfreexl counts but that hold nothing are not records.
    while (!rows.isEmpty() && rows.last().isEmpty())
        rows.removeLast();
    m_errorText.clear();
    return true;
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUELVO_XLS_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define QUELVO_XLS_ASAN 1
#endif
#ifdef QUELVO_XLS_ASAN
// libfreexl 1.0.6 loses a few hundred bytes of its own on some damaged
// workbooks (cell records it gave up on), after freexl_close. That is the
// library's, not ours: the sanitizer build keeps reporting our leaks only.
extern "C" const char *__lsan_default_suppressions() { return "leak:libfreexl.so\n"; }
#endif
