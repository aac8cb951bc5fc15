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
// " - " with the message when there is one). Lines end in CR LF.
namespace TVLogFile {

// "yyyy-MM-dd HH:mm:ss" whatever the locale; a stamp at exactly midnight
// gives the date alone, a null stamp the empty text.
QString FormatTimeStamp(const QDateTime &stamp);

// The line of one record, without the line end. Line feeds and then carriage
// returns are trimmed off both ends of the message; breaks inside it stay.
QString FormatLine(const TVGSMServerLog &record);

} // namespace TVLogFile

// Appends lines to the log file without reading or rewriting what is there.
// Lines are written in the file's own encoding: UTF-16 when the file starts
// with a UTF-16 byte-order mark, UTF-8 otherwise (also for a new file).
class TVLogFileAppender {
public:
    explicit TVLogFileAppender(const QString &fileName);

    // Opens (creating) the file for appending; false when it cannot be.
    bool Open();
    // Writes the line and CR LF; false when not all of it reached the file.
    bool AppendLine(const QString &line);

private:
    QFile m_file;
    QStringConverter::Encoding m_encoding = QStringConverter::Utf8;
    // A file whose last line lacks its end gets one before our first line,
    // so that line is not glued to the foreign one.
    bool m_needsLineBreak = false;
};
