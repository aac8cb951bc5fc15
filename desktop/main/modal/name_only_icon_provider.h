#pragma once

#include <QFileIconProvider>

// Icons and type names for the file dialog's list, worked out from the file
// name alone. Qt's own provider asks the MIME database for each file's type,
// which opens the file to look at its first bytes - every file of the
// folder, also those the name filter hides. Opening and closing the
// program's SQLite database (or its -wal or -shm file) that way drops every
// lock SQLite holds on it, so this provider never opens a file: a folder is a
// folder (from the directory listing's stat), and a file is what its name
// says.
class TVNameOnlyIconProvider : public QFileIconProvider {
public:
    using QFileIconProvider::icon;
    QIcon icon(const QFileInfo &info) const override;
    QString type(const QFileInfo &info) const override;
};
