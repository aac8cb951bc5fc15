#include "desktop/data/backup/backup_file.h"

#include "core/open_database_files.h"

#include <QFile>
#include <QStringDecoder>

namespace {

constexpr qint64 kPieceBytes = 4 << 20;

// Decodes the file from its start; false (text cleared) when a piece does
// not decode and stopAtError is set.
bool Decode(QFile &file, QStringConverter::Encoding encoding, bool stopAtError, QString &text, QString &error)
{
    if (!file.seek(0)) {
        error = file.errorString();
        return false;
    }
    QStringDecoder decoder(encoding); // drops a byte-order mark
    text.clear();
    // A text never needs more characters than the file has bytes.
    text.reserve(static_cast<qsizetype>(file.size()));
    while (!file.atEnd()) {
        const QByteArray piece = file.read(kPieceBytes);
        if (piece.isEmpty() && file.error() != QFileDevice::NoError) {
            error = file.errorString();
            return false;
        }
        text += decoder(piece);
        if (stopAtError && decoder.hasError()) {
            text.clear();
            return false;
        }
    }
    text.squeeze();
    return true;
}

} // namespace

bool ReadBackupFile(const QString &path, QString &text, QString &error)
{
    if (const QString refusal = TVOpenDatabaseFiles::Refusal(path); !refusal.isEmpty()) {
        error = refusal;
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return false;
    }
    const std::optional<QStringConverter::Encoding> marked = QStringConverter::encodingForData(file.peek(4));
    if (marked)
        return Decode(file, *marked, false, text, error);
    if (Decode(file, QStringConverter::Utf8, true, text, error))
        return true;
    if (!error.isEmpty())
        return false;
    return Decode(file, QStringConverter::Latin1, false, text, error);
}
