#include "core/mailbox/logfile.h"

#include "core/mailbox/gsmobjectcontainer.h"
#include "core/mailbox/serverlog.h"
#include "core/string_op.h"

#include <QStringEncoder>

QString TVLogFile::FormatTimeStamp(const QDateTime &stamp)
{
    if (!stamp.isValid())
        return QString();
    if (stamp.time() == QTime(0, 0))
        return stamp.toString(QStringLiteral("yyyy-MM-dd"));
    return stamp.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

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
        line += QStringLiteral(" - ") + TVStringOp::Trim(message, QStringLiteral("\r"));
    }
    return line;
}

TVLogFileAppender::TVLogFileAppender(const QString &fileName) : m_file(fileName) {}

bool TVLogFileAppender::Open()
{
    {
        QFile existing(m_file.fileName());
        if (existing.open(QIODevice::ReadOnly) && existing.size() > 0) {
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
    return m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered);
}

bool TVLogFileAppender::AppendLine(const QString &line)
{
    if (!m_file.isOpen())
        return false;
    QString text = line + QStringLiteral("\r\n");
    if (m_needsLineBreak)
        text.prepend(QStringLiteral("\r\n"));
    QStringEncoder encoder(m_encoding);
    const QByteArray bytes = encoder.encode(text);
    const qint64 sizeBefore = m_file.size();
    if (m_file.write(bytes) != bytes.size()) {
        // A full disk or a file size limit can take part of the line. Cut it
        // off again: the event stays queued and its whole line comes with
        // the next pass, instead of a fragment followed by the line.
        m_file.resize(sizeBefore);
        return false;
    }
    m_needsLineBreak = false;
    return true;
}

bool TVGSMObjectContainer::WriteLogFile(TVItemList_GSMObject &records, int kind, const QString &fileName)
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
        }
        unwritten.Add(record.release());
    }
    records.MoveFrom(unwritten);
    return records.GetCount() == 0;
}
