#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

// Runs programs as child processes without waiting for them: done gets the
// outcome on the GUI thread. A program that exits with a code other than 0
// fails with its error output (or, when it wrote none, its exit code); one
// that runs longer than its time-out is killed and fails. Destroying the
// runner kills whatever still runs and drops the callbacks.
class TVCommandRunner : public QObject {
    Q_OBJECT
public:
    using Finished = std::function<void(bool ok, const QString &output, const QString &error)>;

    explicit TVCommandRunner(QObject *parent = nullptr) : QObject(parent) {}

    void Run(const QString &program, const QStringList &arguments, std::chrono::milliseconds timeout, Finished done);
    // Commands running now.
    int Running() const { return m_running; }

    // "systemctl start quelvo258.service": the program's file name and the
    // arguments, as messages name a command.
    static QString CommandText(const QString &program, const QStringList &arguments);

private:
    int m_running = 0;
};
