/*
 * ReadOctet goes through ReadOctets. ReadOctets checks the count against the octets left and moves
 * the position only when they are all there. Otherwise it records a reason through Fail.
 */
#include "core/pdu/pdu_cursor.h"

std::optional<unsigned char> TPduCursor::ReadOctet(const char *field)
{
    const std::optional<QByteArray> one = ReadOctets(1, field);
    if (!one)
        return std::nullopt;
    return static_cast<unsigned char>(one->at(0));
}

std::optional<QByteArray> TPduCursor::ReadOctets(qsizetype count, const char *field)
{
    if (m_corrupted)
        return std::nullopt;
    if (count < 0 || count > m_octets.size() - m_pos) {
        Fail(QStringLiteral("%1 needs %2 octet(s) at octet %3, %4 left")
                 .arg(QLatin1String(field))
                 .arg(count)
                 .arg(m_pos)
                 .arg(m_octets.size() - m_pos));
        return std::nullopt;
    }
    QByteArray out = m_octets.mid(m_pos, count);
    m_pos += count;
    return out;
}

void TPduCursor::Fail(const QString &why)
{
    // Only the first reason is kept, so ErrorText names the read that failed first.
    if (m_corrupted)
        return;
    m_corrupted = true;
    m_reason = why;
}
