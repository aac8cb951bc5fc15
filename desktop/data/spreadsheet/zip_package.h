#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

struct zip;

// A zip package (an .xlsx workbook is one) opened for reading its parts by
// name. The whole file is held in memory, so what is read is what was
// checked, whatever happens to the file meanwhile. Damaged or hostile
// packages give an error text, never a crash: every part is read with a
// size limit and its checksum is verified by the zip library.
class TVZipPackage {
public:
    // Larger files are not spreadsheets this program reads.
    static constexpr qint64 MaxFileBytes = 256 * 1024 * 1024;
    // The most one part may unpack to; a "zip bomb" stops here.
    static constexpr qint64 MaxPartBytes = 256 * 1024 * 1024;

    TVZipPackage();
    TVZipPackage(const TVZipPackage &) = delete;
    TVZipPackage &operator=(const TVZipPackage &) = delete;
    ~TVZipPackage();

    bool OpenFile(const QString &path, QString &error);
    bool OpenData(const QByteArray &bytes, QString &error);
    void Close();
    bool IsOpen() const { return m_zip != nullptr; }

    // Part names compare without regard to case, as Office does.
    bool HasPart(const QString &name) const;
    // The unpacked part; nullopt with error set when it is missing, too
    // large or damaged.
    std::optional<QByteArray> ReadPart(const QString &name, QString &error) const;

private:
    QByteArray m_data;  // the zip library reads from here while open
    zip *m_zip = nullptr;
};
