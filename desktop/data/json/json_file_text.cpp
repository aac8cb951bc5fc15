/*
 * Gives character-indexed access to a text file that is read in pieces. Open checks the path and
 * sniffs a byte-order mark. LearnPieces then decodes the file once and records each piece's start
 * byte, byte length and text offset; when strict UTF-8 fails, it tries again as Latin-1. After
 * that, At, Mid and Matches map a text position to a piece through PieceOf. Reach reads that
 * piece's bytes again and decodes them into one of two held slots. The first error met on a later
 * read is kept by Fail, and BytesReached and FileBytes report progress in bytes.
 */
#include "desktop/data/json/json_file_text.h"

#include "core/open_database_files.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("TVJSONFileText", text);
}

bool IsContinuation(char byte)
{
    // Continuation bytes have the top two bits 10, so masking with 0xC0 must give 0x80.
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// The length of the UTF-8 sequence a lead byte starts (1 for anything that
// starts none).
int SequenceLength(char byte)
{
    const auto b = static_cast<unsigned char>(byte);
    if (b >= 0xF0)
        return 4;
    if (b >= 0xE0)
        return 3;
    if (b >= 0xC0)
        return 2;
    return 1;
}

// The number of byte-order-mark bytes to skip, so that the first piece starts after the mark.
int MarkLength(QStringConverter::Encoding encoding)
{
    switch (encoding) {
    case QStringConverter::Utf8:
        return 3;
    case QStringConverter::Utf16:
    case QStringConverter::Utf16LE:
    case QStringConverter::Utf16BE:
        return 2;
    case QStringConverter::Utf32:
    case QStringConverter::Utf32LE:
    case QStringConverter::Utf32BE:
        return 4;
    default:
        return 0;
    }
}

} // namespace

// pieceBytes is kept at 1 or more: a read of 0 bytes returns nothing, and LearnPieces would then
// end before learning any piece.
TVJSONFileText::TVJSONFileText(qint64 pieceBytes) : m_pieceBytes(std::max<qint64>(pieceBytes, 1)) {}

bool TVJSONFileText::Open(const QString &path, QString &error, const std::atomic<bool> *abort)
{
    // Every field is reset so that opening a second file starts from no pieces, no held text and
    // no old error.
    m_file.close();
    m_file.setFileName(path);
    m_pieces.clear();
    m_size = 0;
    m_held[0] = {};
    m_held[1] = {};
    m_current = 0;
    m_peakHeld = 0;
    m_error.clear();
    if (const QString refusal = TVOpenDatabaseFiles::Refusal(path); !refusal.isEmpty()) {
        error = refusal;
        return false;
    }
    if (!m_file.open(QIODevice::ReadOnly)) {
        error = m_file.errorString();
        return false;
    }
    // peek does not move the read position, and LearnPieces seeks to each piece's start anyway.
    const std::optional<QStringConverter::Encoding> marked = QStringConverter::encodingForData(m_file.peek(4));
    bool learnt = false;
    if (marked) {
        learnt = LearnPieces(*marked, MarkLength(*marked), false, abort);
    } else {
        learnt = LearnPieces(QStringConverter::Utf8, 0, true, abort);
        // The Latin-1 retry happens only when the UTF-8 pass failed on decoding: an empty m_error
        // rules out a read error, and the abort check rules out a stop.
        if (!learnt && m_error.isEmpty() && !(abort && abort->load()))
            learnt = LearnPieces(QStringConverter::Latin1, 0, false, abort);
    }
    error = m_error;
    if (!learnt)
        m_file.close();
    return learnt;
}

