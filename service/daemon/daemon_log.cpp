#include "service/daemon/daemon_log.h"

#include "core/mailbox/logfile.h"
#include "core/mailbox/serverlog.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>

TVDaemonLog::TVDaemonLog(const QString &source) : m_source(source) {}

bool TVDaemonLog::SetFile(const QString &fileName, QString &error)
{
    const QString folder = QFileInfo(fileName).absolutePath();
    if (!QDir().mkpath(folder)) {
        error = QStringLiteral("cannot create the log folder %1").arg(folder);
        return false;
    }
    QFile probe(fileName);
    if (!probe.open(QIODevice::WriteOnly | QIODevice::Append)) {
        error = QStringLiteral("cannot open the log file %1: %2").arg(fileName, probe.errorString());
        return false;
    }
    std::lock_guard lock(m_lock);
    m_fileName = fileName;
    return true;
}

void TVDaemonLog::SetForward(std::function<void(int code, const QString &message)> forward)
{
    std::lock_guard lock(m_lock);
    m_forward = std::move(forward);
}

void TVDaemonLog::Event(int code, const QString &message)
{
    std::function<void(int, const QString &)> forward;
    {
        std::lock_guard lock(m_lock);
        forward = m_forward;
    }
    if (forward) {
        forward(code, message);
        return;
    }
    TVGSMServerLogEvent event;
    event.SetEvent(m_source, code, message, PortName());
    const QString line = TVLogFile::FormatLine(event);
    EchoLine(line);
    std::lock_guard lock(m_lock);
    if (m_fileName.isEmpty())
        return;
    TVLogFileAppender file(m_fileName);
    if (file.Open())
        file.AppendLine(line);
}

void TVDaemonLog::Note(const QString &text) { EchoLine(text); }

void TVDaemonLog::EchoLine(const QString &line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    std::lock_guard lock(m_lock);
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    std::fflush(stderr);
}
