/*
 * Reads .xls workbooks by running a separate helper program and decoding what it writes to
 * standard output with TVXlsStream. Open checks the file, runs the helper with the file name alone
 * to get the sheet names, and only then keeps the file name. ReadSheetRows runs the helper again
 * with the file name and a sheet index to get that sheet's rows. Each call starts a new process,
 * so between calls the object holds only the file name, the sheet names and the last error text.
 * Open calls Close first, so a failed Open leaves no workbook open.
 */
#include "desktop/data/spreadsheet/xls_reader.h"

#include "desktop/data/spreadsheet/xls_stream.h"

#include "core/open_database_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace {

QString tr(const char *text) { return QCoreApplication::translate("TVXlsReader", text); }

const QString HelperName = QStringLiteral("quelvo_xls_reader");

// True only for an existing regular file with execute permission; a folder or a plain file does
// not count.
bool IsProgram(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

} // namespace

QString TVXlsReader::HelperPath()
{
    // When the variable is set but names no program, the result is empty and the other places are
    // not tried, so a wrong setting shows up as "not installed".
    const QString named = qEnvironmentVariable("QUELVO_XLS_READER");
    if (!named.isEmpty())
        return IsProgram(named) ? named : QString();
    // The program's folder can only be asked of a running QCoreApplication; without one that place
    // is skipped.
    if (QCoreApplication::instance()) {
        const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(HelperName);
        if (IsProgram(beside))
            return beside;
    }
#ifdef QUELVO_INSTALL_BINDIR
    const QString installed = QDir(QStringLiteral(QUELVO_INSTALL_BINDIR)).filePath(HelperName);
    if (IsProgram(installed))
        return installed;
#endif
    return QString();
}

bool TVXlsReader::Fail(const QString &text)
{
    // Records the text and returns false, so callers can end with return Fail(...).
    m_errorText = text;
    return false;
}

void TVXlsReader::Close()
{
    m_fileName.clear();
    m_sheetNames.clear();
    m_errorText.clear();
}

std::optional<QByteArray> TVXlsReader::RunHelper(const QStringList &arguments)
{
    const QString helper = HelperPath();
    if (helper.isEmpty()) {
        Fail(tr("the .xls reader (%1) is not installed").arg(HelperName));
        return std::nullopt;
    }
    QProcess process;
    process.setProgram(helper);
    process.setArguments(arguments);
    // What a crash inside libfreexl prints is of no use to the user.
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted()) {
        Fail(tr("the .xls reader could not be started: %1").arg(process.errorString()));
        return std::nullopt;
    }
    // Timeout of 120 seconds becomes 120000 milliseconds for waitForFinished.
    const int timeout = int(std::chrono::milliseconds(Timeout).count());
    if (!process.waitForFinished(timeout)) {
        // Waiting after the kill lets the process really end before the QProcess object goes out
        // of scope.
        process.kill();
        process.waitForFinished();
        Fail(tr("reading the workbook took too long; it may be damaged"));
        return std::nullopt;
    }
    const QByteArray output = process.readAllStandardOutput();
    // A crash, or any exit code other than 0 or 1, counts as a damaged workbook; with 0 or 1 the
    // output is passed on, and an E line in it becomes the error when it is decoded.
    if (process.exitStatus() != QProcess::NormalExit || (process.exitCode() != 0 && process.exitCode() != 1)) {
        Fail(tr("the workbook is damaged: reading it failed"));
        return std::nullopt;
    }
    return output;
}

bool TVXlsReader::Open(const QString &fileName)
{
    Close();
    if (!QFileInfo(fileName).isFile())
        return Fail(tr("the file does not exist or cannot be read"));
    // The helper reads it in a process of its own, which leaves this one's
    // locks alone; but a database is no workbook either.
    if (const QString refusal = TVOpenDatabaseFiles::Refusal(fileName); !refusal.isEmpty())
        return Fail(refusal);
    const std::optional<QByteArray> output = RunHelper({fileName});
    if (!output)
        return false;
    QString error;
    if (!TVXlsStream::DecodeSheetNames(*output, m_sheetNames, error))
        return Fail(error);
    // Set only after the names decode, so ReadSheetRows treats a non-empty file name as "a
    // workbook is open".
    m_fileName = fileName;
    return true;
}

bool TVXlsReader::ReadSheetRows(int index, TVSheetRows &rows)
{
    rows.clear();
    if (m_fileName.isEmpty())
        return Fail(tr("no workbook is open"));
    if (index < 0 || index >= m_sheetNames.size())
        return Fail(tr("the workbook has no sheet %1").arg(index + 1));
    const std::optional<QByteArray> output = RunHelper({m_fileName, QString::number(index)});
    if (!output)
        return false;
    QString error;
    if (!TVXlsStream::DecodeRows(*output, rows, error))
        return Fail(tr("sheet \"%1\": %2").arg(m_sheetNames[index], error));
    // Clears an error left by an earlier failed call, since success does not go through Fail.
    m_errorText.clear();
    return true;
}
