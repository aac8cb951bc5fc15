#pragma once

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

// Qt's own file dialog keeps its history in the user's settings
// (~/.config/QtProject.conf), and QSettings finds that folder once per
// process. A test that builds the real dialog calls this first: from then on
// the program's user settings folder is one of the test program's own, made
// once and removed when the program ends.
inline void KeepUserSettingsInTestFolder()
{
    static QTemporaryDir home;
    static const bool pointed = [] {
        if (home.isValid())
            qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path()));
        return home.isValid();
    }();
    (void)pointed;
}
