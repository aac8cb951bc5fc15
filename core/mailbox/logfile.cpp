#include "core/mailbox/logfile.h"

#include "core/mailbox/gsmobjectcontainer.h"
#include "core/mailbox/serverlog.h"
#include "core/open_database_files.h"
#include "core/string_op.h"

#include <QDir>
#include <QFileInfo>
#include <QStringEncoder>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

QString TVLogFile::FormatTimeStamp(const QDateTime &stamp)
{
    if (!stamp.isValid())
        return QString();
    if (stamp.time() == QTime(0, 0))
        return stamp.toString(QStringLiteral("yyyy-MM-dd"));
    return stamp.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

namespace {

// Each run of line breaks inside the text, with the indentation after it,
// becomes " | "; breaks at either end go.
QString OneLine(const QString &text)
{
    if (!text.contains(u'\n') && !text.contains(u'\r'))
        return text;
    QString joined;
    joined.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size();) {
        const QChar ch = text[i];
        if (ch != u'\n' && ch != u'\r') {
            joined += ch;
            ++i;
            continue;
        }
        while (i < text.size() && (text[i] == u'\n' || text[i] == u'\r' || text[i] == u'\t' || text[i] == u' '))
            ++i;
        while (joined.endsWith(u' '))
            joined.chop(1);
        // A break at either end separates nothing.
        if (!joined.isEmpty() && i < text.size())
            joined += QStringLiteral(" | ");
    }
    return joined;
}

} // namespace

QString TVLogFile::FormatLine(const TVGSMServerLog &record)
{
    const QString separator = QStringLiteral(" ; ");
    QString line = FormatTimeStamp(record.GetTimeStamp()) + separator + QStringLiteral("KOR-")
        + QString::number(record.GetCode()) + separator + record.GetSource() + separator + record.GetPortName()
        + separator + record.GetCodeText();
    // An empty message adds nothing; a message of line ends only still adds
    // the " - ", so the reader sees that the event carried something.
    if (!record.GetMessage().isEmpty()) {
        const QString message = TVStringOp::Trim(record.GetMessage(), QStringLiteral("\n"));
        line += QStringLiteral(" - ") + OneLine(TVStringOp::Trim(message, QStringLiteral("\r")));
    }
    return line;
}

TVLogFileAppender::TVLogFileAppender(const QString &fileName) : m_file(fileName) {}

bool TVLogFileAppender::Open()
{
    // Appending to the database would end its locks, and then the database.
    if (const QString refusal = TVOpenDatabaseFiles::Refusal(m_file.fileName()); !refusal.isEmpty()) {
        m_errorText = refusal;
        return false;
    }
    {
        QFile existing(m_file.fileName());
        // A device (/dev/stderr, /dev/full) has no tail to look at.
        if (existing.open(QIODevice::ReadOnly) && !existing.isSequential() && existing.size() > 0) {
            const QByteArray head = existing.read(3);
            qint64 bomSize = 0;
            if (head.startsWith(QByteArray("\xFF\xFE", 2))) {
                m_encoding = QStringConverter::Utf16LE;
                bomSize = 2;
            } else if (head.startsWith(QByteArray("\xFE\xFF", 2))) {
                m_encoding = QStringConverter::Utf16BE;
                bomSize = 2;
            } else if (head == QByteArray("\xEF\xBB\xBF", 3)) {
                bomSize = 3;
            }
            const QByteArray lineFeed = m_encoding == QStringConverter::Utf16LE ? QByteArray("\n\0", 2)
                : m_encoding == QStringConverter::Utf16BE                        ? QByteArray("\0\n", 2)
                                                                                 : QByteArray("\n");
            if (existing.size() > bomSize && existing.seek(existing.size() - lineFeed.size()))
                m_needsLineBreak = existing.read(lineFeed.size()) != lineFeed;
        }
    }
    // Unbuffered, so that a failed write is reported by the write itself.
    if (m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered,
                    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup))
        return true;
    m_errorText = m_file.errorString();
    return false;
}

bool TVLogFileAppender::MakeFolder(const QString &path, QString *reason)
{
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QStringList missing;
    QString existing = absolute;
    while (!QFileInfo(existing).exists()) {
        missing.prepend(existing);
        const QString parent = QFileInfo(existing).path();
        if (parent == existing)
            break;
        existing = parent;
    }
    if (!QFileInfo(existing).isDir()) {
        if (reason)
            *reason = QStringLiteral("%1 is no folder").arg(existing);
        return false;
    }
    for (const QString &folder : std::as_const(missing)) {
        if (::mkdir(QFile::encodeName(folder).constData(), 0750) != 0 && errno != EEXIST) {
            if (reason)
                *reason = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
    }
    return true;
}

bool TVLogFileAppender::AppendLine(const QString &line)
{
    if (!m_file.isOpen())
        return false;
    QString text = line + u'\n';
    if (m_needsLineBreak)
        text.prepend(u'\n');
    QStringEncoder encoder(m_encoding);
    const QByteArray bytes = encoder.encode(text);
    const qint64 sizeBefore = m_file.isSequential() ? 0 : m_file.size();
    if (m_file.write(bytes) != bytes.size()) {
        m_errorText = m_file.errorString();
        // A full disk or a file size limit can take part of the line. Cut it
        // off again: the event stays queued and its whole line comes with
        // the next pass, instead of a fragment followed by the line.
        if (!m_file.isSequential())
            m_file.resize(sizeBefore);
        return false;
    }
    m_needsLineBreak = false;
    return true;
}

bool TVGSMObjectContainer::WriteLogFile(TVItemList_GSMObject &records, int kind, const QString &fileName,
                                        QString *error)
{
    TVItemList_GSMObject unwritten;
    std::optional<TVLogFileAppender> file;
    bool failed = false;
    while (records.GetCount() > 0) {
        std::unique_ptr<TVGSMObject> record = records.Remove(0);
        const auto *log = dynamic_cast<const TVGSMServerLog *>(record.get());
        if (kind != gokLogEvent || !log)
            continue; // not a line of the log file: freed here
        if (!failed) {
            if (!file) {
                file.emplace(fileName);
                failed = !file->Open();
            }
            if (!failed && file->AppendLine(TVLogFile::FormatLine(*log)))
                continue;
            failed = true;
            if (error)
                *error = file->GetErrorText();
        }
        unwritten.Add(record.release());
    }
    records.MoveFrom(unwritten);
    return records.GetCount() == 0;
}
