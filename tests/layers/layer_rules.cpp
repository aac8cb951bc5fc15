/*
 * Parses the layer table under a fixed Markdown heading into Layer rows, then walks a source tree
 * and checks each quoted include against those rows. ReadTable gives each row a folder plus the
 * folders named in its third cell. It rejects a table that names a folder which is not itself a
 * row. Check skips free top folders and build trees. For each source file it finds the file's
 * layer and each include's layer by longest folder prefix. It reports an include when that layer
 * differs from the file's own and the file's row does not allow it.
 */
#include "layers/layer_rules.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace LayerRules {

namespace {

// ReadTable compares this with whole lines, so the heading must stand alone on its line. With CRLF
// line ends each line keeps a trailing '\r', and the heading is not found.
const QString kHeading = QStringLiteral("### Layers and their libraries");
const QStringList kSourceSuffixes = {QStringLiteral("h"), QStringLiteral("cpp"), QStringLiteral("hpp"),
                                     QStringLiteral("c")};

// Brings a cell to the form LayerOf compares with: " `core/` " and "core" both give "core/". The
// trailing slash keeps "core/" from matching a path such as "corex/a.h".
QString AsFolder(QString name)
{
    name = name.trimmed();
    if (name.startsWith(u'`'))
        name.remove(0, 1);
    if (name.endsWith(u'`'))
        name.chop(1);
    if (!name.endsWith(u'/'))
        name += u'/';
    return name;
}

// "desktop/main, engine (the modem search only), core" -> the folders; a
// remark in brackets narrows what a layer uses, which the table states for
// the reader: the check holds each file to the layers it names.
QStringList FoldersOf(QString cell)
{
    // Brackets go before the split, so a comma inside a remark cannot cut a folder name in two.
    cell.remove(QRegularExpression(QStringLiteral("\\([^)]*\\)")));
    QStringList folders;
    for (const QString &part : cell.split(u',', Qt::SkipEmptyParts)) {
        const QString name = part.trimmed();
        // "Qt only" names no project folder. A row holding just that gets an empty mayUse, so its
        // files may include only their own layer.
        if (name.isEmpty() || name.compare(QStringLiteral("Qt only"), Qt::CaseInsensitive) == 0)
            continue;
        folders << AsFolder(name);
    }
    return folders;
}

// The layer a path lies in: the longest folder of the table it starts with.
const Layer *LayerOf(const QString &path, const QList<Layer> &layers)
{
    // The longest matching folder wins. With rows "desktop/" and "desktop/main/", the path
    // "desktop/main/w.h" falls in the second. On equal lengths the earlier row stays. nullptr
    // means no row is a prefix.
    const Layer *best = nullptr;
    for (const Layer &layer : layers) {
        if (path.startsWith(layer.folder) && (!best || layer.folder.size() > best->folder.size()))
            best = &layer;
    }
    return best;
}

bool IsBuildTree(const QString &folder)
{
    // Only a CMakeCache.txt directly in the top folder marks a build tree. Without this, the
    // generated sources in it would be checked as layer files.
    return QFileInfo::exists(folder + QStringLiteral("/CMakeCache.txt"));
}

} // namespace

