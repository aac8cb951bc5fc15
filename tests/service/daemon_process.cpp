/*
 * Helpers that run the real daemon binary for process-level tests: file reading and writing, a
 * polling wait, a DaemonProcess that owns a temporary folder, a port and a child process, and a
 * RawClient over a loopback TCP socket. A DaemonProcess is used by writing settings (usually
 * creating the database too), starting, waiting until its port accepts, then stopping it with a
 * signal; its destructor kills whatever still runs. RunOnce runs the binary to its end on its own.
 * RawClient collects bytes into one growing buffer that ReadUntil and WaitClosed poll through
 * ReadSome.
 */
#include "daemon_process.h"

#include "child_process_guard.h"
#include "core/settings/programsettings.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QThread>

#include <csignal>

#ifndef QUELVO25_PATH
#error "QUELVO25_PATH names the quelvo25 binary under test"
#endif

namespace daemontest {

// check is tried before the clock is read, so a zero limit still checks once; with 50 ms sleeps
// between tries, the wait can pass the limit by one sleep plus one check.
bool WaitFor(const std::function<bool()> &check, std::chrono::milliseconds limit)
{
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        if (check())
            return true;
        if (timer.elapsed() > limit.count())
            return false;
        QThread::msleep(50);
    }
}

QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    // A missing or unreadable file gives an empty array, which looks the same as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    // A failure to open is not reported; it shows only when the daemon or a test reads the file.
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(content);
}

// m_dir is declared before m_dirPath and m_port, so the folder exists when its path is copied; the
// port is picked here and SetPort may change it before WriteSettings.
DaemonProcess::DaemonProcess() : m_dirPath(m_dir.path()), m_port(FreePort())
{
    EnsureCoreApplication();
    // The default points at the database CreateDatabase makes in the same folder.
    m_connectionString = QStringLiteral("Driver=QSQLITE;Database=") + DatabasePath();
}

DaemonProcess::~DaemonProcess()
{
    // Killed, then awaited for up to 10 s, so the child does not outlive the object.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(10000);
    }
}

void DaemonProcess::WriteSettings(const QStringList &extraServicesLines)
{
    // The form an administrator writes: one section for the version, the
    // group's values as Services\Key (QSettings finds no deeper section).
    QStringList values;
    // The connection string is quoted because it holds semicolons, which the daemon refuses
    // unquoted; the password and log path are written bare.
    values << QStringLiteral("SMSServerPort=%1").arg(m_port) << QStringLiteral("ConnectPassword=") + kPassword
           << QStringLiteral("DBConnectionString=\"%1\"").arg(m_connectionString)
           << QStringLiteral("LogFileName=") + LogPath();
    // An extra line replaces the base value of its key: the daemon refuses a
    // key given twice.
    for (const QString &extra : extraServicesLines) {
        // The key keeps its "=" so a key that is a prefix of another is not hit: "LogFileName=x"
        // gives "LogFileName=" and removes only the base LogFileName line.
        const QString key = extra.section(u'=', 0, 0) + u'=';
        values.removeIf([&](const QString &value) { return value.startsWith(key); });
        values << extra;
    }
    // The section header is the group the program's settings class reports, so the daemon finds
    // the values under its own version.
    QStringList lines{QStringLiteral("[%1]").arg(TVProgramSettings_Vantrel20().GetSettingsGroup())};
    for (const QString &value : values)
        lines << QStringLiteral("Services\\") + value;
    WriteFile(ConfigPath(), lines.join(u'\n').toUtf8() + '\n');
}

QString DaemonProcess::CreateDatabase()
{
    QString error;
    // A failure without text still gives a non-empty message, because an empty return means
    // success.
    if (!TVScratchDatabase::CreateSQLite(DatabasePath(), QStringLiteral(QUELVO_SOURCE_DIR "/schema/sqlite.sql"), error))
        return error.isEmpty() ? QStringLiteral("cannot create the database") : error;
    return QString();
}

bool DaemonProcess::Start(const QStringList &arguments)
{
    m_process.setProgram(QStringLiteral(QUELVO25_PATH));
    // --config and the folder's file always come first, with the caller's arguments after them.
    m_process.setArguments(QStringList{QStringLiteral("--config"), ConfigPath()} + arguments);
    m_process.setStandardOutputFile(m_dirPath + QStringLiteral("/stdout.txt"));
    m_process.setStandardErrorFile(StderrPath());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Removed so a value in the test runner's environment cannot point the daemon at another
    // settings file.
    environment.remove(QStringLiteral("QUELVO_CONFIG"));
    // A log file named without a folder stays in the test's folder, never in
    // the system's (as root) or the user's.
    environment.insert(QStringLiteral("LOGS_DIRECTORY"), m_dirPath);
    m_process.setProcessEnvironment(environment);
    EndWithTest(m_process);
    m_process.start();
    // Only the start is awaited; listening is WaitListening's concern.
    return m_process.waitForStarted(10000);
}

