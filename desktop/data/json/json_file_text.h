#pragma once

#include <QFile>
#include <QLatin1StringView>
#include <QString>
#include <QStringConverter>

#include <atomic>
#include <vector>

// A text file read as JSON text without holding it whole. Opening decodes
// the file once from start to end and notes where each piece of it (about
// pieceBytes of the file) begins in the text; afterwards the reader reaches
// any position, and the piece that holds it is decoded again from the file.
// At most two pieces are held at a time, so memory does not grow with the
// file, while the reader may walk a stretch of the text more than once.
//
// A byte-order mark chooses the encoding (and is no part of the text);
// without one the text is UTF-8, or Latin-1 when it is no valid UTF-8
// (files written by older Windows installations in their ANSI code page).
class TVJSONFileText {
public:
    static constexpr qint64 kDefaultPieceBytes = qint64(1) << 20;

    explicit TVJSONFileText(qint64 pieceBytes = kDefaultPieceBytes);
    TVJSONFileText(const TVJSONFileText &) = delete;
    TVJSONFileText &operator=(const TVJSONFileText &) = delete;

    // Opens the file and learns its pieces; false, with why in error, when
    // it cannot be read. A set abort flag ends the opening early (false,
    // error empty).
    bool Open(const QString &path, QString &error, const std::atomic<bool> *abort = nullptr);

    // The number of characters (UTF-16 code units) of the text.
    qsizetype Size() const { return m_size; }
    // The character at pos (0 <= pos < Size()).
    QChar At(qsizetype pos)
    {
        const Held &held = m_held[m_current];
        if (pos >= held.begin && pos < held.end)
            return held.text.at(pos - held.begin);
        return Reach(pos);
    }
    // The characters from pos on, at most length of them.
    QString Mid(qsizetype pos, qsizetype length);
    // Whether the text holds word at pos.
    bool Matches(qsizetype pos, QLatin1StringView word);

    // Whether a piece could not be decoded again as it was when the file was
    // opened (the file changed or could no longer be read): the text read
    // since is not the file's. GetError says why.
    bool Failed() const { return !m_error.isEmpty(); }
    const QString &GetError() const { return m_error; }

    // How far into the file the text in hand reaches, in bytes (the end of
    // the piece read last), and the file's size: a reader's progress, to a
    // piece exactly.
    qint64 BytesReached() const;
    qint64 FileBytes() const;

    // The most characters held at once since Open.
    qsizetype PeakHeldChars() const { return m_peakHeld; }

private:
    struct Piece {
        qint64 byte = 0;     // where it starts in the file
        qint64 bytes = 0;    // how many bytes it has
        qsizetype begin = 0; // where its text starts in the whole text
    };
    struct Held {
        int piece = -1;
        qsizetype begin = 0;
        qsizetype end = 0;
        QString text;
    };

    // Notes the pieces of the file decoded as encoding from byte start;
    // false when strict and a piece does not decode cleanly.
    bool LearnPieces(QStringConverter::Encoding encoding, qint64 start, bool strict, const std::atomic<bool> *abort);
    // How many of the bytes read at the piece's start to keep, so that no
    // character is cut in two.
    qint64 WholeCharacters(const QByteArray &bytes, bool atEnd) const;
    QString Decode(const QByteArray &bytes, bool *clean = nullptr) const;
    QChar Reach(qsizetype pos);
    int PieceOf(qsizetype pos) const;
    void Fail(const QString &why);

    qint64 m_pieceBytes;
    QFile m_file;
    QStringConverter::Encoding m_encoding = QStringConverter::Utf8;
    std::vector<Piece> m_pieces;
    qsizetype m_size = 0;
    Held m_held[2];
    int m_current = 0;
    qsizetype m_peakHeld = 0;
    QString m_error;
};