bool TVJSONFileText::LearnPieces(QStringConverter::Encoding encoding, qint64 start, bool strict,
                                 const std::atomic<bool> *abort)
{
    m_encoding = encoding;
    m_pieces.clear();
    m_size = 0;
    qint64 at = start;
    const qint64 fileSize = m_file.size();
    while (at < fileSize) {
        if (abort && abort->load())
            return false;
        // Each piece seeks to its own start because the bytes read past keep in the step before
        // belong to this piece and are read again.
        if (!m_file.seek(at)) {
            Fail(m_file.errorString());
            return false;
        }
        QByteArray bytes;
        qint64 keep = 0;
        // A piece holds whole characters: when one is longer than a piece,
        // the piece grows to hold it.
        while (keep == 0) {
            const QByteArray more = m_file.read(m_pieceBytes);
            if (more.isEmpty()) {
                if (m_file.error() != QFileDevice::NoError) {
                    Fail(m_file.errorString());
                    return false;
                }
                // At the end of the file, everything still held is kept whole. With no bytes left,
                // keep is 0 and the outer loop ends.
                keep = bytes.size();
                break;
            }
            bytes += more;
            // With pieceBytes 1 and a three-byte UTF-8 character, reads of 1 and 2 bytes keep 0,
            // and the third read keeps all 3.
            keep = WholeCharacters(bytes, at + bytes.size() >= fileSize);
        }
        if (keep == 0)
            break;
        bool clean = true;
        const QString text = Decode(bytes.left(keep), &clean);
        if (strict && !clean)
            return false;
        // begin is the text offset before this piece's text, so the pieces' begin values rise in
        // file order, which PieceOf relies on.
        m_pieces.push_back({at, keep, m_size});
        m_size += text.size();
        at += keep;
    }
    return true;
}

qint64 TVJSONFileText::WholeCharacters(const QByteArray &bytes, bool atEnd) const
{
    const qint64 size = bytes.size();
    // At the end of the file nothing follows, so all bytes are kept even if the last character is
    // cut.
    if (atEnd)
        return size;
    switch (m_encoding) {
    case QStringConverter::Utf8: {
        // The last lead byte: when its sequence does not end within the
        // bytes, the piece ends before it.
        for (qint64 back = 1; back <= 4 && back <= size; ++back) {
            const char byte = bytes.at(size - back);
            if (IsContinuation(byte))
                continue;
            // For a three-byte lead followed by one continuation byte, back is 2 and the sequence
            // length 3 is larger, so the two bytes are left for the next piece.
            return SequenceLength(byte) > back ? size - back : size;
        }
        return size; // no character here at all: invalid either way
    }
    case QStringConverter::Utf16:
    case QStringConverter::Utf16LE:
    case QStringConverter::Utf16BE: {
        // The size is rounded down to whole two-byte units. A trailing high surrogate is then
        // dropped so the two halves of a pair stay in the same piece.
        qint64 whole = size & ~qint64(1);
        if (whole >= 2) {
            const auto hi = static_cast<unsigned char>(bytes.at(whole - 2));
            const auto lo = static_cast<unsigned char>(bytes.at(whole - 1));
            // Plain Utf16 follows the host byte order here.
            const bool bigEndian = m_encoding == QStringConverter::Utf16BE ||
                                   (m_encoding == QStringConverter::Utf16 && QSysInfo::ByteOrder == QSysInfo::BigEndian);
            const unsigned unit = bigEndian ? (hi << 8 | lo) : (lo << 8 | hi);
            if (unit >= 0xD800 && unit <= 0xDBFF) // a pair's first half
                whole -= 2;
        }
        return whole;
    }
    case QStringConverter::Utf32:
    case QStringConverter::Utf32LE:
    case QStringConverter::Utf32BE:
        // The size is rounded down to a multiple of four bytes, the size of one code unit.
        return size & ~qint64(3);
    default:
        return size;
    }
}

