#pragma once

// Reads the layer table of README.md ("### Layers and their libraries") and
// checks the #include "..." lines of every source folder against it, so that
// an include upwards fails a test instead of compiling: every library adds
// the project root to its include path, and the compiler alone accepts any
// arrow between folders.

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace LayerRules {

// One row of the table: a folder ("store/") and the folders its files may
// include besides their own ("core/").
struct Layer {
    QString folder;
    QStringList mayUse;
};

// The rows of the table under the heading, or nothing (error set) when the
// text has no such table or a row names a layer the table does not have.
std::optional<QList<Layer>> ReadTable(const QString &readme, QString *error);

// Folders at the top of the tree that are no layer: their files (tests,
// benchmarks, fuzz targets) may include every layer.
const QStringList &FreeFolders();

struct Finding {
    QString file; // relative to the root
    int line = 0;
    QString include;
    QString why;

    QString ToText() const;
};

// Every include of a file under root (build trees, hidden folders and the
// free folders left out) that the layers do not allow, and every source file
// outside the folders of the table.
QList<Finding> Check(const QString &root, const QList<Layer> &layers);

} // namespace LayerRules
