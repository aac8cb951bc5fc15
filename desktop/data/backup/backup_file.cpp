#include "desktop/data/backup/backup_file.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

bool ReadBackupFile(const QString &path, QString &text, QString &error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        error = file.errorString();
        return false;
    }
    const std::optional<QStringConverter::Encoding> marked = QStringConverter::encodingForData(bytes);
    if (marked) {
        QStringDecoder decoder(*marked); // drops the mark
        text = decoder(bytes);
        return true;
    }
    QStringDecoder utf8(QStringConverter::Utf8);
    text = utf8(bytes);
    if (utf8.hasError())
        text = QString::fromLatin1(bytes);
    return true;
}

bool WriteBackupFile(const QString &path, const QString &text, QString &error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        error = file.errorString();
        return false;
    }
    const QByteArray bom("\xEF\xBB\xBF");
    const QByteArray body = (text + QStringLiteral("\r\n")).toUtf8();
    // Leaving without commit discards what was written; the old file stays.
    if (file.write(bom) != bom.size() || file.write(body) != body.size()) {
        error = file.errorString();
        return false;
    }
    if (!file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}