bool DaemonProcess::WaitListening(std::chrono::milliseconds limit)
{
    return WaitFor(
        [this] {
            // An ended process only fails this check, so WaitFor keeps polling until the limit
            // instead of returning at once.
            if (!IsRunning())
                return false;
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(m_port));
            // Each probe waits up to 500 ms and is closed as it leaves scope.
            return probe.waitForConnected(500);
        },
        limit);
}

bool DaemonProcess::Stop(int signalNumber, std::chrono::milliseconds limit, int *exitCode)
{
    // Nothing running gives false at once and leaves exitCode untouched.
    if (m_process.state() == QProcess::NotRunning)
        return false;
    ::kill(static_cast<pid_t>(m_process.processId()), signalNumber);
    // On time-out the process is killed and false returned, again leaving exitCode as it was.
    if (!m_process.waitForFinished(static_cast<int>(limit.count()))) {
        m_process.kill();
        m_process.waitForFinished(10000);
        return false;
    }
    if (exitCode)
        *exitCode = m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    return true;
}

// Negative results belong to the harness: -1000 did not start, -1001 timed out and was killed,
// -1002 ended abnormally; anything else is the process's exit code.
int DaemonProcess::RunOnce(const QStringList &arguments, const QStringList &environment, QByteArray *output,
                           std::chrono::milliseconds limit)
{
    EnsureCoreApplication();
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QUELVO_CONFIG"));
    // Unless the caller names one: a log folder that ends with the run, so
    // settings without a log file never lead the daemon into the system's
    // (as root) or the user's folder.
    QTemporaryDir logs;
    env.insert(QStringLiteral("LOGS_DIRECTORY"), logs.path());
    // Split at the first "=", so "NAME=a=b" sets NAME to "a=b"; a LOGS_DIRECTORY given here
    // replaces the scratch folder, which is deleted when this function returns.
    for (const QString &entry : environment)
        env.insert(entry.section(u'=', 0, 0), entry.section(u'=', 1));
    process.setProcessEnvironment(env);
    EndWithTest(process);
    process.start(QStringLiteral(QUELVO25_PATH), arguments);
    if (!process.waitForStarted(10000))
        return -1000;
    if (!process.waitForFinished(static_cast<int>(limit.count()))) {
        process.kill();
        process.waitForFinished();
        return -1001;
    }
    if (output)
        *output = process.readAll();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1002;
}

bool RawClient::Connect(int port, std::chrono::milliseconds limit)
{
    m_socket.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port));
    return m_socket.waitForConnected(static_cast<int>(limit.count()));
}

void RawClient::Send(const QByteArray &bytes)
{
    m_socket.write(bytes);
    // Blocks up to 5 s so the bytes leave before the caller waits for a reply; a failed write is
    // not reported.
    m_socket.waitForBytesWritten(5000);
}

void RawClient::ReadSome(std::chrono::milliseconds wait)
{
    // Once closed, no further read is tried; the flag is never cleared.
    if (m_closed)
        return;
    // Runs only when nothing is buffered and nothing came within wait; a quiet but still connected
    // socket leaves m_closed false, while a dropped or remotely closed one sets it.
    if (m_socket.bytesAvailable() == 0 && !m_socket.waitForReadyRead(static_cast<int>(wait.count()))) {
        if (m_socket.state() != QAbstractSocket::ConnectedState || m_socket.error() == QAbstractSocket::RemoteHostClosedError)
            m_closed = true;
    }
    // Appends, so Received keeps everything since the last ClearReceived.
    m_received += m_socket.readAll();
}

bool RawClient::ReadUntil(const QByteArray &needle, std::chrono::milliseconds limit)
{
    return WaitFor(
        [&] {
            // Short 100 ms reads let WaitFor check the limit between them.
            ReadSome(100ms);
            // The whole buffer is searched, so a needle that came in pieces, or before this call,
            // is still found.
            return m_received.contains(needle);
        },
        limit);
}

bool RawClient::WaitClosed(std::chrono::milliseconds limit)
{
    return WaitFor(
        [&] {
            ReadSome(100ms);
            return m_closed;
        },
        limit);
}

}  // namespace daemontest
