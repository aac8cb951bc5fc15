#include "service/daemon/daemon_log.h"

#include "core/event_codes.h"
#include "core/lost_connection.h"
#include "core/mailbox/logfile.h"
#include "core/mailbox/serverlog.h"

#include <QDir>
#include <QFileInfo>

#include <atomic>
#include <cstdio>

namespace {


std::atomic<TVDaemonLog *> g_capturing{nullptr};
// A message raised while a message is being logged goes to stderr as it is.
thread_local bool t_inHandler = false;

// How QtSql and its drivers begin their warnings. Most name their class; a
// few of the drivers' name nothing, and would pass for the daemon's own.
constexpr const char16_t *kDriverBeginnings[] = {u"QSql", u"QPSQL", u"QSQLite", u"QSQLITE",
                                                 u"Unable to free statement", u"Not subscribed to '",
                                                 u"Already subscribing to '"};
constexpr const char16_t *kDatabaseWords[] = {u"database", u"PostgreSQL", u"SQLite"};

bool fromDatabaseDriver(const QMessageLogContext &context, const QString &text)
{
    const QLatin1StringView category(context.category ? context.category : "");
    if (category.startsWith(QLatin1StringView("qt.sql")))
        return true;
    for (const char16_t *beginning : kDriverBeginnings) {
        if (text.startsWith(QStringView(beginning)))
            return true;
    }
    for (const char16_t *word : kDatabaseWords) {
        if (text.contains(QStringView(word), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

}  // namespace

TVDaemonLog::TVDaemonLog(const QString &source) : m_source(source) {}

TVDaemonLog::~TVDaemonLog()
{
    TVDaemonLog *self = this;
    if (g_capturing.compare_exchange_strong(self, nullptr))
        qInstallMessageHandler(nullptr);
}

bool TVDaemonLog::SetFile(const QString &fileName, QString &error)
{
    const QString folder = QFileInfo(fileName).absolutePath();
    QString reason;
    bool usable = TVLogFileAppender::MakeFolder(folder, &reason);
    if (!usable) {
        error = QStringLiteral("cannot create the folder %1 of the log file %2: %3").arg(folder, fileName, reason);
    } else {
        TVLogFileAppender probe(fileName);
        usable = probe.Open();
        if (!usable)
            error = QStringLiteral("cannot open the log file %1: %2").arg(fileName, probe.GetErrorText());
    }
    std::lock_guard lock(m_lock);
    // A file that cannot be used now is still the one to write: the caller
    // says so once, and nothing more is said about it (the engine's writer
    // meets it too) until it takes lines again.
    m_fileName = fileName;
    m_writeFailing = !usable;
    return usable;
}

QString TVDaemonLog::GetFile() const
{
    std::lock_guard lock(m_lock);
    return m_fileName;
}

void TVDaemonLog::SetForward(std::function<void(int code, const QString &message)> forward)
{
    std::lock_guard<std::recursive_mutex> forwarding(m_forwardLock);
    std::lock_guard lock(m_lock);
    m_forward = std::move(forward);
}

void TVDaemonLog::Event(int code, const QString &message, bool echo)
{
    {
        std::lock_guard<std::recursive_mutex> forwarding(m_forwardLock);
        std::function<void(int, const QString &)> forward;
        {
            std::lock_guard lock(m_lock);
            forward = m_forward;
        }
        if (forward) {
            forward(code, message);
            return;
        }
    }
    TVGSMServerLogEvent event;
    event.SetEvent(m_source, code, message, PortName());
    const QString line = TVLogFile::FormatLine(event);
    if (echo)
        EchoLine(line);
    const QString fileName = GetFile();
    if (fileName.isEmpty())
        return;
    TVLogFileAppender file(fileName);
    if (file.Open() && file.AppendLine(line))
        ReportWriteSuccess();
    else
        ReportWriteFailure(fileName, file.GetErrorText());
}

void TVDaemonLog::Note(const QString &text) { EchoLine(text); }

void TVDaemonLog::EchoLine(const QString &line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    std::lock_guard lock(m_lock);
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    std::fflush(stderr);
}

void TVDaemonLog::ReportWriteFailure(const QString &fileName, const QString &error)
{
    {
        std::lock_guard lock(m_lock);
        if (m_writeFailing)
            return;
        m_writeFailing = true;
    }
    Note(QStringLiteral("quelvo25: cannot write the log file %1: %2; its events go to standard error only until it "
                        "takes them again")
             .arg(fileName, error));
}

void TVDaemonLog::ReportWriteSuccess()
{
    QString fileName;
    {
        std::lock_guard lock(m_lock);
        if (!m_writeFailing)
            return;
        m_writeFailing = false;
        fileName = m_fileName;
    }
    Note(QStringLiteral("quelvo25: the log file %1 takes lines again").arg(fileName));
}

void TVDaemonLog::CaptureQtMessages()
{
    g_capturing = this;
    qInstallMessageHandler(&TVDaemonLog::QtMessage);
}

void TVDaemonLog::QtMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    TVDaemonLog *log = g_capturing.load();
    if (type == QtDebugMsg)
        return;
    if (!log || t_inHandler) {
        const QByteArray bytes = text.toLocal8Bit() + '\n';
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
        return;
    }
    // Freeing what was kept on a session the server ended: the engine logs
    // the loss itself, once, rather than one warning per statement. The
    // driver frees statements on a lost session outside a cleanup too (a
    // query that fails and is prepared again, one that goes out of scope),
    // and says why.
    if (type != QtFatalMsg && fromDatabaseDriver(context, text) &&
        (TVLostConnectionCleanup::IsActive() || IsStatementFreedOnALostSession(text)))
        return;
    t_inHandler = true;
    const QLatin1StringView category(context.category ? context.category : "default");
    const QString message = category == QLatin1StringView("default") ? text : category + QStringLiteral(": ") + text;
    log->Event(fromDatabaseDriver(context, text) ? kEventDatabaseUnknownError : kEventTcpError, QStringLiteral("Qt: ") + message);
    t_inHandler = false;
    if (type == QtFatalMsg)
        std::abort();
}
