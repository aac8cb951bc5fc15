#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// What the daemon sent, until the heartbeat parses it. TCP delivers a
// stream, not messages: one read may end in the middle of a status block
// and the next read bring its rest, so the buffer hands out only complete
// "<SMSSTB>" ... "</SMSSTB>" blocks and keeps an unfinished one for later.
// Text outside the blocks (the daemon's greeting) is dropped.
//
// Belongs to the main thread, like the socket that fills it.
class TVTCPBuffer {
public:
    // An unfinished block longer than this is no status message of ours
    // (64 devices take some 40 KiB); it is dropped rather than kept growing.
    static constexpr qsizetype MaxUnfinishedBytes = 4 * 1024 * 1024;
    // Complete blocks wait at most one tick; a peer that sends more than
    // this in between loses the oldest ones.
    static constexpr qsizetype MaxBufferedBytes = 16 * 1024 * 1024;

    static QByteArray BlockStart() { return QByteArrayLiteral("<SMSSTB>"); }
    static QByteArray BlockEnd() { return QByteArrayLiteral("</SMSSTB>"); }

    void SetText(const QByteArray &text);
    void Append(const QByteArray &bytes);
    const QByteArray &GetText() const { return m_text; }
    bool IsEmpty() const { return m_text.isEmpty(); }

    // The peer's address, as the last read reported it.
    void SetRemoteAddress(const QString &address) { m_remoteAddress = address; }
    const QString &GetRemoteAddress() const { return m_remoteAddress; }

    // The contents (without the tags) of every complete block received so
    // far, in order. A block start whose end never came, followed by a
    // complete block, was cut off: only the complete block counts.
    QList<QByteArray> TakeBlocks();

    // The connection ended: a block it left unfinished will never be
    // completed, and must not be joined to what a new connection sends.
    // Complete blocks stay for the next TakeBlocks.
    void DropUnfinished();

private:
    void Trim();

    QByteArray m_text;
    QString m_remoteAddress;
};
