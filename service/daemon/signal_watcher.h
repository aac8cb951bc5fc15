#pragma once

#include <QObject>
#include <QSocketNotifier>

#include <memory>

// Turns SIGTERM and SIGINT (stop) and SIGHUP (reload the settings) into Qt
// signals on the thread that made the watcher. The handler only writes the signal number into a socket pair (the
// one thing a handler may safely do); the notifier reads it in the event loop.
// One watcher per process.
class TVSignalWatcher : public QObject {
    Q_OBJECT

public:
    explicit TVSignalWatcher(QObject *parent = nullptr);
    ~TVSignalWatcher() override;

    // False when the socket pair or the handlers could not be set up.
    bool IsWatching() const { return m_notifier != nullptr; }

signals:
    void StopRequested(int signalNumber);
    void ReloadRequested();

private:
    void ReadSignal();

    int m_fds[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> m_notifier;
};
