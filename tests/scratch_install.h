#pragma once

// "cmake --install" of a build tree into a scratch prefix that leaves the
// tree as it was. cmake's own install writes its list of installed files
// (install_manifest.txt) into the tree, which a test must not touch and,
// run by another user than the tree's owner, cannot. So the tree's install
// script runs from a copy in the scratch folder whose list goes there too.

#include "child_process_guard.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QString>

struct ScratchInstallResult {
    int exitCode = -1; // -1: the install script could not be prepared or run
    QByteArray output; // standard output and error together
};

inline ScratchInstallResult InstallTreeInto(const QString &cmake, const QString &tree, const QString &prefix,
                                            const QString &scratchFolder,
                                            const QProcessEnvironment &environment =
                                                QProcessEnvironment::systemEnvironment())
{
    ScratchInstallResult result;
    QFile original(tree + QStringLiteral("/cmake_install.cmake"));
    if (!original.open(QIODevice::ReadOnly)) {
        result.output = "cannot read " + original.fileName().toUtf8();
        return result;
    }
    QString script = QString::fromUtf8(original.readAll());
    static const QRegularExpression manifest(QStringLiteral("file\\(WRITE \"[^\"]*/\\$\\{CMAKE_INSTALL_MANIFEST\\}\""));
    if (!script.contains(manifest)) {
        result.output = "the install script writes no manifest where expected";
        return result;
    }
    QString folder = scratchFolder;
    folder.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    script.replace(manifest, QStringLiteral("file(WRITE \"%1/${CMAKE_INSTALL_MANIFEST}\"").arg(folder));
    QFile copy(scratchFolder + QStringLiteral("/cmake_install.cmake"));
    if (!copy.open(QIODevice::WriteOnly | QIODevice::Truncate) || copy.write(script.toUtf8()) < 0) {
        result.output = "cannot write " + copy.fileName().toUtf8();
        return result;
    }
    copy.close();

    QProcess install;
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.setProcessEnvironment(environment);
    EndWithTest(install);
    install.start(cmake, {QStringLiteral("-DCMAKE_INSTALL_PREFIX=") + prefix, QStringLiteral("-P"), copy.fileName()});
    if (!install.waitForStarted(10000) || !install.waitForFinished(120000)) {
        install.kill();
        install.waitForFinished();
        result.output = install.readAll() + "\ncmake did not finish";
        return result;
    }
    result.output = install.readAll();
    result.exitCode = install.exitStatus() == QProcess::NormalExit ? install.exitCode() : -1;
    return result;
}
