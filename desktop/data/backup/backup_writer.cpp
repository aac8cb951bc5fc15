/*
 * Streams a backup as JSON text into a QSaveFile through a UTF-8 encoder and a byte buffer flushed
 * once it reaches kFlushBytes. A stack of Levels tracks open containers and their child counts; a
 * container's opening bracket is written only at its first child. After any failed write m_error
 * is set, and every later Write and Flush is skipped, so Finish reports the first failure.
 */
#include "desktop/data/backup/backup_writer.h"

#include "core/open_database_files.h"

#include "desktop/data/json/json_value.h"

namespace {

constexpr qsizetype kFlushBytes = 1 << 20;
constexpr QStringView kLineBreak = u"\r\n";

} // namespace

TVBackupWriter::TVBackupWriter(const QString &path) : m_file(path), m_encoder(QStringConverter::Utf8) {}

bool TVBackupWriter::Open()
{
    // The new file replaces the named one when it is committed.
    if (const QString refusal = TVOpenDatabaseFiles::Refusal(m_file.fileName()); !refusal.isEmpty()) {
        m_error = refusal;
        return false;
    }
    if (!m_file.open(QIODevice::WriteOnly)) {
        m_error = m_file.errorString();
        return false;
    }
    // The buffer starts with the UTF-8 byte-order mark, before any container.
    m_buffer = QByteArray("\xEF\xBB\xBF");
    return true;
}

void TVBackupWriter::NextChild()
{
    if (m_levels.isEmpty())
        return;
    Level &level = m_levels.last();
    // The first child writes its container's opening bracket; later ones write a comma.
    if (level.children++ == 0) {
        Write(QString(QLatin1Char(level.open)));
        Write(kLineBreak);
    } else {
        Write(u",");
        Write(kLineBreak);
    }
}

void TVBackupWriter::BeginObject()
{
    m_levels.append({'{', '}'});
}

void TVBackupWriter::BeginArray()
{
    m_levels.append({'[', ']'});
}

void TVBackupWriter::Member(const QString &name)
{
    NextChild();
    Write(u"\"");
    Write(name);
    Write(u"\":");
}

void TVBackupWriter::Item()
{
    NextChild();
}

void TVBackupWriter::Value(const TVJSONValue &value)
{
    Write(value.Serialize(true));
}

void TVBackupWriter::End()
{
    if (m_levels.isEmpty())
        return;
    const Level level = m_levels.takeLast();
    // A container with no children never wrote its opening, so both brackets come out together,
    // e.g. "[]".
    if (level.children == 0) {
        Write(QString(QLatin1Char(level.open)) + QLatin1Char(level.close));
        return;
    }
    Write(kLineBreak);
    Write(QString(QLatin1Char(level.close)));
}

void TVBackupWriter::Write(QStringView text)
{
    if (!IsOk())
        return;
    m_buffer += m_encoder.encode(text);
    if (m_buffer.size() >= kFlushBytes)
        Flush();
}

bool TVBackupWriter::Flush()
{
    if (!IsOk())
        return false;
    if (m_file.write(m_buffer) != m_buffer.size()) {
        m_error = m_file.errorString();
        if (m_error.isEmpty())
            m_error = QStringLiteral("the file could not be written");
        return false;
    }
    m_buffer.clear();
    return true;
}

bool TVBackupWriter::Finish()
{
    // Closes any containers still open before the final line break.
    while (!m_levels.isEmpty())
        End();
    Write(kLineBreak);
    if (!Flush())
        return false;
    // Only this commit replaces an existing file; a failure leaves it as it was.
    if (!m_file.commit()) {
        m_error = m_file.errorString();
        if (m_error.isEmpty())
            m_error = QStringLiteral("the file could not be saved");
        return false;
    }
    return true;
}
