#pragma once

// Runs the real quelvo25 binary for a test: a temporary folder with its
// settings file, SQLite database and log file, a free port for the link, and
// a raw TCP client to talk to it over loopback.

#include "free_port.h"
#include "store/db_fixture.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <chrono>
#include <functional>

namespace daemontest {

using namespace std::chrono_literals;

inline const QString kPassword = QStringLiteral("t3st-pass");

// Polls until check() holds or the time is up; true when it held.
bool WaitFor(const std::function<bool()> &check, std::chrono::milliseconds limit);

QByteArray ReadFile(const QString &path);
void WriteFile(const QString &path, const QByteArray &content);

class DaemonProcess {
public:
    DaemonProcess();
    ~DaemonProcess();

    const QString &Dir() const { return m_dirPath; }
    QString ConfigPath() const { return m_dirPath + QStringLiteral("/quelvo.conf"); }
    QString DatabasePath() const { return m_dirPath + QStringLiteral("/quelvo.db"); }
    QString LogPath() const { return m_dirPath + QStringLiteral("/quelvo.log"); }
    QString StderrPath() const { return m_dirPath + QStringLiteral("/stderr.txt"); }
    int Port() const { return m_port; }
    QString ConnectionString() const { return m_connectionString; }

    // Extra lines go into the "Services" group ("Key=value"), each in place
    // of the base value of its key.
    void WriteSettings(const QStringList &extraServicesLines = {});
    // Creates the SQLite database from the shipped schema (also for
    // WriteSettings' default connection string). Empty on success.
    QString CreateDatabase();
    void SetConnectionString(const QString &text) { m_connectionString = text; }
    // The link port the next WriteSettings names.
    void SetPort(int port) { m_port = port; }

    // Starts quelvo25 --config <file> (plus arguments); false when it did not start.
    bool Start(const QStringList &arguments = {});
    // Until a client can connect to the link port (the first tick of the
    // server's timer, about 5 s after start).
    bool WaitListening(std::chrono::milliseconds limit = 30s);
    bool IsRunning() const { return m_process.state() == QProcess::Running; }
    qint64 Pid() const { return m_process.processId(); }
    QByteArray Stderr() const { return ReadFile(StderrPath()); }
    QByteArray Log() const { return ReadFile(LogPath()); }

    // Sends the signal and waits for the end; false when it did not end in
    // time (then it is killed).
    bool Stop(int signalNumber, std::chrono::milliseconds limit, int *exitCode = nullptr);

    // Runs quelvo25 to its end with the arguments and extra environment
    // ("NAME=value"; LOGS_DIRECTORY is a scratch folder unless given);
    // output gets stdout and stderr together.
    static int RunOnce(const QStringList &arguments, const QStringList &environment, QByteArray *output,
                       std::chrono::milliseconds limit = 30s);

private:
    QTemporaryDir m_dir;
    QString m_dirPath;
    int m_port;
    QString m_connectionString;
    QProcess m_process;
};

// A link client that speaks raw bytes, blocking, with deadlines.
class RawClient {
public:
    bool Connect(int port, std::chrono::milliseconds limit = 5s);
    void Send(const QByteArray &bytes);
    // Reads until received() contains needle; true when it came in time.
    bool ReadUntil(const QByteArray &needle, std::chrono::milliseconds limit);
    // Reads until the server closes the connection; true when it did in time.
    bool WaitClosed(std::chrono::milliseconds limit);
    const QByteArray &Received() const { return m_received; }
    void ClearReceived() { m_received.clear(); }
    QTcpSocket &Socket() { return m_socket; }

private:
    void ReadSome(std::chrono::milliseconds wait);

    QTcpSocket m_socket;
    QByteArray m_received;
    bool m_closed = false;
};

}  // namespace daemontest
