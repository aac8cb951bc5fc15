#pragma once

#include <QString>
#include <QtMessageHandler>

#include <functional>
#include <mutex>

// The daemon's own events (link server, start-up checks): one line each, in
// the log file's format, to standard error (the journal, when systemd runs
// the daemon) and appended to the log file. Also the stderr echo of the
// engine's events, and the way Qt's own warnings (a database driver's) reach
// the log. Safe to call from any thread.
class TVDaemonLog {
public:
    // Port name the daemon's own events carry in the log line.
    static QString PortName() { return QStringLiteral("TCP Service"); }

    explicit TVDaemonLog(const QString &source);
    ~TVDaemonLog();

    // Creates the folder and opens the file once to see that it can be
    // written; false with the reason otherwise (the file is still the one
    // written to, and counts as failing: the caller reports the reason, and
    // ReportWriteFailure adds nothing until a line went through). What it
    // creates is for the owner and the group only (folders 0750, the file
    // 0640): the log holds numbers and message texts.
    bool SetFile(const QString &fileName, QString &error);
    QString GetFile() const;

    // echo: the line goes to standard error too (unless forwarded).
    void Event(int code, const QString &message, bool echo = true);
    // While set, Event hands its events to forward instead (the engine's log
    // writer, which echoes them and writes them in order with its own).
    // Setting another waits for calls of the old one still under way.
    void SetForward(std::function<void(int code, const QString &message)> forward);
    // A line to standard error only (hints for whoever runs the daemon by hand).
    void Note(const QString &text);
    // A finished log line to standard error only.
    void EchoLine(const QString &line);
    // The log file refused a line (a full disk, a folder that is gone): said
    // on standard error once, and again only after a line went through in
    // between; that it takes lines again is said once as well.
    void ReportWriteFailure(const QString &fileName, const QString &error);
    void ReportWriteSuccess();

    // Routes Qt's messages (qWarning and friends, e.g. from a QtSql driver)
    // through Event while this object lives.
    void CaptureQtMessages();

private:
    static void QtMessage(QtMsgType type, const QMessageLogContext &context, const QString &text);

    mutable std::mutex m_lock;
    // Held while a forward runs, so that one being replaced is never called.
    std::recursive_mutex m_forwardLock;
    QString m_source;
    QString m_fileName;
    std::function<void(int code, const QString &message)> m_forward;
    bool m_writeFailing = false;
    bool m_capturing = false;
};
