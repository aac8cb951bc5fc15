#pragma once

#include <QString>

#include <functional>
#include <mutex>

// The daemon's own events (link server, start-up checks): one line each, in
// the log file's format, to standard error (the journal, when systemd runs
// the daemon) and appended to the log file. Also the stderr echo of the
// engine's events. Safe to call from any thread.
class TVDaemonLog {
public:
    // Port name the daemon's own events carry in the log line.
    static QString PortName() { return QStringLiteral("TCP Service"); }

    explicit TVDaemonLog(const QString &source);

    // Creates the folder and opens the file once to see that it can be
    // written; false with the reason otherwise.
    bool SetFile(const QString &fileName, QString &error);
    const QString &GetFile() const { return m_fileName; }

    void Event(int code, const QString &message);
    // While set, Event hands its events to forward instead (the engine's log
    // writer, which echoes them and writes them in order with its own).
    void SetForward(std::function<void(int code, const QString &message)> forward);
    // A line to standard error only (hints for whoever runs the daemon by hand).
    void Note(const QString &text);
    // A finished log line to standard error only.
    void EchoLine(const QString &line);

private:
    std::mutex m_lock;
    QString m_source;
    QString m_fileName;
    std::function<void(int code, const QString &message)> m_forward;
};
