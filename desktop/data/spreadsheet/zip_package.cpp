/*
 * Holds a whole zip package in memory and unpacks its parts with libzip. OpenFile checks the path
 * and the file size, reads all the bytes and passes them to OpenData, which keeps its own copy in
 * m_data and opens a read-only archive over that buffer. Close discards the archive and then the
 * bytes it reads from; every open calls Close first. ReadPart finds a part by name without regard
 * to case and unpacks it in 64 KiB chunks, stopping at MaxPartBytes.
 */
#include "desktop/data/spreadsheet/zip_package.h"

#include "core/open_database_files.h"

#include <QCoreApplication>
#include <QFile>

#include <zip.h>

namespace {

QString tr(const char *text) { return QCoreApplication::translate("TVZipPackage", text); }

// Turns a libzip error code, such as zip_fclose returns, into its message text.
QString zipErrorText(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString text = QString::fromUtf8(zip_error_strerror(&error));
    zip_error_fini(&error);
    return text;
}

}  // namespace

TVZipPackage::TVZipPackage() = default;

TVZipPackage::~TVZipPackage() { Close(); }

void TVZipPackage::Close()
{
    // The archive goes before m_data is cleared, as it reads from those bytes.
    if (m_zip) {
        zip_discard(m_zip);
        m_zip = nullptr;
    }
    m_data.clear();
}

bool TVZipPackage::OpenFile(const QString &path, QString &error)
{
    Close();
    // A non-empty refusal stops the open before the file is touched.
    if (const QString refusal = TVOpenDatabaseFiles::Refusal(path); !refusal.isEmpty()) {
        error = refusal;
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = tr("cannot open %1: %2").arg(path, file.errorString());
        return false;
    }
    // The size is checked before readAll, so a too-large file is never loaded into memory.
    if (file.size() > MaxFileBytes) {
        error = tr("%1 is larger than %2 MiB").arg(path).arg(MaxFileBytes / (1024 * 1024));
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        error = tr("cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    return OpenData(bytes, error);
}

bool TVZipPackage::OpenData(const QByteArray &bytes, QString &error)
{
    Close();
    if (bytes.isEmpty()) {
        error = tr("the file is empty");
        return false;
    }
    // Checked again for callers that pass bytes directly.
    if (bytes.size() > MaxFileBytes) {
        error = tr("the file is larger than %1 MiB").arg(MaxFileBytes / (1024 * 1024));
        return false;
    }
    m_data = bytes;
    m_data.detach();  // the library keeps a pointer to these bytes
    zip_error_t zipError;
    zip_error_init(&zipError);
    // A free flag of 0 leaves the buffer owned by m_data.
    zip_source_t *source = zip_source_buffer_create(m_data.constData(), static_cast<zip_uint64_t>(m_data.size()), 0,
                                                    &zipError);
    if (!source) {
        error = QString::fromUtf8(zip_error_strerror(&zipError));
        zip_error_fini(&zipError);
        m_data.clear();
        return false;
    }
    m_zip = zip_open_from_source(source, ZIP_RDONLY, &zipError);
    if (!m_zip) {
        error = tr("not a zip package: %1").arg(QString::fromUtf8(zip_error_strerror(&zipError)));
        // The source is freed here because opening failed; after a successful open the archive
        // holds it.
        zip_source_free(source);
        zip_error_fini(&zipError);
        m_data.clear();
        return false;
    }
    zip_error_fini(&zipError);
    return true;
}

bool TVZipPackage::HasPart(const QString &name) const
{
    return m_zip && zip_name_locate(m_zip, name.toUtf8().constData(), ZIP_FL_NOCASE) >= 0;
}

std::optional<QByteArray> TVZipPackage::ReadPart(const QString &name, QString &error) const
{
    if (!m_zip) {
        error = tr("no package is open");
        return std::nullopt;
    }
    const zip_int64_t index = zip_name_locate(m_zip, name.toUtf8().constData(), ZIP_FL_NOCASE);
    if (index < 0) {
        error = tr("the package has no part %1").arg(name);
        return std::nullopt;
    }
    zip_file_t *file = zip_fopen_index(m_zip, static_cast<zip_uint64_t>(index), 0);
    if (!file) {
        error = tr("cannot open part %1: %2").arg(name, QString::fromUtf8(zip_strerror(m_zip)));
        return std::nullopt;
    }
    QByteArray content;
    // The size the directory states saves regrowing a large sheet's buffer
    // (and the copies that leaves behind); the limit below still holds.
    zip_stat_t stat;
    zip_stat_init(&stat);
    // Reserves only when the stated size is within the limit; a wrong stated size does no harm, as
    // the loop below checks the bytes actually read.
    if (zip_stat_index(m_zip, static_cast<zip_uint64_t>(index), 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE) &&
        stat.size <= static_cast<zip_uint64_t>(MaxPartBytes))
        content.reserve(static_cast<qsizetype>(stat.size));
    char chunk[64 * 1024];
    for (;;) {
        const zip_int64_t read = zip_fread(file, chunk, sizeof chunk);
        if (read < 0) {
            error = tr("part %1 is damaged: %2").arg(name, QString::fromUtf8(zip_file_strerror(file)));
            zip_fclose(file);
            return std::nullopt;
        }
        if (read == 0)
            break;
        // Checked before appending: with 10 KiB left under the limit, a full 64 KiB chunk fails
        // the read.
        if (content.size() + read > MaxPartBytes) {
            error = tr("part %1 unpacks to more than %2 MiB").arg(name).arg(MaxPartBytes / (1024 * 1024));
            zip_fclose(file);
            return std::nullopt;
        }
        content.append(chunk, static_cast<qsizetype>(read));
    }
    // zip_fclose can report an error found after the last read, so the content is dropped then.
    const int closed = zip_fclose(file);
    if (closed != 0) {
        error = tr("part %1 is damaged: %2").arg(name, zipErrorText(closed));
        return std::nullopt;
    }
    return content;
}
