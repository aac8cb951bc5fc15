/*
 * Gives the file dialog icons and type texts worked out from names and file-system status alone.
 * Roots count as drives and directories as folders. Regular files are typed by MIME glob matching
 * on the name, with theme icons falling back to the plain file icon.
 */
#include "desktop/main/modal/name_only_icon_provider.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QMimeDatabase>
#include <QMimeType>

namespace {

// Glob matching on the name only; QMimeDatabase never opens a file for it.
QMimeType TypeByName(const QFileInfo &info)
{
    const QMimeDatabase database;
    const QList<QMimeType> types = database.mimeTypesForFileName(info.fileName());
    // With no glob match, the generic octet-stream type is used; with several matches, the first
    // is taken.
    return types.isEmpty() ? database.mimeTypeForName(QStringLiteral("application/octet-stream")) : types.first();
}

// A root needs both a root path and a directory behind it.
bool IsRoot(const QFileInfo &info) { return QDir(info.absoluteFilePath()).isRoot() && info.isDir(); }

// Qt's own texts, so that they come translated the way Qt's dialog shows them.
QString QtText(const char *text, const char *disambiguation = nullptr)
{
    return QCoreApplication::translate("QAbstractFileIconProvider", text, disambiguation);
}

} // namespace

QIcon TVNameOnlyIconProvider::icon(const QFileInfo &info) const
{
    if (IsRoot(info))
        return icon(Drive);
    if (info.isDir())
        return icon(Folder);
    if (!info.isFile())
        return icon(File);
    const QMimeType type = TypeByName(info);
    // Tries the type's own icon name, then its generic name, then the plain file icon.
    QIcon themed = QIcon::fromTheme(type.iconName());
    if (themed.isNull())
        themed = QIcon::fromTheme(type.genericIconName());
    return themed.isNull() ? icon(File) : themed;
}

QString TVNameOnlyIconProvider::type(const QFileInfo &info) const
{
    if (IsRoot(info))
        return QtText("Drive");
    if (info.isFile()) {
        const QMimeType type = TypeByName(info);
        // A type without a comment shows its MIME name, such as "application/octet-stream".
        return type.comment().isEmpty() ? type.name() : type.comment();
    }
    if (info.isDir())
        return QtText("Folder", "All other platforms");
    // isFile and isDir follow links, so only a link whose target is neither a file nor a
    // directory, such as a dangling one, reaches this line.
    if (info.isSymLink())
        return QtText("Shortcut", "All other platforms");
    return QtText("Unknown");
}