std::optional<QList<Layer>> ReadTable(const QString &readme, QString *error)
{
    const QStringList lines = readme.split(u'\n');
    int row = lines.indexOf(kHeading);
    if (row < 0) {
        *error = QStringLiteral("no heading \"%1\"").arg(kHeading);
        return std::nullopt;
    }
    // Skips prose between the heading and the table, but stops at the next heading, so a later
    // section's table is never taken. The check below then fails on that heading line.
    while (++row < lines.size() && !lines[row].startsWith(u'|')) {
        if (lines[row].startsWith(u'#'))
            break;
    }
    // Header, separator, then the rows up to the first line that is no row.
    if (row + 2 >= lines.size() || !lines[row].startsWith(u'|') || !lines[row + 1].startsWith(QStringLiteral("|---"))) {
        *error = QStringLiteral("no table under \"%1\"").arg(kHeading);
        return std::nullopt;
    }
    QList<Layer> layers;
    for (row += 2; row < lines.size() && lines[row].startsWith(u'|'); ++row) {
        const QStringList cells = lines[row].split(u'|');
        // "| folder | library | may use |" splits into 5, blanks at the ends.
        if (cells.size() < 5) {
            *error = QStringLiteral("a row without three cells: %1").arg(lines[row]);
            return std::nullopt;
        }
        layers.append({AsFolder(cells[1]), FoldersOf(cells[3])});
    }
    if (layers.isEmpty()) {
        *error = QStringLiteral("the table under \"%1\" has no rows").arg(kHeading);
        return std::nullopt;
    }
    // Every folder a row may use must be a row itself. For example, a cell "storage" becomes
    // "storage/" and fails when no row is "storage/".
    for (const Layer &layer : layers) {
        for (const QString &used : layer.mayUse) {
            const bool known = std::any_of(layers.begin(), layers.end(),
                                           [&](const Layer &other) { return other.folder == used; });
            if (!known) {
                *error = QStringLiteral("%1 may use %2, which is no layer of the table").arg(layer.folder, used);
                return std::nullopt;
            }
        }
    }
    return layers;
}

const QStringList &FreeFolders()
{
    static const QStringList folders = {QStringLiteral("tests"), QStringLiteral("bench"), QStringLiteral("fuzz")};
    return folders;
}

QString Finding::ToText() const
{
    return line > 0 ? QStringLiteral("%1:%2: #include \"%3\": %4").arg(file).arg(line).arg(include, why)
                    : QStringLiteral("%1: %2").arg(file, why);
}

QList<Finding> Check(const QString &root, const QList<Layer> &layers)
{
    // Only quoted includes are captured. Angle-bracket includes and commented-out lines never
    // match, while spaces around '#', as in "#  include", still match.
    static const QRegularExpression includeLine(QStringLiteral("^\\s*#\\s*include\\s*\"([^\"]+)\""));
    const QDir rootDir(root);
    const QStringList topFolders = rootDir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    QList<Finding> findings;
    for (const QString &top : topFolders) {
        const QString topPath = rootDir.filePath(top);
        if (FreeFolders().contains(top) || IsBuildTree(topPath))
            continue;
        QDirIterator it(topPath, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (!kSourceSuffixes.contains(QFileInfo(path).suffix()))
                continue;
            const QString file = rootDir.relativeFilePath(path);
            const Layer *own = LayerOf(file, layers);
            if (!own) {
                findings.append(
                    {file, 0, QString(), QStringLiteral("source file in a folder the layer table does not list")});
                continue;
            }
            QFile source(path);
            if (!source.open(QIODevice::ReadOnly | QIODevice::Text)) {
                findings.append({file, 0, QString(), QStringLiteral("cannot read: ") + source.errorString()});
                continue;
            }
            int lineNumber = 0;
            while (!source.atEnd()) {
                const QString line = QString::fromUtf8(source.readLine());
                ++lineNumber;
                const QRegularExpressionMatch match = includeLine.match(line);
                if (!match.hasMatch())
                    continue;
                const QString include = match.captured(1);
                // The include path is taken as relative to root, so a bare "window.h" included
                // from its own folder finds no layer and goes to the branch below.
                const Layer *target = LayerOf(include, layers);
                if (!target) {
                    // Generated headers (ui_*.h, *.moc) have no folder; a
                    // path into a folder of the tree that is no layer is
                    // reaching into tests or tools it must not know.
                    const QString first = include.section(u'/', 0, 0);
                    // A finding is added only when the path has a slash and its first segment is a
                    // real top folder or a free one. "ui_form.h" and "QtCore/qstring.h" pass.
                    const bool treeFolder = topFolders.contains(first) || FreeFolders().contains(first);
                    if (include.contains(u'/') && treeFolder)
                        findings.append(
                            {file, lineNumber, include, QStringLiteral("includes a folder that is no layer")});
                    continue;
                }
                // The same layer is always allowed, and mayUse is not transitive: a file may
                // include only the folders its own row names.
                if (target != own && !own->mayUse.contains(target->folder))
                    findings.append({file, lineNumber, include,
                                     QStringLiteral("%1 may not use %2").arg(own->folder, target->folder)});
            }
        }
    }
    return findings;
}

} // namespace LayerRules
