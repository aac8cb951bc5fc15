#pragma once

// Runs the project's shell scripts (run, build, install, demo) for a test,
// on the programs of a build tree.

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <chrono>

namespace scripttest {

using namespace std::chrono_literals;

void EnsureCoreApplication();

// The build tree whose programs the scripts use: QUELVO_RELEASE_BUILD when
// the test command names its Release tree there, else this test's own tree.
QString TreeUnderTest();

// scripts/<name> in the sources.
QString ScriptPath(const QString &name);

// The test's environment without the variables that would point the
// scripts at a user's own files.
QProcessEnvironment CleanEnvironment();

struct ScriptResult {
    int exitCode = -1;  // -1000: did not start, -1001: killed after the limit
    QByteArray output;  // standard output and error together
};

// Runs program with arguments to its end (killed after limit).
ScriptResult RunToEnd(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment,
                      std::chrono::milliseconds limit);

// Every file below folder (recursively), as paths relative to it, sorted.
QStringList FilesBelow(const QString &folder);

// The access bits of a file or folder (0777 and the like); -1 when missing.
int ModeOf(const QString &path);

QByteArray ReadFile(const QString &path);

}  // namespace scripttest