QString TVJSONFileText::Decode(const QByteArray &bytes, bool *clean) const
{
    // Each piece on its own: a mark inside the text is a character of it.
    QStringDecoder decoder(m_encoding, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    // The decoder is stateless, so any character cut at a piece's edge would decode wrongly;
    // WholeCharacters prevents that.
    QString text = decoder.decode(bytes);
    if (clean)
        *clean = !decoder.hasError();
    return text;
}

int TVJSONFileText::PieceOf(qsizetype pos) const
{
    // upper_bound finds the first piece that begins after pos, and the one before it holds pos.
    // With begins 0, 1000 and 2000, pos 1500 gives 1.
    const auto after = std::upper_bound(m_pieces.cbegin(), m_pieces.cend(), pos,
                                        [](qsizetype p, const Piece &piece) { return p < piece.begin; });
    return static_cast<int>(after - m_pieces.cbegin()) - 1;
}

void TVJSONFileText::Fail(const QString &why)
{
    // Only the first failure is kept, so later errors do not hide the one that started them.
    if (m_error.isEmpty())
        m_error = why;
}

qint64 TVJSONFileText::BytesReached() const
{
    const Held &held = m_held[m_current];
    // Before any piece is reached, the held slot's piece is -1, so no bytes count as reached.
    if (held.piece < 0 || static_cast<size_t>(held.piece) >= m_pieces.size())
        return 0;
    const Piece &piece = m_pieces.at(static_cast<size_t>(held.piece));
    return piece.byte + piece.bytes;
}

qint64 TVJSONFileText::FileBytes() const
{
    return m_pieces.empty() ? 0 : m_pieces.back().byte + m_pieces.back().bytes;
}

QChar TVJSONFileText::Reach(qsizetype pos)
{
    if (pos < 0 || pos >= m_size)
        return QChar();
    // At has already checked the current slot, so this checks the other slot, which is switched to
    // if it holds pos.
    const int other = 1 - m_current;
    if (pos >= m_held[other].begin && pos < m_held[other].end) {
        m_current = other;
        return m_held[other].text.at(pos - m_held[other].begin);
    }
    // The piece takes the place of the one used longer ago.
    const int index = PieceOf(pos);
    const Piece &piece = m_pieces.at(static_cast<size_t>(index));
    // A piece's text ends where the next piece's text begins; the last piece ends at m_size.
    const qsizetype end = static_cast<size_t>(index) + 1 < m_pieces.size() ? m_pieces.at(index + 1).begin : m_size;
    Held &slot = m_held[other];
    slot = {index, piece.begin, end, QString()};
    QByteArray bytes;
    if (m_file.seek(piece.byte))
        bytes = m_file.read(piece.bytes);
    if (bytes.size() == piece.bytes)
        slot.text = Decode(bytes);
    // A length different from the one LearnPieces counted means the bytes are not those decoded at
    // Open. The slot is filled with null characters of the right length, so positions in it stay
    // valid.
    if (slot.text.size() != end - piece.begin) {
        Fail(bytes.size() == piece.bytes ? tr("the file changed while it was read")
                                         : tr("the file could no longer be read: %1").arg(m_file.errorString()));
        slot.text = QString(end - piece.begin, QChar());
    }
    m_current = other;
    // The peak counts both slots, since both may hold text at once.
    m_peakHeld = std::max(m_peakHeld, m_held[0].text.size() + m_held[1].text.size());
    return slot.text.at(pos - slot.begin);
}

QString TVJSONFileText::Mid(qsizetype pos, qsizetype length)
{
    // Both values are clamped into the text, so a pos past the end gives an empty string instead
    // of a read outside it.
    pos = std::clamp<qsizetype>(pos, 0, m_size);
    length = std::clamp<qsizetype>(length, 0, m_size - pos);
    QString text;
    text.reserve(length);
    while (length > 0) {
        At(pos); // holds its piece now
        const Held &held = m_held[m_current];
        // Each pass copies up to the end of the held piece, so a span that crosses pieces is built
        // from one piece at a time.
        const qsizetype take = std::min(length, held.end - pos);
        text += QStringView(held.text).sliced(pos - held.begin, take);
        pos += take;
        length -= take;
    }
    return text;
}

bool TVJSONFileText::Matches(qsizetype pos, QLatin1StringView word)
{
    // Checking the whole length first means At is never asked for a position past the text.
    if (pos < 0 || pos + word.size() > m_size)
        return false;
    for (qsizetype i = 0; i < word.size(); ++i) {
        if (At(pos + i) != QLatin1Char(word.at(i)))
            return false;
    }
    return true;
}
