/*
 * Buffers bytes read from a stream and hands out the contents of complete start/end tagged blocks.
 * SetText and Append replace or extend the text, then call Trim, which drops text lying between
 * blocks, keeps an unfinished tail and caps the size. TakeBlocks removes the complete blocks from
 * the front, and DropUnfinished cuts off whatever follows the last end tag.
 */
#include "desktop/main/link/tcp_buffer.h"

#include "core/link/link_text.h"

void TVTCPBuffer::SetText(const QByteArray &text)
{
    m_text = text;
    Trim();
}

void TVTCPBuffer::Append(const QByteArray &bytes)
{
    m_text += bytes;
    Trim();
}

QList<QByteArray> TVTCPBuffer::TakeBlocks()
{
    const QByteArray start = BlockStart();
    const QByteArray end = BlockEnd();
    QList<QByteArray> blocks;
    qsizetype consumed = 0;
    for (;;) {
        const qsizetype close = m_text.indexOf(end, consumed);
        if (close < 0)
            break;
        // Searching backwards from the end tag finds the nearest start before it, so in
        // "<SMSSTB>a<SMSSTB>b</SMSSTB>" only "b" is returned and the cut-off "a" is discarded.
        const qsizetype open = m_text.lastIndexOf(start, close);
        // A start before consumed belongs to an earlier block; an end with no start since then is
        // consumed without yielding a block.
        if (open >= consumed) {
            const qsizetype content = open + start.size();
            blocks.append(m_text.mid(content, close - content));
        }
        consumed = close + end.size();
    }
    if (consumed > 0)
        m_text.remove(0, consumed);
    // After the prefix is removed, Trim runs again so the leftover text obeys the same rules as
    // after Append.
    Trim();
    return blocks;
}

void TVTCPBuffer::DropUnfinished()
{
    // Trim has already dropped text between blocks, so anything after the last end tag is an
    // unfinished block; with no end tag at all, the whole text is unfinished.
    const qsizetype lastEnd = m_text.lastIndexOf(BlockEnd());
    if (lastEnd < 0)
        m_text.clear();
    else
        m_text.truncate(lastEnd + BlockEnd().size());
}

void TVTCPBuffer::Trim()
{
    // Keep complete blocks, then from the last block start on (or the bytes
    // that may begin one); everything else is text between blocks.
    const QByteArray start = BlockStart();
    const qsizetype lastEnd = m_text.lastIndexOf(BlockEnd());
    const qsizetype tailFrom = lastEnd < 0 ? 0 : lastEnd + BlockEnd().size();
    const qsizetype open = m_text.indexOf(start, tailFrom);
    qsizetype keepFrom;
    if (open >= 0)
        keepFrom = open;
    else
        keepFrom = m_text.size() - TVLinkText::PartialMarkerAtEnd(QByteArrayView(m_text).sliced(tailFrom), start);
    // An unfinished tail over 4 MiB is dropped whole: keepFrom moves to the end, so everything
    // after tailFrom goes.
    if (m_text.size() - keepFrom > MaxUnfinishedBytes)
        keepFrom = m_text.size();
    if (keepFrom > tailFrom)
        m_text.remove(tailFrom, keepFrom - tailFrom);
    // Still over 16 MiB: every complete block before tailFrom is removed, leaving only the
    // unfinished tail.
    if (m_text.size() > MaxBufferedBytes)
        m_text.remove(0, tailFrom);
}
