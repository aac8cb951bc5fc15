#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QString>
#include <QStringConverter>

#include <optional>

class TVGSMServerLog;

// The text log file: one line per log event, fields separated by " ; ":
//   2026-12-12 05:34:16 ; KOR-404 ; GSM1 ; /dev/ttyUSB0 ; Device Disconnected device not responding - AT+CMGL=1
// (time stamp, "KOR-" and the event code, source, port, the code's text, and
// " - " with the message when there is one). Lines end in LF, as on standard
// error, and one event is always one line.
namespace TVLogFile {

// "yyyy-MM-dd HH:mm:ss" whatever the locale; a stamp at exactly midnight
// gives the date alone, a null stamp the empty text.
QString FormatTimeStamp(const QDateTime &stamp);

// The line of one record, without the line end. Line feeds and then carriage
// returns are trimmed off both ends of the message; a break inside it (a
// driver's error text of several lines) becomes " | ", so that every event
// stays one line for grep and the journal.
QString FormatLine(const TVGSMServerLog &record);

} // namespace TVLogFile

// Appends lines to the log file without reading or rewriting what is there.
// Lines are written in the file's own encoding: UTF-16 when the file starts
// with a UTF-16 byte-order mark, UTF-8 otherwise (also for a new file).
class TVLogFileAppender {
public:
    explicit TVLogFileAppender(const QString &fileName);

    // Opens (creating) the file for appending; false when it cannot be. A
    // file it creates may be read by its owner and group only (0640, less
    // what the umask takes): the log holds numbers and message texts.
    bool Open();
    // Makes the folder and the folders on its way that are missing, each for
    // its owner and group only (0750, less what the umask takes); folders
    // that exist are left as they are. False with the reason otherwise.
    static bool MakeFolder(const QString &path, QString *reason = nullptr);
    // Writes the line and LF; false when not all of it reached the file.
    bool AppendLine(const QString &line);
    // Why the last Open or AppendLine failed.
    const QString &GetErrorText() const { return m_errorText; }

private:
    QFile m_file;
    QString m_errorText;
    QStringConverter::Encoding m_encoding = QStringConverter::Utf8;
    // A file whose last line lacks its end gets one before our first line,
    // so that line is not glued to the foreign one.
    bool m_needsLineBreak = false;
};
