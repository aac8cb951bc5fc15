#pragma once

// Bounds-checked reader over the octets of a PDU. Every read first checks
// that the octets are there; the first read that would pass the end marks
// the cursor corrupted, returns nothing, and every later read fails too.
// Parsers therefore need no length checks of their own: they read field
// after field and look at Corrupted() (or at the empty optional).

#include <QByteArray>
#include <QString>

#include <optional>

class TPduCursor {
public:
    explicit TPduCursor(QByteArray octets) : m_octets(std::move(octets)) {}

    std::optional<unsigned char> ReadOctet(const char *field);
    std::optional<QByteArray> ReadOctets(qsizetype count, const char *field);

    // Octets not yet read.
    qsizetype Remaining() const { return m_corrupted ? 0 : m_octets.size() - m_pos; }
    bool AtEnd() const { return Remaining() == 0; }
    // Octets read so far (the position of the next octet, from 0).
    qsizetype Position() const { return m_pos; }

    bool Corrupted() const { return m_corrupted; }
    // "corrupted: <reason>" after the failing read, empty before.
    QString ErrorText() const { return m_corrupted ? QStringLiteral("corrupted: ") + m_reason : QString(); }
    // The reason alone ("TP-UD needs 5 octet(s) at octet 27, 2 left").
    const QString &Reason() const { return m_reason; }

    // Marks the data corrupted for a reason found by the parser (a length
    // field out of range, say); later reads fail.
    void Fail(const QString &why);

private:
    QByteArray m_octets;
    qsizetype m_pos = 0;
    bool m_corrupted = false;
    QString m_reason;
};
